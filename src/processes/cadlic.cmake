# The companies that took the bidding documents (CADLIC, INSLIC) and the
# CNPJ check with the register's pick list (LISTACGC, PEGA). the shell calls
# vendarim::processes::RegisterCadlic(); its F2 report PRNLIC is reached by
# name.
add_library(vnd_cadlic ${CMAKE_CURRENT_LIST_DIR}/cadlic.cpp)
target_include_directories(vnd_cadlic PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vnd_cadlic PUBLIC vnd_browser vnd_rights)
set_property(GLOBAL APPEND PROPERTY VENDARIM_SYSTEM_MODULES vnd_cadlic)

vendarim_test(NAME processes_cadlic_test LABEL fast
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cadlic_test.cpp
          ${PROJECT_SOURCE_DIR}/src/ui/browser_test_util.cpp
  LIBS vnd_cadlic vnd_schema vnd_shell_startup vnd_dbf_test_util vnd_runtime_test_util)
