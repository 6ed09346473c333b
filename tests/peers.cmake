# Test servers shared by every test that needs a peer (FTP, SMTP, POP3,
# HTTP, a silent server for time-outs): see tests/peers/peer.h; and the
# guard of every process a test forks (tests/peers/child.h), which every
# test program gets through its main (vnd_test_main).
add_library(vnd_testpeers STATIC
  ${CMAKE_CURRENT_LIST_DIR}/peers/child.cpp
  ${CMAKE_CURRENT_LIST_DIR}/peers/peer.cpp)
target_include_directories(vnd_testpeers PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(vnd_testpeers PRIVATE
  VENDARIM_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

vendarim_test(NAME testpeers_child_test LABEL fast
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/peers/child_test.cpp)
