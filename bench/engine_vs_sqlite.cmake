# engine_vs_sqlite: the table engine (work areas, .CDX orders) against SQLite
# on one workload of keyed records, exclusive and shared, side by side.
pkg_check_modules(VND_SQLITE3 IMPORTED_TARGET sqlite3)
if(TARGET vnd_dbf AND TARGET vnd_expr AND TARGET vnd_cdx AND VND_SQLITE3_FOUND)
  add_executable(engine_vs_sqlite ${CMAKE_CURRENT_LIST_DIR}/engine_vs_sqlite.cpp)
  target_link_libraries(engine_vs_sqlite PRIVATE vnd_dbf vnd_expr
                        PkgConfig::VND_SQLITE3)
endif()
