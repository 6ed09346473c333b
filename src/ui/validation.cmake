# Code validation with its look-up window, CPF/CNPJ check digits, the pick
# list and its scroll bar. RegisterValidation() (ui/validar.h) registers
# VALIDAR, FPESQ, CGC, DBCHOICE, ROLAGEM and SKIPTB.
target_sources(vnd_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/cgc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dbchoice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/validar.cpp
)

vendarim_test(NAME ui_cgc_test LABEL fast
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cgc_test.cpp
  LIBS vnd_ui)

vendarim_test(NAME ui_validar_test LABEL fast
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/validar_test.cpp ${CMAKE_CURRENT_LIST_DIR}/dbchoice_test.cpp
  LIBS vnd_ui vnd_runtime_test_util)
