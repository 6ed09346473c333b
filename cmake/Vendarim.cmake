# vendarim_test(NAME name LABEL fast|slow|peers|e2e SOURCES a.cpp ... LIBS lib ...)
# Builds one GoogleTest executable and registers every test in it with ctest
# under the given label. Tests run with the source tree in VENDARIM_SOURCE_DIR
# so they can find fixtures and the peer scripts in tests/peers.
function(vendarim_test)
  cmake_parse_arguments(T "" "NAME;LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_LABEL)
    set(T_LABEL fast)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${T_NAME} PRIVATE
    VENDARIM_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VENDARIM_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${T_NAME}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "VENDARIM_SOURCE_DIR=${PROJECT_SOURCE_DIR};VENDARIM_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()
