/*
 * Checks the installation settings file, each test in a fresh temporary folder: creation with a
 * new eight-letter key and mode 0660, values held in memory when no file exists, and no new key
 * while the users table holds passwords. Forked processes create the file at once and must all
 * read one key. Other tests read a file named by VENDARIM_CONF, refuse bad values and files that
 * users outside the folder's group could change, and check that Python's configparser reads what
 * Save writes.
 */
#include "runtime/installation_settings.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "base/cp850.h"
#include "dbf/table.h"
#include "peers/child.h"

namespace vendarim::runtime {
namespace {

using namespace vendarim::literals;

class SettingsTest : public ::testing::Test {
 protected:
  // Each test gets its own empty folder; VENDARIM_CONF is cleared so the settings path falls back
  // to this folder's VENDARIM.INI.
  void SetUp() override {
    char tmpl[] = "/tmp/vnd-settings-XXXXXX";
    dir_ = mkdtemp(tmpl);
    unsetenv("VENDARIM_CONF");
  }
  void TearDown() override {
    // Cleared again because some tests set it, and a leftover value would point the next test at a
    // file in a removed folder.
    unsetenv("VENDARIM_CONF");
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  std::string dir_;
};

TEST_F(SettingsTest, FirstStartWritesTheFileWithAFreshKeyAndMode0660) {
  // The folder is empty, with no users table, so nothing stops a new file being written.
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

  // The next start reads the same key; another data folder gets another.
  auto again = InstallationSettings::LoadOrCreate(dir_);
  // The second call finds the file and reads it, so the key stays the same from one start to the
  // next.
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->password_key, s->password_key);
  mkdir((dir_ + "/other").c_str(), 0700);
  // The sub-folder has no settings file of its own, so it gets a file with another key.
  auto other = InstallationSettings::LoadOrCreate(dir_ + "/other");
  ASSERT_TRUE(other.ok());
  EXPECT_NE(other->password_key, s->password_key);
}

// A start that has not settled its data folder yet holds new values and
// writes nothing; once a file is there, it reads that file.
TEST_F(SettingsTest, LoadOrDefaultsWritesNothingAndReadsAWrittenFile) {
  // No file exists yet, so the values are held with stored false, and the path is where the file
  // will go.
  auto held = InstallationSettings::LoadOrDefaults(dir_);
  ASSERT_TRUE(held.ok()) << held.status().ToString();
  EXPECT_FALSE(held->stored);
  EXPECT_EQ(held->path, dir_ + "/VENDARIM.INI");
  ASSERT_EQ(held->password_key.size(), 8u);
  EXPECT_EQ(held->ftp_root, "vendarim");
  // access fails for a missing file, so nothing was written.
  EXPECT_NE(access(held->path.c_str(), F_OK), 0);

  auto written = InstallationSettings::LoadOrCreate(dir_);
  ASSERT_TRUE(written.ok());
  EXPECT_TRUE(written->stored);
  // Once LoadOrCreate has written the file, LoadOrDefaults reads it and holds its key, not a new
  // one.
  auto read = InstallationSettings::LoadOrDefaults(dir_);
  ASSERT_TRUE(read.ok());
  EXPECT_TRUE(read->stored);
  EXPECT_EQ(read->password_key, written->password_key);
}

// A users table with the rows given (login, stored password; a row
// starting with "*" is deleted).
void WriteUsers(const std::string& dir,
                const std::vector<std::pair<std::string, std::string>>& rows) {
  // Two ten-byte character fields: the login is field 0 and the stored password field 1, the
  // indexes SetText uses below.
  const dbf::Structure fields = {{"USUARIO", 'C', 10, 0}, {"SENHA", 'C', 10, 0}};
  ASSERT_TRUE(dbf::Table::Create(dir + "/USUARIOS.DBF", fields).ok());
  auto table = dbf::Table::Open(dir + "/USUARIOS.DBF", {.exclusive = true});
  ASSERT_TRUE(table.ok());
  for (const auto& [login, senha] : rows) {
    auto r = (*table)->AppendBlank(true);
    ASSERT_TRUE(r.ok());
    dbf::Record rec(&(*table)->layout());
    // The login keeps its leading '*'; only the record's deleted flag makes StoredPasswords skip
    // it.
    rec.set_deleted(login[0] == '*');
    rec.SetText(0, login);
    rec.SetText(1, senha);
    ASSERT_TRUE((*table)->WriteRecord(*r, rec).ok());
  }
  ASSERT_TRUE((*table)->Commit().ok());
}

// Passwords already stored: a missing settings file is never replaced by
// one with a new key (nothing is written); blank passwords and deleted
// users do not count.
TEST_F(SettingsTest, NoNewKeyIsMadeForStoredPasswords) {
  // Only a blank password and a deleted user's password: neither counts, so creation is allowed.
  WriteUsers(dir_, {{"SUPERVISOR", ""}, {"*ANTIGO", "\x91\x02" "ABCDEFGH"}});
  auto stored = StoredPasswords(dir_);
  ASSERT_TRUE(stored.ok()) << stored.status().ToString();
  EXPECT_TRUE(stored->empty());
  auto s = InstallationSettings::LoadOrCreate(dir_);
  ASSERT_TRUE(s.ok()) << s.status().ToString();
  // Removed so that the next LoadOrCreate faces a missing file again, this time with passwords
  // stored.
  ASSERT_EQ(unlink(s->path.c_str()), 0);

  WriteUsers(dir_, {{"SUPERVISOR", "\x91\x02" "ABCDEFGH"}, {"MARIA", ""},
                    {"JOAO", "0123456789"}});
  stored = StoredPasswords(dir_);
  ASSERT_TRUE(stored.ok());
  // Only the two non-blank passwords, as stored and in record order; MARIA's blank one is left
  // out.
  EXPECT_EQ(*stored, (std::vector<std::string>{"\x91\x02" "ABCDEFGH", "0123456789"}));
  auto refused = InstallationSettings::LoadOrCreate(dir_);
  // A missing file with passwords stored is NotFound rather than a new file whose key would not
  // decipher them.
  EXPECT_EQ(refused.status().code(), StatusCode::kNotFound);
  EXPECT_NE(access((dir_ + "/VENDARIM.INI").c_str(), F_OK), 0);
  // Without a users table there is nothing to keep.
  mkdir((dir_ + "/new").c_str(), 0700);
  // A folder without a users table is not an error but an empty list.
  EXPECT_TRUE(StoredPasswords(dir_ + "/new").ok());
  EXPECT_TRUE(StoredPasswords(dir_ + "/new")->empty());
}

TEST_F(SettingsTest, WorkstationsStartingTogetherShareOneKey) {
  // Several processes create the file at once; all must read one key.
  std::string out = dir_ + "/keys";
  mkdir(out.c_str(), 0700);
  std::vector<pid_t> pids;
  std::vector<testpeers::Child> children(6);
  for (int i = 0; i < 6; ++i) {
    pid_t pid = children[i].Fork();
    if (pid == 0) {
      auto s = InstallationSettings::LoadOrCreate(dir_);
      // Each child writes its key into its own file; a failure writes FAIL, whose four letters
      // fail the size check below.
      std::ofstream(out + "/" + std::to_string(i)) << (s.ok() ? s->password_key : "FAIL");
      // _exit ends the child without running atexit handlers or returning into the test framework,
      // so only the parent goes on.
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
    ASSERT_EQ(key.size(), 8u) << key;
    if (first.empty()) first = key;
    EXPECT_EQ(key, first);
  }
}

TEST_F(SettingsTest, ReadsAnAdministratorsFileFromVendarimConf) {
  std::string path = dir_ + "/custom.ini";
  // The file is in UTF-8, as an administrator would write it; the phone must come back in code
  // page 850.
  std::ofstream(path) << "[update_server]\nhost = 127.0.0.1\nport = 2121\n"
                         "user = u\npassword = p4ss\nroot = raiz\n"
                         "[passwords]\nkey = ABCDEFGH\n"
                         "[support]\nphone = (61) 3333-4444 ramal São João\n";
  // The variable takes the place of the data folder's VENDARIM.INI, so this is the path read.
  setenv("VENDARIM_CONF", path.c_str(), 1);
  auto s = InstallationSettings::LoadOrCreate(dir_);
  ASSERT_TRUE(s.ok()) << s.status().ToString();
  EXPECT_EQ(s->path, path);
  EXPECT_EQ(s->ftp_host, "127.0.0.1");
  EXPECT_EQ(s->ftp_port, 2121);
  EXPECT_EQ(s->ftp_password, "p4ss");
  EXPECT_EQ(s->ftp_root, "raiz");
  EXPECT_EQ(s->password_key, "ABCDEFGH");
  EXPECT_EQ(s->support_phone, "(61) 3333-4444 ramal São João"_cp);
  EXPECT_FALSE(s->support_email.empty());  // default
}

TEST_F(SettingsTest, RefusesAFileItCannotTrust) {
  // Each text is a whole file, and says is what its error must mention: a lower-case key, a
  // seven-letter key, a port that is not a number, an unclosed header reported by line, a zero
  // timeout, a timeout with a unit, a zero SMTP port.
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
      {"[passwords]\nkey = ABCDEFGH\n[transparency_portal]\nsmtp_port = 0\n", "smtp_port"},
  };
  std::string path = dir_ + "/VENDARIM.INI";
  for (const auto& c : cases) {
    std::ofstream(path) << c.text;
    // The file exists, so LoadOrCreate reads it instead of writing one, and must fail on its
    // content.
    auto s = InstallationSettings::LoadOrCreate(dir_);
    ASSERT_FALSE(s.ok()) << c.text;
    EXPECT_NE(s.status().message().find(c.says), std::string::npos)
        << s.status().message();
    EXPECT_NE(s.status().message().find(path), std::string::npos);
  }
}

// Every section and value of the file as Python's standard INI reader sees
// it ("section.key=value" lines), or its error.
std::string ReadWithConfigParser(const std::string& dir,
                                 const std::string& path) {
  // Written into the test folder, which removes it; the script prints each value as
  // section.key=value.
  std::string script = dir + "/read_ini.py";
  std::ofstream(script) << R"(import configparser, sys
c = configparser.ConfigParser()
with open(sys.argv[1], encoding='utf-8') as f:
    c.read_file(f)
for section in c.sections():
    for key in c[section]:
        print(section + '.' + key + '=' + c.get(section, key))
)";
  std::string out;
  // stderr is joined to stdout so configparser's error text is returned after the ERROR prefix.
  FILE* p = popen(
      ("/usr/bin/python3 '" + script + "' '" + path + "' 2>&1").c_str(), "r");
  if (p == nullptr) return "popen failed";
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int rc = pclose(p);
  return rc == 0 ? out : "ERROR: " + out;
}

// The file is plain INI for other readers: the new file, the file saved back,
// and a file written by earlier versions (header comments under "[]") once
// this version has saved it.
TEST_F(SettingsTest, OtherIniReadersAcceptTheFile) {
  auto s = InstallationSettings::LoadOrCreate(dir_);
  ASSERT_TRUE(s.ok()) << s.status().ToString();
  // A freshly created file must already be readable by configparser, with the key and the default
  // port in their sections.
  std::string first = ReadWithConfigParser(dir_, s->path);
  EXPECT_NE(first.find("passwords.key=" + s->password_key + "\n"),
            std::string::npos)
      << first;
  EXPECT_NE(first.find("update_server.port=21\n"), std::string::npos) << first;
  std::ifstream in(s->path);
  std::string top;
  std::getline(in, top);
  EXPECT_EQ(top, "; Settings of this Vendarim installation. Keep this file");

  // Non-ASCII text makes Save write UTF-8, which the script opens as UTF-8.
  s->support_phone = "(61) 3333-4444 ramal São João"_cp;
  ASSERT_TRUE(s->Save().ok());
  EXPECT_NE(ReadWithConfigParser(dir_, s->path)
                .find("support.phone=(61) 3333-4444 ramal São João\n"),
            std::string::npos);

  std::string path = dir_ + "/VENDARIM.INI";
  // A file in the older layout, with its header comment under an empty section name.
  std::ofstream(path) << "[]\n; Settings of this Vendarim installation.\n\n"
                         "[passwords]\nkey = ABCDEFGH\n";
  // rfind at position 0 tests that the output starts with the ERROR prefix: configparser refuses
  // this layout.
  EXPECT_EQ(ReadWithConfigParser(dir_, path).rfind("ERROR: ", 0), 0u);
  auto old = InstallationSettings::LoadOrCreate(dir_);
  ASSERT_TRUE(old.ok()) << old.status().ToString();
  EXPECT_EQ(old->password_key, "ABCDEFGH");
  // Saving rewrites the file in a layout configparser reads, and Load still reads it afterwards.
  ASSERT_TRUE(old->Save().ok());
  std::string back = ReadWithConfigParser(dir_, path);
  EXPECT_NE(back.find("passwords.key=ABCDEFGH\n"), std::string::npos) << back;
  auto again = InstallationSettings::Load(path);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->password_key, "ABCDEFGH");
}

