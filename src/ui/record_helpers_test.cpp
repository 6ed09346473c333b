// The record helpers against real tables, with another process holding a
// record lock.

#include "ui/record_helpers.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "base/clock.h"
#include "base/cp850.h"
#include "dbf/table.h"
#include "expr/interpreter.h"
#include "os/environment.h"
#include "term/keys.h"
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
  pid_t holder = fork();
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
