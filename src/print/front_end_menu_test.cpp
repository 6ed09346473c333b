// The output menu's answer to a disabled output: the refusal waits up to a
// second for a key; Esc there cancels the output, any other key (or none)
// brings the menu back.

#include <gtest/gtest.h>

#include "print/front_end.h"
#include "print/front_end_test_util.h"

namespace vendarim::print {
namespace {

using expr::Value;
using testing::PrintScreenTest;

class OutputMenuTest : public PrintScreenTest {};

TEST_F(OutputMenuTest, KeyAfterARefusedOutputCancelsOnlyWhenItIsEsc) {
  struct Case {
    const char* name;
    std::vector<int> keys;  // typed ahead
    int late_key;           // typed 2 seconds later (0: none)
    int output;
  };
  const std::vector<Case> cases = {
      {"EscCancels", {'2', term::kKeyEsc}, 0, 0},
      {"AnotherKeyBringsTheMenuBack", {'2', term::kKeyDown, '1'}, 0, 1},
      {"NoKeyBringsTheMenuBack", {'2'}, '4', 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Feed(c.keys);
    if (c.late_key != 0) {
      backend_->FeedKeyAt(base::Clock::Seconds() + 2, c.late_key);
      Type("REL.STM ");
    }
    Value out = Call({Value::Number(1), {}, {}, Value::Text("14"), Value::Number(4)});
    EXPECT_EQ(out.number(), c.output);
    EXPECT_EQ(backend_->PendingKeys(), 0);
    Close();
  }
}

// A preset output skips the menu and names itself in the window at row 7,
// column 25 (moved with the window); a message shown while the window stands
// (here: the spool cannot be made) shows it.
TEST_F(OutputMenuTest, PresetOutputNamesItselfInTheWindow) {
  struct Case {
    int rows, cols, preset;
    int row, col;
    std::string text;
  };
  const std::vector<Case> cases = {
      {25, 80, 1, 7, 25, "VISUALIZACAO NA TELA"},
      {25, 80, 2, 7, 25, "IMPRIMINDO NA IMPRESSORA PADRAO"},
      {43, 132, 3, 18, 58, "IMPRIMINDO EM OUTRA IMPRESSORA"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(term::TheScreen().SetMode(c.rows, c.cols).ok());
    names().SetPublic("XTEMP", Value::Text("/dev/null/"));
    std::string seen;
    probe_ = [&] {
      seen = backend_->Text(c.row - 1, c.col, 31) + "|" + backend_->Text(c.row, c.col - 1, 32) +
             "|" + backend_->Text(c.row + 1, c.col, 31);
    };
    Feed({kShot});  // a bound key also ends the message's wait
    Call({Value::Number(1), Value::Number(c.preset), {}, {}, Value::Number(4)});
    Close();
    const std::string text = c.text + std::string(31 - c.text.size(), ' ');
    EXPECT_EQ(seen, std::string(31, ' ') + "| " + text + "|" + std::string(31, ' '))
        << c.preset;
    EXPECT_EQ(backend_->PendingKeys(), 0);
  }
}

}  // namespace
}  // namespace vendarim::print
