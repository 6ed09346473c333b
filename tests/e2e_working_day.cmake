# A clerk's working day with the real program in tmux, from the installation
# on a fresh data folder to the exit.
if(TARGET vendarim159)
  add_test(NAME e2e_working_day
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/e2e/working_day.sh $<TARGET_FILE_DIR:vendarim159>)
  set_tests_properties(e2e_working_day PROPERTIES LABELS e2e TIMEOUT 300)
endif()
