# The heads of the procurement sector (RESPONSA). the shell calls
# vendarim::processes::RegisterResponsa().
add_library(vnd_responsa ${CMAKE_CURRENT_LIST_DIR}/responsa.cpp)
target_include_directories(vnd_responsa PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vnd_responsa PUBLIC vnd_browser vnd_rights)
set_property(GLOBAL APPEND PROPERTY VENDARIM_SYSTEM_MODULES vnd_responsa)

vendarim_test(NAME processes_responsa_test LABEL fast
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/responsa_test.cpp
          ${PROJECT_SOURCE_DIR}/src/ui/browser_test_util.cpp
  LIBS vnd_responsa vnd_schema vnd_runtime_test_util)
