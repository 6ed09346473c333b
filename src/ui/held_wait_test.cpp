// The wait for what another station holds, on the headless screen and the
// fixed clock: the try is the test's, which lets go after a number of
// rounds and looks at the screen meanwhile.

#include "ui/held_wait.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/clock.h"
#include "base/cp850.h"
#include "expr/interpreter.h"
#include "term/keys.h"
#include "term/terminal.h"

namespace vendarim::ui {
namespace {

using namespace vendarim::literals;

class HeldWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend_ = &term::InstallHeadless();
    base::Clock::SetFixed(base::Date::FromYmd(2026, 5, 4), 10 * 3600);
    expr::Interpreter::Get().Reset();
  }
  void TearDown() override {
    SetHeldWaitSeconds(kHeldWaitSeconds);
    base::Clock::UseSystem();
    expr::Interpreter::Get().Reset();
  }
  std::string Row(int r) { return backend_->Text(r, 0, 80); }
  static std::string Whole(const std::string& text) {
    std::string row = text;
    row.resize(80, ' ');
    return row;
  }
  term::HeadlessBackend* backend_ = nullptr;
};

// The start-up log: the lines under the log's last line, the count
// rewritten in place, and the count's last word once the holder let go.
// Keys typed meanwhile stay for the login; a key bound to a routine fires.
TEST_F(HeldWaitTest, OnTheStartUpLogTheLinesStayAndTheCountEnds) {
  term::Screen& s = term::TheScreen();
  ASSERT_TRUE(s.SetMode(43, 80).ok());
  s.SetPos(12, 0);
  s.Out("Verificando backup...");
  int tries = 0, fired = 0;
  std::vector<std::string> seen;
  term::TheKeyboard().SetKey(term::kKeyF6, [&fired](int) { ++fired; });
  backend_->FeedKeyAt(base::Clock::Seconds() + 1, 'S');
  backend_->FeedKeyAt(base::Clock::Seconds() + 1.5, term::kKeyF6);
  const std::string held =
      "A tabela GRUPOUS.DBF, que o acesso ao sistema usa, está em uso exclusivo em outra "
      "estação (manutenção da pasta de dados)."_cp;
  Status st = WaitWhileHeld({held}, [&]() -> Status {
    ++tries;
    if (tries == 32) seen = {Row(13), Row(14), Row(15), Row(16)};
    return tries < 40 ? Busy("held") : Status::Ok();
  });
  term::TheKeyboard().SetKey(term::kKeyF6, nullptr);
  ASSERT_TRUE(st.ok()) << st.ToString();
  EXPECT_EQ(tries, 40);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(term::TheKeyboard().Inkey(), 'S');
  EXPECT_EQ(seen, (std::vector<std::string>{
                      Whole("A tabela GRUPOUS.DBF, que o acesso ao sistema usa, está em uso "
                            "exclusivo em"_cp),
                      Whole("outra estação (manutenção da pasta de dados)."_cp),
                      Whole("Aguardando há 3 s (até 120 s). <Esc> sai do sistema."_cp),
                      Whole("")}));
  EXPECT_EQ(Row(12), Whole("Verificando backup..."));
  EXPECT_EQ(Row(15), Whole("Liberado após 3 s."_cp));
  // The log goes on under the wait's lines.
  EXPECT_EQ(s.Row(), 15);
  s.OutLine("Executando o sistema...");
  EXPECT_EQ(Row(16), Whole("Executando o sistema..."));
}

// A holder that is there at once costs nothing and shows nothing; any
// other failure of the try is the caller's.
TEST_F(HeldWaitTest, NothingHeldOrAnotherFailureShowsNothing) {
  term::Screen& s = term::TheScreen();
  ASSERT_TRUE(s.SetMode(43, 80).ok());
  const std::string before = backend_->Dump();
  const double t0 = base::Clock::Seconds();
  EXPECT_TRUE(WaitWhileHeld({"x"}, [] { return Status::Ok(); }).ok());
  EXPECT_EQ(WaitWhileHeld({"x"}, [] { return Corrupt("bad"); }).code(), StatusCode::kCorrupt);
  EXPECT_EQ(backend_->Dump(), before);
  EXPECT_EQ(base::Clock::Seconds(), t0);
}

// Esc ends the wait, and so does the bound; on a screen of 25 rows the
// wait is a box, and the screen under it comes back.
TEST_F(HeldWaitTest, EscOrTheBoundEndTheWaitAndABoxGoesAgain) {
  term::Screen& s = term::TheScreen();
  ASSERT_TRUE(s.SetMode(25, 80).ok());
  s.Say(10, 0, std::string(80, 'x'));
  const std::string before = backend_->Dump();
  SetHeldWaitSeconds(4);
  struct Case {
    const char* what;
    double esc_at;  // 0: none
    StatusCode code;
    double waited;
  } cases[] = {
      {"Esc", 2, StatusCode::kCancelled, 2},
      {"bound", 0, StatusCode::kTimeout, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const double t0 = base::Clock::Seconds();
    if (c.esc_at > 0) backend_->FeedKeyAt(t0 + c.esc_at, term::kKeyEsc);
    std::string box;
    int tries = 0;
    Status st = WaitWhileHeld({"Outra estação está fazendo a manutenção da pasta de dados."_cp},
                              [&]() -> Status {
                                if (++tries == 15) box = backend_->Dump();
                                return Busy("held");
                              });
    EXPECT_EQ(st.code(), c.code) << st.ToString();
    EXPECT_NEAR(base::Clock::Seconds() - t0, c.waited, 0.05);
    EXPECT_EQ(backend_->Dump(), before);
    EXPECT_NE(box.find("AGUARDE"), std::string::npos) << base::Cp850ToUtf8(box);
    EXPECT_NE(box.find("Outra estação está fazendo a manutenção da pasta de dados."_cp),
              std::string::npos);
    EXPECT_NE(box.find("Aguardando há 1 s (até 4 s). <Esc> sai do sistema."_cp),
              std::string::npos)
        << base::Cp850ToUtf8(box);
  }
}

}  // namespace
}  // namespace vendarim::ui