TEST_F(SettingsTest, TlsOfEachServiceIsOfferedByDefaultAndCanBeRequired) {
  auto made = InstallationSettings::LoadOrCreate(dir_);
  ASSERT_TRUE(made.ok()) << made.status().ToString();
  EXPECT_FALSE(made->ftp_require_tls);
  EXPECT_FALSE(made->smtp_require_tls);
  EXPECT_FALSE(made->pop3_require_tls);
  EXPECT_EQ(made->ini.GetOr("tls", "smtp", ""), "offered");

  // An empty [tls] leaves every service at offered, pop3 = offered equals leaving it out, and any
  // other word is refused naming section and key.
  struct Case {
    const char* tls;
    bool ftp, smtp, pop3;
    const char* error;  // nullptr: loads
  } cases[] = {
      {"", false, false, false, nullptr},
      {"ftp = required\n", true, false, false, nullptr},
      {"smtp = required\npop3 = offered\n", false, true, false, nullptr},
      {"ftp = required\nsmtp = required\npop3 = required\n", true, true, true,
       nullptr},
      {"pop3 = yes\n", false, false, false, "em [tls], pop3 deve ser \"offered\" ou \"required\""},
  };
  std::string path = dir_ + "/VENDARIM.INI";
  for (const Case& c : cases) {
    std::ofstream(path) << "[passwords]\nkey = ABCDEFGH\n[tls]\n" << c.tls;
    auto s = InstallationSettings::Load(path);
    if (c.error != nullptr) {
      ASSERT_FALSE(s.ok()) << c.tls;
      EXPECT_NE(s.status().message().find(c.error), std::string::npos)
          << s.status().message();
      EXPECT_NE(s.status().message().find(path), std::string::npos);
      continue;
    }
    ASSERT_TRUE(s.ok()) << c.tls << s.status().ToString();
    EXPECT_EQ(s->ftp_require_tls, c.ftp) << c.tls;
    EXPECT_EQ(s->smtp_require_tls, c.smtp) << c.tls;
    EXPECT_EQ(s->pop3_require_tls, c.pop3) << c.tls;
    // Saved and read back unchanged.
    ASSERT_TRUE(s->Save().ok());
    auto back = InstallationSettings::Load(path);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->ftp_require_tls, c.ftp);
    EXPECT_EQ(back->smtp_require_tls, c.smtp);
    EXPECT_EQ(back->pop3_require_tls, c.pop3);
  }
}

