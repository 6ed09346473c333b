# Table engine against SQLite: append 1,000,000 records and read them back.
find_package(SQLite3)
if(TARGET vnd_dbf AND TARGET vnd_expr AND SQLite3_FOUND)
  add_executable(dbf_bench ${CMAKE_CURRENT_LIST_DIR}/dbf_bench.cpp)
  target_link_libraries(dbf_bench PRIVATE vnd_dbf vnd_expr SQLite::SQLite3)
endif()
