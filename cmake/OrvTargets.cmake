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

# Every action bundle (orv_bundle EXTENSION action), for the check that
# none carries a copy of a shared layer (cmake/tests).
add_custom_target(orv_action_bundles)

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
  if(A_REGISTERS)
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE
      "$<LINK_LIBRARY:WHOLE_ARCHIVE,${archive}>")
  endif()
endfunction()

# orv_shared_layer(NAME SOURCES ... [PUBLIC ...] [PRIVATE ...])
# A stateful layer (a registry, a centre, a clock: what a process must have
# one of) in the two forms platform/cf has, made of one set of objects: a
# static library, and libNAME.so.1 in lib/ of the build root, which finds
# the other shared layers beside itself (RUNPATH $ORIGIN).  NAME is the one
# name to link: a program, library or bundle whose property ORV_SHARED_CF
# is ON gets the shared form, everything else the static one.
function(orv_shared_layer name)
  cmake_parse_arguments(A "" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  add_library(${name}_objects OBJECT ${A_SOURCES})
  target_include_directories(${name}_objects PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name}_objects PUBLIC ${A_PUBLIC} PRIVATE ${A_PRIVATE})
  orv_library(${name}_static
    SOURCES $<TARGET_OBJECTS:${name}_objects>
    PUBLIC ${A_PUBLIC}
    PRIVATE ${A_PRIVATE})
  add_library(${name}_shared SHARED $<TARGET_OBJECTS:${name}_objects>)
  target_include_directories(${name}_shared PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name}_shared PUBLIC ${A_PUBLIC} PRIVATE ${A_PRIVATE})
  orv_shared_form(${name} ${name}_shared ${name}_static ${name})
endfunction()

# orv_shared_form(NAME SHARED STATIC OUTPUT)
# SHARED becomes libOUTPUT.so.1 in lib/ of the build root (RUNPATH
# $ORIGIN, linking the shared forms itself), and the interface NAME picks
# SHARED for a target whose ORV_SHARED_CF is ON, else STATIC.
function(orv_shared_form name shared static output)
  set_target_properties(${shared} PROPERTIES
    OUTPUT_NAME ${output}
    VERSION 1
    SOVERSION 1
    ORV_SHARED_CF ON
    BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "$ORIGIN"
    LIBRARY_OUTPUT_DIRECTORY "${ORV_SHARED_LIBRARY_DIR}")
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE
    "$<IF:$<BOOL:$<TARGET_PROPERTY:ORV_SHARED_CF>>,${shared},${static}>")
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

# orv_fuzzer(NAME SOURCES ... LIBS ... [CORPUS dir] [OPTIONS libFuzzer flags ...])
# The sources see ORV_SOURCE_DIR, as the tests do.
# A libFuzzer target, built only in the clang fuzz tree, run by ctest for
# ORV_FUZZ_SECONDS.
function(orv_fuzzer name)
  if(NOT ORV_FUZZ)
    return()
  endif()
  cmake_parse_arguments(A "" "CORPUS" "SOURCES;LIBS;OPTIONS" ${ARGN})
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
            -max_len=65536 -rss_limit_mb=2048 -print_final_stats=1 ${A_OPTIONS} ${work} ${seed})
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

