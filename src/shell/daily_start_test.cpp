// The first start of the day with several stations on one data folder: the
// real entry procedure with every module's routines, each station a child
// process with its own temporary folder (as in the office), the login
// replaced by a routine that records that the station came there. Every
// screen a station shows is looked at (as it is presented) for what must
// never appear on the way to the login: an alert box, the run-time error's
// "Erro:", the migration's "SAIAM DO SISTEMA".

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "archive/zip_archive.h"
#include "base/clock.h"
#include "base/cp850.h"
#include "dbf/locks.h"
#include "dbf/table.h"
#include "expr/interpreter.h"
#include "maintenance/backup_rule.h"
#include "peers/child.h"
#include "runtime/data_folder_hold.h"
#include "runtime/installation_settings.h"
#include "runtime/public_state.h"
#include "schema/schema_check.h"
#include "schema/schema_test_util.h"
#include "shell/menu_test_util.h"
#include "shell/startup.h"
#include "shell/system_routines.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "ui/held_wait.h"
#include "ui/tables.h"

namespace vendarim::shell {
namespace {

using namespace vendarim::literals;
namespace fs = std::filesystem;

using testpeers::Child;

// What one station showed on its way, as its child recorded it.
struct Outcome {
  bool login = false;     // reached the login
  bool archived = false;  // "Backup bem sucedido!"
  bool waited = false;    // found another station maintaining the folder
  bool ended = false;     // "Você saiu do sistema." before the login
  double seconds = 0;     // of its clock, from its start to the login
  int key = 0;            // the first key the login found waiting
  std::string alert;      // the first screen with an alert, UTF-8
  std::string before_end;  // the last screen before the exit procedure's
  std::string last;       // the last screen, UTF-8
  int exit_code = -2;
};

// How a station is run.
struct Station {
  std::string text_to_signal;  // when first shown, a byte goes to signal_fd
  int signal_fd = -1;
  double esc_after = 0;        // seconds of its clock: an Esc then
  double key_after = 0;        // seconds of its clock: an 'S' then
  double wait_bound = 0;       // the held-wait bound (0: as the program's)
  long day_offset = 0;         // its clock's date against the file server's
};

base::Date Today() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return base::Date::FromYmd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

double SecondsToday() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
}

class DailyStartTest : public schema::testing::SchemaTest {
 protected:
  void SetUp() override {
    SchemaTest::SetUp();
    // The folder as the stations find it: every table, the settings file,
    // and an archive of this day of the month made a month ago.
    auto& names = expr::Interpreter::Get().names();
    runtime::CreatePublicState(names, runtime::CurrentSettings());
    names.SetPublic("XOPERADOR", expr::Value::Text(""));
    (void)schema::CriaDbf();
    (void)ui::TheWorkAreas().CloseAll();
    ASSERT_TRUE(runtime::InstallationSettings::LoadOrCreate(dir_).ok());
    data_ = dir_ + "/data";
    fs::create_directories(data_);
    for (const auto& e : fs::directory_iterator(dir_)) {
      if (e.is_regular_file()) fs::rename(e.path(), data_ + "/" + e.path().filename().string());
    }
    fs::create_directories(data_ + "/BAK");
    archive_ = data_ + "/BAK/" + maintenance::ArchiveName(Today(), false);
    ASSERT_TRUE(archive::CreateZip(archive_, {data_ + "/GRUPOUS.DBF"}, 9).ok());
    AgeArchive(archive_, 31);
  }

  static void AgeArchive(const std::string& path, int days) {
    struct timeval times[2];
    times[0].tv_sec = times[1].tv_sec = std::time(nullptr) - days * 86400L;
    times[0].tv_usec = times[1].tv_usec = 0;
    ASSERT_EQ(::utimes(path.c_str(), times), 0);
  }

  // A copy of the folder for one round of starts.
  std::string CopyOfFolder(const std::string& name) {
    const std::string copy = dir_ + "/" + name;
    fs::copy(data_, copy, fs::copy_options::recursive);
    AgeArchive(copy + "/BAK/" + maintenance::ArchiveName(Today(), false), 31);
    return copy;
  }

