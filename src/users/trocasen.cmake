# The password dialog TROCASEN (RegisterTrocaSen in users/trocasen.h).
target_sources(vnd_users PRIVATE ${CMAKE_CURRENT_LIST_DIR}/trocasen.cpp)
target_link_libraries(vnd_users PUBLIC vnd_ui vnd_tui vnd_term)
