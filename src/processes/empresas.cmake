# The result of a process and its participants and winners (EMPRESAS,
# INSPARTS, EDIPARTS, EMPRESA, CTR, DATA1, DT_NE). the shell calls
# vendarim::processes::RegisterEmpresas(registry).
add_library(vnd_empresas ${CMAKE_CURRENT_LIST_DIR}/empresas.cpp)
target_include_directories(vnd_empresas PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vnd_empresas PUBLIC vnd_cadastro vnd_company_web vnd_browser vnd_rights vnd_ui vnd_tui vnd_dbf)
set_property(GLOBAL APPEND PROPERTY VENDARIM_SYSTEM_MODULES vnd_empresas)

vendarim_test(NAME processes_empresas_test LABEL peers
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/empresas_test.cpp
  LIBS vnd_empresas vnd_consulta vnd_company_test_util)