  // Starts the entry procedure of a station named `name` on `data`.
  Child StartStation(const std::string& data, const std::string& name,
                     const Station& how = {}) {
    const std::string home = dir_ + "/" + name;
    fs::create_directories(home + "/tmp");
    std::error_code ignored;
    fs::remove(home + "/outcome", ignored);
    Child child;
    if (child.Fork() != 0) return child;
    if (::chdir(home.c_str()) != 0) ::_exit(90);
    for (const char* v : {"SERVER", "VENDARIM_CONF"}) ::unsetenv(v);
    ::setenv("VENDARIM", data.c_str(), 1);
    ::setenv("TEMPQV", (home + "/tmp/").c_str(), 1);
    // The clock of the tests (pauses cost nothing), on today's date: the
    // archive made is dated today, as the next station will see it.
    base::Clock::SetFixed(Today() + how.day_offset, SecondsToday());
    expr::Interpreter::Get().Reset();
    (void)ui::TheWorkAreas().CloseAll();
    auto& backend = term::InstallHeadless();
    backend.EscWhenKeysRunOut();
    if (how.wait_bound > 0) ui::SetHeldWaitSeconds(how.wait_bound);
    static double start = 0;
    start = base::Clock::Seconds();
    if (how.esc_after > 0) backend.FeedKeyAt(start + how.esc_after, term::kKeyEsc);
    if (how.key_after > 0) backend.FeedKeyAt(start + how.key_after, 'S');
    auto& registry = expr::Interpreter::Get().registry();
    RegisterSystemRoutines(registry);
    static Outcome seen;
    static bool signalled = false;
    const std::string outcome = home + "/outcome";
    auto record = [outcome] {
      std::ofstream out(outcome);
      out << seen.login << seen.archived << seen.waited << seen.ended << "\n"
          << seen.seconds << " " << seen.key << "\n"
          << seen.alert << "\f" << seen.before_end << "\f" << seen.last;
    };
    backend.WatchPresents([&backend, how, record] {
      const std::string screen = backend.Dump();
      seen.last = base::Cp850ToUtf8(screen);
      // The exit procedure clears the screen first.
      if (screen.find_first_not_of(" \n") != std::string::npos &&
          screen.find("Você saiu do sistema."_cp) == std::string::npos) {
        seen.before_end = seen.last;
      }
      bool changed = false;
      auto shows = [&screen](std::string_view text) {
        return screen.find(text) != std::string::npos;
      };
      for (auto [flag, text] : {std::pair{&seen.archived, std::string("Backup bem sucedido!")},
                                {&seen.waited, "Outra estação está fazendo a manutenção"_cp},
                                {&seen.ended, "Você saiu do sistema."_cp}}) {
        if (!*flag && shows(text)) *flag = changed = true;
      }
      if (seen.alert.empty() &&
          (shows("ALERTA!") || shows("Erro:") || shows("SAIAM DO SISTEMA") ||
           shows("Não foi possível abrir"_cp))) {
        seen.alert = seen.last;
        changed = true;
      }
      if (!signalled && !how.text_to_signal.empty() &&
          shows(base::Utf8ToCp850(how.text_to_signal))) {
        signalled = true;
        (void)!::write(how.signal_fd, "g", 1);
      }
      if (changed || seen.ended) record();
    });
    registry.Register("LOGIN", [record](expr::Args) -> Result<expr::Value> {
      seen.login = true;
      seen.seconds = base::Clock::Seconds() - start;
      seen.key = term::TheKeyboard().Inkey();
      record();
      ::_exit(0);
    });
    Main();  // ends the process
  }

  Outcome OutcomeOf(const std::string& name, Child& child) {
    Outcome o;
    o.exit_code = child.Wait();
    std::ifstream in(dir_ + "/" + name + "/outcome");
    std::string flags;
    std::getline(in, flags);
    if (flags.size() == 4) {
      o.login = flags[0] == '1';
      o.archived = flags[1] == '1';
      o.waited = flags[2] == '1';
      o.ended = flags[3] == '1';
    }
    in >> o.seconds >> o.key;
    in.ignore(1);
    std::stringstream rest;
    rest << in.rdbuf();
    const std::string text = rest.str();
    const size_t ff = text.find('\f');
    const size_t ff2 = ff == std::string::npos ? ff : text.find('\f', ff + 1);
    o.alert = text.substr(0, ff);
    if (ff2 != std::string::npos) {
      o.before_end = text.substr(ff + 1, ff2 - ff - 1);
      o.last = text.substr(ff2 + 1);
    }
    return o;
  }

