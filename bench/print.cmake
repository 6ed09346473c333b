# print_bench: a 200-page report from spool text to a finished PDF.
if(TARGET vnd_print_engine_core)
  add_executable(print_bench ${CMAKE_CURRENT_LIST_DIR}/print_bench.cpp)
  target_link_libraries(print_bench PRIVATE vnd_print_engine_core)
endif()
