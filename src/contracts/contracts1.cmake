# Contract state (ATUCTR), amendments and guarantees (TERMOS, INTA, INGRT,
# LIMITES, GARANTIA), managers and inspectors (GESTAO, GESCTR, GESNOME,
# GESMAT, VALUSER) and execution stages (EXECTR, ESTAGIO, IESTCTR, ESTPOS,
# ESTEXEC, OBJ_CTR). the shell calls vendarim::contracts::RegisterContracts1().
add_library(vnd_contracts1
  ${CMAKE_CURRENT_LIST_DIR}/contracts1_common.cpp
  ${CMAKE_CURRENT_LIST_DIR}/contracts1.cpp
  ${CMAKE_CURRENT_LIST_DIR}/atuctr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/limites.cpp
  ${CMAKE_CURRENT_LIST_DIR}/termos.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gestao.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exectr.cpp
)
target_include_directories(vnd_contracts1 PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vnd_contracts1 PUBLIC vnd_browser vnd_rights vnd_groups vnd_ui vnd_tui vnd_dbf)
set_property(GLOBAL APPEND PROPERTY VENDARIM_SYSTEM_MODULES vnd_contracts1)

vendarim_test(NAME contracts1_test LABEL fast
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/contracts1_test_util.cpp
          ${CMAKE_CURRENT_LIST_DIR}/atuctr_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/limites_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/termos_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/gestao_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/exectr_test.cpp
          ${PROJECT_SOURCE_DIR}/src/ui/browser_test_util.cpp
  LIBS vnd_contracts1 vnd_reports vnd_schema vnd_shell_startup vnd_dbf_test_util)