  // True when the archive of today was made today.
  static bool ArchivedToday(const std::string& data) {
    struct stat st {};
    if (::stat((data + "/BAK/" + maintenance::ArchiveName(Today(), false)).c_str(), &st) != 0) {
      return false;
    }
    return std::time(nullptr) - st.st_mtime < 3600;
  }

  std::string data_;
  std::string archive_;
};

// Another station that holds `tables` of `data` exclusively (as its index
// rebuild does) until a byte comes on `let_go`.
std::unique_ptr<testing::OtherStation> HoldingExclusively(const std::string& data,
                                                           std::vector<std::string> tables,
                                                           int let_go) {
  return std::make_unique<testing::OtherStation>(
      [data, tables]() -> std::shared_ptr<void> {
        auto held = std::make_shared<std::vector<std::unique_ptr<dbf::Table>>>();
        for (const std::string& t : tables) {
          auto open = dbf::Table::Open(data + "/" + t, {.exclusive = true});
          if (!open.ok()) return nullptr;
          held->push_back(std::move(*open));
        }
        return held;
      },
      let_go);
}

// A clerk at another station in a row of a table: its record locked.
std::unique_ptr<testing::OtherStation> LockingRecord(const std::string& table, uint32_t recno) {
  return std::make_unique<testing::OtherStation>([table, recno]() -> std::shared_ptr<void> {
    auto t = dbf::Table::Open(table);
    if (!t.ok() || !(*t)->LockRecord(recno, false).ok()) return nullptr;
    return std::shared_ptr<dbf::Table>(std::move(*t));
  });
}

// A station holds the access tables exclusively while another runs the
// day's start, and lets go at a chosen moment: while the start waits for
// a held record of the archive, or once it waits for the tables the login
// needs (after the archive gave up, or with the day's archive made
// already). The start always reaches the login with no alert, and says on
// its log what it waited for.
TEST_F(DailyStartTest, AccessTablesHeldExclusivelyAreWaitedForOnTheWayToTheLogin) {
  struct Case {
    const char* what;
    bool archive_made_today;
    std::string let_go_at;  // the text the start shows when the holder lets go
    bool archived;
  } cases[] = {
      {"let go while the archive waits", false, "Aguardando ACESSO.DBF", true},
      {"let go at the login's tables, the archive given up", false,
       "que o acesso ao sistema usa", false},
      {"let go at the login's tables, archived already", true,
       "que o acesso ao sistema usa", false},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string data = CopyOfFolder("held" + std::to_string(++round));
    if (c.archive_made_today) AgeArchive(data + "/BAK/" + maintenance::ArchiveName(Today(), false), 0);
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    auto holder = HoldingExclusively(data, {"GRUPOUS.DBF", "ACESSO.DBF", "USUARIOS.DBF"}, go[0]);
    Station how;
    how.text_to_signal = c.let_go_at;
    how.signal_fd = go[1];
    Child station = StartStation(data, "station", how);
    Outcome o = OutcomeOf("station", station);
    ::close(go[0]);
    ::close(go[1]);
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_TRUE(o.login) << o.before_end;
    EXPECT_TRUE(o.alert.empty()) << o.alert;
    EXPECT_EQ(o.archived, c.archived);
    EXPECT_EQ(ArchivedToday(data), c.archived || c.archive_made_today);
  }
}

// While another station has the folder's maintenance hold, or a table the
// login needs, a start waits with a line that counts the seconds; Esc ends
// the wait, and so does its bound: the station says so in Portuguese and
// ends through the exit procedure, with no alert and no run-time error.
TEST_F(DailyStartTest, AWaitEndedByEscOrItsBoundEndsTheStationCleanly) {
  struct Case {
    const char* what;
    bool maintenance;  // the hold of the folder, else GRUPOUS exclusively
    double esc_after;
    std::string waiting;
    std::string said;
  } cases[] = {
      {"maintenance hold, Esc", true, 3,
       "Outra estação está fazendo a manutenção da pasta de dados", "Espera interrompida (Esc)."},
      {"maintenance hold, the bound", true, 0,
       "Outra estação está fazendo a manutenção da pasta de dados",
       "Tempo de espera esgotado (5 s)."},
      {"an access table, Esc", false, 3, "A tabela GRUPOUS.DBF, que o acesso ao sistema usa",
       "Espera interrompida (Esc)."},
      {"an access table, the bound", false, 0,
       "A tabela GRUPOUS.DBF, que o acesso ao sistema usa", "Tempo de espera esgotado (5 s)."},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string data = CopyOfFolder("end" + std::to_string(++round));
    // The day's archive made already: the start goes straight to its wait.
    AgeArchive(data + "/BAK/" + maintenance::ArchiveName(Today(), false), 0);
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::unique_ptr<testing::OtherStation> other;
    if (c.maintenance) {
      other = std::make_unique<testing::OtherStationMaintaining>(data);
    } else {
      other = HoldingExclusively(data, {"GRUPOUS.DBF"}, go[0]);
    }
    Station how;
    how.esc_after = c.esc_after;
    how.wait_bound = 5;
    Child station = StartStation(data, "station", how);
    Outcome o = OutcomeOf("station", station);
    ::close(go[0]);
    ::close(go[1]);
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_FALSE(o.login);
    EXPECT_TRUE(o.ended) << o.last;
    EXPECT_TRUE(o.alert.empty()) << o.alert;
    EXPECT_NE(o.last.find("Você saiu do sistema."), std::string::npos) << o.last;
    EXPECT_EQ(o.archived, false);
    // Its log named what it waited for and why it stopped.
    EXPECT_NE(o.before_end.find(c.waiting), std::string::npos) << o.before_end;
    EXPECT_NE(o.before_end.find(c.said), std::string::npos) << o.before_end;
    EXPECT_NE(o.before_end.find("O sistema será encerrado."), std::string::npos) << o.before_end;
    EXPECT_EQ(o.waited, c.maintenance);
  }
}

// A record another station holds: the day's archive gives up and says so,
// and the login comes within about 30 s of the start; a key typed while the
// message stays ends it and is the login's.
TEST_F(DailyStartTest, ARecordHeldElsewhereKeepsTheStartWithinAboutThirtySeconds) {
  struct Case {
    const char* what;
    double key_after;  // 0: none
    int key;
  } cases[] = {{"no key", 0, 0}, {"a key at the message", 25, 'S'}};
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string data = CopyOfFolder("record" + std::to_string(++round));
    auto clerk = LockingRecord(data + "/GRUPOUS.DBF", 1);
    Station how;
    how.key_after = c.key_after;
    Child station = StartStation(data, "station", how);
    Outcome o = OutcomeOf("station", station);
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_TRUE(o.login) << o.before_end;
    EXPECT_TRUE(o.alert.empty()) << o.alert;
    EXPECT_FALSE(o.archived);
    EXPECT_FALSE(ArchivedToday(data));
    EXPECT_LE(o.seconds, 30.5);
    EXPECT_EQ(o.key, c.key);
    if (c.key != 0) EXPECT_LT(o.seconds, 27);  // the key ended the message
  }
}

