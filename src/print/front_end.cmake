# The report front end (RELATORIO), the printer device, the report context,
# saving to a file, the screen viewer (LERTEXTO) and the printer choice
# (TROCAPRN). the shell calls vendarim::print::RegisterPrintFrontEnd(registry).
add_library(vnd_print_front
  ${CMAKE_CURRENT_LIST_DIR}/device.cpp
  ${CMAKE_CURRENT_LIST_DIR}/front_end.cpp
  ${CMAKE_CURRENT_LIST_DIR}/front_end_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/front_end_routines.cpp
  ${CMAKE_CURRENT_LIST_DIR}/printer_choice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/report_context.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_export.cpp
  ${CMAKE_CURRENT_LIST_DIR}/viewer.cpp
)
target_include_directories(vnd_print_front PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vnd_print_front PUBLIC vnd_print_engine vnd_print_markup vnd_page vnd_sheet vnd_ui)
set_property(GLOBAL APPEND PROPERTY VENDARIM_SYSTEM_MODULES vnd_print_front)

vendarim_test(NAME print_front_end_test LABEL fast
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/device_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/front_end_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/report_context_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/front_end_moved_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/front_end_closing_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/front_end_menu_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/text_export_test.cpp
  LIBS vnd_print_front vnd_sheet_testing vnd_testpeers ${VND_CUPS_LIB} vnd_runtime_test_util)

vendarim_test(NAME print_viewer_test LABEL peers
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/viewer_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/printer_choice_test.cpp
  LIBS vnd_print_front vnd_page_cups_testing vnd_testpeers ${VND_CUPS_LIB} vnd_runtime_test_util)
