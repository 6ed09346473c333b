# The login passage: user name, password, working year, version gate and
# greeting. RegisterLogin (shell/login.h) registers LOGIN.
add_library(vnd_login ${CMAKE_CURRENT_LIST_DIR}/login.cpp)
target_include_directories(vnd_login PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vnd_login PUBLIC vnd_base vnd_expr vnd_term vnd_tui vnd_dbf vnd_ui vnd_users vnd_shell_startup)

vendarim_test(NAME shell_login_test LABEL fast
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/login_test.cpp ${CMAKE_CURRENT_LIST_DIR}/login_screen_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/login_test_util.cpp
  LIBS vnd_login vnd_schema_test_util vnd_schema)

# The program registers LOGIN with vendarim::shell::RegisterLogin(registry).
target_link_libraries(vendarim159 PRIVATE vnd_login)
