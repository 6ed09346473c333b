# The consultation screens (CONSULTA, MOSTRALIC) and the column routines
# called by name from column texts (USER, SITUA, MOSTRAEMP, GRUPO,
# SUBGRUPO). the shell calls vendarim::processes::RegisterConsulta(registry).
add_library(vnd_consulta ${CMAKE_CURRENT_LIST_DIR}/consulta.cpp)
target_include_directories(vnd_consulta PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vnd_consulta PUBLIC vnd_cademp vnd_browser vnd_rights vnd_ui vnd_tui vnd_dbf)
set_property(GLOBAL APPEND PROPERTY VENDARIM_SYSTEM_MODULES vnd_consulta)

vendarim_test(NAME processes_consulta_test LABEL fast
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/consulta_test.cpp
  LIBS vnd_consulta vnd_cadastro vnd_reports vnd_menu vnd_schema_test_util)
