# The generic record browser (NAVEGAR, NAVEGAR2), its default editing
# actions and the right-to-left numeric reader. the shell calls
# vendarim::ui::RegisterBrowser(registry) at start-up.
# The rights service beside the browser: the browser's default actions and
# every screen test the logged-in user's group through it.
add_library(vnd_rights ${CMAKE_CURRENT_LIST_DIR}/rights.cpp)
target_include_directories(vnd_rights PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vnd_rights PUBLIC vnd_ui)

add_library(vnd_browser
  ${CMAKE_CURRENT_LIST_DIR}/navegar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/navegar_context.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/getcalc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/audit_columns.cpp
)
target_include_directories(vnd_browser PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vnd_browser PUBLIC vnd_ui vnd_rights)

vendarim_test(NAME ui_browser_test LABEL fast
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/navegar_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/navegar_context_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/getcalc_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/audit_columns_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/browser_test_util.cpp
  LIBS vnd_browser vnd_schema vnd_runtime_test_util)
# The whole-screen goldens of the browser tests.
target_compile_definitions(ui_browser_test PRIVATE
  VENDARIM_UI_GOLDENS="${CMAKE_CURRENT_LIST_DIR}/goldens")

vendarim_test(NAME ui_browser_multiuser_test LABEL slow
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/editing_multiuser_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/browse_paging_multiuser_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/browser_test_util.cpp
  LIBS vnd_browser vnd_schema vnd_dbf_test_util vnd_runtime_test_util)
