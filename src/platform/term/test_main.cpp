// The main of every test program: GoogleTest with the key-script check.
#include <gtest/gtest.h>

#include "term/key_script_check.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  vendarim::term::testing::InstallKeyScriptCheck();
  return RUN_ALL_TESTS();
}
