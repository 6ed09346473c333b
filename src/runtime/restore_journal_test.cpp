// The restore journal's last step on real files: a completion that meets a
// file moved before an interruption goes on with the rest, and a completion
// killed half-way is finished by the next one. Holding the data folder
// drops a pending form.

#include "runtime/restore_journal.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "expr/value.h"
#include "os/files.h"
#include "runtime/data_folder_hold.h"
#include "tui/get.h"
#include "tui/read.h"
#include "ui/tables.h"

namespace vendarim::runtime {
namespace {

class RestoreJournalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vnd-journal-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return in ? s.str() : "(missing)";
  }
  // Staging folder RST1 with the new B and C; A was already moved over
  // its live name (the journal lists A, B, C in that order).
  void Stage() {
    ASSERT_EQ(mkdir((dir_ + "/RST1").c_str(), 0700), 0);
    Write(dir_ + "/A.DBF", "new A");
    Write(dir_ + "/B.DBF", "old B");
    Write(dir_ + "/C.DBF", "old C");
    Write(dir_ + "/RST1/B.DBF", "new B");
    Write(dir_ + "/RST1/C.DBF", "new C");
    // B's stale index is removed; C never had one (already gone counts).
    Write(dir_ + "/B.CDX", "old index");
    ASSERT_TRUE(WriteRestoreJournal(dir_, "RST1",
                                    {{"A.DBF", dir_ + "/A.DBF"},
                                     {"", dir_ + "/B.CDX"},
                                     {"", dir_ + "/C.CDX"},
                                     {"B.DBF", dir_ + "/B.DBF"},
                                     {"C.DBF", dir_ + "/C.DBF"}})
                    .ok());
  }
  std::string dir_;
};

TEST_F(RestoreJournalTest, AFileMovedBeforeTheInterruptionIsSkippedAndTheRestMoved) {
  Stage();
  ASSERT_TRUE(CompleteRestoreJournal(dir_).ok());
  EXPECT_EQ(Read(dir_ + "/A.DBF"), "new A");
  EXPECT_EQ(Read(dir_ + "/B.DBF"), "new B");
  EXPECT_EQ(Read(dir_ + "/C.DBF"), "new C");
  EXPECT_FALSE(os::FileExists(dir_ + "/B.CDX"));
  EXPECT_FALSE(os::FileExists(RestoreJournalPath(dir_)));
  EXPECT_FALSE(os::DirectoryExists(dir_ + "/RST1"));
}

// Killed before its second move (B): the journal stays, B and C are still
// staged; the next completion moves them.
TEST_F(RestoreJournalTest, ACompletionKilledHalfWayIsFinishedByTheNext) {
  ASSERT_EQ(mkdir((dir_ + "/RST1").c_str(), 0700), 0);
  Write(dir_ + "/A.DBF", "old A");
  Write(dir_ + "/B.DBF", "old B");
  Write(dir_ + "/RST1/A.DBF", "new A");
  Write(dir_ + "/RST1/B.DBF", "new B");
  ASSERT_TRUE(
      WriteRestoreJournal(dir_, "RST1", {{"A.DBF", dir_ + "/A.DBF"}, {"B.DBF", dir_ + "/B.DBF"}})
          .ok());
  pid_t pid = fork();
  if (pid == 0) {
    SetRestoreStepHook([](int step) {
      if (step == 1) _exit(3);
    });
    (void)CompleteRestoreJournal(dir_);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(Read(dir_ + "/A.DBF"), "new A");
  EXPECT_EQ(Read(dir_ + "/B.DBF"), "old B");
  EXPECT_TRUE(os::FileExists(RestoreJournalPath(dir_)));

  ASSERT_TRUE(CompleteRestoreJournal(dir_).ok());
  EXPECT_EQ(Read(dir_ + "/A.DBF"), "new A");
  EXPECT_EQ(Read(dir_ + "/B.DBF"), "new B");
  EXPECT_FALSE(os::FileExists(RestoreJournalPath(dir_)));
  EXPECT_FALSE(os::DirectoryExists(dir_ + "/RST1"));
}

// Files are replaced under the hold: no form of the screen that asked for
// it is left pending to write into a table afterwards.
TEST_F(RestoreJournalTest, HoldingTheDataFolderDropsAPendingForm) {
  ui::TheWorkAreas().set_default_dir(dir_);
  expr::Value v = expr::Value::Text("X");
  tui::AddGet(tui::Get(1, 1, tui::BindValue(&v), "V"));
  ASSERT_FALSE(tui::PendingGets().empty());
  DataFolderHold hold = HoldDataFolder();
  EXPECT_TRUE(hold.held);
  EXPECT_TRUE(tui::PendingGets().empty());
  EXPECT_EQ(ui::TheWorkAreas().selected(), 1);
  ReleaseDataFolder();
  ui::TheWorkAreas().set_default_dir("");
}

}  // namespace
}  // namespace vendarim::runtime
