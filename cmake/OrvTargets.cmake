# Helpers that give every directory the same shape: an interface target
# (headers only), an implementation target, tests and fuzz targets.

include(GoogleTest)
if(ORV_TESTS)
  find_package(GTest REQUIRED)
endif()

if(ORV_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(ORV_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(ORV_SANITIZE)
  message(FATAL_ERROR "ORV_SANITIZE must be address or thread")
endif()
if(ORV_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "the fuzz tree needs clang (CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# orv_interface(NAME [DEPS targets...])
# A headers-only target; every header is included from the repository root
# ("platform/cf/CFString.h").
function(orv_interface name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  add_library(${name} INTERFACE)
  target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
  if(A_DEPS)
    target_link_libraries(${name} INTERFACE ${A_DEPS})
  endif()
endfunction()

# ORV_UNITY_BUILD: the libraries are built as unity builds (the sources of
# one library compiled as a few translation units).
option(ORV_UNITY_BUILD "build the orv_library targets as unity builds" OFF)

# orv_library(NAME [REGISTERS] SOURCES ... [PUBLIC ...] [PRIVATE ...])
# A static implementation library.  REGISTERS marks a library whose objects
# register factories at static initialisation: it is linked whole into every
# executable that uses it, so the linker never drops a registration.
function(orv_library name)
  cmake_parse_arguments(A "REGISTERS" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  if(A_REGISTERS)
    set(archive ${name}_archive)
  else()
    set(archive ${name})
  endif()
  add_library(${archive} STATIC ${A_SOURCES})
  target_include_directories(${archive} PUBLIC ${PROJECT_SOURCE_DIR})
  # The driver's and our platform layers' libraries cast only by name.
  if(CMAKE_CURRENT_SOURCE_DIR MATCHES
     "^${PROJECT_SOURCE_DIR}/(driver|platform/(cf|orvutils|calvane|provisor|devaccess|pmticket))(/|$)")
    target_compile_options(${archive} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wold-style-cast>)
  endif()
  target_link_libraries(${archive} PUBLIC ${A_PUBLIC} PRIVATE ${A_PRIVATE})
  if(ORV_UNITY_BUILD)
    set_target_properties(${archive} PROPERTIES UNITY_BUILD ON)
  endif()
  if(A_REGISTERS)
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE
      "$<LINK_LIBRARY:WHOLE_ARCHIVE,${archive}>")
  endif()
endfunction()

# orv_test(NAME [SERIAL] SOURCES ... LIBS ... [LABELS ...])
# A GoogleTest executable; each case becomes one ctest test.
function(orv_test name)
  if(NOT ORV_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "SERIAL" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    ORV_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    ORV_BINARY_DIR="${PROJECT_BINARY_DIR}"
    ORV_BUILD_ROOT="${ORV_BUILD_ROOT}")
  if("tsan" IN_LIST A_LABELS)
    set_property(GLOBAL APPEND PROPERTY ORV_TSAN_TESTS ${name})
  endif()
  # Every case carries its executable's name as a label, beside the labels
  # given.  Discovery passes its PROPERTIES on as a flat list, which cannot
  # hold a list value, so the labels are set by a file ctest reads after
  # the discovered cases.
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    TEST_LIST ${name}_CASES
    PROPERTIES TIMEOUT 300)
  # SERIAL: the cases watch real time (a scheduler's queue sampled while a
  # job prints), so each runs while nothing else does.
  set(labels ${A_LABELS} ${name})
  set(serial "")
  if(A_SERIAL)
    set(serial " RUN_SERIAL TRUE")
  endif()
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake")
  file(WRITE "${script}"
    "if(${name}_CASES)\n"
    "  set_tests_properties(\${${name}_CASES} PROPERTIES LABELS \"${labels}\"${serial})\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()

# orv_fuzzer(NAME SOURCES ... LIBS ... [CORPUS dir])
# The sources see ORV_SOURCE_DIR, as the tests do.
# A libFuzzer target, built only in the clang fuzz tree, run by ctest for
# ORV_FUZZ_SECONDS.
function(orv_fuzzer name)
  if(NOT ORV_FUZZ)
    return()
  endif()
  cmake_parse_arguments(A "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_compile_definitions(${name} PRIVATE ORV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  set_property(GLOBAL APPEND PROPERTY ORV_FUZZERS ${name})
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}.corpus)
  file(MAKE_DIRECTORY ${work})
  set(seed "")
  if(A_CORPUS)
    set(seed ${A_CORPUS})
  endif()
  add_test(NAME ${name}
    COMMAND ${name} -max_total_time=${ORV_FUZZ_SECONDS} -timeout=10
            -max_len=65536 -rss_limit_mb=2048 -print_final_stats=1 ${work} ${seed})
  set_tests_properties(${name} PROPERTIES LABELS fuzz
    TIMEOUT 600)
endfunction()

# orv_collect_target(TARGET PROPERTY)
# A target that builds every executable the orv_* functions recorded in the
# global PROPERTY (called once, after every directory is added).
function(orv_collect_target target property)
  get_property(members GLOBAL PROPERTY ${property})
  add_custom_target(${target})
  if(members)
    add_dependencies(${target} ${members})
  endif()
endfunction()
