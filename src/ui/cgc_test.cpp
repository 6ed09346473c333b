#include "ui/cgc.h"

#include <gtest/gtest.h>

#include "base/cp850.h"
#include "expr/interpreter.h"
#include "term/keys.h"
#include "term/sound.h"
#include "term/terminal.h"

namespace vendarim::ui {
namespace {

using namespace vendarim::literals;

TEST(CgcTest, CheckDigits) {
  struct Case {
    const char* document;
    bool ok;
  } cases[] = {
      // CPF, with and without its picture characters.
      {"52998224725", true},
      {"529.982.247-25", true},
      {"11144477735", true},
      {"12345678909", true},
      {"52998224726", false},  // second check digit changed
      {"52998224715", false},  // first check digit changed
      // A remainder of 1 gives the check digit 0, not 10: the first digit
      // of the first number, the second of the second.
      {"15273806704", true},
      {"19734026020", true},
      {"15273806714", false},
      // One repeated digit fits both rules.
      {"00000000000", true},
      {"11111111111", true},
      // An empty CPF field is a wrong number.
      {"           ", false},
      // A CPF typed into a 14-character field: the CPF rule.
      {"52998224725   ", true},
      {"52998224726   ", false},
      // CNPJ.
      {"11222333000181", true},
      {"11.222.333/0001-81", true},
      {"11444777000161", true},
      {"19131243000197", true},
      // A digit that comes out as 10 is 0: the first digit of the first
      // number, the second of the second.
      {"35895254000108", true},
      {"32073202000150", true},
      {"35.895.254/0001-08", true},
      {"35895254000118", false},
      {"11222333000182", false},
      {"11222333000191", false},
      {"00000000000000", true},
      {"              ", false},
      // Neither length: checked as a CNPJ, whose digits are missing.
      {"12345", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(CgcDigitsOk(c.document), c.ok) << c.document;
}

TEST(CgcTest, LabelFollowsTheStrippedLength) {
  EXPECT_EQ(CgcLabel("529.982.247-25"), "CPF");
  EXPECT_EQ(CgcLabel("52998224725   "), "CNPJ");
  EXPECT_EQ(CgcLabel("11.222.333/0001-81"), "CNPJ");
}

class CgcAlertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend_ = &term::InstallHeadless();
    term::SetSoundForTests(true);
    expr::Interpreter::Get().Reset();
    // F10 copies the screen while the alert waits.
    term::TheKeyboard().SetKey(term::kKeyF10, [this](int) { shown_ = backend_->Dump(); });
  }
  void TearDown() override { term::TheKeyboard().SetKey(term::kKeyF10, nullptr); }

  term::HeadlessBackend* backend_ = nullptr;
  std::string shown_;
};

TEST_F(CgcAlertTest, WrongDigitsAlertWithTheLabel) {
  struct Case {
    const char* document;
    const char* message;
  } cases[] = {
      {"11.222.333/0001-82", "Digite um CNPJ válido!"},
      {"52998224726", "Digite um CPF válido!"},
      {"52998224726   ", "Digite um CNPJ válido!"},
  };
  for (const Case& c : cases) {
    shown_.clear();
    const int bells = backend_->bells();
    backend_->FeedKeys({term::kKeyF10, term::kKeyEnter});
    EXPECT_FALSE(Cgc(c.document));
    EXPECT_NE(shown_.find(base::Utf8ToCp850(c.message)), std::string::npos) << shown_;
    EXPECT_EQ(backend_->PendingKeys(), 0);
    // The short tone before the alert (a bell, with sound off for tests).
    EXPECT_EQ(backend_->bells(), bells + 1) << c.document;
  }
}

TEST_F(CgcAlertTest, RightDigitsShowNothing) {
  EXPECT_TRUE(Cgc("529.982.247-25"));
  EXPECT_EQ(backend_->bells(), 0);
}

TEST_F(CgcAlertTest, RegisteredForText) {
  RegisterCgc(expr::Interpreter::Get().registry());
  std::vector<expr::Value> args = {expr::Value::Text("11222333000181")};
  auto r = expr::Interpreter::Get().registry().Call("CGC", args);
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r->logical());
}

}  // namespace
}  // namespace vendarim::ui
