// The settings file written and read back: every value the installation
// form can change comes back as it was saved, and a port with anything but
// digits is refused.

#include "runtime/installation_settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/cp850.h"

namespace vendarim::runtime {
namespace {

using namespace vendarim::literals;

class SettingsFileTest : public ::testing::Test {
 protected:
  // mkdtemp makes a fresh, empty folder for each test, so LoadOrCreate finds no file and no users
  // table there; clearing VENDARIM_CONF keeps the path at this folder's VENDARIM.INI.
  void SetUp() override {
    char tmpl[] = "/tmp/vnd-settings-file-XXXXXX";
    dir_ = mkdtemp(tmpl);
    unsetenv("VENDARIM_CONF");
  }
  // Removes the folder and every file a test left in it, the settings file included.
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  std::string dir_;
};

// Each value as "name=value", in one list, so a lost value shows by name.
std::vector<std::string> Values(const InstallationSettings& s) {
  // Bools are shown as yes or no so a lost flag reads as a value in the failure message.
  auto b = [](bool v) { return std::string(v ? "yes" : "no"); };
  // The order is fixed and shared by both calls, because the test compares the two lists entry by
  // entry.
  return {"ftp_host=" + s.ftp_host,
          "ftp_port=" + std::to_string(s.ftp_port),
          "ftp_user=" + s.ftp_user,
          "ftp_password=" + s.ftp_password,
          "ftp_root=" + s.ftp_root,
          "password_key=" + s.password_key,
          "support_web=" + s.support_web,
          "support_email=" + s.support_email,
          "support_phone=" + s.support_phone,
          "sound_success=" + s.sound_success,
          "sound_error=" + s.sound_error,
          "ftp_require_tls=" + b(s.ftp_require_tls),
          "smtp_require_tls=" + b(s.smtp_require_tls),
          "pop3_require_tls=" + b(s.pop3_require_tls),
          "cnpj_address=" + s.cnpj_address,
          "cnpj_site=" + s.cnpj_site,
          "cnpj_key=" + s.cnpj_key,
          "certificate_address=" + s.certificate_address,
          "web_connect_timeout=" + std::to_string(s.web_connect_timeout),
          "web_timeout=" + std::to_string(s.web_timeout),
          "portal_municipio=" + s.portal_municipio,
          "portal_uf=" + s.portal_uf,
          "portal_smtp_server=" + s.portal_smtp_server,
          "portal_smtp_port=" + std::to_string(s.portal_smtp_port),
          "portal_smtp_user=" + s.portal_smtp_user,
          "portal_smtp_password=" + s.portal_smtp_password_protected,
          "portal_sender=" + s.portal_sender,
          "portal_subject=" + s.portal_subject,
          "portal_signature1=" + s.portal_signature[0],
          "portal_signature2=" + s.portal_signature[1],
          "portal_signature3=" + s.portal_signature[2]};
}

TEST_F(SettingsFileTest, EveryValueComesBackAsSaved) {
  // Starts from a file written in the empty folder, so a value that Save drops would come back as
  // its default and differ.
  auto s = InstallationSettings::LoadOrCreate(dir_);
  ASSERT_TRUE(s.ok()) << s.status().ToString();
  s->ftp_host = "ftp.example.com.br";
  s->ftp_port = 2121;
  s->ftp_user = "atualiza";
  s->ftp_password = "segredo9x";
  s->ftp_root = "produtos";
  s->password_key = "QWERTYUI";
  s->support_web = "www.example.com.br";
  s->support_email = "suporte@example.com.br";
  // Non-ASCII text held in code page 850, as the struct holds texts, so the round trip goes
  // through the file's UTF-8 and back.
  s->support_phone = "(61) 3333-4444 ramal São João"_cp;
  s->sound_success = "/usr/share/sounds/ok.wav";
  s->sound_error = "/usr/share/sounds/erro.wav";
  s->ftp_require_tls = true;
  s->smtp_require_tls = true;
  s->pop3_require_tls = true;
  s->cnpj_address = "https://cnpj.example.com.br/api";
  s->cnpj_site = "https://cnpj.example.com.br";
  s->cnpj_key = "chave-da-instituicao";
  s->certificate_address = "https://certidoes.example.gov.br";
  s->web_connect_timeout = 7;
  s->web_timeout = 45;
  s->portal_municipio = "9701";
  s->portal_uf = "DF";
  s->portal_smtp_server = "smtp.example.gov.br";
  s->portal_smtp_port = 587;
  s->portal_smtp_user = "portal";
  s->portal_smtp_password_protected = "v1:AAAA";
  s->portal_sender = "compras@example.gov.br";
  s->portal_subject = "EXPORTAÇÃO"_cp;
  s->portal_signature[0] = "Setor de Compras";
  s->portal_signature[1] = "Prefeitura";
  s->portal_signature[2] = "(61) 3333-0000";
  ASSERT_TRUE(s->Save().ok());

  // Reads the saved file again from disk rather than comparing with the object that wrote it.
  auto back = InstallationSettings::Load(s->path);
  ASSERT_TRUE(back.ok()) << back.status().ToString();
  const std::vector<std::string> want = Values(*s);
  const std::vector<std::string> got = Values(*back);
  ASSERT_EQ(got.size(), want.size());
  // One check per value, so each value lost in the round trip fails on its own, with its name.
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]);
}

// Digits only: a port that runs on into other characters is not a port.
TEST_F(SettingsFileTest, APortWithTrailingCharactersIsRefused) {
  // Each case is a whole file and the name of the setting its error message must contain.
  struct Case {
    const char* text;
    const char* says;
  } cases[] = {
      {"[passwords]\nkey = ABCDEFGH\n[update_server]\nport = 21x\n", "port"},
      {"[passwords]\nkey = ABCDEFGH\n[transparency_portal]\nsmtp_port = 25 x\n", "smtp_port"},
      {"[passwords]\nkey = ABCDEFGH\n[update_server]\nport = 65536\n", "port"},
      {"[passwords]\nkey = ABCDEFGH\n[update_server]\nport = 0\n", "port"},
      {"[passwords]\nkey = ABCDEFGH\n[transparency_portal]\nsmtp_port = 65536\n", "smtp_port"},
  };
  const std::string path = dir_ + "/VENDARIM.INI";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The temporary stream truncates the file, writes the case and closes at the end of the
    // statement, before Load opens it.
    std::ofstream(path) << c.text;
    auto s = InstallationSettings::Load(path);
    ASSERT_FALSE(s.ok());
    // The message must name the setting at fault: 21x and '25 x' carry characters after the
    // digits, 65536 is above the largest port and 0 below the smallest.
    EXPECT_NE(s.status().message().find(c.says), std::string::npos) << s.status().message();
  }
  // The first and the last port number are ports.
  struct Accepted {
    // Each pair puts 1 in one field and 65535 in the other, so both fields are tried at both ends
    // of the range.
    int ftp, smtp;
  } accepted[] = {{1, 65535}, {65535, 1}};
  for (const Accepted& a : accepted) {
    std::ofstream(path) << "[passwords]\nkey = ABCDEFGH\n[update_server]\nport = " << a.ftp
                        << "\n[transparency_portal]\nsmtp_port = " << a.smtp << "\n";
    auto s = InstallationSettings::Load(path);
    ASSERT_TRUE(s.ok()) << s.status().ToString();
    // The accepted numbers reach the struct as written.
    EXPECT_EQ(s->ftp_port, a.ftp);
    EXPECT_EQ(s->portal_smtp_port, a.smtp);
  }
}

}  // namespace
}  // namespace vendarim::runtime
