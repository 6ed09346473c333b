# Editing and deleting a tender process (ALTERA). the shell calls
# vendarim::processes::RegisterAltera(registry).
add_library(vnd_altera ${CMAKE_CURRENT_LIST_DIR}/altera.cpp)
target_include_directories(vnd_altera PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vnd_altera PUBLIC vnd_cadastro vnd_consulta vnd_groups vnd_browser vnd_rights vnd_ui vnd_tui vnd_dbf)
set_property(GLOBAL APPEND PROPERTY VENDARIM_SYSTEM_MODULES vnd_altera)

vendarim_test(NAME processes_altera_test LABEL slow
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/altera_test.cpp
  LIBS vnd_altera vnd_menu vnd_schema_test_util vnd_dbf_test_util
       vnd_runtime_test_util)
