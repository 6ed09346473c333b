// The exit procedure against a real FTP server on 127.0.0.1.

#include "shell/exit_procedure.h"

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "base/clock.h"
#include "base/cp850.h"
#include "expr/interpreter.h"
#include "peers/child.h"
#include "runtime/public_state.h"
#include "os/files.h"
#include "peers/peer.h"
#include "term/terminal.h"
#include "ui/error_dialog.h"
#include "ui/tables.h"

namespace vendarim::shell {
namespace {

using namespace vendarim::literals;

// Each test runs in a fresh temporary working folder holding an "error.log" with "boom\n", with a
// fixed clock and settings that point FTP at 127.0.0.1. Account must be called before
// RunExitProcedure: it loads those settings, with the chosen port, into the public names that the
// upload reads.
class ExitProcedureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend_ = &term::InstallHeadless();
    // The 3600 seconds give the "_3600" suffix of the remote names expected below.
    base::Clock::SetFixed(base::Date::FromYmd(2026, 5, 4), 3600);
    expr::Interpreter::Get().Reset();
    // The old folder is saved so TearDown can return to it; the next test's temporary folder then
    // starts from a folder that still exists.
    ASSERT_EQ(getcwd(old_cwd_, sizeof(old_cwd_)), old_cwd_);
    ASSERT_EQ(chdir(work_.path().c_str()), 0);
    std::ofstream("error.log") << "boom\n";
    runtime::InstallationSettings s;
    s.ftp_host = "127.0.0.1";
    s.ftp_user = "vnd";
    s.ftp_password = "segredo9";
    s.ftp_root = "raiz";
    s.password_key = "ABCDEFGH";
    s.support_web = "www.example.org";
    s.support_email = "suporte@example.org";
    s.support_phone = "(61) 3333-4444";
    runtime::SetCurrentSettings(s);
  }
  void TearDown() override {
    ASSERT_EQ(chdir(old_cwd_), 0);
    base::Clock::UseSystem();
    expr::Interpreter::Get().Reset();
  }
  // Copies the current settings, sets the port and builds the public state from them. Port 0
  // stands for an account without a port.
  void Account(int port) {
    runtime::InstallationSettings s = runtime::CurrentSettings();
    s.ftp_port = port;
    runtime::CreatePublicState(expr::Interpreter::Get().names(), s);
  }
  std::string Screen() { return backend_->Dump(); }

  term::HeadlessBackend* backend_ = nullptr;
  testpeers::TempDir work_;
  testpeers::TempDir server_root_;
  char old_cwd_[4096];
};

TEST_F(ExitProcedureTest, UploadsTheErrorLogUnderItsRemoteNameAndDeletesIt) {
  ASSERT_TRUE(os::MakeDirectories(server_root_ / "raiz/vendarim", 0755).ok());
  testpeers::Peer ftp("ftp_server.py", {"--root", server_root_.path(), "--user", "vnd",
                                        "--password", "segredo9"});
  ASSERT_TRUE(ftp.Start()) << ftp.error();
  Account(ftp.port());
  RunExitProcedure();
  // The name starts with "_" because no settings work area is open, so the CNPJ is empty.
  std::string remote = server_root_ / "raiz/vendarim/erros/_20260504_3600.log";
  std::ifstream in(remote);
  std::stringstream content;
  content << in.rdbuf();
  EXPECT_EQ(content.str(), "boom\n") << Screen();
  EXPECT_FALSE(os::FileExists("error.log"));
  std::string screen = Screen();
  for (std::string line : {"Ops! Parece que o sistema encontrou um erro..."_cp,
                           "Enviando informações do erro para a empresa..."_cp,
                           "Acessando pasta remota no servidor..."_cp,
                           "UPLOAD REALIZADO COM SUCESSO!"_cp,
                           "Já podemos trabalhar para consertar isso agora!"_cp,
                           "Comunique o erro imediatamente para (61) 3333-4444"_cp,
                           "Agradecemos a compreensão"_cp, "Você saiu do sistema."_cp,
                           "www.example.org"_cp}) {
    EXPECT_NE(screen.find(line), std::string::npos) << base::Cp850ToUtf8(line) << "\n"
                                                    << backend_->DumpUtf8();
  }
  // The farewell ends on the last row: the empty line after the contacts.
  EXPECT_EQ(backend_->Text(24), std::string(80, ' '));
  EXPECT_EQ(backend_->Text(23, 0, 14), "(61) 3333-4444");
}