// A station that cannot open the maintenance hold's file while another
// station holds it (its name taken by a folder: the tests run as root, whom
// no file mode keeps out) makes no archive and rebuilds no index: it says
// why and goes on to the login.
TEST_F(DailyStartTest, AStationThatCannotOpenTheHoldsFileLeavesTheMaintenanceAlone) {
  const std::string data = CopyOfFolder("unusable");
  testing::OtherStationMaintaining holder(data);
  const std::string lock = data + "/" + runtime::kMaintenanceLockFile;
  ASSERT_EQ(::unlink(lock.c_str()), 0);
  ASSERT_EQ(::mkdir(lock.c_str(), 0700), 0);
  auto indexes = [&data] {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(data)) {
      if (e.path().extension() == ".CDX") {
        std::ifstream in(e.path(), std::ios::binary);
        out[e.path().filename()] = std::string(std::istreambuf_iterator<char>(in), {});
      }
    }
    return out;
  };
  const auto before = indexes();
  ASSERT_FALSE(before.empty());
  int said[2];
  ASSERT_EQ(::pipe(said), 0);
  Station how;
  how.text_to_signal = "Não foi possível usar o arquivo VENDARIM.LCK da pasta de dados";
  how.signal_fd = said[1];
  Child station = StartStation(data, "station", how);
  Outcome o = OutcomeOf("station", station);
  ::close(said[1]);
  char c = 0;
  EXPECT_EQ(::read(said[0], &c, 1), 1);
  ::close(said[0]);
  EXPECT_EQ(o.exit_code, 0);
  EXPECT_TRUE(o.login) << o.before_end;
  EXPECT_TRUE(o.alert.empty()) << o.alert;
  EXPECT_FALSE(o.archived);
  EXPECT_FALSE(o.waited);
  EXPECT_FALSE(ArchivedToday(data));
  EXPECT_TRUE(indexes() == before);
}

