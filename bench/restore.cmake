# restore_bench: the restore of a data folder's archive, step by step
# (extraction, table checks, index step with its progress, renames).
if(TARGET vnd_maintenance)
  add_executable(restore_bench ${CMAKE_CURRENT_LIST_DIR}/restore_bench.cpp)
  target_link_libraries(restore_bench PRIVATE vnd_maintenance)
endif()
