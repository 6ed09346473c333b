# The company register screen (CADEMP) with its insert actions INSGRP and
# INSSOC and the column SHOWSUB. the shell calls
# vendarim::companies::RegisterCademp(registry).
add_library(vnd_cademp ${CMAKE_CURRENT_LIST_DIR}/cademp.cpp)
target_include_directories(vnd_cademp PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vnd_cademp PUBLIC vnd_company_web vnd_groups vnd_browser vnd_rights vnd_ui vnd_tui vnd_dbf)
set_property(GLOBAL APPEND PROPERTY VENDARIM_SYSTEM_MODULES vnd_cademp)

vendarim_test(NAME company_cademp_test LABEL peers
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cademp_test.cpp
  LIBS vnd_cademp vnd_ceis vnd_cadlic vnd_company_test_util)
