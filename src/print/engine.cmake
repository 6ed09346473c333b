# The print engine: line pipeline, graphic and dot-matrix back ends, and the
# routines DORVA, IMP_TXT and MAXPROW.
add_library(vnd_print_engine_core engine_pipeline.cpp engine_render.cpp engine_spool.cpp)
target_include_directories(vnd_print_engine_core PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vnd_print_engine_core PUBLIC vnd_print_markup vnd_page vnd_base)

vendarim_test(NAME print_engine_pipeline_test LABEL fast
  SOURCES engine_pipeline_test.cpp
  LIBS vnd_print_engine_core vnd_testpeers)

vendarim_test(NAME print_engine_render_test LABEL slow
  SOURCES engine_render_test.cpp
  LIBS vnd_print_engine_core vnd_testpeers)

add_library(vnd_print_engine engine.cpp report_files.cpp temp_folder.cpp)
target_include_directories(vnd_print_engine PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vnd_print_engine PUBLIC vnd_print_engine_core vnd_ui vnd_expr vnd_os vnd_term vnd_tui vnd_dbf)
set_property(GLOBAL APPEND PROPERTY VENDARIM_SYSTEM_MODULES vnd_print_engine)

vendarim_test(NAME print_engine_cups_test LABEL peers
  SOURCES engine_cups_test.cpp
  LIBS vnd_print_engine vnd_page_cups_testing)

vendarim_test(NAME print_report_files_test LABEL fast
  SOURCES report_files_test.cpp
  LIBS vnd_print_engine vnd_testpeers)
