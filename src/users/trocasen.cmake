# The password dialog TROCASEN (RegisterTrocaSen in users/trocasen.h).
target_sources(vnd_users PRIVATE ${CMAKE_CURRENT_LIST_DIR}/trocasen.cpp)
target_link_libraries(vnd_users PUBLIC vnd_ui vnd_tui vnd_term vnd_runtime)

vendarim_test(NAME users_trocasen_test LABEL fast
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/trocasen_test.cpp
  LIBS vnd_users vnd_schema_test_util vnd_schema)
