# cdx_bench: builds, seeks and walks a compound index tag of 1,000,000 keys
# and does the same with an SQLite index, side by side.
pkg_check_modules(VND_SQLITE3 IMPORTED_TARGET sqlite3)
if(TARGET vnd_cdx AND VND_SQLITE3_FOUND)
  add_executable(cdx_bench ${CMAKE_CURRENT_LIST_DIR}/cdx_bench.cpp)
  target_link_libraries(cdx_bench PRIVATE vnd_cdx PkgConfig::VND_SQLITE3)
endif()
