# The operating guide's program folder with the real programs in tmux: a
# clerk's account cannot write it and still runs the system; its error log
# goes to the data folder and is sent at the exit; the operator's update
# command refuses a drop without the release signature. Needs root (the
# clerk's part runs as nobody); skipped otherwise.
if(TARGET vendarim159 AND TARGET vendarim)
  add_test(NAME e2e_clerk_program_folder
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/e2e/clerk_program_folder.sh $<TARGET_FILE_DIR:vendarim159>)
  set_tests_properties(e2e_clerk_program_folder PROPERTIES LABELS e2e TIMEOUT 300
    SKIP_RETURN_CODE 77)
endif()
