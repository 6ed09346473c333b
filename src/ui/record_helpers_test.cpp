// The record helpers against real tables, with another process holding a
// record lock.

#include "ui/record_helpers.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/clock.h"
#include "base/cp850.h"
#include "dbf/table.h"
#include "expr/interpreter.h"
#include "os/environment.h"
#include "peers/child.h"
#include "term/keys.h"
#include "term/screen.h"
#include "term/terminal.h"
#include "ui/keep_place.h"
#include "ui/tables.h"

namespace vendarim::ui {
namespace {

using namespace vendarim::literals;

class RecordHelpersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vnd-rec-XXXXXX";
    dir_ = mkdtemp(tmpl);
    backend_ = &term::InstallHeadless();
    base::Clock::SetFixed(base::Date::FromYmd(2026, 5, 4), 36000);
    expr::Interpreter::Get().names().SetPublic("XOPERADOR", expr::Value::Text("007"));
    TheWorkAreas().set_default_dir(dir_);
    ASSERT_TRUE(dbf::Table::Create(dir_ + "/PROC.DBF",
                                   {{"NOME", 'C', 10}, {"LAST_USER", 'C', 3},
                                    {"MUDANCA", 'D', 8}, {"REDEUSU", 'C', 15},
                                    {"REDECOM", 'C', 15}})
                    .ok());
  }
  void TearDown() override {
    (void)TheWorkAreas().CloseAll();
    base::Clock::UseSystem();
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  std::string Field(const char* name) {
    auto v = TheWorkAreas().Current()->GetField(name);
    return v.ok() && v->is_text() ? v->text() : "";
  }
  std::string dir_;
  term::HeadlessBackend* backend_ = nullptr;
};

TEST_F(RecordHelpersTest, InsereStampsTheAuditFieldsAndKeepsTheRecordLocked) {
  ASSERT_TRUE(AbreDbf("PROC", "PRO"));
  Insere();
  dbf::WorkArea* area = TheWorkAreas().Current();
  EXPECT_EQ(area->RecNo(), 1u);
  EXPECT_EQ(Field("LAST_USER"), "007");
  std::string user = os::LoginName();
  if (user.size() > 15) user.clear();
  user.resize(15, ' ');
  EXPECT_EQ(Field("REDEUSU"), user);
  std::string computer = os::ComputerName().substr(0, 15);
  computer.resize(15, ' ');
  EXPECT_EQ(Field("REDECOM"), computer);
  auto date = area->GetField("MUDANCA");
  ASSERT_TRUE(date.ok());
  EXPECT_EQ(date->date(), base::Date::FromYmd(2026, 5, 4));
  EXPECT_TRUE(area->PutField("NOME", expr::Value::Text("X")).ok());  // still locked
}

TEST_F(RecordHelpersTest, AbreDbfOnAMissingTableSaysSoAndReportsFailure) {
  backend_->FeedKeys({term::kKeyEnter});
  EXPECT_FALSE(AbreDbf("NOPE", "NP"));
  EXPECT_EQ(TheWorkAreas().Find("NP"), nullptr);
  EXPECT_EQ(backend_->PendingKeys(), 0);  // the message box waited for the key
}

TEST_F(RecordHelpersTest, LockRegShowsTheInUseBoxAndGivesUpOnEsc) {
  ASSERT_TRUE(AbreDbf("PROC", "PRO"));
  Insere();
  ASSERT_TRUE(TheWorkAreas().Current()->Unlock().ok());
  ASSERT_TRUE(TheWorkAreas().Current()->Commit().ok());
  // Another workstation holds record 1.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  testpeers::Child holder_guard;
  pid_t holder = holder_guard.Fork();
  if (holder == 0) {
    auto table = dbf::Table::Open(dir_ + "/PROC.DBF");
    if (!table.ok() || !(*table)->LockRecord(1, false).ok()) _exit(1);
    (void)!write(ready[1], "x", 1);
    pause();
    _exit(0);
  }
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  // The box comes after five tries (1.2 s); a bound key looks at it and
  // answers it, and Esc within the next 5 seconds gives up.
  std::string shown;
  term::TheKeyboard().SetKey(term::kKeyF10, [&](int) { shown = backend_->Dump(); });
  backend_->FeedKeyAt(36000 + 1.25, term::kKeyF10);
  backend_->FeedKeyAt(36000 + 3, term::kKeyEsc);
  EXPECT_FALSE(LockReg());
  term::TheKeyboard().SetKey(term::kKeyF10, nullptr);
  EXPECT_NE(shown.find("ALERTA!"), std::string::npos) << shown;
  EXPECT_NE(shown.find(" O registro näo pode ser alterado enquanto"_cp), std::string::npos);
  EXPECT_NE(shown.find(" estiver usando!"), std::string::npos);
  EXPECT_NE(shown.find(" Espere ou volte mais tarde!"), std::string::npos);
  EXPECT_EQ(backend_->Dump().find("ALERTA!"), std::string::npos);  // screen restored
  kill(holder, SIGTERM);
  waitpid(holder, nullptr, 0);
  // Released: the lock now succeeds at once and stamps.
  EXPECT_TRUE(LockReg());
  EXPECT_EQ(Field("LAST_USER"), "007");
}

// Another workstation (a real process) holds record 1 of PROC.DBF until
// the object goes.
class RecordHolder {
 public:
  explicit RecordHolder(const std::string& table) {
    int ready[2];
    EXPECT_EQ(pipe(ready), 0);
    if (child_.Fork() == 0) {
      auto t = dbf::Table::Open(table);
      if (!t.ok() || !(*t)->LockRecord(1, false).ok()) _exit(1);
      (void)!write(ready[1], "x", 1);
      pause();
      _exit(0);
    }
    char c = 0;
    EXPECT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    close(ready[1]);
  }
 private:
  testpeers::Child child_;
};

// The in-use box stays on the screen through its second wait: answered
// with Enter, it is still there when a key comes in the five seconds after
// (a bound key looks at the screen then); that key is taken too. Asked
// again, Esc with nothing after gives up, and the screen under the box
// comes back.
TEST_F(RecordHelpersTest, InUseBoxStaysThroughTheWaitAfterIt) {
  ASSERT_TRUE(AbreDbf("PROC", "PRO"));
  Insere();
  ASSERT_TRUE(TheWorkAreas().Current()->Unlock().ok());
  ASSERT_TRUE(TheWorkAreas().Current()->Commit().ok());
  term::TheScreen().Say(11, 30, "TELA DO CLERK");
  const std::string before = backend_->Dump();
  RecordHolder holder(dir_ + "/PROC.DBF");
  std::vector<std::string> seen;
  term::TheKeyboard().SetKey(term::kKeyF10, [&](int) { seen.push_back(backend_->Dump()); });
  backend_->FeedKeyAt(36000 + 2, term::kKeyEnter);  // at the box
  backend_->FeedKeyAt(36000 + 4, term::kKeyF10);    // in the 5 seconds after
  backend_->FeedKeyAt(36000 + 9, term::kKeyEsc);    // at the next box
  EXPECT_FALSE(LockReg());
  term::TheKeyboard().SetKey(term::kKeyF10, nullptr);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NE(seen[0].find("ALERTA!"), std::string::npos) << seen[0];
  EXPECT_NE(seen[0].find(" Espere ou volte mais tarde!"), std::string::npos);
  EXPECT_EQ(seen[0].find("TELA DO CLERK"), std::string::npos);
  EXPECT_EQ(backend_->Dump(), before);
  EXPECT_EQ(backend_->PendingKeys(), 0);
  EXPECT_EQ(term::TheKeyboard().Inkey(), 0);
}

// KeepPlace puts the order and the record back, whatever the helper in its
// scope moved to, and leaves a null area alone.
TEST_F(RecordHelpersTest, KeepPlacePutsOrderAndRecordBack) {
  ASSERT_TRUE(AbreDbf("PROC", "PRO"));
  dbf::WorkArea* area = TheWorkAreas().Current();
  for (const char* name : {"CARLOS", "ANA", "BEATRIZ"}) {
    ASSERT_TRUE(area->Append().ok());
    ASSERT_TRUE(area->PutField("NOME", expr::Value::Text(name)).ok());
    ASSERT_TRUE(area->Unlock().ok());
  }
  ASSERT_TRUE(area->OrdCreate({.tag = "NOME", .key = "NOME"}).ok());
  ASSERT_TRUE(area->SetOrder(0).ok());
  ASSERT_TRUE(area->GoTo(2).ok());
  {
    KeepPlace keep(area);
    ASSERT_TRUE(area->SetOrder("NOME").ok());
    ASSERT_TRUE(area->GoTop().ok());
    EXPECT_EQ(Field("NOME"), "ANA       ");
    ASSERT_TRUE(area->Skip().ok());
    EXPECT_EQ(area->RecNo(), 3u);
  }
  EXPECT_EQ(area->OrdNumber(), 0);
  EXPECT_EQ(area->RecNo(), 2u);
  { KeepPlace none(nullptr); }
}

}  // namespace
}  // namespace vendarim::ui
