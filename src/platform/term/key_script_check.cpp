#include "term/key_script_check.h"

#include <gtest/gtest.h>

#include "term/backend.h"

namespace vendarim::term::testing {
namespace {

class KeyScriptCheck : public ::testing::EmptyTestEventListener {
  // Runs before the result printer's OnTestEnd (listeners see the end of a
  // test in reverse order), so the failure shows in the test's own line.
  void OnTestEnd(const ::testing::TestInfo&) override {
    ExpectKeyScriptNotRunOut();
  }
};

}  // namespace

void ExpectKeyScriptNotRunOut() {
  HeadlessBackend::StarvedReads starved = HeadlessBackend::TakeStarvedReads();
  if (starved.count == 0) return;
  ADD_FAILURE() << "The key script ran out: the program waited for a key "
                << starved.count
                << " time(s) after the last scripted key (type what the clerk "
                   "would type next, or call EscWhenKeysRunOut() when the test "
                   "means Esc from here on). Screen at the first wait:\n"
                << starved.screen;
}

void InstallKeyScriptCheck() {
  ::testing::UnitTest::GetInstance()->listeners().Append(new KeyScriptCheck);
}

}  // namespace vendarim::term::testing
