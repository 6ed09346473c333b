# Mail messages (libcurl's MIME API) and the sending of the supplier
# mailings.
pkg_check_modules(VND_MAIL_CURL REQUIRED IMPORTED_TARGET libcurl)

add_library(vnd_mail_core
  ${CMAKE_CURRENT_LIST_DIR}/mail_message.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mailing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_util.cpp)
target_include_directories(vnd_mail_core PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vnd_mail_core
  PUBLIC vnd_net vnd_base vnd_archive vnd_print_front
  PRIVATE PkgConfig::VND_MAIL_CURL)

vendarim_test(NAME mail_peers_test LABEL peers
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/mail_message_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/mailing_test.cpp
  LIBS vnd_mail_core vnd_schema vnd_testpeers)


# The screens COTACAO, ORCAMENTO, EMAILIC and MEDIT. the shell calls
# vendarim::mail::RegisterMailing().
add_library(vnd_mailing ${CMAKE_CURRENT_LIST_DIR}/mailing_screens.cpp)
target_include_directories(vnd_mailing PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vnd_mailing PUBLIC vnd_mail_core vnd_browser vnd_groups vnd_runtime)
set_property(GLOBAL APPEND PROPERTY VENDARIM_SYSTEM_MODULES vnd_mailing)

vendarim_test(NAME mailing_screens_test LABEL peers
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/mailing_screens_test.cpp
          ${PROJECT_SOURCE_DIR}/src/ui/browser_test_util.cpp
  LIBS vnd_mailing vnd_schema vnd_testpeers vnd_runtime_test_util)
