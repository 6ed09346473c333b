# The progress history of a process (POSICAO, INSPOS, SITUACAO). the shell calls
# vendarim::processes::RegisterPosicao().
add_library(vnd_posicao ${CMAKE_CURRENT_LIST_DIR}/posicao.cpp)
target_include_directories(vnd_posicao PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vnd_posicao PUBLIC vnd_browser vnd_rights)
set_property(GLOBAL APPEND PROPERTY VENDARIM_SYSTEM_MODULES vnd_posicao)

vendarim_test(NAME processes_posicao_test LABEL fast
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/posicao_test.cpp
          ${PROJECT_SOURCE_DIR}/src/ui/browser_test_util.cpp
  LIBS vnd_posicao vnd_reports vnd_schema vnd_shell_startup vnd_dbf_test_util vnd_runtime_test_util)
