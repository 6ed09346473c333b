# The day's start with several stations on one folder: forked stations
# running the entry procedure, dozens of paired starts.
vendarim_test(NAME shell_daily_start_test LABEL slow
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/daily_start_test.cpp
  LIBS vnd_system vnd_schema_test_util)
