# Process code and letterhead (LIC, CAB, CABECALHO), the progress reports
# (RLTPOS, RLTPOSS, RLTSCONC) and the history report PRNSIT. the shell calls
# vendarim::reports::RegisterReports(registry).
add_library(vnd_reports
  ${CMAKE_CURRENT_LIST_DIR}/letterhead.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lic.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prnsit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/progress_lines.cpp
  ${CMAKE_CURRENT_LIST_DIR}/progress_reports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/report_fields.cpp
  ${CMAKE_CURRENT_LIST_DIR}/report_rows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/process_block.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rltodos.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rltperiod.cpp
  ${CMAKE_CURRENT_LIST_DIR}/year_reports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rltctr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rltne.cpp
  ${CMAKE_CURRENT_LIST_DIR}/controle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rltaudi.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rltlistaxl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sheet_reports.cpp
)
target_include_directories(vnd_reports PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vnd_reports PUBLIC vnd_print_front vnd_ui vnd_sheet)
set_property(GLOBAL APPEND PROPERTY VENDARIM_SYSTEM_MODULES vnd_reports)

# The report test fixture, reused by every report's tests.
add_library(vnd_report_test_util STATIC
  ${CMAKE_CURRENT_LIST_DIR}/report_test_util.cpp)
target_link_libraries(vnd_report_test_util PUBLIC vnd_reports vnd_runtime vnd_menu
  vnd_schema vnd_schema_test_util vnd_testpeers vnd_key_script_check GTest::gtest
  ${VND_CUPS_LIB})
target_compile_definitions(vnd_report_test_util PUBLIC
  VENDARIM_REPORT_GOLDENS="${CMAKE_CURRENT_LIST_DIR}/goldens")

vendarim_test(NAME reports_test LABEL fast
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/lic_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/report_fields_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/progress_reports_test.cpp
  LIBS vnd_report_test_util)

# Two stations: the all-processes report while another one registers
# processes.
vendarim_test(NAME rltodos_multiuser_test LABEL slow
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rltodos_multiuser_test.cpp
  LIBS vnd_report_test_util vnd_dbf_test_util)

vendarim_test(NAME year_reports_test LABEL fast
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/year_reports_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/sheet_reports_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/report_menu_test.cpp
  LIBS vnd_report_test_util vnd_sheet_testing)

vendarim_test(NAME reports_pdf_test LABEL slow
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/reports_pdf_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/reports_paper_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/reports_pages_test.cpp
  LIBS vnd_report_test_util vnd_report_lists vnd_conpriori vnd_cadlic)
