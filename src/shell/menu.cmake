# The main menu loop (MENUPRINC) with its menus as data. vendarim159
# registers the loop with vendarim::shell::RegisterMenuRoutines(registry).
add_library(vnd_menu
  ${CMAKE_CURRENT_LIST_DIR}/menu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu_data.cpp
)
target_include_directories(vnd_menu PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vnd_menu PUBLIC vnd_shell_startup vnd_maintenance vnd_schema vnd_rights
  vnd_ui vnd_tui vnd_dbf)
target_link_libraries(vendarim159 PRIVATE vnd_menu)

vendarim_test(NAME shell_menu_test LABEL fast
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/menu_test.cpp ${CMAKE_CURRENT_LIST_DIR}/menu_screen_test.cpp
  LIBS vnd_menu vnd_schema_test_util)
