# One helper call per library, test program and benchmark.

# lv_library(<name> SOURCES ... [DEPS ...] [PCH ...])
# Builds the static library lv_<name> from one folder of src/.
function(lv_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;PCH" ${ARGN})
  add_library(lv_${name} STATIC ${A_SOURCES})
  target_include_directories(lv_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(lv_${name} PUBLIC ${A_DEPS})
  if(A_PCH)
    target_precompile_headers(lv_${name} PRIVATE ${A_PCH})
  endif()
endfunction()

# lv_test(<name> SOURCES ... [DEPS ...])
# One GoogleTest program per folder of src/, run by CTest.
function(lv_test name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(test_${name} ${A_SOURCES})
  target_link_libraries(test_${name} PRIVATE lv_testmain ${A_DEPS} GTest::gmock)
  target_compile_definitions(test_${name} PRIVATE
    LV_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
  add_test(NAME ${name} COMMAND test_${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()

# lv_bench(<name> SOURCES ... [DEPS ...])
function(lv_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(bench_${name} ${A_SOURCES})
  target_link_libraries(bench_${name} PRIVATE ${A_DEPS} benchmark::benchmark)
endfunction()
