/*
 * Tests of InstallationSettings: LoadOrCreate on first and later starts, concurrent creation, a
 * file named by VENDARIM_CONF, refusal of bad files, and Save followed by Load. Each test gets its
 * own temporary folder from SetUp, and TearDown deletes that folder. The default file is
 * VENDARIM.INI inside the folder. Its mode is checked to be 0660 after every write.
 */
#include "main/installation_settings.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "base/cp850.h"

namespace vendarim::main {
namespace {

using namespace vendarim::literals;

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vnd-settings-XXXXXX";
    // mkdtemp rewrites the XXXXXX in tmpl in place, so dir_ copies the created folder's real name.
    dir_ = mkdtemp(tmpl);
    // VENDARIM_CONF is cleared before and after each test, so an inherited value, or the one set
    // by a test, never redirects another test's file.
    unsetenv("VENDARIM_CONF");
  }
  void TearDown() override {
    unsetenv("VENDARIM_CONF");
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  std::string dir_;
};

// A first start creates the file with an eight-letter upper-case key, port 21, no host, mode 0660
// and created set. A second load of the same folder keeps the key, and a different folder draws a
// different key.
TEST_F(SettingsTest, FirstStartWritesTheFileWithAFreshKeyAndMode0660) {
  auto s = InstallationSettings::LoadOrCreate(dir_);
  ASSERT_TRUE(s.ok()) << s.status().ToString();
  EXPECT_EQ(s->path, dir_ + "/VENDARIM.INI");
  ASSERT_EQ(s->password_key.size(), 8u);
  for (char c : s->password_key) EXPECT_TRUE(c >= 'A' && c <= 'Z');
  EXPECT_EQ(s->ftp_port, 21);
  EXPECT_TRUE(s->ftp_host.empty());
  struct stat st {};
  ASSERT_EQ(stat(s->path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0660u);

  EXPECT_TRUE(s->created);

  // The next start reads the same key, which is no longer new; another data
  // folder gets another.
  auto again = InstallationSettings::LoadOrCreate(dir_);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->password_key, s->password_key);
  EXPECT_FALSE(again->created);
  mkdir((dir_ + "/other").c_str(), 0700);
  auto other = InstallationSettings::LoadOrCreate(dir_ + "/other");
  ASSERT_TRUE(other.ok());
  EXPECT_NE(other->password_key, s->password_key);
}

// Six forked children call LoadOrCreate on the same empty folder at once. Each writes its key, or
// FAIL, to a file named by its index. The parent waits for all of them, then requires every file
// to hold the same eight-character key.
TEST_F(SettingsTest, WorkstationsStartingTogetherShareOneKey) {
  // Several processes create the file at once; all must read one key.
  std::string out = dir_ + "/keys";
  mkdir(out.c_str(), 0700);
  std::vector<pid_t> pids;
  for (int i = 0; i < 6; ++i) {
    pid_t pid = fork();
    if (pid == 0) {
      auto s = InstallationSettings::LoadOrCreate(dir_);
      std::ofstream(out + "/" + std::to_string(i)) << (s.ok() ? s->password_key : "FAIL");
      // _exit ends the child without running the parent's remaining test steps or TearDown, which
      // would delete the shared folder.
      _exit(0);
    }
    pids.push_back(pid);
  }
  for (pid_t p : pids) waitpid(p, nullptr, 0);
  std::string first;
  for (int i = 0; i < 6; ++i) {
    std::ifstream in(out + "/" + std::to_string(i));
    std::string key;
    in >> key;
    // A child that failed wrote FAIL, four characters, so it fails here rather than at the key
    // comparison.
    ASSERT_EQ(key.size(), 8u) << key;
    if (first.empty()) first = key;
    EXPECT_EQ(key, first);
  }
}

// The file named by VENDARIM_CONF replaces the data folder's own file, and s->path reports it.
// Keys the file leaves out, such as the support e-mail, keep their defaults.
TEST_F(SettingsTest, ReadsAnAdministratorsFileFromVendarimConf) {
  std::string path = dir_ + "/custom.ini";
  std::ofstream(path) << "[update_server]\nhost = 127.0.0.1\nport = 2121\n"
                         "user = u\npassword = p4ss\nroot = raiz\n"
                         "[passwords]\nkey = ABCDEFGH\n"
                         "[support]\nphone = (61) 3333-4444 ramal São João\n";
  setenv("VENDARIM_CONF", path.c_str(), 1);
  auto s = InstallationSettings::LoadOrCreate(dir_);
  ASSERT_TRUE(s.ok()) << s.status().ToString();
  EXPECT_EQ(s->path, path);
  EXPECT_EQ(s->ftp_host, "127.0.0.1");
  EXPECT_EQ(s->ftp_port, 2121);
  EXPECT_EQ(s->ftp_password, "p4ss");
  EXPECT_EQ(s->ftp_root, "raiz");
  EXPECT_EQ(s->password_key, "ABCDEFGH");
  // The file holds the phone in the source's own text, while the expected value goes through the
  // _cp literal, so loading must give it in that form.
  EXPECT_EQ(s->support_phone, "(61) 3333-4444 ramal São João"_cp);
  EXPECT_FALSE(s->support_email.empty());  // default
}

// Each case writes a bad default file: a lower-case key, a seven-letter key, a non-numeric port,
// an unclosed section header, a zero timeout, and a timeout with a unit. The error must name the
// offending item and the file's path.
TEST_F(SettingsTest, RefusesAFileItCannotTrust) {
  struct Case {
    const char* text;
    const char* says;
  } cases[] = {
      {"[passwords]\nkey = abcdefgh\n", "key"},
      {"[passwords]\nkey = ABCDEFG\n", "key"},
      {"[passwords]\nkey = ABCDEFGH\n[update_server]\nport = x\n", "port"},
      {"[passwords\n", "line 1"},
      {"[passwords]\nkey = ABCDEFGH\n[web_requests]\ntimeout = 0\n", "timeout"},
      {"[passwords]\nkey = ABCDEFGH\n[web_requests]\nconnect_timeout = 5s\n", "connect_timeout"},
  };
  std::string path = dir_ + "/VENDARIM.INI";
  for (const auto& c : cases) {
    // Opening the ofstream truncates the file, so each case stands alone.
    std::ofstream(path) << c.text;
    auto s = InstallationSettings::LoadOrCreate(dir_);
    ASSERT_FALSE(s.ok()) << c.text;
    EXPECT_NE(s.status().message().find(c.says), std::string::npos)
        << s.status().message();
    EXPECT_NE(s.status().message().find(path), std::string::npos);
  }
}

// Values set only through ini, such as the portal section, survive Save next to the modelled
// fields, and the rewrite keeps mode 0660.
TEST_F(SettingsTest, SaveKeepsOtherSectionsAndTheMode) {
  auto s = InstallationSettings::LoadOrCreate(dir_);
  ASSERT_TRUE(s.ok());
  s->ini.Set("portal", "municipio", "1234");
  s->ftp_host = "ftp.example.org";
  ASSERT_TRUE(s->Save().ok());
  auto back = InstallationSettings::Load(s->path);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->ftp_host, "ftp.example.org");
  EXPECT_EQ(back->password_key, s->password_key);
  EXPECT_EQ(back->ini.GetOr("portal", "municipio", ""), "1234");
  struct stat st {};
  ASSERT_EQ(stat(s->path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0660u);
}

// A file holding only the key gets the web-service defaults. A changed key and timeout then
// survive Save and Load with mode 0660.
TEST_F(SettingsTest, WebServicesHaveDefaultsAndKeepTheirKey) {
  // A file written before these settings existed gets the defaults.
  std::ofstream(dir_ + "/VENDARIM.INI") << "[passwords]\nkey = ABCDEFGH\n";
  auto s = InstallationSettings::LoadOrCreate(dir_);
  ASSERT_TRUE(s.ok()) << s.status().ToString();
  EXPECT_EQ(s->cnpj_address, "https://api.cnpja.com/");
  EXPECT_EQ(s->cnpj_site, "https://www.cnpja.com/");
  EXPECT_EQ(s->cnpj_key, "");
  EXPECT_EQ(s->certificate_address, "https://certidoes-apf.apps.tcu.gov.br/");
  EXPECT_EQ(s->web_connect_timeout, 10);
  EXPECT_EQ(s->web_timeout, 30);
  s->cnpj_key = "a-secret-key";
  s->web_timeout = 45;
  ASSERT_TRUE(s->Save().ok());
  auto back = InstallationSettings::Load(s->path);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->cnpj_key, "a-secret-key");
  EXPECT_EQ(back->web_timeout, 45);
  struct stat st {};
  ASSERT_EQ(stat(s->path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0660u);
}

}  // namespace
}  // namespace vendarim::main
