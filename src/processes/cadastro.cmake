# Opening a tender process (CADASTRO, PROXPROC, JAEXISTE, RESP, SETORLIC)
# and the lots browse of the process forms (INSLOT, EDITARLIC). the shell calls
# vendarim::processes::RegisterCadastro(registry) at start-up.
add_library(vnd_cadastro
  ${CMAKE_CURRENT_LIST_DIR}/cadastro.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lots.cpp
)
target_include_directories(vnd_cadastro PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vnd_cadastro PUBLIC vnd_browser vnd_groups vnd_rights vnd_ui vnd_tui vnd_dbf)
set_property(GLOBAL APPEND PROPERTY VENDARIM_SYSTEM_MODULES vnd_cadastro)

vendarim_test(NAME processes_cadastro_test LABEL fast
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cadastro_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/lots_test.cpp
  LIBS vnd_cadastro vnd_menu vnd_schema_test_util vnd_runtime_test_util)

vendarim_test(NAME processes_cadastro_multiuser_test LABEL slow
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cadastro_multiuser_test.cpp
  LIBS vnd_cadastro vnd_menu vnd_schema_test_util vnd_dbf_test_util)

vendarim_test(NAME processes_cadastro_screen_test LABEL fast
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cadastro_screen_test.cpp
  LIBS vnd_cadastro vnd_menu vnd_schema_test_util)

# Lots of one process added by several workstations at once (forked
# processes on one data folder).
vendarim_test(NAME processes_lots_stations_test LABEL slow
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/lots_stations_test.cpp
  LIBS vnd_cadastro vnd_menu vnd_schema_test_util vnd_dbf_test_util vnd_runtime_test_util)
