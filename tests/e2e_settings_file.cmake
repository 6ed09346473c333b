# The installation settings file of a first start without VENDARIM, with the
# real program in tmux: written in the data folder chosen, read again by the
# next start.
if(TARGET vendarim159)
  add_test(NAME e2e_settings_file
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/e2e/settings_file.sh $<TARGET_FILE_DIR:vendarim159>)
  set_tests_properties(e2e_settings_file PROPERTIES LABELS e2e TIMEOUT 240)
endif()
