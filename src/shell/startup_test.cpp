// The entry procedure on the headless screen, run in a child process (it
// ends the program). A routine bound to a key, or registered in place of a
// later module's step, takes a picture of the screen at that moment.

#include "shell/startup.h"

#include <sched.h>
#include <sys/mount.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "base/clock.h"
#include "base/cp850.h"
#include "base/text.h"
#include "expr/interpreter.h"
#include "dbf/table.h"
#include "dbf/work_area.h"
#include "os/environment.h"
#include "runtime/installation_settings.h"
#include "runtime/password_key_check.h"
#include "peers/child.h"
#include "schema/schema_check.h"
#include "shell/exit_procedure.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "ui/tables.h"
#include "users/cipher.h"

namespace vendarim::shell {
namespace {

using namespace vendarim::literals;

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vnd-start-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  // Runs Main in a child with the environment given; `prepare` runs in the
  // child first. Returns the exit code.
  template <typename F>
  int RunMain(const std::vector<std::pair<const char*, std::string>>& env, F prepare) {
    testpeers::Child child;
    pid_t pid = child.Fork();
    if (pid == 0) {
      if (chdir(dir_.c_str()) != 0) _exit(90);
      for (const char* name : {"VENDARIM", "SERVER", "TEMPQV", "VENDARIM_CONF"}) {
        unsetenv(name);
      }
      for (const auto& [name, value] : env) setenv(name, value.c_str(), 1);
      base::Clock::SetFixed(base::Date::FromYmd(2026, 5, 4), 36000);
      auto& backend = term::InstallHeadless();
      RegisterMainRoutines(expr::Interpreter::Get().registry());
      prepare(backend);
      Main();
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string Picture() {
    std::ifstream in(dir_ + "/picture");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string dir_;
};

TEST_F(StartupTest, WithoutTempqvTheUsersPrivateFolderIsCreatedAndNamed) {
  mkdir((dir_ + "/data").c_str(), 0700);
  // The folder is the program's own under /tmp: removed again when this
  // test is what made it.
  const std::string made = "/tmp/vendarim-" + os::LoginName();
  struct RemoveIfMade {
    std::string path;
    bool existed;
    ~RemoveIfMade() {
      if (!existed) std::system(("rm -rf '" + path + "'").c_str());
    }
  } cleanup{made, access(made.c_str(), F_OK) == 0};
  std::string picture = dir_ + "/picture";
  int rc = RunMain({{"VENDARIM", dir_ + "/data"}}, [&](term::HeadlessBackend& b) {
    // In place of the daily backup: the log as it stands at that step.
    expr::Interpreter::Get().registry().Register("BACKUP", [&b, picture](expr::Args) {
      std::ofstream(picture) << b.Dump();
      return Result<expr::Value>(expr::Value());
    });
  });
  EXPECT_EQ(rc, 0);
  std::string folder = "/tmp/vendarim-" + os::LoginName() + "/";
  std::string log = Picture();
  for (std::string line :
       {"SET DEFAULT TO: " + dir_ + "/data", "Variável de ambiente 'TEMPQV' não definida."_cp,
        "Pasta padrão sendo usada: "_cp + folder, "Limpando arquivos temporários..."_cp,
        std::string("Verificando backup...")}) {
    EXPECT_NE(log.find(line), std::string::npos) << base::Cp850ToUtf8(line) << "\n"
                                                 << base::Cp850ToUtf8(log);
  }
  struct stat st {};
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The first start wrote the installation settings.
  EXPECT_EQ(access((dir_ + "/data/VENDARIM.INI").c_str(), F_OK), 0);
}

// Temporary files go under predictable names: a TEMPQV folder that another
// user owns is refused as the default folder would be, and so are a plain
// file and a symbolic link (even to a folder of the user's own) in place of
// the folder.
TEST_F(StartupTest, ATempqvFolderOfAnotherUserOrAFileIsRefused) {
  enum Kind { kOwn, kPlainFile, kMissing, kForeign, kLink };
  struct Case {
    const char* folder;
    Kind kind;
    std::string reason;  // the box's last line
  } cases[] = {
      {"own", kOwn, ""},
      {"file", kPlainFile, "O nome é de um arquivo, não de uma pasta."_cp},
      {"missing", kMissing,
       "A pasta não existe: crie-a ou corrija a variável TEMPQV."_cp},
      {"foreign", kForeign,
       "A pasta pertence a outro usuário: o sistema só usa uma pasta sua."_cp},
      {"link", kLink,
       "É um link simbólico: o sistema só usa uma pasta do próprio usuário."_cp}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    std::string temp = dir_ + "/" + c.folder;
    if (c.kind == kPlainFile) {
      std::ofstream(temp) << "not a folder\n";
    } else if (c.kind == kLink) {
      ASSERT_EQ(mkdir((dir_ + "/target").c_str(), 0700), 0);
      ASSERT_EQ(symlink((dir_ + "/target").c_str(), temp.c_str()), 0);
    } else if (c.kind != kMissing) {
      mkdir(temp.c_str(), 0700);
    }
    if (c.kind == kForeign && chown(temp.c_str(), getuid() == 1 ? 2 : 1, -1) != 0) {
      GTEST_SKIP() << "cannot give a folder to another user here";
    }
    const bool refused = c.kind != kOwn;
    std::string picture = dir_ + "/picture";
    unlink(picture.c_str());
    int rc = RunMain({{"VENDARIM", dir_}, {"TEMPQV", temp + "/Q"}},
                     [&](term::HeadlessBackend& b) {
                       auto dump = [&b, picture] { std::ofstream(picture) << b.Dump(); };
                       expr::Interpreter::Get().registry().Register(
                           "BACKUP", [dump](expr::Args) {
                             dump();
                             return Result<expr::Value>(expr::Value());
                           });
                       if (refused) {
                         term::TheKeyboard().SetKey(term::kKeyF10,
                                                    [dump](int) { dump(); });
                         b.FeedKeys({term::kKeyF10});
                       }
                     });
    EXPECT_EQ(rc, refused ? kRefusedStart : 0);
    std::string screen = Picture();
    const std::string unavailable = "Pasta temporária indisponível:"_cp;
    if (refused) {
      for (const std::string& line : {unavailable, temp + "/", c.reason}) {
        EXPECT_NE(screen.find(line), std::string::npos)
            << base::Cp850ToUtf8(line) << "\n" << base::Cp850ToUtf8(screen);
      }
      EXPECT_EQ(screen.find("Verificando backup..."), std::string::npos);
      EXPECT_EQ(screen.find("belongs"), std::string::npos) << base::Cp850ToUtf8(screen);
    } else {
      EXPECT_EQ(screen.find(unavailable), std::string::npos) << base::Cp850ToUtf8(screen);
      EXPECT_NE(screen.find("Verificando backup..."), std::string::npos)
          << base::Cp850ToUtf8(screen);
    }
  }
}

// A TEMPQV folder of the user's own that the user cannot list or write
// (mode 000) is refused at the start, not at the first report. Root passes
// over permissions, so the start runs as nobody there, on a folder of
// nobody's.
TEST_F(StartupTest, AnOwnTempqvFolderTheUserCannotUseIsRefused) {
  const std::string temp = dir_ + "/closed";
  ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
  ASSERT_EQ(mkdir(temp.c_str(), 0), 0);
  constexpr uid_t kNobody = 65534;
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(temp.c_str(), kNobody, kNobody), 0);
  }
  constexpr int kCouldNotDrop = 78;
  const std::string picture = dir_ + "/picture";
  int rc = RunMain({{"VENDARIM", dir_}, {"TEMPQV", temp + "/"}},
                   [&](term::HeadlessBackend& b) {
                     if (root && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 ||
                                  setuid(kNobody) != 0)) {
                       _exit(kCouldNotDrop);
                     }
                     auto dump = [&b, picture] { std::ofstream(picture) << b.Dump(); };
                     expr::Interpreter::Get().registry().Register(
                         "BACKUP", [dump](expr::Args) {
                           dump();
                           return Result<expr::Value>(expr::Value());
                         });
                     term::TheKeyboard().SetKey(term::kKeyF10, [dump](int) { dump(); });
                     b.FeedKeys({term::kKeyF10});
                   });
  ASSERT_NE(rc, kCouldNotDrop);
  EXPECT_EQ(rc, kRefusedStart);
  const std::string screen = Picture();
  for (std::string line : {"Pasta temporária indisponível:"_cp, temp + "/",
                           "A pasta não pode ser consultada por este usuário."_cp}) {
    EXPECT_NE(screen.find(line), std::string::npos) << base::Cp850ToUtf8(line) << "\n"
                                                    << base::Cp850ToUtf8(screen);
  }
  EXPECT_EQ(screen.find("Verificando backup..."), std::string::npos);
}

// Gives the calling process a /tmp of its own (an empty tmpfs in a private
// mount namespace) in which `keep`, a folder under the real /tmp, stays
// reachable under its name. False where the process may not do so.
bool OwnTmpKeeping(const std::string& keep) {
  if (unshare(CLONE_NEWNS) != 0) return false;
  // Nothing mounted from here on reaches the rest of the machine.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  int kept = open(keep.c_str(), O_RDONLY | O_DIRECTORY);
  if (kept < 0) return false;
  bool ok = mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777") == 0 &&
            mkdir(keep.c_str(), 0700) == 0 &&
            mount(("/proc/self/fd/" + std::to_string(kept)).c_str(), keep.c_str(), nullptr,
                  MS_BIND, nullptr) == 0;
  close(kept);
  return ok;
}

// The default temporary folder is checked without following links: a link
// in its place, even to a folder of the user's own, could be turned
// elsewhere by whoever made it, so the start-up refuses it. The test runs
// on a /tmp of its own, leaving the user's real folder alone.
TEST_F(StartupTest, ALinkInPlaceOfTheDefaultTemporaryFolderIsRefused) {
  mkdir((dir_ + "/data").c_str(), 0700);
  constexpr int kNoOwnTmp = 77;
  const std::string folder = "/tmp/vendarim-" + os::LoginName() + "/";
  std::string picture = dir_ + "/picture";
  int rc = RunMain({{"VENDARIM", dir_ + "/data"}}, [&](term::HeadlessBackend& b) {
    if (!OwnTmpKeeping(dir_) || mkdir("/tmp/elsewhere", 0700) != 0 ||
        symlink("/tmp/elsewhere", folder.substr(0, folder.size() - 1).c_str()) != 0) {
      _exit(kNoOwnTmp);
    }
    auto dump = [&b, picture] { std::ofstream(picture) << b.Dump(); };
    expr::Interpreter::Get().registry().Register("BACKUP", [dump](expr::Args) {
      dump();
      return Result<expr::Value>(expr::Value());
    });
    term::TheKeyboard().SetKey(term::kKeyF10, [dump](int) { dump(); });
    b.FeedKeys({term::kKeyF10});
  });
  if (rc == kNoOwnTmp) GTEST_SKIP() << "no mount namespace of its own here (needs root)";
  EXPECT_EQ(rc, kRefusedStart);
  const std::string screen = Picture();
  for (std::string line :
       {"Variável de ambiente 'TEMPQV' não definida."_cp, "Pasta temporária indisponível:"_cp,
        folder, "É um link simbólico: o sistema só usa uma pasta do próprio usuário."_cp}) {
    EXPECT_NE(screen.find(line), std::string::npos) << base::Cp850ToUtf8(line) << "\n"
                                                    << base::Cp850ToUtf8(screen);
  }
  EXPECT_EQ(screen.find("Pasta padrão sendo usada"_cp), std::string::npos)
      << base::Cp850ToUtf8(screen);
  EXPECT_EQ(screen.find("Verificando backup..."), std::string::npos);
}

// Without VENDARIM the installation check settles the data folder: no
// settings file is written before it, and the file goes into the folder it
// settled on, not into the current folder.
TEST_F(StartupTest, AFirstStartWritesTheSettingsOnlyInTheFolderSettledOn) {
  mkdir((dir_ + "/chosen").c_str(), 0700);
  mkdir((dir_ + "/tmp").c_str(), 0700);
  std::string seen = dir_ + "/seen";
  int rc = RunMain({{"TEMPQV", dir_ + "/tmp/"}, {"XDG_CONFIG_HOME", dir_ + "/home"}},
                   [&](term::HeadlessBackend&) {
    // In place of the installation check: what it finds in the current
    // folder, then the folder it settles on.
    expr::Interpreter::Get().registry().Register("INSTALACAO", [&](expr::Args) {
      std::ofstream(seen) << (access("VENDARIM.INI", F_OK) == 0 ? "file" : "none");
      expr::Interpreter::Get().names().SetPublic("XPATH",
                                                 expr::Value::Text(dir_ + "/chosen"));
      return Result<expr::Value>(expr::Value());
    });
  });
  EXPECT_EQ(rc, 0);
  std::ifstream in(seen);
  std::string found;
  in >> found;
  EXPECT_EQ(found, "none");
  EXPECT_NE(access((dir_ + "/VENDARIM.INI").c_str(), F_OK), 0);
  std::ifstream ini(dir_ + "/chosen/VENDARIM.INI");
  std::stringstream text;
  text << ini.rdbuf();
  EXPECT_NE(text.str().find("[passwords]"), std::string::npos) << text.str();
}

TEST_F(StartupTest, ATableServerIsRefusedWithAMessageAndTheProgramEnds) {
  std::string picture = dir_ + "/picture";
  int rc = RunMain({{"SERVER", "10.0.0.5"}}, [&](term::HeadlessBackend& b) {
    term::TheKeyboard().SetKey(term::kKeyF10, [&b, picture](int) {
      std::ofstream(picture) << b.Dump();
    });
    b.FeedKeys({term::kKeyF10});
  });
  EXPECT_EQ(rc, kRefusedStart);
  std::string screen = Picture();
  EXPECT_NE(screen.find("Servidor de tabelas (SERVER=10.0.0.5) não suportado."_cp),
            std::string::npos)
      << base::Cp850ToUtf8(screen);
  // Nothing was written in the current folder for a data folder it never had.
  EXPECT_NE(access((dir_ + "/VENDARIM.INI").c_str(), F_OK), 0);
}

// The screen when the start-up refuses a table server: the banner scrolled
// up to rows 0 to 5 with the version after its last row, the log from row
// 11 with the data folder named after the server, then the box over it.
TEST_F(StartupTest, ATableServerNamesItsDataFolderUnderTheScrolledBanner) {
  std::string picture = dir_ + "/picture";
  int rc = RunMain({{"SERVER", "srv:3000"}}, [&](term::HeadlessBackend& b) {
    term::TheKeyboard().SetKey(term::kKeyF10, [&b, picture](int) {
      std::ofstream out(picture);
      for (int r = 0; r < b.rows(); ++r) out << base::Cp850ToUtf8(b.Text(r)) << "\n";
    });
    b.FeedKeys({term::kKeyF10});
  });
  EXPECT_EQ(rc, kRefusedStart);
  std::vector<std::string> rows;
  std::istringstream in(Picture());
  for (std::string line; std::getline(in, line);) rows.push_back(line);
  ASSERT_EQ(rows.size(), 43u);
  for (int r = 0; r < 6; ++r) {
    const char* starts[] = {"██", "██", "██", "╚█", " ╚", "  ╚"};
    EXPECT_TRUE(rows[r].starts_with(starts[r])) << "row " << r;
  }
  EXPECT_TRUE(rows[5].ends_with("╝  v1.59" + std::string(8, ' '))) << rows[5];
  for (int r = 6; r < 9; ++r) EXPECT_EQ(rows[r], std::string(80, ' ')) << "row " << r;
  // Row 11: "SET DEFAULT TO: //srv:3000/", under the box from column 7 on.
  EXPECT_TRUE(rows[11].starts_with("SET DEF")) << rows[11];
  EXPECT_NE(rows[10].find("(SERVER=srv:3000) não suportado."), std::string::npos) << rows[10];
}
// The installation check runs on a saved screen: whatever it drew is gone
// when the log goes on, and the log continues where it stood.
TEST_F(StartupTest, TheInstallationCheckLeavesTheLogAsItWas) {
  mkdir((dir_ + "/data").c_str(), 0700);
  mkdir((dir_ + "/tmp").c_str(), 0700);
  std::string picture = dir_ + "/picture";
  int rc = RunMain({{"VENDARIM", dir_ + "/data"}, {"TEMPQV", dir_ + "/tmp/"}},
                   [&](term::HeadlessBackend& b) {
    auto& registry = expr::Interpreter::Get().registry();
    registry.Register("INSTALACAO", [](expr::Args) {
      term::TheScreen().Clear();
      term::TheScreen().Say(30, 10, "FORMULARIO DE INSTALACAO");
      return Result<expr::Value>(expr::Value());
    });
    registry.Register("BACKUP", [&b, picture](expr::Args) {
      std::ofstream(picture) << b.Dump();
      return Result<expr::Value>(expr::Value());
    });
  });
  EXPECT_EQ(rc, 0);
  const std::string log = Picture();
  EXPECT_EQ(log.find("FORMULARIO DE INSTALACAO"), std::string::npos) << base::Cp850ToUtf8(log);
  const size_t folder = log.find("Pasta de arquivos temporários: "_cp);
  const size_t cleaning = log.find("Limpando arquivos temporários..."_cp);
  ASSERT_NE(folder, std::string::npos) << base::Cp850ToUtf8(log);
  ASSERT_NE(cleaning, std::string::npos) << base::Cp850ToUtf8(log);
  EXPECT_LT(folder, cleaning);
  // The banner is still there above the log.
  EXPECT_NE(log.find("v1.59"), std::string::npos);
}

// The login starts on the frame of its own name, with CCOR's colours in
// force under the frame's standard W+/W: its fields take their enhanced and
// unselected colours from that list.
TEST_F(StartupTest, TheLoginStartsOnItsFrameWithTheStandardColoursInForce) {
  mkdir((dir_ + "/data").c_str(), 0700);
  mkdir((dir_ + "/tmp").c_str(), 0700);
  std::string picture = dir_ + "/picture";
  int rc = RunMain({{"VENDARIM", dir_ + "/data"}, {"TEMPQV", dir_ + "/tmp/"}},
                   [&](term::HeadlessBackend& b) {
    expr::Interpreter::Get().registry().Register("LOGIN", [&b, picture](expr::Args) {
      std::ofstream(picture) << term::TheScreen().GetColor() << "\n"
                             << b.Text(1) << "\n";
      return Result<expr::Value>(expr::Value());
    });
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(Picture(), "W+/W,GR+/N,N/N,N/N,W+/BG\n" + std::string(32, ' ') + "LOGIN DO SISTEMA" +
                           std::string(32, ' ') + "\n");
}

// The access tables are open when the login starts: the users table on its
// first record, related to the groups table by the user's group, so that
// the group follows whichever user the login finds.
TEST_F(StartupTest, TheLoginFindsEachUserOnItsGroup) {
  mkdir((dir_ + "/data").c_str(), 0700);
  mkdir((dir_ + "/tmp").c_str(), 0700);
  std::string picture = dir_ + "/picture";
  int rc = RunMain({{"VENDARIM", dir_ + "/data"}, {"TEMPQV", dir_ + "/tmp/"}},
                   [&](term::HeadlessBackend&) {
    auto& registry = expr::Interpreter::Get().registry();
    // In place of the schema check: the real one, then a second group and
    // a user of it after the seeded supervisor (group 001).
    registry.Register("CRIADBF", [](expr::Args) {
      (void)schema::CriaDbf();
      auto add = [](const char* alias,
                    std::vector<std::pair<const char*, expr::Value>> fields) {
        dbf::WorkArea* area = ui::TheWorkAreas().Find(alias);
        if (area == nullptr || !area->Append().ok()) _exit(92);
        for (const auto& [name, value] : fields) {
          if (!area->PutField(name, value).ok()) _exit(93);
        }
        if (!area->Commit().ok() || !area->Unlock().ok()) _exit(94);
      };
      add("GU", {{"CODGRUPO", expr::Value::Text("002")},
                 {"NOME", expr::Value::Text("COMPRAS")}});
      add("US", {{"CODIGO", expr::Value::Text("002")},
                 {"USUARIO", expr::Value::Text("MARIA")},
                 {"NOME", expr::Value::Text("MARIA DAS DORES")},
                 {"GRUPO", expr::Value::Text("002")},
                 {"ATIVO", expr::Value::Logical(true)}});
      return Result<expr::Value>(expr::Value());
    });
    // In place of the login: the user and group it starts on, then those
    // after a move to the next user.
    registry.Register("LOGIN", [picture](expr::Args) {
      auto field = [](const char* alias, const char* name) {
        auto v = ui::TheWorkAreas().Find(alias)->GetField(name);
        return v.ok() && v->is_text() ? v->text() : std::string("?");
      };
      std::ofstream out(picture);
      out << field("US", "CODIGO") << " " << field("GU", "CODGRUPO") << "\n";
      (void)ui::TheWorkAreas().Find("US")->Skip(1);
      out << field("US", "CODIGO") << " " << field("GU", "CODGRUPO") << "\n";
      return Result<expr::Value>(expr::Value());
    });
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(Picture(), "001 001\n002 002\n");
}

// What the key in force makes of the data folder. The check value of the
// key that stored the passwords decides exactly, whatever the passwords; a
// folder without one yet (an earlier version's) is judged by its
// passwords, and refused only when none of them deciphers into what the
// password field takes.
TEST(PasswordKeyTest, StoredPasswordsJudgeTheKey) {
  auto under = [](const std::string& plain, const char* key) {
    return *users::Encipher(plain, key);
  };
  // A damaged record: what it deciphers to holds control bytes.
  const std::string damaged = under("\x01\x02" "abc     ", "CHAVEABC");
  // Passwords stored under CHAVEABC that OUTRACHV deciphers into bytes
  // below 32.
  const std::string lost1 = under("senha1    ", "CHAVEABC");
  const std::string lost2 = under("x         ", "CHAVEABC");
  ASSERT_FALSE(users::DeciphersIntoField(lost1, "OUTRACHV"));
  ASSERT_FALSE(users::DeciphersIntoField(lost2, "OUTRACHV"));
  const std::string check = runtime::PasswordKeyCheck("CHAVEABC");
  struct Case {
    const char* what;
    bool stored_file;
    const char* key;
    std::vector<std::string> passwords;
    std::string check;
    PasswordKeyState state;
  } cases[] = {
      {"a new installation", false, "NOVACHAV", {}, "", PasswordKeyState::kFits},
      {"no password yet", true, "CHAVEABC", {}, "", PasswordKeyState::kFits},
      {"no settings file", false, "NOVACHAV", {lost1}, "", PasswordKeyState::kMissing},
      {"no settings file, the check value of a key", false, "NOVACHAV", {}, check,
       PasswordKeyState::kMissing},
      {"the key of the check value, a damaged record", true, "CHAVEABC",
       {damaged, lost1}, check, PasswordKeyState::kFits},
      {"the key of the check value, no password yet", true, "CHAVEABC", {}, check,
       PasswordKeyState::kFits},
      {"another key than the check value's, passwords it reads", true, "OUTRACHV",
       {under("maria2024 ", "OUTRACHV")}, check, PasswordKeyState::kForeign},
      {"another key than the check value's, no password", true, "OUTRACHV", {},
       check, PasswordKeyState::kForeign},
      {"no check value, the key that stored them", true, "CHAVEABC",
       {lost1, under("senha\xF5" "1   ", "CHAVEABC"),
        under("\xA7\xA6\xF8\x9C\xFD\xFC\xFB\xAA\xEF\xF9", "CHAVEABC")},
       "", PasswordKeyState::kFits},
      {"no check value, another key that reads none", true, "OUTRACHV",
       {lost1, lost2}, "", PasswordKeyState::kForeign},
      {"no check value, one damaged record among sound ones", true, "CHAVEABC",
       {lost1, damaged, lost2}, "", PasswordKeyState::kFits},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JudgePasswordKey(c.stored_file, c.key, c.passwords, c.check), c.state)
        << c.what;
  }
}

// Every password the field takes: each byte from 32 to 255 (the Brazilian
// keyboard gives § º ª ° £ ² ³ ¹ ¬ ¢ ´ ¨ with AltGr and dead keys) in every
// position, at every length from 1 to 10 (blank-padded, as stored). Under
// its own key none is ever refused, with the check value or without.
TEST(PasswordKeyTest, EveryPasswordTheFieldTakesFitsItsOwnKey) {
  const std::string check = runtime::PasswordKeyCheck("CHAVEABC");
  std::vector<std::string> refused;
  int tried = 0;
  for (int length = 1; length <= 10; ++length) {
    for (int first = 32; first <= 255; ++first) {
      std::string plain(10, ' ');
      for (int i = 0; i < length; ++i) {
        plain[static_cast<size_t>(i)] = static_cast<char>(32 + (first - 32 + i * 37) % 224);
      }
      const std::string stored = *users::Encipher(plain, "CHAVEABC");
      ++tried;
      for (const std::string& held : {check, std::string()}) {
        if (JudgePasswordKey(true, "CHAVEABC", {stored}, held) != PasswordKeyState::kFits) {
          refused.push_back((held.empty() ? "without check: " : "with check: ") +
                            base::Cp850ToUtf8(plain));
        }
      }
    }
  }
  EXPECT_EQ(tried, 2240);
  EXPECT_TRUE(refused.empty()) << refused.size() << " refused, the first: "
                               << refused.front();
}

// 10,000 other keys against a folder with its check value: every one is
// refused, also where the passwords alone could not tell (under some of
// them the stored passwords decipher into bytes the field takes).
TEST(PasswordKeyTest, EveryForeignKeyIsRefusedByTheCheckValue) {
  const std::string check = runtime::PasswordKeyCheck("CHAVEABC");
  const std::vector<std::string> passwords = {
      *users::Encipher("senha\xF5" "1   ", "CHAVEABC"),
      *users::Encipher("AÇÃO É 1  "_cp, "CHAVEABC")};
  std::mt19937 random(64);
  std::uniform_int_distribution<int> letter(0, 25);
  int accepted = 0, readable = 0;
  for (int k = 0; k < 10000; ++k) {
    std::string key;
    do {
      key.clear();
      for (int i = 0; i < 8; ++i) key += static_cast<char>('A' + letter(random));
    } while (key == "CHAVEABC");
    if (JudgePasswordKey(true, key, passwords, check) != PasswordKeyState::kForeign) {
      ++accepted;
    }
    if (JudgePasswordKey(true, key, passwords, "") == PasswordKeyState::kFits) ++readable;
  }
  EXPECT_EQ(accepted, 0);
  // What the passwords alone would have let through.
  EXPECT_GT(readable, 100);
}

// Names, modes and bytes of everything under `dir`.
std::map<std::string, std::string> Tree(const std::string& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    struct stat st {};
    if (lstat(e.path().c_str(), &st) != 0) continue;
    std::string value = std::to_string(st.st_mode) + ":";
    if (S_ISREG(st.st_mode)) {
      std::ifstream in(e.path(), std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      value += bytes.str();
    }
    out[e.path().string()] = value;
  }
  return out;
}

// A settings file the start cannot take: the box names the file and gives
// the whole reason in the system's words, in lines that fit it; the start
// ends refused and writes nothing.
TEST_F(StartupTest, ASettingsFileThatCannotBeTakenIsRefusedWithItsWholeReason) {
  const std::string data = dir_ + "/data";
  mkdir(data.c_str(), 0700);
  mkdir((dir_ + "/tmp").c_str(), 0700);
  const std::vector<std::pair<const char*, std::string>> env = {
      {"VENDARIM", data}, {"TEMPQV", dir_ + "/tmp/"}};
  const std::string ini = data + "/VENDARIM.INI";
  const std::string picture = dir_ + "/picture";
  struct Case {
    const char* what;
    const char* text;
    mode_t mode;
    std::vector<std::string> reason;
  } cases[] = {
      {"changeable by every user", "[passwords]\nkey = CHAVEABC\n", 0666,
       {"qualquer usuário pode alterar o arquivo; recusado (use chmod 660)"}},
      // A reason longer than the box goes on in the next line.
      {"a value out of its range",
       "[passwords]\nkey = CHAVEABC\n[web_requests]\nconnect_timeout = 0\n",
       0660,
       {"em [web_requests], connect_timeout não é um número de segundos de 1 a",
        "3600"}},
      {"a key that is not one", "[passwords]\nkey = curta\n", 0660,
       {"em [passwords], key deve ter oito letras de A a Z"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(ini, std::ios::binary) << c.text;
    ASSERT_EQ(chmod(ini.c_str(), c.mode), 0);
    const auto before = Tree(data);
    unlink(picture.c_str());
    const int rc = RunMain(env, [&](term::HeadlessBackend& b) {
      term::TheKeyboard().SetKey(term::kKeyF10, [&b, picture](int) {
        std::ofstream out(picture);
        for (int r = 0; r < b.rows(); ++r) out << b.Text(r) << "\n";
      });
      b.FeedKeys({term::kKeyF10});
    });
    EXPECT_EQ(rc, kRefusedStart);
    EXPECT_TRUE(Tree(data) == before);
    // The box's rows below its titled top border, each between its sides.
    std::vector<std::string> rows;
    std::istringstream in(Picture());
    size_t left = std::string::npos;
    for (std::string line; std::getline(in, line);) {
      if (left == std::string::npos) {
        const size_t title = line.find("ALERTA!");
        if (title != std::string::npos) left = line.rfind("\xDA", title);
        continue;
      }
      if (line.size() <= left || line[left] != '\xB3') break;
      const size_t right = line.find('\xB3', left + 1);
      ASSERT_NE(right, std::string::npos) << line;
      rows.push_back(base::AllTrim(line.substr(left + 1, right - left - 1)));
    }
    ASSERT_NE(left, std::string::npos) << base::Cp850ToUtf8(Picture());
    std::vector<std::string> want = {
        "Arquivo de configuração da instalação inválido:"_cp, ini};
    for (const std::string& r : c.reason) want.push_back(base::Utf8ToCp850(r));
    ASSERT_GE(rows.size(), want.size());
    EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + want.size()),
              want);
  }
}

// Passwords stored and no settings file, or one whose key did not store
// them: the start refuses before it writes anything (no settings file, no
// backup, no index), says where the key is found, ends with a status that
// is not 0, and does the same again at the next start; with the right file
// back, it runs.
TEST_F(StartupTest, AStartWithoutTheKeyOfItsPasswordsRefusesAndWritesNothing) {
  const std::string data = dir_ + "/data";
  mkdir(data.c_str(), 0700);
  mkdir((dir_ + "/tmp").c_str(), 0700);
  const std::vector<std::pair<const char*, std::string>> env = {
      {"VENDARIM", data}, {"TEMPQV", dir_ + "/tmp/"}};
  {
    auto settings = runtime::InstallationSettings::LoadOrCreate(data);
    ASSERT_TRUE(settings.ok());
    settings->password_key = "CHAVEABC";
    ASSERT_TRUE(settings->Save().ok());
  }
  // A first start: the tables, and SUPERVISOR's password.
  std::string picture = dir_ + "/picture";
  int rc = RunMain(env, [&](term::HeadlessBackend&) {
    expr::Interpreter::Get().registry().Register("CRIADBF", [](expr::Args) {
      (void)schema::CriaDbf();
      dbf::WorkArea* us = ui::TheWorkAreas().Find("US");
      const std::string key = expr::Interpreter::Get().names().Text("XSENHA");
      if (us == nullptr || !us->GoTop().ok() || !us->Lock().ok() ||
          !us->PutField("SENHA", expr::Value::Text(*users::Encipher("senha1    ", key))).ok() ||
          !us->Commit().ok() || !us->Unlock().ok()) {
        _exit(92);
      }
      return Result<expr::Value>(expr::Value());
    });
  });
  ASSERT_EQ(rc, 0);
  const std::string ini = data + "/VENDARIM.INI";
  std::string right;
  {
    std::ifstream in(ini, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    right = bytes.str();
  }
  ASSERT_NE(right.find("key = CHAVEABC"), std::string::npos) << right;
  std::string foreign = right;
  foreign.replace(foreign.find("key = CHAVEABC"), 14, "key = OUTRACHV");

  struct Case {
    const char* what;
    bool file;
    std::string first_line;
  } cases[] = {
      {"no settings file", false,
       "Falta o arquivo de configuração da instalação, com a chave das senhas:"_cp},
      {"another installation's file", true,
       "A chave das senhas do arquivo de configuração da instalação"_cp}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unlink(ini.c_str());
    if (c.file) {
      std::ofstream(ini, std::ios::binary) << foreign;
      chmod(ini.c_str(), 0660);
    }
    for (int run = 1; run <= 2; ++run) {
      SCOPED_TRACE(run);
      const auto before = Tree(data);
      unlink(picture.c_str());
      rc = RunMain(env, [&](term::HeadlessBackend& b) {
        term::TheKeyboard().SetKey(term::kKeyF10, [&b, picture](int) {
          std::ofstream(picture) << b.Dump();
        });
        b.FeedKeys({term::kKeyF10});
      });
      EXPECT_EQ(rc, kRefusedStart);
      EXPECT_TRUE(Tree(data) == before);
      const std::string screen = Picture();
      for (const std::string& line :
           {c.first_line, ini,
            "Todo backup da pasta de dados traz uma cópia: BAK/BACKUPnn.ZIP"_cp,
            "(nn: dia do mês; BACKUPnnR.ZIP, o remoto), arquivo VENDARIM.INI."_cp,
            "Recoloque-o no lugar acima e entre de novo. Nada foi alterado."_cp}) {
        EXPECT_NE(screen.find(line), std::string::npos)
            << base::Cp850ToUtf8(line) << "\n" << base::Cp850ToUtf8(screen);
      }
      EXPECT_EQ(screen.find("Verificando backup..."), std::string::npos);
    }
  }
  // The right file back: the start runs to the login.
  std::ofstream(ini, std::ios::binary) << right;
  chmod(ini.c_str(), 0660);
  rc = RunMain(env, [&](term::HeadlessBackend&) {
    expr::Interpreter::Get().registry().Register("LOGIN", [picture](expr::Args) {
      std::ofstream(picture) << "login";
      return Result<expr::Value>(expr::Value());
    });
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(Picture(), "login");
}

// The check value held by the settings table of `data`; blank it, as in
// an earlier version's folder, with `blank`.
std::string HeldCheck(const std::string& data, bool blank = false) {
  auto table = dbf::Table::Open(data + "/UNIDADE.DBF", {.exclusive = blank});
  if (!table.ok()) return "no table";
  const int field = dbf::FindField((*table)->structure(), runtime::kKeyCheckField);
  dbf::Record rec;
  if (field < 0 || !(*table)->ReadRecord(1, &rec).ok()) return "no value";
  const std::string held = base::AllTrim(rec.Text(field));
  if (blank) {
    rec.SetRaw(field, "");
    if (!(*table)->WriteRecord(1, rec).ok() || !(*table)->Commit().ok()) return "not written";
  }
  return held;
}

// SUPERVISOR's first password holds "§" (a byte the code page gives no
// letter to): the start that follows, and every one after it, goes on to
// the login. The new folder took the check value of its key at its first
// start, before any password was stored; an earlier version's folder
// (without the value) is not refused for that password either, and a start
// records no value on the passwords' word alone.
TEST_F(StartupTest, APasswordOfAnyBytesTheFieldTakesStartsAtEveryLaterStart) {
  const std::string data = dir_ + "/data";
  mkdir(data.c_str(), 0700);
  mkdir((dir_ + "/tmp").c_str(), 0700);
  const std::vector<std::pair<const char*, std::string>> env = {
      {"VENDARIM", data}, {"TEMPQV", dir_ + "/tmp/"}};
  {
    auto settings = runtime::InstallationSettings::LoadOrCreate(data);
    ASSERT_TRUE(settings.ok());
    settings->password_key = "CHAVEABC";
    ASSERT_TRUE(settings->Save().ok());
  }
  auto schema_check = [] {
    expr::Interpreter::Get().registry().Register("CRIADBF", [](expr::Args) {
      (void)schema::CriaDbf();
      return Result<expr::Value>(expr::Value());
    });
  };
  int rc = RunMain(env, [&](term::HeadlessBackend&) {
    schema_check();
    expr::Interpreter::Get().registry().Register("LOGIN", [](expr::Args) {
      dbf::WorkArea* us = ui::TheWorkAreas().Find("US");
      const std::string key = expr::Interpreter::Get().names().Text("XSENHA");
      if (us == nullptr || !us->GoTop().ok() || !us->Lock().ok() ||
          !us->PutField("SENHA", expr::Value::Text(*users::Encipher("senha\xF5" "1   ", key)))
               .ok() ||
          !us->Commit().ok() || !us->Unlock().ok()) {
        _exit(92);
      }
      return Result<expr::Value>(expr::Value());
    });
  });
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(HeldCheck(data), runtime::PasswordKeyCheck("CHAVEABC"));
  const std::string picture = dir_ + "/picture";
  auto start = [&] {
    unlink(picture.c_str());
    return RunMain(env, [&](term::HeadlessBackend&) {
      schema_check();
      expr::Interpreter::Get().registry().Register("LOGIN", [picture](expr::Args) {
        std::ofstream(picture) << "login";
        return Result<expr::Value>(expr::Value());
      });
    });
  };
  for (int run = 1; run <= 3; ++run) {
    SCOPED_TRACE(run);
    EXPECT_EQ(start(), 0);
    EXPECT_EQ(Picture(), "login");
  }
  ASSERT_EQ(HeldCheck(data, /*blank=*/true), runtime::PasswordKeyCheck("CHAVEABC"));
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    EXPECT_EQ(start(), 0);
    EXPECT_EQ(Picture(), "login");
    EXPECT_EQ(HeldCheck(data), "");
  }
}

}  // namespace
}  // namespace vendarim::shell
