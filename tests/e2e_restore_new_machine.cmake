# A restore onto a new machine with the real program in tmux: the day's
# archive unzipped into an empty folder logs SUPERVISOR in; without its
# settings file the start refuses and writes nothing.
if(TARGET vendarim159)
  add_test(NAME e2e_restore_new_machine
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/e2e/restore_new_machine.sh $<TARGET_FILE_DIR:vendarim159>)
  set_tests_properties(e2e_restore_new_machine PROPERTIES LABELS e2e TIMEOUT 300)
endif()
