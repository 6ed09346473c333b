# The rights service (vnd_rights, used by the browser and every screen) and
# the users, groups and permission-list screens (vnd_users_screens). main
# calls vendarim::users::RegisterUsersScreens(registry) at start-up.
add_library(vnd_rights ${CMAKE_CURRENT_LIST_DIR}/rights.cpp)
target_include_directories(vnd_rights PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vnd_rights PUBLIC vnd_ui)
