# BACKUP, RESTORE and their progress displays. vendarim159 registers them
# with vendarim::maintenance::RegisterBackupRoutines(registry).
add_library(vnd_maintenance
  ${CMAKE_CURRENT_LIST_DIR}/backup_rule.cpp
  ${CMAKE_CURRENT_LIST_DIR}/backup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/backup_archive.cpp
  ${CMAKE_CURRENT_LIST_DIR}/backup_log.cpp
  ${CMAKE_CURRENT_LIST_DIR}/backup_transfer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/restore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/config.cpp
  ${CMAKE_CURRENT_LIST_DIR}/update.cpp
  ${CMAKE_CURRENT_LIST_DIR}/maintenance_ops.cpp
)
find_package(OpenSSL REQUIRED)
target_include_directories(vnd_maintenance PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vnd_maintenance PUBLIC vnd_runtime vnd_schema vnd_ui vnd_tui
  vnd_dbf vnd_archive vnd_net vnd_rights vnd_company_web vnd_users
  OpenSSL::Crypto)
set_property(GLOBAL APPEND PROPERTY VENDARIM_SYSTEM_MODULES vnd_maintenance)

vendarim_test(NAME maintenance_backup_test LABEL peers
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/backup_test.cpp
  LIBS vnd_maintenance vnd_menu vnd_schema_test_util vnd_testpeers)

vendarim_test(NAME maintenance_restore_journal_test LABEL slow
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/restore_journal_test.cpp
  LIBS vnd_maintenance vnd_menu vnd_schema_test_util vnd_testpeers)

vendarim_test(NAME maintenance_config_test LABEL peers
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/config_test.cpp
  LIBS vnd_maintenance vnd_menu vnd_company_test_util vnd_runtime_test_util)

vendarim_test(NAME maintenance_update_test LABEL peers
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/update_test.cpp
  LIBS vnd_maintenance vnd_menu vnd_schema_test_util vnd_testpeers)

vendarim_test(NAME maintenance_ops_test LABEL fast
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/maintenance_ops_test.cpp
  LIBS vnd_maintenance vnd_menu vnd_schema_test_util)
