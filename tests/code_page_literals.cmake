# Every accented literal of the program's sources reaches its text through
# the code-page conversion (tests/code_page_literals.py says how).
add_test(NAME code_page_literals
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/code_page_literals.py
          ${PROJECT_SOURCE_DIR})
set_tests_properties(code_page_literals PROPERTIES LABELS fast)
