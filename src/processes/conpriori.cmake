# The priorities of the processes in progress (CONPRIORI). the shell calls
# vendarim::processes::RegisterConpriori(); its F2 report PRNPRIO is reached
# by name.
add_library(vnd_conpriori ${CMAKE_CURRENT_LIST_DIR}/conpriori.cpp)
target_include_directories(vnd_conpriori PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vnd_conpriori PUBLIC vnd_browser vnd_rights)
set_property(GLOBAL APPEND PROPERTY VENDARIM_SYSTEM_MODULES vnd_conpriori)

vendarim_test(NAME processes_conpriori_test LABEL fast
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/conpriori_test.cpp
          ${PROJECT_SOURCE_DIR}/src/ui/browser_test_util.cpp
  LIBS vnd_conpriori vnd_posicao vnd_reports vnd_schema vnd_shell_startup
       vnd_dbf_test_util vnd_runtime_test_util)
