# The print markup: token table, settings line, look-ups, data escape.
add_library(vnd_print_markup markup.cpp)
target_include_directories(vnd_print_markup PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vnd_print_markup PUBLIC vnd_base)

vendarim_test(NAME print_markup_test LABEL fast
  SOURCES markup_test.cpp markup_table_test.cpp
  LIBS vnd_print_markup)
