# Opening a tender process with two lots in tmux, leaving and coming back.
if(TARGET vendarim159)
  add_test(NAME e2e_process_opening
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/e2e/process_opening.sh $<TARGET_FILE_DIR:vendarim159>)
  set_tests_properties(e2e_process_opening PROPERTIES LABELS e2e TIMEOUT 300)
endif()