// A file that others could change or redirect is not trusted with the
// account and the password key.
TEST_F(SettingsTest, RefusesASymlinkOrAFileWritableOutsideTheFoldersGroup) {
  // Content that is accepted on its own, so each refusal below comes only from the link or the
  // permissions.
  const std::string good = "[passwords]\nkey = ABCDEFGH\n";
  std::string real = dir_ + "/real.ini";
  std::ofstream(real) << good;
  chmod(real.c_str(), 0640);
  std::string path = dir_ + "/VENDARIM.INI";

  // A group other than the folder's that the file can be given: another
  // group of the user, or any group when the tests run as root. Without one
  // the group cases cannot be built and are skipped.
  struct stat dir_st {};
  ASSERT_EQ(stat(dir_.c_str(), &dir_st), 0);
  // As root the file can take any group, so 0 or 1, whichever is not the folder's; otherwise the
  // search starts at the folder's group, which means none found.
  gid_t other_group = geteuid() == 0 ? (dir_st.st_gid == 0 ? 1 : 0) : dir_st.st_gid;
  gid_t groups[64];
  int n = getgroups(64, groups);
  // Any supplementary group that differs is taken: with the folder in group 1000 and groups {1000,
  // 27}, other_group ends as 27.
  for (int i = 0; i < n; ++i) {
    if (groups[i] != dir_st.st_gid) other_group = groups[i];
  }

  struct Case {
    const char* name;
    std::function<void()> make;
    const char* says;  // nullptr: accepted
  };
  const Case cases[] = {
      {"regular 0660", [&] { std::ofstream(path) << good; chmod(path.c_str(), 0660); },
       nullptr},
      {"symlink", [&] { symlink(real.c_str(), path.c_str()); },
       "o arquivo é um link simbólico; recusado"},
      {"world-writable", [&] { std::ofstream(path) << good; chmod(path.c_str(), 0666); },
       "qualquer usuário pode alterar o arquivo; recusado (use chmod 660)"},
      {"other group, group-writable",
       [&] {
         std::ofstream(path) << good;
         // If the group cannot be given, the file keeps its creation group, and the loop below
         // skips the case when that is the folder's group.
         if (chown(path.c_str(), -1, other_group) != 0) return;
         chmod(path.c_str(), 0660);
       },
       "usuários de fora do grupo da pasta podem alterar o arquivo"},
      // A group with no user outside the folder's group (no user at all).
      {"other group, no outside user",
       [&] {
         std::ofstream(path) << good;
         // staff is used only when it lists no members and no account has it as primary group, so
         // nobody outside the folder's group writes through it.
         struct group* g = getgrnam("staff");
         if (g == nullptr || g->gr_mem[0] != nullptr) return;
         const gid_t staff = g->gr_gid;
         bool primary = false;
         setpwent();
         while (struct passwd* p = getpwent()) primary = primary || p->pw_gid == staff;
         endpwent();
         if (primary || chown(path.c_str(), -1, staff) != 0) return;
         chmod(path.c_str(), 0660);
       },
       nullptr},
      {"other group, read-only for it",
       [&] {
         std::ofstream(path) << good;
         if (chown(path.c_str(), -1, other_group) != 0) return;
         chmod(path.c_str(), 0640);
       },
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removed first, because symlink fails on an existing path and ofstream would write through a
    // link left by the previous case.
    unlink(path.c_str());
    c.make();
    struct stat st {};
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    // A group case whose file still has the folder's group has nothing to test.
    if (std::string(c.name).rfind("other group", 0) == 0 &&
        st.st_gid == dir_st.st_gid) {
      continue;  // the user has no second group
    }
    auto s = InstallationSettings::LoadOrCreate(dir_);
    if (c.says == nullptr) {
      EXPECT_TRUE(s.ok()) << s.status().ToString();
      continue;
    }
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.status().code(), StatusCode::kPermissionDenied);
    EXPECT_NE(s.status().message().find(c.says), std::string::npos)
        << s.status().message();
    EXPECT_NE(s.status().message().find(path), std::string::npos);
  }
  // Through VENDARIM_CONF too.
  unlink(path.c_str());
  // The same link named by VENDARIM_CONF is refused too, whichever way the path was found.
  symlink(real.c_str(), path.c_str());
  setenv("VENDARIM_CONF", path.c_str(), 1);
  EXPECT_FALSE(InstallationSettings::LoadOrCreate(dir_).ok());
}

