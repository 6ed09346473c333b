# first_start_bench: the day's archive and index rebuild on copies of the
# ten-year folders, and the byte compare of the last folder's restore.
if(TARGET vnd_maintenance)
  add_executable(first_start_bench ${CMAKE_CURRENT_LIST_DIR}/first_start_bench.cpp)
  target_link_libraries(first_start_bench PRIVATE vnd_maintenance)
endif()
