# Start-up of the system: the exit procedure against a real FTP server, and
# the real programs in tmux. Only in builds that have the application.
if(TARGET vendarim159)
  vendarim_test(NAME main_exit_peers_test LABEL peers
    SOURCES ${PROJECT_SOURCE_DIR}/src/shell/exit_procedure_test.cpp
    LIBS vnd_shell_startup vnd_testpeers)

  add_test(NAME e2e_startup
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/e2e/startup.sh $<TARGET_FILE_DIR:vendarim159>)
  set_tests_properties(e2e_startup PROPERTIES LABELS e2e TIMEOUT 120)
endif()
