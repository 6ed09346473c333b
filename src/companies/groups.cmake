# Activity groups and subgroups: CADFOR, NEWGRP, NEWSGRP, VALGRP, VALSUB2,
# ABARRA and SHOWGRP. the shell calls vendarim::companies::RegisterGroups().
add_library(vnd_groups ${CMAKE_CURRENT_LIST_DIR}/groups.cpp)
target_include_directories(vnd_groups PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vnd_groups PUBLIC vnd_browser vnd_rights)
set_property(GLOBAL APPEND PROPERTY VENDARIM_SYSTEM_MODULES vnd_groups)

vendarim_test(NAME companies_groups_test LABEL fast
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/groups_test.cpp
          ${PROJECT_SOURCE_DIR}/src/ui/browser_test_util.cpp
  LIBS vnd_groups vnd_schema vnd_dbf_test_util vnd_runtime_test_util)