# orv_bundle(NAME [EXTENSION bundle|plugin|ds|action] [BUNDLE_NAME name] [SHARED_CF]
#            ROOT folder INFO_PLIST file EXPORTS symbols... SOURCES ... [LIBS ...])
# A loadable bundle: a MODULE library, the target NAME, assembled in ROOT as
#   NAME.<EXTENSION>/Contents/Info.plist
#   NAME.<EXTENSION>/Contents/MacOS/NAME
# (EXTENSION defaults to bundle; BUNDLE_NAME, when given, names the bundle
# instead of NAME, for two bundles of one name in different roots).  INFO_PLIST is configured with @ONLY:
# @ORV_BUNDLE_NAME@ and @ORV_BUNDLE_EXTENSION@ stand for NAME and the
# extension, so one template serves several bundles.  Only the EXPORTS, the
# bundle's extern "C" entry points, are in its dynamic symbol table (a
# version script makes everything else local, the static libraries it links
# included), and it binds its own symbols (-Bsymbolic): a same-named symbol
# of the host never takes the place of the bundle's.  SHARED_CF: the
# bundle links the shared Core Foundation layer (platform/cf) instead of a
# copy of its own, and finds it relative to itself (RUNPATH $ORIGIN/...) in
# lib/ of the root the bundle is in, built or installed; so does every
# other layer of orv_shared_layer it links.  EXTENSION action (a photo
# action, docs/photo-actions.md) is always SHARED_CF.  Every bundle and
# plug-in of the project is made with it.
#
# RESOURCES: a folder copied to Contents/Resources whenever a file below it
# changes. EXTENSION app: an application, NAME.app/Contents/MacOS/NAME an
# executable (no EXPORTS).
function(orv_bundle name)
  cmake_parse_arguments(A "SHARED_CF" "EXTENSION;BUNDLE_NAME;ROOT;INFO_PLIST;RESOURCES"
                        "EXPORTS;SOURCES;LIBS" ${ARGN})
  if(A_EXTENSION STREQUAL "app")
    orv_application(${name} ${ARGN})
    return()
  endif()
  set(target ${name})
  if(A_BUNDLE_NAME)
    set(name ${A_BUNDLE_NAME})
  endif()
  if(NOT A_EXTENSION)
    set(A_EXTENSION bundle)
  endif()
  if(NOT A_EXTENSION MATCHES "^(bundle|plugin|ds|action)$")
    message(FATAL_ERROR "orv_bundle(${name}): EXTENSION is bundle, plugin, ds or action")
  endif()
  # An action shares the host's registry of classes: it is always SHARED_CF.
  if(A_EXTENSION STREQUAL "action")
    set(A_SHARED_CF ON)
  endif()
  if(NOT A_ROOT OR NOT A_INFO_PLIST OR NOT A_EXPORTS OR NOT A_SOURCES)
    message(FATAL_ERROR "orv_bundle(${name}): ROOT, INFO_PLIST, EXPORTS and SOURCES are needed")
  endif()
  set(contents "${A_ROOT}/${name}.${A_EXTENSION}/Contents")
  set(work "${CMAKE_CURRENT_BINARY_DIR}/${target}.${A_EXTENSION}")

  orv_bundle_info_plist(${name} ${A_EXTENSION} "${A_INFO_PLIST}" "${work}" "${contents}")

  set(script "{\n  global:\n")
  foreach(symbol IN LISTS A_EXPORTS)
    string(APPEND script "    ${symbol};\n")
  endforeach()
  string(APPEND script "  local:\n    *;\n};\n")
  file(WRITE "${work}/exports.map" "${script}")

  set(outputs "${contents}/Info.plist")
  if(A_RESOURCES)
    orv_bundle_resources(${target} "${A_RESOURCES}" "${work}" "${contents}" outputs)
  endif()
  add_library(${target} MODULE ${A_SOURCES} ${outputs})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${target} PRIVATE ORV_ROOT_DEFAULT="${ORV_ROOT}")
  target_link_libraries(${target} PRIVATE ${A_LIBS})
  target_link_options(${target} PRIVATE
    "LINKER:--version-script=${work}/exports.map" "LINKER:-Bsymbolic")
  if(A_EXTENSION STREQUAL "action")
    add_dependencies(orv_action_bundles ${target})
    set_property(TARGET orv_action_bundles APPEND PROPERTY
      ORV_ACTION_BUNDLE_FILES "$<TARGET_FILE:${target}>")
  endif()
  set_target_properties(${target} PROPERTIES
    PREFIX "" SUFFIX "" OUTPUT_NAME ${name}
    LIBRARY_OUTPUT_DIRECTORY "${contents}/MacOS"
    LINK_DEPENDS "${work}/exports.map")
  if(A_SHARED_CF)
    file(RELATIVE_PATH lib "${contents}/MacOS" "${ORV_BUILD_ROOT}/lib")
    set_target_properties(${target} PROPERTIES
      ORV_SHARED_CF ON
      BUILD_WITH_INSTALL_RPATH ON
      INSTALL_RPATH "$ORIGIN/${lib}")
  endif()
endfunction()

# The bundle's Info.plist: TEMPLATE configured (@ORV_BUNDLE_NAME@,
# @ORV_BUNDLE_EXTENSION@) into WORK and copied into CONTENTS when it changes.
function(orv_bundle_info_plist name extension template work contents)
  set(ORV_BUNDLE_NAME ${name})
  set(ORV_BUNDLE_EXTENSION ${extension})
  get_filename_component(plist "${template}" ABSOLUTE)
  configure_file("${plist}" "${work}/Info.plist" @ONLY)
  add_custom_command(
    OUTPUT "${contents}/Info.plist"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${work}/Info.plist" "${contents}/Info.plist"
    DEPENDS "${work}/Info.plist"
    COMMENT "Bundle ${name}.${extension}: Info.plist")
