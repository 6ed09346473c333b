# Two stations drawing 60 of a price-registration record's 100 units at the
# same moment, with the real programs in tmux on one data folder: one
# contract stored, the other refused.
if(TARGET vendarim159)
  add_test(NAME e2e_srp_two_stations
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/e2e/srp_two_stations.sh $<TARGET_FILE_DIR:vendarim159>)
  set_tests_properties(e2e_srp_two_stations PROPERTIES LABELS e2e TIMEOUT 180)
endif()
