# The transparency-portal export (TRANSP): the three files, their
# validation and the mail to the portal.
pkg_check_modules(VND_TRANSP_CRYPTO REQUIRED IMPORTED_TARGET libcrypto)

add_library(vnd_transp_core
  ${CMAKE_CURRENT_LIST_DIR}/transp_export.cpp
  ${CMAKE_CURRENT_LIST_DIR}/transp_mail.cpp
  ${CMAKE_CURRENT_LIST_DIR}/portal_secret.cpp)
target_include_directories(vnd_transp_core PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vnd_transp_core
  PUBLIC vnd_mail_core vnd_os vnd_archive
  PRIVATE PkgConfig::VND_TRANSP_CRYPTO)

vendarim_test(NAME transp_export_test LABEL fast
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/transp_export_test.cpp
  LIBS vnd_transp_core vnd_schema vnd_testpeers)

vendarim_test(NAME transp_mail_test LABEL peers
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/transp_mail_test.cpp
  LIBS vnd_transp_core vnd_testpeers)

# The TRANSP screen. the shell calls vendarim::mail::RegisterTransp().
add_library(vnd_transp ${CMAKE_CURRENT_LIST_DIR}/transp_screen.cpp)
target_include_directories(vnd_transp PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vnd_transp PUBLIC vnd_transp_core vnd_browser vnd_runtime)
set_property(GLOBAL APPEND PROPERTY VENDARIM_SYSTEM_MODULES vnd_transp)

vendarim_test(NAME transp_screen_test LABEL peers
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/transp_screen_test.cpp
          ${PROJECT_SOURCE_DIR}/src/ui/browser_test_util.cpp
  LIBS vnd_transp vnd_schema vnd_testpeers vnd_runtime_test_util)
