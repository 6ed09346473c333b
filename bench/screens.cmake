# screens_bench: the company consultation and the company pick list over
# the ten-year folders (copies of /work/large/<size>, or folders made with
# the engine): opening, and the quick search typed key by key.
if(TARGET vnd_consulta AND TARGET vnd_cadlic AND TARGET vnd_schema_test_util)
  add_executable(screens_bench ${CMAKE_CURRENT_LIST_DIR}/screens_bench.cpp)
  target_link_libraries(screens_bench PRIVATE vnd_consulta vnd_cadastro vnd_cadlic
    vnd_reports vnd_menu vnd_schema_test_util GTest::gtest)
  target_compile_definitions(screens_bench PRIVATE
    VENDARIM_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VENDARIM_BINARY_DIR="${PROJECT_BINARY_DIR}")
endif()
