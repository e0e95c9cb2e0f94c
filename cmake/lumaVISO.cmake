# One helper call per library, test program and benchmark.

# lv_library(<name> SOURCES ... [DEPS ...] [PCH ...])
# Builds the static library lv_<name> from one folder of src/. A folder links only folders made
# before it in src/CMakeLists.txt's order, so every lv_ entry of DEPS must already exist.
function(lv_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;PCH" ${ARGN})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(dep IN LISTS A_DEPS)
    if(dep MATCHES "^lv_" AND NOT TARGET ${dep})
      message(FATAL_ERROR "lv_${name} (${folder}) lists ${dep} in DEPS, but ${dep} is made later in the "
                          "folder order of src/CMakeLists.txt (or not at all): lv_${name} may link only "
                          "the libraries of folders before its own")
    endif()
  endforeach()
  add_library(lv_${name} STATIC ${A_SOURCES})
  target_include_directories(lv_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(lv_${name} PUBLIC ${A_DEPS})
  if(A_PCH)
    target_precompile_headers(lv_${name} PRIVATE ${A_PCH})
  endif()
endfunction()

# lv_test(<name> SOURCES ... [DEPS ...])
# One GoogleTest program per folder of src/, run by CTest.
# SHARDS n splits a long program into n tests (GoogleTest's sharding), so they run side by side.
function(lv_test name)
  cmake_parse_arguments(A "" "SHARDS" "SOURCES;DEPS" ${ARGN})
  add_executable(test_${name} ${A_SOURCES})
  target_link_libraries(test_${name} PRIVATE lv_testmain ${A_DEPS} GTest::gmock)
  target_compile_definitions(test_${name} PRIVATE
    LV_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
  if(A_SHARDS AND A_SHARDS GREATER 1)
    math(EXPR last "${A_SHARDS} - 1")
    foreach(i RANGE ${last})
      add_test(NAME ${name}_${i} COMMAND test_${name})
      # A shard of the program tests runs its programs one after another: its time grows with
      # every test it is dealt, so it gets the stage's whole time-out.
      set_tests_properties(${name}_${i} PROPERTIES TIMEOUT 900
                           ENVIRONMENT "GTEST_TOTAL_SHARDS=${A_SHARDS};GTEST_SHARD_INDEX=${i}")
    endforeach()
  else()
    add_test(NAME ${name} COMMAND test_${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT 600)
  endif()
endfunction()

# lv_bench(<name> SOURCES ... [DEPS ...])
function(lv_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(bench_${name} ${A_SOURCES})
  target_link_libraries(bench_${name} PRIVATE ${A_DEPS} benchmark::benchmark)
endfunction()

# lv_base_shaders(<target> [ALL]): a target that copies the renderer's base effect files into
# "ORV Shaders" beside the programs of the current binary folder, where the program finds them.
function(lv_base_shaders target)
  set(shaders "${PROJECT_SOURCE_DIR}/resources/ORV Shaders")
  file(GLOB files CONFIGURE_DEPENDS "${shaders}/*")
  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/ORV Shaders.stamp")
  add_custom_command(OUTPUT "${stamp}"
    COMMAND ${CMAKE_COMMAND} -E rm -rf "${CMAKE_CURRENT_BINARY_DIR}/ORV Shaders"
    COMMAND ${CMAKE_COMMAND} -E copy_directory "${shaders}" "${CMAKE_CURRENT_BINARY_DIR}/ORV Shaders"
    COMMAND ${CMAKE_COMMAND} -E touch "${stamp}"
    DEPENDS ${files} VERBATIM)
  add_custom_target(${target} ${ARGN} DEPENDS "${stamp}")
endfunction()
