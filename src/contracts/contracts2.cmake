# Orders against a contract's balance (ODCODS), price-registration contracts
# (SRP), the contract consultations (CONTRATOS, CONTA, CONGRT) with the
# in-force builder, the contract sheet (PRNTA) and the signed-contracts
# report (CONTRATO); the contract number helpers other contract screens
# share. the shell calls vendarim::contracts::RegisterContracts2(registry).
add_library(vnd_contracts2
  ${CMAKE_CURRENT_LIST_DIR}/balances.cpp
  ${CMAKE_CURRENT_LIST_DIR}/contract_number.cpp
  ${CMAKE_CURRENT_LIST_DIR}/contrato.cpp
  ${CMAKE_CURRENT_LIST_DIR}/consultations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/contract_screens.cpp
  ${CMAKE_CURRENT_LIST_DIR}/contracts2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/in_force.cpp
  ${CMAKE_CURRENT_LIST_DIR}/odcods.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prnta.cpp
  ${CMAKE_CURRENT_LIST_DIR}/srp.cpp
)
target_include_directories(vnd_contracts2 PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vnd_contracts2 PUBLIC vnd_reports vnd_browser vnd_rights vnd_ui vnd_tui vnd_dbf)
set_property(GLOBAL APPEND PROPERTY VENDARIM_SYSTEM_MODULES vnd_contracts2)

vendarim_test(NAME contracts2_test LABEL fast
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/balances_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/consultations_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/in_force_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/odcods_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/srp_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/contract_reports_test.cpp
  LIBS vnd_contracts2 vnd_report_test_util)
