# report_bench: the all-processes report over 10,000 and 100,000 processes
# to the own PDF: seconds, pages and peak memory.
if(TARGET vnd_report_test_util)
  add_executable(report_bench ${CMAKE_CURRENT_LIST_DIR}/report_bench.cpp)
  target_link_libraries(report_bench PRIVATE vnd_report_test_util)
endif()
