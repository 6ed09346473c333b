# Row 1 of backup and restore, and the working year stored at a new
# installation, with the real program in tmux.
if(TARGET vendarim159)
  add_test(NAME e2e_frame_and_year
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/e2e/frame_and_year.sh $<TARGET_FILE_DIR:vendarim159>)
  set_tests_properties(e2e_frame_and_year PROPERTIES LABELS e2e TIMEOUT 300)
endif()