endfunction()

# RESOURCES, a folder, copied to CONTENTS/Resources whenever a file below it
# changes; the stamp of the copy is appended to the list OUTPUTS_VAR.
function(orv_bundle_resources name resources work contents outputs_var)
  get_filename_component(resources "${resources}" ABSOLUTE)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS "${resources}/*")
  set(stamp "${work}/resources.stamp")
  add_custom_command(
    OUTPUT "${stamp}"
    COMMAND ${CMAKE_COMMAND} -E copy_directory "${resources}" "${contents}/Resources"
    COMMAND ${CMAKE_COMMAND} -E touch "${stamp}"
    DEPENDS ${files}
    COMMENT "Bundle ${name}: Resources")
  set(${outputs_var} ${${outputs_var}} "${stamp}" PARENT_SCOPE)
endfunction()

# The application form of orv_bundle (EXTENSION app).
function(orv_application name)
  cmake_parse_arguments(A "" "EXTENSION;ROOT;INFO_PLIST;RESOURCES" "SOURCES;LIBS" ${ARGN})
  if(NOT A_ROOT OR NOT A_INFO_PLIST OR NOT A_SOURCES)
    message(FATAL_ERROR "orv_bundle(${name} EXTENSION app): ROOT, INFO_PLIST and SOURCES are needed")
  endif()
  set(contents "${A_ROOT}/${name}.app/Contents")
  set(work "${CMAKE_CURRENT_BINARY_DIR}/${name}.app")
  orv_bundle_info_plist(${name} app "${A_INFO_PLIST}" "${work}" "${contents}")
  set(outputs "${contents}/Info.plist")
  if(A_RESOURCES)
    orv_bundle_resources(${name} "${A_RESOURCES}" "${work}" "${contents}" outputs)
  endif()
  add_executable(${name} ${A_SOURCES} ${outputs})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE ORV_ROOT_DEFAULT="${ORV_ROOT}")
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${contents}/MacOS")
endfunction()

# The scanning application in the build root, and the image-converter
# plug-in in its built-in plug-ins folder, where the application finds it
# (CFBundleCopyBuiltInPlugInsURL of its main bundle).
set(ORV_SCANWISE_APP "${ORV_BUILD_ROOT}/Applications/Orvane/Scanwise.app")
set(ORV_CONVERTER_BUNDLE "${ORV_SCANWISE_APP}/Contents/PlugIns/OrvImageConvertor.bundle")

# orv_with_converter(TARGET)
# Gives the executable TARGET a copy of the image-converter plug-in in
# PlugIns/ of its own folder: a plain executable's folder is its main
# bundle, so it finds the plug-in as the application does.  Executables that
# share a folder share the copy.
function(orv_with_converter target)
  get_target_property(dir ${target} RUNTIME_OUTPUT_DIRECTORY)
  if(NOT dir)
    get_target_property(dir ${target} BINARY_DIR)
  endif()
  string(MAKE_C_IDENTIFIER "${dir}" key)
  get_property(copier GLOBAL PROPERTY ORV_CONVERTER_COPY_${key})
  if(NOT copier)
    set(copy "${dir}/PlugIns/OrvImageConvertor.bundle/Contents")
    add_custom_command(
      OUTPUT "${copy}/Info.plist" "${copy}/MacOS/OrvImageConvertor"
      COMMAND ${CMAKE_COMMAND} -E copy_if_different
              "${ORV_CONVERTER_BUNDLE}/Contents/Info.plist" "${copy}/Info.plist"
      COMMAND ${CMAKE_COMMAND} -E copy_if_different
              "$<TARGET_FILE:OrvImageConvertor>" "${copy}/MacOS/OrvImageConvertor"
      DEPENDS OrvImageConvertor "$<TARGET_FILE:OrvImageConvertor>"
              "${ORV_CONVERTER_BUNDLE}/Contents/Info.plist"
      COMMENT "Image converter beside ${target}")
    set(copier ${target}_converter)
    add_custom_target(${copier}
      DEPENDS "${copy}/Info.plist" "${copy}/MacOS/OrvImageConvertor")
    set_property(GLOBAL PROPERTY ORV_CONVERTER_COPY_${key} ${copier})
  endif()
  add_dependencies(${target} ${copier})
endfunction()
