# vendarim_test(NAME name LABEL fast|slow|peers|e2e SOURCES a.cpp ... LIBS lib ...)
# Builds one GoogleTest executable and registers every test in it with ctest
# under the given label; its main (vnd_test_main) fails a test whose headless
# key script ran out. Tests run with the source tree in VENDARIM_SOURCE_DIR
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
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock vnd_test_main)
  target_compile_definitions(${T_NAME} PRIVATE
    VENDARIM_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VENDARIM_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${T_NAME}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT}
    # One variable per property: a ';' list would be split on its way
    # through the discovery script and only its first variable would reach
    # the tests.
    ENVIRONMENT "VENDARIM_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    ENVIRONMENT_MODIFICATION "VENDARIM_BINARY_DIR=set:${PROJECT_BINARY_DIR}")
endfunction()

# Includes every CMake fragment (*.cmake) of the calling folder: pieces of a
# module or group bring their own fragment instead of editing the folder's
# CMakeLists.txt.
macro(vendarim_include_fragments)
  file(GLOB vendarim_fragments CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  foreach(vendarim_fragment ${vendarim_fragments})
    include(${vendarim_fragment})
  endforeach()
endmacro()