TEST_F(SettingsTest, SaveKeepsOtherSectionsAndTheMode) {
  auto s = InstallationSettings::LoadOrCreate(dir_);
  ASSERT_TRUE(s.ok());
  // A section the struct has no field for, set through ini, must survive Save.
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

TEST_F(SettingsTest, WebServicesHaveDefaultsAndKeepTheirKey) {
  // A file written before these settings existed gets the defaults.
  std::ofstream(dir_ + "/VENDARIM.INI") << "[passwords]\nkey = ABCDEFGH\n";
  // A file with only the key gets the web service defaults; the institution's key set below must
  // come back from the file.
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

TEST_F(SettingsTest, PortalSettingsHaveDefaultsAndRoundTrip) {
  // Only the key is in the file, so every portal value starts at its default.
  std::ofstream(dir_ + "/VENDARIM.INI") << "[passwords]\nkey = ABCDEFGH\n";
  auto s = InstallationSettings::LoadOrCreate(dir_);
  ASSERT_TRUE(s.ok()) << s.status().ToString();
  EXPECT_EQ(s->portal_municipio, "");
  EXPECT_EQ(s->portal_smtp_port, 25);
  s->portal_municipio = "9701";
  s->portal_uf = "DF";
  s->portal_smtp_server = "smtp.example.gov.br";
  s->portal_smtp_port = 587;
  s->portal_smtp_user = "portal";
  s->portal_smtp_password_protected = "v1:AAAA";
  s->portal_sender = "compras@example.gov.br";
  s->portal_subject = "EXPORTAÇÃO"_cp;
  s->portal_signature[2] = "(61) 3333-0000";
  ASSERT_TRUE(s->Save().ok());
  auto back = InstallationSettings::Load(s->path);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->portal_municipio, "9701");
  EXPECT_EQ(back->portal_uf, "DF");
  EXPECT_EQ(back->portal_smtp_server, "smtp.example.gov.br");
  EXPECT_EQ(back->portal_smtp_port, 587);
  EXPECT_EQ(back->portal_smtp_user, "portal");
  EXPECT_EQ(back->portal_smtp_password_protected, "v1:AAAA");
  EXPECT_EQ(back->portal_sender, "compras@example.gov.br");
  EXPECT_EQ(back->portal_subject, "EXPORTAÇÃO"_cp);
  EXPECT_EQ(back->portal_signature[2], "(61) 3333-0000");
}

}  // namespace
}  // namespace vendarim::runtime
