# Test servers shared by every test that needs a peer (FTP, SMTP, POP3,
# HTTP, a silent server for time-outs): see tests/peers/peer.h.
add_library(vnd_testpeers STATIC ${CMAKE_CURRENT_LIST_DIR}/peers/peer.cpp)
target_include_directories(vnd_testpeers PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(vnd_testpeers PRIVATE
  VENDARIM_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
