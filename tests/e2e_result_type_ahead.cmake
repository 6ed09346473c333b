# Keys typed ahead through a winner row of the result screen in tmux, with
# every look-up's note held on the way.
if(TARGET vendarim159)
  add_test(NAME e2e_result_type_ahead
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/e2e/result_type_ahead.sh $<TARGET_FILE_DIR:vendarim159>)
  set_tests_properties(e2e_result_type_ahead PROPERTIES LABELS e2e TIMEOUT 300)
endif()
