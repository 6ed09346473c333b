# The password key judged exactly with the real program in tmux: a password
# with "§" logs in at every later start; another installation's settings
# file is refused.
if(TARGET vendarim159)
  add_test(NAME e2e_password_key_check
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/e2e/password_key_check.sh $<TARGET_FILE_DIR:vendarim159>)
  set_tests_properties(e2e_password_key_check PROPERTIES LABELS e2e TIMEOUT 300)
endif()