// Brings up the loopback interface of a fresh network namespace.
bool LoopbackUp() {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return false;
  ifreq ifr{};
  std::strcpy(ifr.ifr_name, "lo");
  // A fresh network namespace has "lo" down. The flags are read first, so setting them adds IFF_UP
  // without dropping the others, and both ioctls must succeed.
  bool up = ioctl(fd, SIOCGIFFLAGS, &ifr) == 0;
  ifr.ifr_flags |= IFF_UP;
  up = up && ioctl(fd, SIOCSIFFLAGS, &ifr) == 0;
  close(fd);
  return up;
}

// An account without a port goes to the FTP port, 21. That port is
// privileged and may be taken on the machine, so the server and the exit
// procedure run in a child with a network namespace of its own, where
// 127.0.0.1:21 is the test's.
TEST_F(ExitProcedureTest, AnAccountWithoutAPortUploadsToTheFtpPort) {
  ASSERT_TRUE(os::MakeDirectories(server_root_ / "raiz/vendarim", 0755).ok());
  // Distinct exit codes let the parent skip when it has no namespace, but fail when the server
  // does not start.
  constexpr int kNoNamespace = 90, kNoServer = 91;
  testpeers::Child child;
  pid_t pid = child.Fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // unshare needs privileges; without them the parent skips the test instead of failing it.
    if (unshare(CLONE_NEWNET) != 0 || !LoopbackUp()) _exit(kNoNamespace);
    int rc = 0;
    {
      testpeers::Peer ftp("ftp_server.py", {"--root", server_root_.path(), "--user", "vnd",
                                            "--password", "segredo9", "--port", "21"});
      if (ftp.Start()) {
        // Port 0 makes UploadErrorLog fall back to 21, where this namespace's server listens.
        Account(0);
        RunExitProcedure();
      } else {
        rc = kNoServer;
      }
    }
    // _exit keeps the forked copy from running the test framework's exit handlers.
    _exit(rc);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kNoNamespace) {
    GTEST_SKIP() << "no network namespace of its own here (needs root)";
  }
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the FTP server did not start on port 21";
  // The child shares the parent's filesystem, so the parent can read the uploaded file.
  std::ifstream in(server_root_ / "raiz/vendarim/erros/_20260504_3600.log");
  std::stringstream content;
  content << in.rdbuf();
  EXPECT_EQ(content.str(), "boom\n");
  EXPECT_FALSE(os::FileExists("error.log"));
}

// The operator keeps the program folder to himself: a clerk's station
// writes its error log in the data folder, and the exit procedure finds it
// there, sends it and deletes it. The clerk runs in a child that cannot
// pass over permissions (root drops to nobody).
TEST_F(ExitProcedureTest, AReadOnlyProgramFolderKeepsTheLogInTheDataFolder) {
  ASSERT_TRUE(os::MakeDirectories(server_root_ / "raiz/vendarim", 0755).ok());
  testpeers::Peer ftp("ftp_server.py", {"--root", server_root_.path(), "--user", "vnd",
                                        "--password", "segredo9"});
  ASSERT_TRUE(ftp.Start()) << ftp.error();
  Account(ftp.port());
  const std::string program = work_ / "programa", data = work_ / "dados";
  // The working folder must be traversable after the drop to nobody. The program folder is
  // read-only and the data folder is writable by anyone.
  ASSERT_EQ(chmod(work_.path().c_str(), 0755), 0);
  ASSERT_EQ(mkdir(program.c_str(), 0555), 0);
  ASSERT_EQ(mkdir(data.c_str(), 0777), 0);
  ASSERT_EQ(chmod(data.c_str(), 0777), 0);  // whatever the umask
  // The data folder is where the log goes when the program folder cannot be written. The folder is
  // reset after the child so later tests see the default.
  ui::TheWorkAreas().set_default_dir(data);
  const std::string logged = data + "/error.log";
  const int rc = testpeers::RunUnprivileged([&] {
    if (chdir(program.c_str()) != 0) return 90;
    if (!ui::AppendErrorLog("boom")) return 91;
    if (os::FileExists(program + "/error.log")) return 92;
    if (!os::FileExists(logged)) return 93;
    RunExitProcedure();
    // The exit procedure must both upload the log and delete it, or the child returns 94.
    return os::FileExists(logged) ? 94 : 0;
  });
  ui::TheWorkAreas().set_default_dir("");
  ASSERT_EQ(rc, 0) << "90 no program folder, 91 no log written, 92 written in the "
                      "program folder, 93 not in the data folder, 94 not uploaded";
  std::ifstream in(server_root_ / "raiz/vendarim/erros/_20260504_3600.log");
  std::stringstream content;
  content << in.rdbuf();
  // AppendErrorLog puts a prefix before the message. Its time 01:00:00 is the fixture's 3600
  // seconds.
  EXPECT_EQ(content.str(),
            "04/05/2026 01:00:00 Vendarim 1.59 usuario  rotina : boom\n");
}

