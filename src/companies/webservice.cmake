# The company-register web service (CNPJA, WEBCADEMP, CREDITOS). the shell calls
# vendarim::companies::RegisterCompanyWebService(registry).
add_library(vnd_company_web ${CMAKE_CURRENT_LIST_DIR}/webservice.cpp)
target_include_directories(vnd_company_web PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vnd_company_web PUBLIC vnd_runtime vnd_ui vnd_net vnd_json vnd_tui vnd_dbf)
set_property(GLOBAL APPEND PROPERTY VENDARIM_SYSTEM_MODULES vnd_company_web)

# The fixture of the company tests: data folder, tables and a replies server.
add_library(vnd_company_test_util STATIC ${CMAKE_CURRENT_LIST_DIR}/web_test_util.cpp)
target_link_libraries(vnd_company_test_util PUBLIC vnd_company_web vnd_menu
  vnd_schema_test_util vnd_testpeers GTest::gtest)

vendarim_test(NAME company_web_test LABEL peers
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/webservice_test.cpp
  LIBS vnd_company_test_util)