// A station whose clock is a day behind, or ahead of, the file server's
// (which dates the archive's file): of its three starts of one day, one
// makes the archive.
TEST_F(DailyStartTest, AClockADayOffMakesOneArchiveInThreeStarts) {
  for (long offset : {-1L, 1L}) {
    SCOPED_TRACE(offset);
    const std::string data = CopyOfFolder("clock" + std::to_string(offset + 1));
    int archived = 0;
    for (int start = 0; start < 3; ++start) {
      Station how;
      how.day_offset = offset;
      Child station = StartStation(data, "station", how);
      Outcome o = OutcomeOf("station", station);
      EXPECT_TRUE(o.login) << o.before_end;
      archived += o.archived ? 1 : 0;
    }
    EXPECT_EQ(archived, 1);
  }
}

// Two stations start on one folder whose archive is a month old, the
// second at a random moment of the first one's start, over and over: both
// reach the login every time, neither shows an alert, and the day's
// archive is made by exactly one of them.
TEST_F(DailyStartTest, PairedStartsAtRandomOffsetsMakeOneArchiveAndBothLogIn) {
  // How long one start takes alone, on this machine now.
  const auto t0 = std::chrono::steady_clock::now();
  {
    const std::string data = CopyOfFolder("alone");
    Child alone = StartStation(data, "a");
    Outcome o = OutcomeOf("a", alone);
    ASSERT_TRUE(o.login) << o.last;
    ASSERT_TRUE(o.archived);
  }
  const double alone_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  std::mt19937 rng(55);
  // Most of a start is its day's work under the hold: offsets within the
  // first half of it meet the first station at it, or just before it.
  std::uniform_real_distribution<double> offset(0, 0.6 * alone_ms);
  int archives = 0, waits = 0;
  for (int round = 1; round <= 30; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string data = CopyOfFolder("pair" + std::to_string(round));
    Child first = StartStation(data, "a");
    ::usleep(static_cast<useconds_t>(offset(rng) * 1000));
    Child second = StartStation(data, "b");
    Outcome a = OutcomeOf("a", first);
    Outcome b = OutcomeOf("b", second);
    for (const Outcome* o : {&a, &b}) {
      EXPECT_EQ(o->exit_code, 0);
      EXPECT_TRUE(o->login) << o->before_end;
      EXPECT_TRUE(o->alert.empty()) << o->alert;
    }
    EXPECT_EQ(a.archived + b.archived, 1);
    EXPECT_TRUE(ArchivedToday(data));
    archives += a.archived + b.archived;
    waits += a.waited + b.waited;
    fs::remove_all(data);
  }
  EXPECT_EQ(archives, 30);
  // The offsets met the first start at work often enough to test the wait.
  EXPECT_GT(waits, 5) << "the second station started " << alone_ms
                      << " ms after the first at most";
}

}  // namespace
}  // namespace vendarim::shell
