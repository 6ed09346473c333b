# The protected secrets of the settings record (FTPPASS, CHAVEAPI): a small
# library of its own, so the company web service reads the key it keeps
# without depending on the maintenance screens.
find_package(OpenSSL REQUIRED)
add_library(vnd_settings_secret ${CMAKE_CURRENT_LIST_DIR}/settings_secret.cpp)
target_include_directories(vnd_settings_secret PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vnd_settings_secret PUBLIC vnd_base vnd_main_lib
  OpenSSL::Crypto)
