// The exit procedure against a real FTP server on 127.0.0.1.

#include "shell/exit_procedure.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "base/clock.h"
#include "base/cp850.h"
#include "expr/interpreter.h"
#include "runtime/public_state.h"
#include "os/files.h"
#include "peers/peer.h"
#include "term/terminal.h"

namespace vendarim::shell {
namespace {

using namespace vendarim::literals;

class ExitProcedureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend_ = &term::InstallHeadless();
    base::Clock::SetFixed(base::Date::FromYmd(2026, 5, 4), 3600);
    expr::Interpreter::Get().Reset();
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
  EXPECT_EQ(screen.find("UPLOAD"), std::string::npos);
}

TEST_F(ExitProcedureTest, MissingProductFolderIsAFailedUploadThatKeepsTheLog) {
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
  Account(21);
  RunExitProcedure();
  EXPECT_EQ(backend_->cols(), 80);
  EXPECT_EQ(Screen().find("Ops!"), std::string::npos);
  EXPECT_NE(Screen().find("Você saiu do sistema."_cp), std::string::npos);
}

TEST(ErrorLogNameTest, CnpjDateAndSecondsSinceMidnight) {
  base::Clock::SetFixed(base::Date::FromYmd(2026, 12, 31), 3600.75);
  EXPECT_EQ(ErrorLogRemoteName("12345678000199"), "12345678000199_20261231_3600.log");
  base::Clock::SetFixed(base::Date::FromYmd(2026, 1, 2), 5);
  EXPECT_EQ(ErrorLogRemoteName("12345678000199"), "12345678000199_20260102_5.log");
  base::Clock::UseSystem();
}

}  // namespace
}  // namespace vendarim::shell
