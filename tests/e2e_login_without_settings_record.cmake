# A login over a settings table whose one record was deleted, in tmux.
if(TARGET vendarim159)
  add_test(NAME e2e_login_without_settings_record
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/e2e/login_without_settings_record.sh $<TARGET_FILE_DIR:vendarim159>)
  set_tests_properties(e2e_login_without_settings_record PROPERTIES LABELS e2e TIMEOUT 240)
endif()
