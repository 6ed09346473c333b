# Two stations starting together on a folder whose archive is a month old:
# the real programs in tmux, a few rounds.
if(TARGET vendarim159)
  add_test(NAME e2e_paired_start
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/e2e/paired_start.sh $<TARGET_FILE_DIR:vendarim159>)
  set_tests_properties(e2e_paired_start PROPERTIES LABELS e2e TIMEOUT 120)
endif()
