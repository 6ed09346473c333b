# The contracts module: contract state (ATUCTR), amendments and guarantees,
# managers and inspectors, execution stages, orders and price-registration
# contracts against balances, the consultations, the contract sheet and the
# signed-contracts report. The shell calls
# vendarim::contracts::RegisterContracts().
add_library(vnd_contracts
  ${CMAKE_CURRENT_LIST_DIR}/contract_kit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/contract_number.cpp
  ${CMAKE_CURRENT_LIST_DIR}/routines.cpp
  ${CMAKE_CURRENT_LIST_DIR}/atuctr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/limites.cpp
  ${CMAKE_CURRENT_LIST_DIR}/termos.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gestao.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exectr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/balances.cpp
  ${CMAKE_CURRENT_LIST_DIR}/draw.cpp
  ${CMAKE_CURRENT_LIST_DIR}/contrato.cpp
  ${CMAKE_CURRENT_LIST_DIR}/consultations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/in_force.cpp
  ${CMAKE_CURRENT_LIST_DIR}/odcods.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prnta.cpp
  ${CMAKE_CURRENT_LIST_DIR}/srp.cpp
)
target_include_directories(vnd_contracts PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vnd_contracts PUBLIC vnd_reports vnd_browser vnd_rights vnd_groups vnd_ui vnd_tui vnd_dbf)
set_property(GLOBAL APPEND PROPERTY VENDARIM_SYSTEM_MODULES vnd_contracts)

vendarim_test(NAME contracts_test LABEL fast
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/screen_test_util.cpp
          ${CMAKE_CURRENT_LIST_DIR}/atuctr_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/limites_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/termos_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/gestao_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/exectr_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/balances_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/consultations_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/in_force_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/odcods_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/srp_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/contract_reports_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/current_value_test.cpp
          ${PROJECT_SOURCE_DIR}/src/ui/browser_test_util.cpp
  LIBS vnd_contracts vnd_reports vnd_schema vnd_shell_startup vnd_dbf_test_util vnd_report_test_util vnd_runtime_test_util)

# Draws against a balance by several workstations at once (forked
# processes on one data folder): orders of one contract, contracts of one
# price-registration record, an order after another station's amendment.
vendarim_test(NAME contracts_stations_test LABEL slow
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/odcods_stations_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/draw_stations_test.cpp
  LIBS vnd_contracts vnd_reports vnd_schema vnd_shell_startup vnd_dbf_test_util vnd_report_test_util vnd_runtime_test_util)
