# The users, groups and permission-list screens (vnd_users_screens). The
# shell calls vendarim::users::RegisterUsersScreens(registry) at start-up.

add_library(vnd_users_screens
  ${CMAKE_CURRENT_LIST_DIR}/users_screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/groups_screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mu_per.cpp
)
target_include_directories(vnd_users_screens PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vnd_users_screens PUBLIC vnd_browser vnd_rights vnd_users)

vendarim_test(NAME users_screens_test LABEL fast
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/users_screens_test.cpp
          ${PROJECT_SOURCE_DIR}/src/ui/browser_test_util.cpp
  LIBS vnd_users_screens vnd_schema vnd_runtime_test_util)

vendarim_test(NAME users_groups_screen_test LABEL fast
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/groups_screen_test.cpp
          ${PROJECT_SOURCE_DIR}/src/ui/browser_test_util.cpp
  LIBS vnd_users_screens vnd_schema vnd_runtime_test_util)

vendarim_test(NAME users_users_screen_test LABEL fast
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/users_screen_test.cpp
          ${PROJECT_SOURCE_DIR}/src/ui/browser_test_util.cpp
  LIBS vnd_users_screens vnd_schema vnd_runtime_test_util)

vendarim_test(NAME users_mu_per_test LABEL fast
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/mu_per_test.cpp
          ${PROJECT_SOURCE_DIR}/src/ui/browser_test_util.cpp
  LIBS vnd_users_screens vnd_schema vnd_runtime_test_util)
