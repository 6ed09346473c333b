// A restore killed at each step of its final renames: the start-up's
// completion must leave every table restored, and a kill before the
// journal exists must leave every table as it was.

#include "runtime/restore_journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "archive/zip_archive.h"
#include "expr/interpreter.h"
#include "peers/child.h"
#include "shell/menu_test_util.h"
#include "maintenance/backup.h"
#include "maintenance/restore.h"
#include "os/files.h"
#include "runtime/data_folder_hold.h"
#include "peers/peer.h"
#include "ui/error_dialog.h"
#include "ui/record_helpers.h"
#include "users/cipher.h"

namespace vendarim::maintenance {
namespace {

using namespace vendarim::literals;
using testpeers::TempDir;

class RestoreJournalTest : public shell::testing::MenuFixture {
 protected:
  std::map<std::string, std::string> Tables() {
    std::map<std::string, std::string> out;
    for (const std::string& f : Files()) {
      // The maintenance hold's file stays after a killed restore, until
      // the next holder lets go of it.
      if (f.rfind("RESTAURA", 0) != 0 && f != runtime::kMaintenanceLockFile) out[f] = Bytes(f);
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
    testpeers::Child child;
    pid_t pid = child.Fork();
    if (pid == 0) {
      runtime::SetRestoreStepHook([step](int at) {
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
  EXPECT_FALSE(os::FileExists(runtime::RestoreJournalPath(dir_)));
  auto none = runtime::FinishPendingRestore();
  ASSERT_TRUE(none.ok()) << none.status().ToString();
  EXPECT_FALSE(*none);
  EXPECT_EQ(Differ(live), "");
  (void)ui::TheWorkAreas().CloseAll();
  // Only the staging folder of the killed run is left, for a clean-up.
  for (const std::string& d : Leftovers()) {
    EXPECT_TRUE(os::DirectoryExists(Path(d))) << d;
    runtime::RemoveFolder(Path(d));
  }

  // A kill before each rename: the journal is there, the start finishes.
  const size_t moves = BackupFiles(dir_, "").size();
  ASSERT_GT(moves, 2u);
  for (size_t step = 0; step < moves; ++step) {
    SCOPED_TRACE("killed before rename " + std::to_string(step));
    ASSERT_EQ(KilledRestore(zip, static_cast<int>(step)), 9);
    EXPECT_TRUE(os::FileExists(runtime::RestoreJournalPath(dir_)));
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
    auto done = runtime::FinishPendingRestore();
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
  ASSERT_TRUE(runtime::WriteRestoreJournal(
                  dir_, "RESTAURA.1", {{"USUARIOS.DBF", Path("USUARIOS.DBF")}})
                  .ok());
  // Through the routine the start-up calls.
  auto& registry = expr::Interpreter::Get().registry();
  runtime::RegisterRestoreJournalRoutines(registry);
  auto done = registry.Call("RESTAURAPEND", {});
  ASSERT_TRUE(done.ok()) << done.status().ToString();
  (void)ui::TheWorkAreas().CloseAll();
  EXPECT_EQ(Differ(live), "");
  EXPECT_FALSE(RestoreLeftovers());
}

TEST_F(RestoreJournalTest, StartWaitsWhileAnotherWorkstationHoldsATable) {
  (void)ui::TheWorkAreas().CloseAll();
  ASSERT_TRUE(runtime::WriteRestoreJournal(dir_, "RESTAURA.1", {}).ok());
  {
    shell::testing::OtherWorkstation other(Path("USUARIOS.DBF"));
    auto busy = runtime::FinishPendingRestore();
    EXPECT_EQ(busy.status().code(), StatusCode::kBusy);
    EXPECT_TRUE(os::FileExists(runtime::RestoreJournalPath(dir_)));
  }
  auto done = runtime::FinishPendingRestore();
  ASSERT_TRUE(done.ok()) << done.status().ToString();
  EXPECT_FALSE(RestoreLeftovers());
}

// A restore killed while extracting leaves its staging folder behind (no
// journal yet, the tables as they were); the next restore removes it, and
// so does the next start.
TEST_F(RestoreJournalTest, StagingFolderOfAKilledExtractionIsRemoved) {
  (void)ui::TheWorkAreas().CloseAll();
  const std::string zip = work_ / "BACKUP14.ZIP";
  ASSERT_TRUE(archive::CreateZip(zip, BackupFiles(dir_, ""), 9).ok());
  for (bool by_start : {false, true}) {
    SCOPED_TRACE(by_start ? "cleaned by the start" : "cleaned by a restore");
    (void)ui::TheWorkAreas().CloseAll();
    const auto live = Tables();
    testpeers::Child child;
    pid_t pid = child.Fork();
    if (pid == 0) {
      RestoreOutcome r = RestoreArchive(
          zip, "", "", [](const std::string&, int position, int) -> bool {
            if (position == 2) ::_exit(9);
            return true;
          });
      ::_exit(r.status.ok() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 9);
    EXPECT_EQ(Differ(live), "");
    ASSERT_EQ(runtime::StagingFolders(dir_).size(), 1u);
    EXPECT_EQ(runtime::StagingFolders(dir_)[0], "RESTAURA." + std::to_string(pid));
    if (by_start) {
      auto done = runtime::FinishPendingRestore();
      ASSERT_TRUE(done.ok()) << done.status().ToString();
      EXPECT_FALSE(*done);
    } else {
      RestoreOutcome r = RestoreArchive(zip, "", "");
      ASSERT_TRUE(r.status.ok()) << r.status.ToString();
    }
    (void)ui::TheWorkAreas().CloseAll();
    EXPECT_TRUE(runtime::StagingFolders(dir_).empty());
    EXPECT_FALSE(RestoreLeftovers());
  }
}

// A restore killed between its journal's beside file and the rename leaves
// "RESTAURA.TMP" (and its staging folder), the tables as they were; the
// next start removes both, and so does the next restore.
TEST_F(RestoreJournalTest, JournalBesideFileOfAKilledRestoreIsRemoved) {
  (void)ui::TheWorkAreas().CloseAll();
  const std::string zip = work_ / "BACKUP14.ZIP";
  ASSERT_TRUE(archive::CreateZip(zip, BackupFiles(dir_, ""), 9).ok());
  for (bool by_start : {true, false}) {
    SCOPED_TRACE(by_start ? "cleaned by the start" : "cleaned by a restore");
    (void)ui::TheWorkAreas().CloseAll();
    const auto live = Tables();
    ASSERT_EQ(KilledRestore(zip, -3), 9);
    EXPECT_EQ(Differ(live), "");
    EXPECT_TRUE(os::FileExists(Path("RESTAURA.TMP")));
    EXPECT_FALSE(os::FileExists(runtime::RestoreJournalPath(dir_)));
    if (by_start) {
      auto done = runtime::FinishPendingRestore();
      ASSERT_TRUE(done.ok()) << done.status().ToString();
      EXPECT_FALSE(*done);
      EXPECT_EQ(Differ(live), "");
    } else {
      RestoreOutcome r = RestoreArchive(zip, "", "");
      ASSERT_TRUE(r.status.ok()) << r.status.ToString();
    }
    (void)ui::TheWorkAreas().CloseAll();
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
  }
}

// RESTORE run in a child whose exit procedure ends it with code 3: a
// restored users table without the logged-in user's password of before
// ends the program after "É preciso sair e fazer um novo login!".
class RestorePasswordTest : public RestoreJournalTest {
 protected:
  static constexpr char kKey[] = "CHAVEABC";
  void SetUp() override {
    RestoreJournalTest::SetUp();
    expr::Interpreter::Get().names().SetPublic("XSENHA", expr::Value::Text(kKey));
  }
  // The user's password, stored as the login stores it: enciphered under
  // the installation's key (a restore refuses passwords no key it knows
  // stored).
  void SetPassword(const std::string& code, std::string senha) {
    senha.resize(10, ' ');
    senha = *users::Encipher(senha, kKey);
    ASSERT_TRUE(ui::AbreDbf("USUARIOS", "US"));
    dbf::WorkArea* us = ui::TheWorkAreas().Find("US");
    ASSERT_TRUE(ui::TheWorkAreas().SelectAlias("US").ok());
    ASSERT_TRUE(us->GoTop().ok());
    while (!us->Eof()) {
      auto c = us->GetField("CODIGO");
      if (c.ok() && c->text().rfind(code, 0) == 0) break;
      ASSERT_TRUE(us->Skip().ok());
    }
    ASSERT_FALSE(us->Eof());
    ASSERT_TRUE(ui::LockReg());
    ASSERT_TRUE(us->PutField("SENHA", expr::Value::Text(senha)).ok());
    ASSERT_TRUE(us->Unlock().ok());
    ASSERT_TRUE(us->Commit().ok());
    (void)ui::TheWorkAreas().CloseAll();
  }
  // Runs RESTORE on the one local archive; the exit code of the child
  // (0: it returned) and the screen of the security box.
  int RunRestore(bool* box_shown) {
    (void)ui::TheWorkAreas().CloseAll();
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    testpeers::Child child;
    pid_t pid = child.Fork();
    if (pid == 0) {
      ::close(fds[0]);
      on_snapshot_ = [this, fd = fds[1]] {
        const bool shown = snapshots_.back().Shows(
                               "É preciso sair e fazer um novo login!"_cp) &&
                           snapshots_.back().Shows("ALERTA DE SEGURANÇA"_cp);
        char c = shown ? 'y' : 'n';
        (void)!::write(fd, &c, 1);
      };
      ui::SetExitProcedure([] { ::_exit(3); });
      // Local; the archive; "Sim"; the success alert; F12 on the box.
      Keys({term::kKeyEnter, term::kKeyEnter, term::kKeyEnter, term::kKeyEnter,
            term::kKeyF12, term::kKeyEnter});
      Restore();
      ::_exit(0);
    }
    ::close(fds[1]);
    char c = 0;
    *box_shown = ::read(fds[0], &c, 1) == 1 && c == 'y';
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(RestorePasswordTest, AChangedPasswordEndsTheProgram) {
  SetPassword("001", "ANTIGA");
  (void)ui::TheWorkAreas().CloseAll();
  ASSERT_TRUE(os::MakeDirectories(Path("BAK"), 0777).ok());
  ASSERT_TRUE(
      archive::CreateZip(Path("BAK/BACKUP14.ZIP"), BackupFiles(dir_, ""), 9)
          .ok());
  // The same password in the archive: the restore returns.
  bool box = true;
  EXPECT_EQ(RunRestore(&box), 0);
  EXPECT_FALSE(box);
  // Changed since the archive was made: the program ends.
  SetPassword("001", "NOVA");
  box = false;
  EXPECT_EQ(RunRestore(&box), 3);
  EXPECT_TRUE(box);
}

}  // namespace
}  // namespace vendarim::maintenance
