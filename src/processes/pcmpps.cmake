# The items of the purchase requests behind a process (PCMPPS, INSPCM). main
# calls vendarim::processes::RegisterPcmpps().
add_library(vnd_pcmpps ${CMAKE_CURRENT_LIST_DIR}/pcmpps.cpp)
target_include_directories(vnd_pcmpps PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vnd_pcmpps PUBLIC vnd_browser vnd_rights)
set_property(GLOBAL APPEND PROPERTY VENDARIM_SYSTEM_MODULES vnd_pcmpps)

vendarim_test(NAME processes_pcmpps_test LABEL fast
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pcmpps_test.cpp
          ${PROJECT_SOURCE_DIR}/src/ui/browser_test_util.cpp
  LIBS vnd_pcmpps vnd_schema vnd_shell_startup vnd_dbf_test_util vnd_runtime_test_util)