TEST_F(ExitProcedureTest, ServerDownKeepsTheLogAndSaysSo) {
  int port = 0;
  {
    testpeers::Peer ftp("ftp_server.py", {"--root", server_root_.path(), "--user", "vnd",
                                          "--password", "segredo9"});
    ASSERT_TRUE(ftp.Start()) << ftp.error();
    port = ftp.port();
  }
  Account(port);
  RunExitProcedure();
  EXPECT_TRUE(os::FileExists("error.log"));
  std::string screen = Screen();
  EXPECT_NE(screen.find("Ops! Parece que não tem internet!"_cp), std::string::npos)
      << backend_->DumpUtf8();
  EXPECT_NE(screen.find("Comunique o erro imediatamente para (61) 3333-4444"_cp),
            std::string::npos);
  // The failure comes at Connect, before any upload message, so no "UPLOAD" text appears.
  EXPECT_EQ(screen.find("UPLOAD"), std::string::npos);
}

TEST_F(ExitProcedureTest, MissingProductFolderIsAFailedUploadThatKeepsTheLog) {
  // "raiz/vendarim" is never made, so the first ChangeDir fails and the upload is skipped for the
  // failure branch.
  testpeers::Peer ftp("ftp_server.py", {"--root", server_root_.path(), "--user", "vnd",
                                        "--password", "segredo9"});
  ASSERT_TRUE(ftp.Start()) << ftp.error();
  Account(ftp.port());
  RunExitProcedure();
  EXPECT_TRUE(os::FileExists("error.log"));
  std::string screen = Screen();
  EXPECT_NE(screen.find("FALHA NO UPLOAD"), std::string::npos) << backend_->DumpUtf8();
  EXPECT_NE(screen.find("Envie o arquivo error.log para o email: suporte@example.org"),
            std::string::npos);
  EXPECT_NE(screen.find("Corrigiremos o problema assim que possível"_cp), std::string::npos);
}

TEST_F(ExitProcedureTest, NoErrorLogNoUploadAndTheWideScreenGoesBackTo25x80) {
  ASSERT_TRUE(os::RemoveFile("error.log").ok());
  ASSERT_TRUE(term::TheScreen().SetMode(25, 132).ok());
  // Port 21 is never contacted, because with no log the upload is skipped.
  Account(21);
  RunExitProcedure();
  EXPECT_EQ(backend_->cols(), 80);
  EXPECT_EQ(Screen().find("Ops!"), std::string::npos);
  EXPECT_NE(Screen().find("Você saiu do sistema."_cp), std::string::npos);
}

TEST(ErrorLogNameTest, CnpjDateAndSecondsSinceMidnight) {
  // 3600.75 truncates to 3600, and 5 seconds appear unpadded.
  base::Clock::SetFixed(base::Date::FromYmd(2026, 12, 31), 3600.75);
  EXPECT_EQ(ErrorLogRemoteName("12345678000199"), "12345678000199_20261231_3600.log");
  base::Clock::SetFixed(base::Date::FromYmd(2026, 1, 2), 5);
  EXPECT_EQ(ErrorLogRemoteName("12345678000199"), "12345678000199_20260102_5.log");
  base::Clock::UseSystem();
}

}  // namespace
}  // namespace vendarim::shell
