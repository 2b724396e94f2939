# The print side's benchmarks (included by CMakeLists.txt in the benchmark
# tree, and in the normal test tree, where each runs once on a small input).
orv_benchmark(raster_bench
  SOURCES RasterBench.cpp
  LIBS orv_test_raster orv_raster)

# The row encoders on the rows of a 600 dpi Letter page, each beside memcpy
# of the same rows (counters GBps and memcpy_GBps).
orv_benchmark(bench_row_compression
  SOURCES RowCompressionBench.cpp
  LIBS orv_pdl_compress)

# The I/O chain against plain write(2) of the same runs into the same pipe.
orv_benchmark(io_chain_bench
  SOURCES IOChainBench.cpp
  LIBS orv_io)

# The command server: a LIST reply and a second GETJS against the start-up
# and the first GETJS, over a generated repository of the sample models.
orv_benchmark(server_bench
  SOURCES ServerBench.cpp
  LIBS orv_server orv_model)
target_compile_definitions(server_bench PRIVATE
  ORV_DRIVER_BUNDLE="${ORV_DRIVER_BUNDLE}"
  ORV_DRIVER_EXECUTABLE="$<TARGET_FILE:Tessel1>")
add_dependencies(server_bench orv_driver_bundle)

# PPD generation of the shipped models and of a synthetic model of 300
# sizes, 40 types, 12 sources and 8 qualities, each case beside
# ppdOpenFile + ppdMarkDefaults + ppdConflicts of the same output.
orv_benchmark(ppd_generation_bench
  SOURCES PPDGenerationBench.cpp
  LIBS orv_ppdgen orv_pdl_tvx)
target_compile_definitions(ppd_generation_bench PRIVATE
  ORV_BUILD_ROOT="${ORV_BUILD_ROOT}" ORV_DRIVER_BUNDLE="${ORV_DRIVER_BUNDLE}")
add_dependencies(ppd_generation_bench orv_driver_bundle orv_profiles Tessel1)
# A 600 dpi Letter photo page halftoned to the H840's planes, beside the
# same page's extraction into printing bands.
orv_benchmark(halftone_bench
  SOURCES HalftoneBench.cpp
  LIBS orv_test_raster orv_calvane orv_raster orv_render_tarnwick orv_pdl orv_pdl_tvx orv_model)
target_compile_definitions(halftone_bench PRIVATE ORV_DRIVER_BUNDLE="${ORV_DRIVER_BUNDLE}")
add_dependencies(halftone_bench orv_driver_bundle)

# pdftopdf | Tessel1 (with its rasteriser) at 600 dpi on ten Letter pages of
# the light sample and, for both sample models, on the pages of
# make-pages.sh (dense text, a noisy photo, a ten-page mix), beside
# pdftopdf | rasteriser alone; the driver's own CPU time and peak RSS beside
# its rasteriser's as counters, and behind a 4 MB/s printer; on a file: device
# and on the two-way link of the simulated printer (tests/printer-sim), with
# Gutenprint's rastertogutenprint on the same raster beside it.
orv_benchmark(filter_pipeline_bench
  SOURCES FilterPipelineBench.cpp
  LIBS)
target_compile_definitions(filter_pipeline_bench PRIVATE
  ORV_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  ORV_BUILD_ROOT="${ORV_BUILD_ROOT}" ORV_DRIVER_BUNDLE="${ORV_DRIVER_BUNDLE}"
  ORV_PRINTER_SIM="$<TARGET_FILE:printer-sim>")
add_dependencies(filter_pipeline_bench printer-sim)
if(orv_bench_once)
  # Run once on the light sample alone: no dense pages to make.
  target_compile_definitions(filter_pipeline_bench PRIVATE ORV_BENCH_PAGES="")
  add_dependencies(filter_pipeline_bench orv_driver_bundle Tessel1)
  return()
endif()
# The dense pages, made once when the benchmark is built.
set(bench_pages ${CMAKE_CURRENT_BINARY_DIR}/pages)
add_custom_command(OUTPUT ${bench_pages}/dense-text.pdf ${bench_pages}/noisy-photo.pdf
                          ${bench_pages}/mix.pdf
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/make-pages.sh ${bench_pages}
  DEPENDS make-pages.sh
  COMMENT "Making the benchmark's pages")
add_custom_target(filter_pipeline_bench_pages
  DEPENDS ${bench_pages}/dense-text.pdf ${bench_pages}/noisy-photo.pdf ${bench_pages}/mix.pdf)
target_compile_definitions(filter_pipeline_bench PRIVATE ORV_BENCH_PAGES="${bench_pages}")
add_dependencies(filter_pipeline_bench orv_driver_bundle Tessel1 filter_pipeline_bench_pages)
