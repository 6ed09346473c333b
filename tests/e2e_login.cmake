# Login with the real program in tmux: first password, a wrong try, the
# lost settings file.
if(TARGET vendarim159)
  add_test(NAME e2e_login
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/e2e/login_first_password.sh $<TARGET_FILE_DIR:vendarim159>)
  set_tests_properties(e2e_login PROPERTIES LABELS e2e TIMEOUT 240)
endif()
