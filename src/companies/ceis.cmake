# CEIS: the sanctions certificate on F6 (the entry procedure binds the key
# to the routine by name). the shell calls vendarim::companies::RegisterCeis.
add_library(vnd_ceis ${CMAKE_CURRENT_LIST_DIR}/ceis.cpp)
target_include_directories(vnd_ceis PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vnd_ceis PUBLIC vnd_company_web vnd_runtime vnd_ui vnd_net vnd_json vnd_tui vnd_os)
set_property(GLOBAL APPEND PROPERTY VENDARIM_SYSTEM_MODULES vnd_ceis)

vendarim_test(NAME company_ceis_test LABEL peers
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ceis_test.cpp
  LIBS vnd_ceis vnd_company_test_util)
