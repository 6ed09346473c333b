// The closing call's settings line for every group a report can give it:
// landscape, pitch, margins (a list or a text), print quality, paper.

#include <gtest/gtest.h>

#include "print/front_end.h"
#include "print/front_end_test_util.h"

namespace vendarim::print {
namespace {

using expr::Value;
using testing::PrintScreenTest;

class ClosingCallTest : public PrintScreenTest {};

TEST_F(ClosingCallTest, SettingsLineCarriesEveryGroupGiven) {
  struct Case {
    std::vector<Value> closing;  // the closing call's arguments
    std::string line;
  };
  const Value margins =
      Value::ArrayOf({Value::Number(1), Value::Number(12), Value(), Value::Number(4)});
  const std::vector<Case> cases = {
      {{Value::Number(0), Value::Logical(true), Value(), Value::Number(17), margins,
        Value::Number(3), Value(), Value::Text("OFICIO")},
       "DORVA.CFG[PAISAGEM][17CPI][1,12,0,4MARGEM][3TINTA][OFICIO][2COPIAS]"},
      {{Value::Number(0), Value::Logical(false), Value(), Value::Text("12"),
        Value::Text("2,0,5,1"), Value::Text("4"), Value(), Value::Text("PAG:70")},
       "DORVA.CFG[12CPI][2,0,5,1MARGEM][4TINTA][PAG:70][2COPIAS]"},
      {{Value::Number(0)}, "DORVA.CFG[0CPI][2COPIAS]"},
  };
  for (const Case& c : cases) {
    handed_.clear();
    // Output 2 preset, two copies preset.
    Value out = Call({Value::Number(1), Value::Number(2), {}, {}, Value::Number(4), {}, {}, {},
                      Value::Number(2)});
    ASSERT_EQ(out.number(), 2);
    ThePrinterDevice().Say(0, 0, "linha");
    Call(c.closing);
    ASSERT_EQ(handed_.size(), 1u);
    EXPECT_EQ(handed_[0].bytes, "linha\r\n" + c.line);
  }
}

}  // namespace
}  // namespace vendarim::print
