# The F2 reports of the priorities screen (PRNPRIO) and of the interested
# bidders (PRNLIC, CABLIC). the shell calls
# vendarim::reports::RegisterPrnprio() and RegisterPrnlic().
add_library(vnd_report_lists
  ${CMAKE_CURRENT_LIST_DIR}/prnlic.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prnprio.cpp
)
target_include_directories(vnd_report_lists PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vnd_report_lists PUBLIC vnd_reports)
set_property(GLOBAL APPEND PROPERTY VENDARIM_SYSTEM_MODULES vnd_report_lists)

vendarim_test(NAME reports_lists_test LABEL fast
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/lists_test.cpp
  LIBS vnd_report_lists vnd_conpriori vnd_cadlic vnd_report_test_util)
