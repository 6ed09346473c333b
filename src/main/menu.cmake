# The main menu loop (MENUPRINC) with its menus as data, and the re-indexing
# and packing of the Auxiliares menu. vendarim159 registers the loop with
# vendarim::main::RegisterMenuRoutines(registry).
add_library(vnd_menu
  ${CMAKE_CURRENT_LIST_DIR}/menu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu_data.cpp
  ${CMAKE_CURRENT_LIST_DIR}/maintenance_ops.cpp
  ${CMAKE_CURRENT_LIST_DIR}/restore_journal.cpp
)
target_include_directories(vnd_menu PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vnd_menu PUBLIC vnd_main_lib vnd_schema vnd_rights vnd_ui vnd_tui vnd_dbf)
target_link_libraries(vendarim159 PRIVATE vnd_menu)

vendarim_test(NAME main_menu_test LABEL fast
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/menu_test.cpp
  LIBS vnd_menu vnd_schema_test_util)

vendarim_test(NAME main_maintenance_test LABEL fast
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/maintenance_ops_test.cpp
  LIBS vnd_menu vnd_schema_test_util)
