# backup_bench: the backup of a 200,000-row table while another process
# appends and edits it: hold per table, the writer's longest waits.
if(TARGET vnd_maintenance)
  add_executable(backup_bench ${CMAKE_CURRENT_LIST_DIR}/backup_bench.cpp)
  target_link_libraries(backup_bench PRIVATE vnd_maintenance)
endif()
