// A restore killed at each step of its final renames: the start-up's
// completion must leave every table restored, and a kill before the
// journal exists must leave every table as it was.

#include "main/restore_journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "archive/zip_archive.h"
#include "expr/interpreter.h"
#include "main/menu_test_util.h"
#include "maintenance/backup.h"
#include "maintenance/restore.h"
#include "os/files.h"
#include "peers/peer.h"

namespace vendarim::maintenance {
namespace {

using testpeers::TempDir;

class RestoreJournalTest : public main::testing::MenuFixture {
 protected:
  std::map<std::string, std::string> Tables() {
    std::map<std::string, std::string> out;
    for (const std::string& f : Files()) {
      if (f.rfind("RESTAURA", 0) != 0) out[f] = Bytes(f);
    }
    return out;
  }
  // The names of the files whose bytes differ from `want` ("" when none).
  std::string Differ(const std::map<std::string, std::string>& want) {
    (void)ui::TheWorkAreas().CloseAll();
    const auto now = Tables();
    std::string out;
    for (const auto& [name, bytes] : want) {
      auto it = now.find(name);
      if (it == now.end() || it->second != bytes) out += name + " ";
    }
    for (const auto& [name, bytes] : now) {
      if (!want.count(name)) out += "+" + name + " ";
    }
    return out;
  }
  void PutBack(const std::map<std::string, std::string>& tables) {
    (void)ui::TheWorkAreas().CloseAll();
    for (const auto& [name, bytes] : tables) {
      testpeers::WriteFileBytes(Path(name), bytes);
    }
  }
  // Leftovers of a restore: the journal, its beside file, staging folders.
  std::vector<std::string> Leftovers() {
    std::vector<std::string> out;
    for (const std::string& f : Files()) {
      if (f.rfind("RESTAURA", 0) == 0) out.push_back(f);
    }
    return out;
  }
  bool RestoreLeftovers() { return !Leftovers().empty(); }
  // Runs the restore in a child that dies at `step` (see
  // SetRestoreStepHook); returns its exit code.
  int KilledRestore(const std::string& zip, int step) {
    (void)ui::TheWorkAreas().CloseAll();
    pid_t pid = ::fork();
    if (pid == 0) {
      main::SetRestoreStepHook([step](int at) {
        if (at == step) ::_exit(9);
      });
      RestoreOutcome r = RestoreArchive(zip, "", "");
      ::_exit(r.status.ok() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  TempDir work_;
};

TEST_F(RestoreJournalTest, KillAtEachRenameIsFinishedByTheNextStart) {
  (void)ui::TheWorkAreas().CloseAll();
  const auto archived = Tables();
  const std::string zip = work_ / "BACKUP14.ZIP";
  ASSERT_TRUE(archive::CreateZip(zip, BackupFiles(dir_, ""), 9).ok());
  AddGroup("002", true, false, false, false, false);
  (void)ui::TheWorkAreas().CloseAll();
  const auto live = Tables();
  ASSERT_NE(Differ(archived), "");

  // A kill before the journal is written: every table as it was, and
  // nothing for the start to finish.
  ASSERT_EQ(KilledRestore(zip, -1), 9);
  EXPECT_EQ(Differ(live), "");
  EXPECT_FALSE(os::FileExists(main::RestoreJournalPath(dir_)));
  auto none = main::FinishPendingRestore();
  ASSERT_TRUE(none.ok()) << none.status().ToString();
  EXPECT_FALSE(*none);
  EXPECT_EQ(Differ(live), "");
  (void)ui::TheWorkAreas().CloseAll();
  // Only the staging folder of the killed run is left, for a clean-up.
  for (const std::string& d : Leftovers()) {
    EXPECT_TRUE(os::DirectoryExists(Path(d))) << d;
    main::RemoveFolder(Path(d));
  }

  // A kill before each rename: the journal is there, the start finishes.
  const size_t moves = BackupFiles(dir_, "").size();
  ASSERT_GT(moves, 2u);
  for (size_t step = 0; step < moves; ++step) {
    SCOPED_TRACE("killed before rename " + std::to_string(step));
    ASSERT_EQ(KilledRestore(zip, static_cast<int>(step)), 9);
    EXPECT_TRUE(os::FileExists(main::RestoreJournalPath(dir_)));
    // Killed mid-way: the files from `step` on are still staged; each must
    // become the live file (same inode), whatever its bytes.
    std::map<std::string, ino_t> staged;
    for (const std::string& d : Leftovers()) {
      if (!os::DirectoryExists(Path(d))) continue;
      auto files = os::ListMatching(Path(d), "*");
      ASSERT_TRUE(files.ok());
      for (const std::string& f : *files) {
        struct stat st {};
        if (::stat(os::JoinPath(Path(d), f).c_str(), &st) == 0) {
          staged[f] = st.st_ino;
        }
      }
    }
    EXPECT_EQ(staged.size(), moves - step);
    auto done = main::FinishPendingRestore();
    ASSERT_TRUE(done.ok()) << done.status().ToString();
    EXPECT_TRUE(*done);
    (void)ui::TheWorkAreas().CloseAll();
    EXPECT_EQ(Differ(archived), "");
    for (const auto& [name, inode] : staged) {
      struct stat st {};
      EXPECT_EQ(::stat(Path(name).c_str(), &st), 0) << name;
      EXPECT_EQ(st.st_ino, inode) << name << " was not moved";
    }
    EXPECT_FALSE(RestoreLeftovers());
    PutBack(live);
  }

  // Without a kill the restore itself leaves nothing behind.
  ASSERT_EQ(KilledRestore(zip, -2), 0);
  EXPECT_EQ(Differ(archived), "");
  EXPECT_FALSE(RestoreLeftovers());
}

TEST_F(RestoreJournalTest, JournalWithoutItsStagingFolderIsRemoved) {
  (void)ui::TheWorkAreas().CloseAll();
  const auto live = Tables();
  ASSERT_TRUE(main::WriteRestoreJournal(
                  dir_, "RESTAURA.1", {{"USUARIOS.DBF", Path("USUARIOS.DBF")}})
                  .ok());
  // Through the routine the start-up calls.
  auto& registry = expr::Interpreter::Get().registry();
  main::RegisterRestoreJournalRoutines(registry);
  auto done = registry.Call("RESTAURAPEND", {});
  ASSERT_TRUE(done.ok()) << done.status().ToString();
  (void)ui::TheWorkAreas().CloseAll();
  EXPECT_EQ(Differ(live), "");
  EXPECT_FALSE(RestoreLeftovers());
}

TEST_F(RestoreJournalTest, StartWaitsWhileAnotherWorkstationHoldsATable) {
  (void)ui::TheWorkAreas().CloseAll();
  ASSERT_TRUE(main::WriteRestoreJournal(dir_, "RESTAURA.1", {}).ok());
  {
    main::testing::OtherWorkstation other(Path("USUARIOS.DBF"));
    auto busy = main::FinishPendingRestore();
    EXPECT_EQ(busy.status().code(), StatusCode::kBusy);
    EXPECT_TRUE(os::FileExists(main::RestoreJournalPath(dir_)));
  }
  auto done = main::FinishPendingRestore();
  ASSERT_TRUE(done.ok()) << done.status().ToString();
  EXPECT_FALSE(RestoreLeftovers());
}

}  // namespace
}  // namespace vendarim::maintenance
