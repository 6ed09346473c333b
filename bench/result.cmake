# result_bench: the result screen (EMPRESAS) opening one process and the
# all-processes report to the screen viewer (seconds, peak and remaining
# memory) on a copy of a real data folder, e.g. /work/large/large.
if(TARGET vnd_system AND TARGET vnd_runtime_test_util)
  add_executable(result_bench ${CMAKE_CURRENT_LIST_DIR}/result_bench.cpp)
  target_link_libraries(result_bench PRIVATE vnd_system vnd_runtime_test_util)
endif()
