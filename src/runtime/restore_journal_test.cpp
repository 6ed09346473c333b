// The restore journal's last step on real files: a completion that meets a
// file moved before an interruption goes on with the rest, and a completion
// killed half-way is finished by the next one. Holding the data folder
// drops a pending form.

#include "runtime/restore_journal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "expr/value.h"
#include "os/files.h"
#include "peers/child.h"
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
  testpeers::Child child;
  pid_t pid = child.Fork();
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

// The index removal comes before its table's move; a caller's earlier
// failure left in errno does not make a removal that worked fail.
TEST_F(RestoreJournalTest, AStaleIndexIsRemovedAndItsTableReplaced) {
  ASSERT_EQ(mkdir((dir_ + "/RST1").c_str(), 0700), 0);
  Write(dir_ + "/B.DBF", "old B");
  Write(dir_ + "/B.CDX", "old index");
  Write(dir_ + "/RST1/B.DBF", "new B");
  ASSERT_TRUE(WriteRestoreJournal(
                  dir_, "RST1", {{"", dir_ + "/B.CDX"}, {"B.DBF", dir_ + "/B.DBF"}})
                  .ok());
  errno = EEXIST;
  Status st = CompleteRestoreJournal(dir_);
  EXPECT_TRUE(st.ok()) << st.message();
  EXPECT_FALSE(os::FileExists(dir_ + "/B.CDX"));
  EXPECT_EQ(Read(dir_ + "/B.DBF"), "new B");
  EXPECT_FALSE(os::FileExists(RestoreJournalPath(dir_)));
  EXPECT_FALSE(os::DirectoryExists(dir_ + "/RST1"));
}

// Only "staged<TAB>live path" lines are moves: a damaged line naming a
// staged file moves nothing (the data folder here is the current folder, as
// when none is set, so a bare name would be a live table).
TEST_F(RestoreJournalTest, ALineWithoutATabMovesNothing) {
  char cwd[4096];
  const std::string back = getcwd(cwd, sizeof cwd) ? cwd : "/";
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  EXPECT_EQ(mkdir("RST1", 0700), 0);
  Write("B.DBF", "old B");
  Write("C.DBF", "old C");
  Write("RST1/B.DBF", "new B");
  Write("RST1/C.DBF", "new C");
  Write(RestoreJournalPath("."), "RST1\nB.DBF\nC.DBF\t./C.DBF\n");
  Status st = CompleteRestoreJournal(".");
  ASSERT_EQ(chdir(back.c_str()), 0);
  EXPECT_TRUE(st.ok()) << st.message();
  EXPECT_EQ(Read(dir_ + "/B.DBF"), "old B");
  EXPECT_EQ(Read(dir_ + "/C.DBF"), "new C");
  EXPECT_FALSE(os::FileExists(RestoreJournalPath(dir_)));
  EXPECT_FALSE(os::DirectoryExists(dir_ + "/RST1"));
}

// A journal the start cannot read (here: no file descriptor left) is a
// failure that names it and touches nothing: the journal stays and the next
// start completes it.
TEST_F(RestoreJournalTest, AJournalThatCannotBeReadStaysForTheNextStart) {
  Stage();
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  const int lowest_free = open("/dev/null", O_RDONLY);
  ASSERT_GE(lowest_free, 0);
  close(lowest_free);
  rlimit tight = saved;
  tight.rlim_cur = static_cast<rlim_t>(lowest_free);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  Status st = CompleteRestoreJournal(dir_);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_EQ(st.message(),
            "cannot read " + RestoreJournalPath(dir_) + ": Too many open files");
  EXPECT_TRUE(os::FileExists(RestoreJournalPath(dir_)));
  EXPECT_EQ(Read(dir_ + "/B.DBF"), "old B");
  EXPECT_EQ(Read(dir_ + "/RST1/B.DBF"), "new B");
  EXPECT_TRUE(os::FileExists(dir_ + "/B.CDX"));

  ASSERT_TRUE(CompleteRestoreJournal(dir_).ok());
  EXPECT_EQ(Read(dir_ + "/B.DBF"), "new B");
  EXPECT_EQ(Read(dir_ + "/C.DBF"), "new C");
  EXPECT_FALSE(os::FileExists(dir_ + "/B.CDX"));
  EXPECT_FALSE(os::FileExists(RestoreJournalPath(dir_)));
}

// A failure says which file or folder it could not use, and the journal
// is not placed when its beside file cannot be made.
TEST_F(RestoreJournalTest, AFailureNamesTheFileOrFolder) {
  struct Case {
    const char* name;
    std::function<Status()> run;
    std::string what, path, why;  // path: below dir_
  } cases[] = {
      {"a folder in the way of the journal's beside file",
       [&] {
         (void)mkdir((dir_ + "/RESTAURA.TMP").c_str(), 0700);
         return WriteRestoreJournal(dir_, "RST1", {{"A.DBF", dir_ + "/A.DBF"}});
       },
       "cannot create", "/RESTAURA.TMP", "Is a directory"},
      {"a folder that is gone",
       [&] { return SyncFolder(dir_ + "/GONE"); },
       "cannot open", "/GONE", "No such file or directory"},
      {"a file where the folder should be",
       [&] {
         Write(dir_ + "/A.DBF", "a table");
         return SyncFolder(dir_ + "/A.DBF");
       },
       "cannot open", "/A.DBF", "Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Status st = c.run();
    EXPECT_FALSE(st.ok());
    EXPECT_EQ(st.message(), c.what + " " + dir_ + c.path + ": " + c.why);
    EXPECT_FALSE(os::FileExists(RestoreJournalPath(dir_)));
  }
}

// What a restore killed before its journal existed leaves (its staging
// folders "RESTAURA.<digits>" and the journal's beside file) goes; nothing
// else of the folder does.
TEST_F(RestoreJournalTest, OnlyTheLeftoversOfAKilledRestoreAreRemoved) {
  for (const char* d : {"RESTAURA.123", "RESTAURA.7", "RESTAURA.12a", "RESTAURA.",
                        "BAK"}) {
    ASSERT_EQ(mkdir((dir_ + "/" + d).c_str(), 0700), 0) << d;
  }
  Write(dir_ + "/RESTAURA.123/A.DBF", "new A");
  Write(dir_ + "/RESTAURA.TMP", "RESTAURA.123\n");
  Write(dir_ + "/RESTAURA.99", "a file, not a staging folder");
  Write(dir_ + "/A.DBF", "old A");
  std::vector<std::string> staging = StagingFolders(dir_);
  std::sort(staging.begin(), staging.end());
  EXPECT_EQ(staging, (std::vector<std::string>{"RESTAURA.123", "RESTAURA.7"}));

  RemoveOrphanStaging(dir_);
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir_)) {
    left.push_back(e.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"A.DBF", "BAK", "RESTAURA.", "RESTAURA.12a",
                                            "RESTAURA.99"}));
  EXPECT_EQ(Read(dir_ + "/A.DBF"), "old A");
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
