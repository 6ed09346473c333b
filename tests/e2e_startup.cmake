# Start-up of the system: the real programs in tmux (the exit procedure's
# test against a real FTP server is the shell's own, src/shell). Only in
# builds that have the application.
if(TARGET vendarim159)
  add_test(NAME e2e_startup
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/e2e/startup.sh $<TARGET_FILE_DIR:vendarim159>)
  set_tests_properties(e2e_startup PROPERTIES LABELS e2e TIMEOUT 120)
endif()
