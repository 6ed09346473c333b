# The progress history's report (F2 in Andamento > Licitação) on paper:
# enough progress rows to pass a page, and no page of the PDF without data.
if(TARGET vendarim159)
  add_test(NAME e2e_progress_history_pages
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/e2e/progress_history_pages.sh $<TARGET_FILE_DIR:vendarim159>)
  set_tests_properties(e2e_progress_history_pages PROPERTIES LABELS e2e TIMEOUT 300)
endif()
