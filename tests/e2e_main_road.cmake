# The main road in tmux: fresh data folder, start-up, first login, the users
# screen, a user without the insert right, and Reindexar refused while
# another workstation is in. Needs the real program with its routines.
if(TARGET vendarim159)
  add_test(NAME e2e_main_road
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/e2e/main_road.sh $<TARGET_FILE_DIR:vendarim159>)
  set_tests_properties(e2e_main_road PROPERTIES LABELS e2e TIMEOUT 300)
endif()
