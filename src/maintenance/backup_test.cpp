// Backup and restore against real tables made by the schema check and the
// FTP server of the test peers on 127.0.0.1; archives opened by 7z.

#include "maintenance/backup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <signal.h>
#include <dirent.h>
#include <sys/mount.h>

#include <openssl/evp.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>

#include <cstdlib>
#include <functional>
#include <memory>
#include <ctime>

#include <string>
#include <vector>

#include "archive/zip_archive.h"
#include "base/clock.h"
#include "dbf/table.h"
#include "base/text.h"
#include "peers/child.h"
#include "shell/menu_test_util.h"
#include "maintenance/backup_log.h"
#include "maintenance/backup_rule.h"
#include "maintenance/maintenance_ops.h"
#include "maintenance/restore.h"
#include "net/ftp.h"
#include "os/files.h"
#include "peers/peer.h"
#include "runtime/data_folder_hold.h"
#include "runtime/installation_settings.h"
#include "runtime/password_key_check.h"
#include "runtime/public_state.h"
#include "runtime/settings_secret.h"
#include "schema/schema_check.h"
#include "ui/tables.h"
#include "users/cipher.h"

namespace vendarim::maintenance {
namespace {

using namespace vendarim::literals;
using expr::Value;
using shell::testing::OtherWorkstation;
using shell::testing::Snapshot;
using testpeers::Peer;
using testpeers::RunProgram;
using testpeers::TempDir;

TEST(DailyRuleTest, Cases) {
  const base::Date today = base::Date::FromYmd(2026, 3, 13);
  struct Case {
    const char* what;
    bool exists;
    base::Date file_date;
    std::uint64_t free_bytes;
    bool made_today;
    long days_since;
    bool low_space;
  } cases[] = {
      {"no archive", false, {}, kMinFreeBytes * 5, false, -1, false},
      {"dated today", true, today, kMinFreeBytes * 5, true, 0, false},
      {"a month ago", true, base::Date::FromYmd(2026, 2, 13), kMinFreeBytes,
       false, 28, false},
      {"low space", false, {}, kMinFreeBytes - 1, false, -1, true},
      {"old and low", true, base::Date::FromYmd(2026, 1, 13), 0, false, 59,
       true},
  };
  for (const Case& c : cases) {
    DailyState s;
    s.today = today;
    s.exists = c.exists;
    s.file_date = c.file_date;
    s.free_bytes = c.free_bytes;
    DailyDecision d = DecideDaily(s);
    EXPECT_EQ(d.made_today, c.made_today) << c.what;
    EXPECT_EQ(d.days_since, c.days_since) << c.what;
    EXPECT_EQ(d.low_space, c.low_space) << c.what;
  }
  EXPECT_EQ(ArchiveName(base::Date::FromYmd(2026, 1, 31), false),
            "BACKUP31.ZIP");
  EXPECT_EQ(ArchiveName(base::Date::FromYmd(2026, 2, 1), true),
            "BACKUP01R.ZIP");
  EXPECT_STREQ(WeekdayName(base::Date::FromYmd(2026, 3, 15)), "Domingo");
}

TEST(EntryLinesTest, ShowsWhatFitsAndCountsTheRest) {
  std::vector<std::string> names;
  for (int i = 0; i < 30; ++i) names.push_back("T" + std::to_string(i));
  EXPECT_EQ(EntryLines(names, 40), names);
  auto lines = EntryLines(names, 10);
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[8], "T8");
  EXPECT_EQ(lines[9], "... e mais 21 arquivos");
}

class BackupTest : public shell::testing::MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    // The backup's staging folder goes to a temporary folder of the test.
    expr::Interpreter::Get().names().SetPublic("XTEMP",
                                                Value::Text(temp_.path() + "/"));
    ASSERT_TRUE(server_.Start()) << server_.error();
  }
  // What a backup left in the backup folder besides the archives and in the
  // temporary folder.
  std::vector<std::string> BackupLeftovers() {
    std::vector<std::string> out;
    for (const std::string& dir : {Path("BAK"), temp_.path()}) {
      if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
          const std::string n = e->d_name;
          if (n == "." || n == "..") continue;
          if (n.size() == 12 && n.rfind("BACKUP", 0) == 0 && n.substr(8) == ".ZIP") continue;
          out.push_back(n);
        }
        ::closedir(d);
      }
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  std::map<std::string, std::string> Tables() {
    std::map<std::string, std::string> out;
    for (const std::string& f : Files()) out[f] = Bytes(f);
    return out;
  }
  RemoteTarget Target() {
    RemoteTarget t;
    t.account = {"127.0.0.1", server_.port(), "vendarim", "s3cret!"};
    t.clients_folder = "/root/vendarim/clientes";
    t.client_folder = "12345678000199";
    t.folder = t.clients_folder + "/" + t.client_folder;
    return t;
  }
  std::string MakeArchive(const std::string& path, const std::string& pw) {
    (void)ui::TheWorkAreas().CloseAll();
    Status st = archive::CreateZip(path, BackupFiles(dir_, ""), 9, pw, nullptr,
                                   archive::ZipEncryption::kAes256);
    EXPECT_TRUE(st.ok()) << st.ToString();
    return path;
  }
  bool StagingLeft() {
    for (const std::string& f : Files())
      if (f.rfind("RESTAURA", 0) == 0) return true;
    struct stat st {};
    return ::stat(Path("RESTAURA." + std::to_string(getpid())).c_str(), &st) ==
           0;
  }

  TempDir ftp_root_;
  TempDir work_;
  TempDir temp_;
  Peer server_{"ftp_server.py",
               {"--root", ftp_root_.path(), "--user", "vendarim", "--password",
                "s3cret!"}};
};

TEST_F(BackupTest, RemoteRoundTripThroughTheFtpServer) {
  ASSERT_EQ(::mkdir((ftp_root_ / "root").c_str(), 0777), 0);
  ASSERT_EQ(::mkdir((ftp_root_ / "root/vendarim").c_str(), 0777), 0);
  ASSERT_EQ(::mkdir((ftp_root_ / "root/vendarim/clientes").c_str(), 0777), 0);
  const auto before = Tables();
  const std::string zip = MakeArchive(work_ / "BACKUP13R.ZIP", "s3nha!");
  ASSERT_TRUE(UploadBackup(Target(), zip).ok());

  // Any zip tool with AES opens it with the password.
  std::string log;
  const std::string uploaded =
      ftp_root_ / "root/vendarim/clientes/12345678000199/BACKUP13R.ZIP";
  ASSERT_EQ(RunProgram({"7z", "x", "-ps3nha!", "-o" + (work_ / "7z"), uploaded},
                       &log),
            0)
      << log;
  EXPECT_EQ(testpeers::ReadFileBytes(work_ / "7z/USUARIOS.DBF"),
            before.at("USUARIOS.DBF"));

  // The tables change after the backup.
  AddGroup("002", true, false, false, false, false);
  (void)ui::TheWorkAreas().CloseAll();
  ASSERT_NE(Bytes("GRUPOUS.DBF"), before.at("GRUPOUS.DBF"));

  auto list = ListRemoteBackups(Target());
  ASSERT_TRUE(list.ok()) << list.status().ToString();
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ((*list)[0].name, "BACKUP13R.ZIP");

  // The day's local archive of the same day stays as it is.
  const std::string bak = work_.path();
  testpeers::WriteFileBytes(work_ / "BACKUP13.ZIP", "local archive of the day");
  auto local = DownloadBackup(Target(), "BACKUP13R.ZIP", bak);
  ASSERT_TRUE(local.ok()) << local.status().ToString();
  EXPECT_EQ(*local, work_ / "RESTAURA-BACKUP13R.ZIP");
  EXPECT_EQ(testpeers::ReadFileBytes(work_ / "BACKUP13.ZIP"),
            "local archive of the day");

  RestoreOutcome r = RestoreArchive(*local, "s3nha!", "");
  ASSERT_TRUE(r.status.ok()) << r.status.ToString();
  EXPECT_EQ(Tables(), before);
  EXPECT_FALSE(StagingLeft());
}

TEST_F(BackupTest, UploadFailuresAreReportedAndSendNothingElsewhere) {
  // No clients folder on the server: entering it fails, nothing is sent.
  const std::string zip = MakeArchive(work_ / "BACKUP13R.ZIP", "pw");
  Status st = UploadBackup(Target(), zip);
  EXPECT_EQ(st.code(), StatusCode::kNotFound) << st.ToString();
  EXPECT_TRUE(Files().size() > 0);
  EXPECT_EQ(RunProgram({"find", ftp_root_.path(), "-type", "f"}, nullptr), 0);
  std::string found;
  RunProgram({"find", ftp_root_.path(), "-name", "*.ZIP"}, &found);
  EXPECT_EQ(found, "");
  // The institution's own server with a folder that is not there.
  RemoteTarget own = Target();
  own.clients_folder.clear();
  own.folder = "/nao/existe";
  EXPECT_EQ(UploadBackup(own, zip).code(), StatusCode::kNotFound);
  // An archive the server does not hold.
  own.folder = "/";
  EXPECT_EQ(DownloadBackup(own, "BACKUP01R.ZIP", work_.path()).status().code(),
            StatusCode::kNotFound);
  RunProgram({"find", ftp_root_.path(), "-name", "*.ZIP"}, &found);
  EXPECT_EQ(found, "");
  // A server that cannot be reached, and a wrong password.
  RemoteTarget down = own;
  down.account.port = 1;
  EXPECT_EQ(UploadBackup(down, zip).code(), StatusCode::kUnavailable);
  EXPECT_FALSE(ListRemoteBackups(down).ok());
  RemoteTarget refused = own;
  refused.account.password = "wrong";
  EXPECT_EQ(UploadBackup(refused, zip).code(), StatusCode::kPermissionDenied);
}

TEST_F(BackupTest, DamagedOrForeignArchivesLeaveTheTablesAsTheyWere) {
  const std::string good = MakeArchive(work_ / "good.zip", "pw");
  AddGroup("002", true, false, false, false, false);
  (void)ui::TheWorkAreas().CloseAll();
  const auto live = Tables();

  const std::string bytes = testpeers::ReadFileBytes(good);
  testpeers::WriteFileBytes(work_ / "cut.zip",
                            bytes.substr(0, bytes.size() / 2));
  auto add_entries = [&](const std::string& path,
                         std::vector<std::string> names) {
    TempDir src;
    std::vector<std::string> files;
    for (const auto& n : names) {
      testpeers::WriteFileBytes(src / n, "x");
      files.push_back(src / n);
    }
    ASSERT_TRUE(archive::CreateZip(path, files, 9).ok());
  };
  add_entries(work_ / "foreign.zip", {"USUARIOS.DBF", "run.sh"});
  // An entry that climbs out of the folder: written with the real name
  // patched in place, as a hostile archive would carry it.
  add_entries(work_ / "climb.zip", {"USUARIOS.DBF", "AAAUSUAR.DBF"});
  std::string climb = testpeers::ReadFileBytes(work_ / "climb.zip");
  for (size_t p = climb.find("AAAUSUAR"); p != std::string::npos;
       p = climb.find("AAAUSUAR", p + 1)) {
    climb.replace(p, 3, "../");
  }
  testpeers::WriteFileBytes(work_ / "climb.zip", climb);

  struct Case {
    const char* what;
    std::string path;
    std::string password;
  } cases[] = {{"truncated", work_ / "cut.zip", "pw"},
               {"foreign entry", work_ / "foreign.zip", ""},
               {"../ entry", work_ / "climb.zip", ""},
               {"wrong password", good, "nope"},
               {"no password", good, ""}};
  for (const Case& c : cases) {
    RestoreOutcome r = RestoreArchive(c.path, c.password, "");
    EXPECT_FALSE(r.status.ok()) << c.what;
    EXPECT_TRUE(r.files.empty()) << c.what;
    EXPECT_TRUE(Tables() == live) << c.what;
    EXPECT_FALSE(StagingLeft()) << c.what;
  }
  struct stat st {};
  EXPECT_NE(::stat((work_.path() + "/../USUARIOS.DBF").c_str(), &st), 0);
}

// Every record's memo must lie inside the memo file, the last record's
// too: an archive whose memo file was cut short is refused whole.
TEST_F(BackupTest, AMemoPastTheEndOfItsFileIsRefused) {
  const std::string text(300, 'm');
  AddRecord("VEDADAS", "VED", {{"MOTIVOS", Value::Text(text)}});
  (void)ui::TheWorkAreas().CloseAll();
  const off_t kept = static_cast<off_t>(testpeers::ReadFileBytes(Path("VEDADAS.FPT")).size());
  AddRecord("VEDADAS", "VED", {{"MOTIVOS", Value::Text(text)}});
  (void)ui::TheWorkAreas().CloseAll();
  const auto live = Tables();
  TempDir src;
  std::vector<std::string> files;
  for (const std::string& f : BackupFiles(dir_, "")) {
    const std::string name = f.substr(f.rfind('/') + 1);
    testpeers::WriteFileBytes(src / name, testpeers::ReadFileBytes(f));
    files.push_back(src / name);
  }
  // The second (last) record's memo block is past the end of the file.
  ASSERT_EQ(::truncate((src / "VEDADAS.FPT").c_str(), kept), 0);
  ASSERT_TRUE(archive::CreateZip(work_ / "cut-memo.zip", files, 9).ok());
  RestoreOutcome r = RestoreArchive(work_ / "cut-memo.zip", "", "");
  EXPECT_FALSE(r.status.ok());
  EXPECT_TRUE(r.files.empty());
  EXPECT_TRUE(Tables() == live);
  EXPECT_FALSE(StagingLeft());
}

TEST_F(BackupTest, RestoreIsRefusedWhileAnotherProcessHasATableOpen) {
  const std::string zip = MakeArchive(work_ / "good.zip", "");
  AddGroup("002", true, false, false, false, false);
  (void)ui::TheWorkAreas().CloseAll();
  const auto live = Tables();
  {
    OtherWorkstation other(Path("USUARIOS.DBF"));
    RestoreOutcome r = RestoreArchive(zip, "", "");
    EXPECT_EQ(r.status.code(), StatusCode::kBusy);
    EXPECT_EQ(r.busy, "USUARIOS.DBF");
    EXPECT_TRUE(Tables() == live);
    EXPECT_FALSE(StagingLeft());
  }
  // Once the other one has left, the same archive restores.
  RestoreOutcome r = RestoreArchive(zip, "", "");
  EXPECT_TRUE(r.status.ok()) << r.status.ToString();
  EXPECT_FALSE(Tables() == live);
}

TEST_F(BackupTest, ProgressOfAnEmptyFileIsComplete) {
  FtpProgress(0, 0, "VAZIO.ZIP");
  TakeSnapshot();
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_TRUE(snapshots_[0].Shows("100%"));
  EXPECT_TRUE(snapshots_[0].Shows("Transferência completa!"_cp));
  EXPECT_TRUE(snapshots_[0].Shows("VAZIO.ZIP: "));
}

// PBAKBAR's whole row: the percentage in three characters and "%", as many
// full blocks as the whole part of 20 x position / count over 20 light
// ones, the file name, blanks to the end; a count of zero is 0 %.
TEST_F(BackupTest, ZipProgressLineFillsItsWholeRow) {
  struct Case {
    int position, count;
    std::string pct;
    int blocks;
  } cases[] = {{0, 4, "  0%", 0},  {1, 4, " 25%", 5},  {2, 3, " 66%", 13},
               {4, 4, "100%", 20}, {0, 0, "  0%", 0}, {7, 7, "100%", 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.position) + " of " + std::to_string(c.count));
    PBakBar(10, "CADASTRO.DBF", c.position, c.count);
    std::string want = c.pct + " " + std::string(c.blocks, '\xDB') +
                       std::string(20 - c.blocks, '\xB0') + " CADASTRO.DBF";
    want.resize(80, ' ');
    EXPECT_EQ(backend_->Text(10), want);
  }
}

// PRESBAR: the file on row 17, the window's title the percentage, on row
// 19 the share done in full blocks over 60 "▒" in "W+/BG"; at the last
// file the whole bar and "Restauração completa!".
// The extraction's window (PRESBAR), then the index check's in it.
TEST_F(BackupTest, UnzipProgressWindowShowsTheShareDone) {
  struct Case {
    bool index;
    int position, count;
    std::string title, row17;
    int blocks;
  } cases[] = {
      {false, 1, 4, "25%", "Restaurando: USUARIOS.DBF", 15},
      {false, 2, 3, "66%", "Restaurando: USUARIOS.DBF", 40},
      {false, 4, 4, "100%", "Restauração completa!"_cp, 60},
      {true, 0, 800, "0%", "Conferindo os índices: USUARIOS.CDX"_cp, 0},
      {true, 200, 800, "25%", "Conferindo os índices: USUARIOS.CDX"_cp, 15},
      {true, 800, 800, "100%", "Índices conferidos."_cp, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    term::TheScreen().Clear();
    if (c.index) {
      PIndexBar("USUARIOS.CDX", c.position, c.count);
    } else {
      PResBar("USUARIOS.DBF", c.position, c.count);
    }
    EXPECT_EQ(backend_->Text(17).substr(9, c.row17.size() + 15),
              c.row17 + std::string(15, ' '));
    EXPECT_EQ(backend_->ColourAt(17, 9), "W+/W");
    EXPECT_NE(backend_->Text(18).find(c.title), std::string::npos)
        << backend_->Text(18);
    EXPECT_EQ(backend_->Text(19).substr(9, 62),
              "\xB3" + std::string(c.blocks, '\xDB') +
                  std::string(60 - c.blocks, '\xB1') + " ");
    for (int col = 10; col < 70; ++col) {
      EXPECT_EQ(backend_->ColourAt(19, col), "W+/BG") << col;
    }
  }
}

// After the extraction the restore checks every index against its table;
// that step reports each index file as it starts and after each of its tags
// is built and compared (each an equal share of its table's bytes), with
// the bytes of the tables done and in all, and its end.
TEST_F(BackupTest, TheIndexStepReportsItsProgress) {
  const std::string zip = MakeArchive(work_ / "good.zip", "");
  std::vector<std::string> expected;
  uint64_t total = 0;
  for (const std::string& f : Files()) {
    if (f.size() > 4 && f.substr(f.size() - 4) == ".CDX") {
      total += Bytes(f.substr(0, f.size() - 4) + ".DBF").size();
    }
  }
  uint64_t done = 0;
  for (const std::string& f : Files()) {
    if (f.size() <= 4 || f.substr(f.size() - 4) != ".CDX") continue;
    const std::string stem = f.substr(0, f.size() - 4);
    const uint64_t size = Bytes(stem + ".DBF").size();
    const uint64_t steps = 2 * schema::FindTable(stem)->tags.size();
    for (uint64_t k = 0; k <= steps; ++k) {
      expected.push_back(f + " " + std::to_string(done + size * k / steps) + "/" +
                         std::to_string(total));
    }
    done += size;
  }
  expected.push_back(" " + std::to_string(total) + "/" + std::to_string(total));
  ASSERT_GT(expected.size(), 3u);
  std::vector<std::string> calls;
  RestoreOutcome r = RestoreArchive(
      zip, "", "", nullptr,
      [&](const std::string& name, uint64_t d, uint64_t t) {
        calls.push_back(name + " " + std::to_string(d) + "/" + std::to_string(t));
      });
  ASSERT_TRUE(r.status.ok()) << r.status.ToString();
  EXPECT_EQ(calls, expected);
}

// FTPPROGRESS called by name (the FTP client's callback) draws the bar of
// the transfer under way: its file's name, the share of the size done.
TEST_F(BackupTest, TransferProgressCalledByNameNamesTheTransfer) {
  ASSERT_TRUE(FtpProgress(0, 400, "BACKUP13R.ZIP"));
  auto& registry = expr::Interpreter::Get().registry();
  RegisterBackupRoutines(registry);
  std::vector<Value> args = {Value::Number(100), Value::Number(400), Value(),
                             Value::Number(400)};
  auto drawn = registry.Call("FTPPROGRESS", args);
  ASSERT_TRUE(drawn.ok()) << drawn.status().ToString();
  EXPECT_TRUE(drawn->is_logical() && drawn->logical());
  const std::string label = "BACKUP13R.ZIP: ";
  const int width = 79 - static_cast<int>(label.size()) - 10;
  const int full = width / 4;
  EXPECT_EQ(backend_->Text(19).substr(5, label.size() + width),
            label + std::string(full, '\xDB') + std::string(width - full, '\xB1'));
  EXPECT_NE(backend_->Text(18).find("25%"), std::string::npos)
      << backend_->Text(18);
}

void SetFileDate(const std::string& path, int year, int month, int day) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = 12;
  tm.tm_isdst = -1;
  timeval tv[2] = {{std::mktime(&tm), 0}, {std::mktime(&tm), 0}};
  ASSERT_EQ(::utimes(path.c_str(), tv), 0);
}

// The daily run on 4 May 2026 (a Monday, the fixture's clock): no archive,
// one dated today, one dated a month ago.
TEST_F(BackupTest, DailyRunScreens) {
  const std::string archive = Path("BAK/BACKUP04.ZIP");
  term::TheScreen().Clear();
  Backup(false);
  TakeSnapshot();
  ASSERT_EQ(snapshots_.size(), 1u);
  const Snapshot& first = snapshots_[0];
  EXPECT_TRUE(first.Shows("Não existe nenhum backup anterior de Segunda."_cp));
  // A log line is cut at the screen's width, and the test folder's path may
  // be longer than what is left of it.
  EXPECT_TRUE(first.Shows(("Criando backup " + archive).substr(0, 80)));
  EXPECT_TRUE(first.Shows("O espaço mínimo recomendável é 20 MB"_cp));
  EXPECT_TRUE(first.Shows("Nível de compressão zip: 9"_cp));
  EXPECT_TRUE(first.Shows(("Backup gerado: " + archive).substr(0, 80)));
  EXPECT_TRUE(first.Shows("Backup bem sucedido!"));
  EXPECT_TRUE(first.Shows(
      "Recriando arquivos de índices e verificando banco de dados..."_cp));
  // The zip progress line of the last file: 100% and a full bar.
  EXPECT_TRUE(first.Shows("100% " + std::string(20, '\xDB') + " "));
  EXPECT_EQ(first.Text(7, 0, 45),
            "Não existe nenhum backup anterior de Segunda."_cp);
  EXPECT_EQ(first.Colour(7, 0), "W+/W");
  auto entries = archive::ListZip(archive);
  ASSERT_TRUE(entries.ok());
  std::vector<std::string> names;
  for (const auto& e : *entries) {
    EXPECT_FALSE(e.encrypted);
    names.push_back(e.name);
  }
  std::vector<std::string> expected;
  for (const std::string& f : Files())
    if (f.find('.') != std::string::npos) expected.push_back(f);
  EXPECT_EQ(names, expected);

  // Made today (its note, by this station's clock): nothing is done.
  auto note = archive::ZipComment(archive);
  ASSERT_TRUE(note.ok());
  base::Date made;
  std::string made_at;
  ASSERT_TRUE(ReadMadeNote(*note, &made, &made_at)) << *note;
  EXPECT_EQ(made, base::Date::FromYmd(2026, 5, 4));
  const std::string bytes = Bytes("BAK/BACKUP04.ZIP");
  base::Clock::Advance(3600);
  snapshots_.clear();
  term::TheScreen().Clear();
  Backup(false);
  TakeSnapshot();
  EXPECT_EQ(snapshots_[0].Text(7, 0, 65),
            "Hoje é 04/05/2026, último backup feito em: 04/05/2026 às "_cp + made_at);
  EXPECT_EQ(snapshots_[0].Colour(7, 0), "W+/W");
  EXPECT_TRUE(snapshots_[0].Shows(
      "Backup está atualizado, já foi realizado o backup de hoje"_cp));
  EXPECT_EQ(Bytes("BAK/BACKUP04.ZIP"), bytes);

  // Made a month ago: made again.
  base::Clock::SetFixed(base::Date::FromYmd(2026, 6, 4), 9 * 3600);
  snapshots_.clear();
  term::TheScreen().Clear();
  Backup(false);
  TakeSnapshot();
  EXPECT_TRUE(snapshots_[0].Shows("Último backup realizado há 31 dias."_cp));
  EXPECT_TRUE(snapshots_[0].Shows("Backup bem sucedido!"));

  // An archive without a note (made by another tool, or before the notes)
  // goes by its file's date: today's is left, a month-old one made again.
  (void)ui::TheWorkAreas().CloseAll();
  ASSERT_TRUE(archive::CreateZip(archive, {Path("GRUPOUS.DBF")}, 9).ok());
  SetFileDate(archive, 2026, 6, 4);
  const std::string foreign = Bytes("BAK/BACKUP04.ZIP");
  snapshots_.clear();
  term::TheScreen().Clear();
  Backup(false);
  TakeSnapshot();
  EXPECT_EQ(snapshots_[0].Text(7, 0, 65),
            "Hoje é 04/06/2026, último backup feito em: 04/06/2026 às 12:00:00"_cp);
  EXPECT_EQ(Bytes("BAK/BACKUP04.ZIP"), foreign);
  SetFileDate(archive, 2026, 5, 4);
  snapshots_.clear();
  term::TheScreen().Clear();
  Backup(false);
  TakeSnapshot();
  EXPECT_TRUE(snapshots_[0].Shows("Último backup realizado há 31 dias."_cp));
  EXPECT_TRUE(snapshots_[0].Shows("Backup bem sucedido!"));
}

TEST_F(BackupTest, ManualMenuScreen) {
  Keys({term::kKeyF12, term::kKeyEsc});
  Backup(true);
  ASSERT_EQ(snapshots_.size(), 1u);
  const Snapshot& s = snapshots_[0];
  EXPECT_EQ(s.Text(4, 2, 19), " 1. Backup Local   ");
  EXPECT_EQ(s.Text(5, 2, 19), " 2. Backup Remoto  ");
  EXPECT_EQ(s.Colour(3, 1), "W+/BG");
  EXPECT_EQ(expr::Interpreter::Get().names().Text("CPROGRAMA"),
            "BACKUP DO BANCO DE DADOS DO SISTEMA");
}

// A file's modification time, local time.
void SetFileTime(const std::string& path, int year, int month, int day,
                 int hour, int minute) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_isdst = -1;
  const time_t t = std::mktime(&tm);
  timeval tv[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(::utimes(path.c_str(), tv), 0);
}

// A row of the restore lists: name, size in KB, date and time.
std::string ListRow(const std::string& name, int64_t bytes, const char* date,
                    const char* time) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%15s\xB3%10lld\xB3%s\xB3%s", name.c_str(),
                static_cast<long long>(bytes / 1024), date, time);
  return buf;
}

// Several archives of different days: the list shows the newest first (not
// by name), and the row chosen is the archive restored.
TEST_F(BackupTest, LocalRestoreScreens) {
  term::TheScreen().Clear();
  Backup(false);
  const auto before = Tables();
  AddGroup("002", true, false, false, false, false);
  const std::string second = MakeArchive(Path("BAK/BACKUP03.ZIP"), "");
  const auto chosen = Tables();
  for (const char* copy : {"BAK/BACKUP01.ZIP", "BAK/BACKUP30.ZIP"}) {
    testpeers::WriteFileBytes(Path(copy), Bytes("BAK/BACKUP04.ZIP"));
  }
  SetFileTime(Path("BAK/BACKUP04.ZIP"), 2026, 5, 4, 12, 0);
  SetFileTime(Path("BAK/BACKUP03.ZIP"), 2026, 5, 3, 18, 40);
  SetFileTime(Path("BAK/BACKUP01.ZIP"), 2026, 5, 1, 8, 5);
  SetFileTime(Path("BAK/BACKUP30.ZIP"), 2026, 4, 30, 9, 15);
  AddGroup("009", true, false, false, false, false);
  (void)ui::TheWorkAreas().CloseAll();
  ASSERT_FALSE(Tables() == chosen);
  ASSERT_FALSE(chosen == before);

  // Menu item 1, a look at the list, the second archive, "Sim", a look at
  // the alert, its key.
  Keys({term::kKeyEnter, term::kKeyF12, term::kKeyDown, term::kKeyEnter,
        term::kKeyEnter, term::kKeyF12, term::kKeyEnter});
  Restore();
  ASSERT_EQ(snapshots_.size(), 2u);
  const Snapshot& list = snapshots_[0];
  EXPECT_EQ(list.Text(6, 10, 44),
            "    NOME       \xB3TAMANHO Kb\xB3  DATA  \xB3 HORA   ");
  EXPECT_EQ(list.Colour(6, 10), "W+/BG");
  const int64_t day = static_cast<int64_t>(Bytes("BAK/BACKUP04.ZIP").size());
  const int64_t other = static_cast<int64_t>(Bytes("BAK/BACKUP03.ZIP").size());
  const std::vector<std::string> rows = {
      ListRow("BACKUP04.ZIP", day, "04/05/26", "12:00:00"),
      ListRow("BACKUP03.ZIP", other, "03/05/26", "18:40:00"),
      ListRow("BACKUP01.ZIP", day, "01/05/26", "08:05:00"),
      ListRow("BACKUP30.ZIP", day, "30/04/26", "09:15:00")};
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(list.Text(7 + static_cast<int>(i), 10, 44), rows[i]) << i;
  }
  EXPECT_EQ(list.Text(11, 10, 44), std::string(44, ' '));
  EXPECT_TRUE(list.Shows("BACKUPS EXISTENTES"));
  EXPECT_TRUE(
      snapshots_[1].Shows("RESTAURAÇÃO DO BACKUP REALIZADO COM SUCESSO!"_cp));
  (void)ui::TheWorkAreas().CloseAll();
  EXPECT_EQ(Bytes("GRUPOUS.DBF"), chosen.at("GRUPOUS.DBF"));
}

// The message bar's row with `text` (code page 850) centred in it.
std::string BarRow(const std::string& text) {
  const size_t left = (80 - text.size()) / 2;
  return std::string(left, ' ') + text + std::string(80 - left - text.size(), ' ');
}

// The current folder moved to `folder` while it lives (the error log is
// written in the current folder).
class InFolder {
 public:
  explicit InFolder(const std::string& folder) {
    EXPECT_EQ(::getcwd(old_, sizeof old_), old_);
    EXPECT_EQ(::chdir(folder.c_str()), 0);
  }
  ~InFolder() { (void)!::chdir(old_); }

 private:
  char old_[4096] = {};
};

// The words for each failure of a transfer: one for each code the FTP
// client gives, each within the message bar's 80 columns.
TEST(FtpFailureTextTest, EachCodeHasItsWords) {
  struct Case {
    StatusCode code;
    const char* words;
  } cases[] = {
      {StatusCode::kOk, ""},
      {StatusCode::kInvalidArgument,
       "Servidor FTP não configurado: faltam o endereço, o usuário ou a senha."},
      {StatusCode::kUnavailable,
       "O servidor FTP recusou a conexão ou não foi encontrado."},
      {StatusCode::kTimeout,
       "Tempo esgotado: o servidor FTP não respondeu a tempo."},
      {StatusCode::kPermissionDenied,
       "O servidor FTP recusou o acesso: confira o usuário e a senha."},
      {StatusCode::kNotFound, "Arquivo ou pasta não encontrado no servidor FTP."},
      {StatusCode::kIoError,
       "Disco cheio ou sem permissão: o arquivo não pôde ser gravado."},
      {StatusCode::kCancelled,
       "Transferência cancelada (Esc). O arquivo parcial foi apagado."},
      {StatusCode::kCorrupt,
       "O servidor enviou mais que o tamanho listado. Transferência "
       "interrompida."},
      {StatusCode::kInternal,
       "Falha na transferência FTP. Os detalhes estão no arquivo error.log."},
      {StatusCode::kBusy,
       "Falha na transferência FTP. Os detalhes estão no arquivo error.log."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StatusCodeName(c.code));
    const std::string words =
        FtpFailureText(Status(c.code, "FTP log-in to host: library text"));
    EXPECT_EQ(words, base::Utf8ToCp850(c.words));
    EXPECT_LE(words.size(), 80u);
  }
}

// A remote backup and a remote restore whose server cannot be reached or
// refuses the log-in: the archive stays local, the clerk is told why on
// the message bar under the alert, and the library's text goes to the
// error log, without the password.
TEST_F(BackupTest, FailedConnectionsAreSaid) {
  TempDir cwd;
  InFolder in(cwd.path());  // the error log goes there
  struct Case {
    const char* what;
    int port;  // 0: the test server's
    const char* password;
    const char* words;
    const char* logged;
  } cases[] = {
      {"refused port", 1, "s3cret!",
       "O servidor FTP recusou a conexão ou não foi encontrado.",
       "UNAVAILABLE: FTP log-in to 127.0.0.1: "},
      {"wrong login", 0, "errada!",
       "O servidor FTP recusou o acesso: confira o usuário e a senha.",
       "PERMISSION_DENIED: FTP log-in to 127.0.0.1: "},
  };
  auto& names = expr::Interpreter::Get().names();
  names.SetPublic("CFTPSERVER", Value::Text("127.0.0.1"));
  names.SetPublic("CFTPUSER", Value::Text("vendarim"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    names.SetPublic("NFTPPORT", Value::Number(c.port ? c.port : server_.port()));
    names.SetPublic("CFTPPASS", Value::Text(c.password));
    const std::string row = BarRow(base::Utf8ToCp850(c.words));

    // Item 2, the password twice, a key to send, a look at the alert.
    snapshots_.clear();
    Keys({term::kKeyDown, term::kKeyEnter});
    Keys("pw\rpw\r ");
    Keys({term::kKeyF12, term::kKeyEnter});
    Backup(true);
    ASSERT_EQ(snapshots_.size(), 1u);
    EXPECT_TRUE(snapshots_[0].Shows("FALHA NO UPLOAD"));
    EXPECT_EQ(snapshots_[0].rows[snapshots_[0].screen_rows - 1], row);
    auto entries = archive::ListZip(Path("BAK/BACKUP04R.ZIP"));
    ASSERT_TRUE(entries.ok());
    EXPECT_TRUE((*entries)[0].encrypted);
    // AES: 7z opens it with the password.
    std::string log;
    EXPECT_EQ(RunProgram({"7z", "t", "-ppw", Path("BAK/BACKUP04R.ZIP")}, &log), 0)
        << log;

    snapshots_.clear();
    Keys({term::kKeyDown, term::kKeyEnter, term::kKeyF12, term::kKeyEnter});
    Restore();
    ASSERT_EQ(snapshots_.size(), 1u);
    EXPECT_TRUE(snapshots_[0].Shows("FALHA NA CONEXÃO COM O SERVIDOR REMOTO"_cp));
    EXPECT_EQ(snapshots_[0].rows[snapshots_[0].screen_rows - 1], row);
    EXPECT_EQ(expr::Interpreter::Get().names().Text("CPROGRAMA"),
              "RESTAURAÇÃO DE BACKUPS"_cp);

    // Both failures logged with the library's text; no password.
    const std::string errors = testpeers::ReadFileBytes(cwd / "error.log");
    ASSERT_EQ(::unlink((cwd / "error.log").c_str()), 0);
    const size_t first = errors.find(c.logged);
    ASSERT_NE(first, std::string::npos) << errors;
    EXPECT_NE(errors.find(c.logged, first + 1), std::string::npos) << errors;
    EXPECT_EQ(errors.find(c.password), std::string::npos) << errors;
    EXPECT_EQ(errors.find("pw"), std::string::npos) << errors;
  }
}

// A remote archive that another station removes between the listing and
// the download: the clerk is told that it is not there, under the alert.
TEST_F(BackupTest, AnArchiveGoneBeforeItsDownloadIsSaid) {
  TempDir cwd;
  InFolder in(cwd.path());  // the error log goes there
  struct Reset {
    ~Reset() { runtime::SetCurrentSettings(runtime::InstallationSettings()); }
  } reset;
  runtime::InstallationSettings settings;
  settings.ftp_root = "root";
  runtime::SetCurrentSettings(settings);
  // The update server's folder of the institution, named by its CNPJ.
  ASSERT_TRUE(ui::AbreDbf("UNIDADE", "UG"));
  ASSERT_TRUE(ui::TheWorkAreas().SelectAlias("UG").ok());
  dbf::WorkArea* ug = ui::TheWorkAreas().Find("UG");
  ASSERT_TRUE(ug->GoTop().ok());
  ASSERT_TRUE(ui::LockReg());
  ASSERT_TRUE(ug->PutField("CNPJ", Value::Text("12345678000199")).ok());
  ASSERT_TRUE(ug->Unlock().ok());
  ASSERT_TRUE(ug->Commit().ok());
  const std::string folder = ftp_root_ / "root/vendarim/clientes/12345678000199";
  ASSERT_EQ(RunProgram({"mkdir", "-p", folder}, nullptr), 0);
  testpeers::WriteFileBytes(folder + "/BACKUP03R.ZIP", "archive");
  auto& names = expr::Interpreter::Get().names();
  names.SetPublic("CFTPSERVER", Value::Text("127.0.0.1"));
  names.SetPublic("NFTPPORT", Value::Number(server_.port()));
  names.SetPublic("CFTPUSER", Value::Text("vendarim"));
  names.SetPublic("CFTPPASS", Value::Text("s3cret!"));
  // At the question the archive goes.
  on_snapshot_ = [&] {
    if (snapshots_.size() == 1) ::unlink((folder + "/BACKUP03R.ZIP").c_str());
  };
  // Item 2, the first archive, a look at the question, "Sim", a look at
  // the alert.
  Keys({term::kKeyDown, term::kKeyEnter, term::kKeyEnter, term::kKeyF12,
        term::kKeyEnter, term::kKeyF12, term::kKeyEnter});
  Restore();
  ASSERT_EQ(snapshots_.size(), 2u);
  EXPECT_TRUE(snapshots_[0].Shows("CONFIRMA DOWNLOAD DESSE BACKUP BACKUP03R.ZIP?"));
  const Snapshot& failed = snapshots_[1];
  EXPECT_TRUE(failed.Shows("FALHA NO DOWNLOAD"));
  EXPECT_EQ(failed.rows[failed.screen_rows - 1],
            BarRow("Arquivo ou pasta não encontrado no servidor FTP."_cp));
  EXPECT_NE(testpeers::ReadFileBytes(cwd / "error.log")
                .find("NOT_FOUND: FTP download of "),
            std::string::npos);
  EXPECT_FALSE(os::FileExists(Path("BAK/RESTAURA-BACKUP03R.ZIP")));
}

// Esc in the progress window of a remote backup stops the upload: the
// archive stays on this machine, nothing stays on the server, the clerk is
// told. The server takes 1,000 bytes a second; without Esc the pace set
// here would end the upload at its time limit instead.
TEST_F(BackupTest, EscStopsTheUploadAndLeavesNothingOnTheServer) {
  for (const char* d : {"root", "root/vendarim", "root/vendarim/clientes"}) {
    ASSERT_EQ(::mkdir((ftp_root_ / d).c_str(), 0777), 0);
  }
  Peer slow("ftp_server.py", {"--root", ftp_root_.path(), "--user", "vendarim",
                              "--password", "s3cret!", "--rate", "1000"});
  ASSERT_TRUE(slow.Start()) << slow.error();
  struct Restore {
    ~Restore() {
      SetTransferOptionsForTesting(net::FtpOptions());
      runtime::SetCurrentSettings(runtime::InstallationSettings());
    }
  } restore;
  runtime::InstallationSettings settings;
  settings.ftp_root = "root";
  runtime::SetCurrentSettings(settings);
  net::FtpOptions pace;
  pace.transfer_base = std::chrono::milliseconds(1000);
  pace.floor_bytes_per_second = 100000;
  SetTransferOptionsForTesting(pace);
  auto& names = expr::Interpreter::Get().names();
  names.SetPublic("CFTPSERVER", Value::Text("127.0.0.1"));
  names.SetPublic("NFTPPORT", Value::Number(slow.port()));
  names.SetPublic("CFTPUSER", Value::Text("vendarim"));
  names.SetPublic("CFTPPASS", Value::Text("s3cret!"));

  // Item 2, the password twice, a key to send, Esc while it goes.
  Keys({term::kKeyDown, term::kKeyEnter});
  Keys("pw\rpw\r ");
  Keys({term::kKeyEsc, term::kKeyF12, term::kKeyEnter});
  Backup(true);
  ASSERT_EQ(snapshots_.size(), 1u);
  const Snapshot& s = snapshots_[0];
  EXPECT_TRUE(s.Shows("UPLOAD CANCELADO"));
  EXPECT_NE(s.rows[s.screen_rows - 1].find(
                "Transferência cancelada (Esc). O arquivo parcial foi apagado."_cp),
            std::string::npos)
      << s.rows[s.screen_rows - 1];
  std::string found;
  RunProgram({"find", ftp_root_.path(), "-type", "f"}, &found);
  EXPECT_EQ(found, "");
  auto local = os::ListMatching(Path("BAK"), "*R.ZIP");
  ASSERT_TRUE(local.ok());
  EXPECT_EQ(local->size(), 1u);
}

TEST(ExpansionBoundTest, RatioFloorAndFreeSpace) {
  const uint64_t mb = 1 << 20;
  struct Case {
    uint64_t archive, free, bound;
  } cases[] = {
      {0, 1000 * mb, kMaxExpansionFloor},             // floor
      {10 * mb, 10000 * mb, 10 * mb * kMaxExpansionRatio},
      {10 * mb, 50 * mb, 50 * mb},                     // free space first
      {1, 0, 0},                                       // a full disk
      {1, 5, 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExpansionBound(c.archive, c.free), c.bound)
        << c.archive << " " << c.free;
  }
}

// Names, bytes and permission bits of every file of the data folder, and
// the names of its folders (the maintenance hold's file, which the first
// hold makes and nobody removes, left out).
std::map<std::string, std::string> FolderState(const std::string& dir) {
  std::map<std::string, std::string> out;
  auto names = os::ListMatching(dir, "*");
  for (const std::string& n : names.ok() ? *names : std::vector<std::string>{}) {
    if (n == runtime::kMaintenanceLockFile || n == runtime::kMaintenanceLockLink) continue;
    const std::string path = dir + "/" + n;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) continue;
    out[n] = std::to_string(st.st_mode) + ":" +
             (S_ISREG(st.st_mode) ? testpeers::ReadFileBytes(path) : "");
  }
  return out;
}

// Writes a zip with python3's zipfile: entries as (name, file with the
// bytes, unix mode); mode 0120777 stores a symbolic link.
void PythonZip(const std::string& zip,
               const std::vector<std::tuple<std::string, std::string, int>>& entries) {
  std::string script =
      "import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
      "for i in range(2, len(sys.argv), 3):\n"
      "    info = zipfile.ZipInfo(sys.argv[i])\n"
      "    info.external_attr = int(sys.argv[i + 2], 8) << 16\n"
      "    info.compress_type = zipfile.ZIP_DEFLATED\n"
      "    z.writestr(info, open(sys.argv[i + 1], 'rb').read())\n"
      "z.close()\n";
  std::vector<std::string> args = {"/usr/bin/python3", "-c", script, zip};
  for (const auto& [name, file, mode] : entries) {
    char octal[16];
    std::snprintf(octal, sizeof octal, "%o", mode);
    args.insert(args.end(), {name, file, octal});
  }
  std::string log;
  ASSERT_EQ(RunProgram(args, &log), 0) << log;
}

TEST_F(BackupTest, HostileArchivesAreRefusedAndChangeNothing) {
  (void)ui::TheWorkAreas().CloseAll();
  TempDir src;
  const std::string users = src / "USUARIOS.DBF";
  testpeers::WriteFileBytes(users, Bytes("USUARIOS.DBF"));
  testpeers::WriteFileBytes(src / "junk", "not a table at all\n");
  testpeers::WriteFileBytes(src / "zeros", std::string(40 << 20, '\0'));
  const std::string good = MakeArchive(work_ / "good.zip", "pw");
  const std::string bytes = testpeers::ReadFileBytes(good);
  testpeers::WriteFileBytes(work_ / "cut.zip", bytes.substr(0, bytes.size() / 2));
  ASSERT_TRUE(archive::CreateZip(work_ / "empty.zip", {}, 9).ok());
  PythonZip(work_ / "junk.zip", {{"USUARIOS.DBF", src / "junk", 0100644}});
  PythonZip(work_ / "bomb.zip", {{"USUARIOS.DBF", users, 0100644},
                                 {"GRUPOUS.DBF", src / "zeros", 0100644}});
  // A link whose stored text is a whole table: only its kind refuses it.
  testpeers::WriteFileBytes(src / "groups", Bytes("GRUPOUS.DBF"));
  PythonZip(work_ / "link.zip", {{"USUARIOS.DBF", users, 0100644},
                                 {"GRUPOUS.DBF", src / "groups", 0120777}});
  PythonZip(work_ / "twins.zip", {{"USUARIOS.DBF", users, 0100644},
                                  {"usuarios.dbf", users, 0100644}});
  PythonZip(work_ / "same.zip", {{"USUARIOS.DBF", users, 0100644},
                                 {"USUARIOS.DBF", users, 0100644}});
  PythonZip(work_ / "dot.zip", {{"USUARIOS.DBF", users, 0100644},
                                {".DBF", users, 0100644}});
  PythonZip(work_ / "dotdot.zip", {{"USUARIOS.DBF", users, 0100644},
                                   {"..DBF", users, 0100644}});
  PythonZip(work_ / "stray.zip", {{"USUARIOS.DBF", users, 0100644},
                                  {"OUTRA.DBF", users, 0100644}});
  PythonZip(work_ / "notable.zip", {{"GRUPOUS.CDX", src / "junk", 0100644}});
  PythonZip(work_ / "alone.zip", {{"USUARIOS.DBF", users, 0100644},
                                  {"GRUPOUS.CDX", src / "junk", 0100644}});
  PythonZip(work_ / "wrongtable.zip", {{"GRUPOUS.DBF", users, 0100644}});
  PythonZip(work_ / "badindex.zip", {{"USUARIOS.DBF", users, 0100644},
                                     {"USUARIOS.CDX", src / "junk", 0100644}});
  testpeers::WriteFileBytes(src / "badkey.ini", "[passwords]\nkey = abc\n");
  PythonZip(work_ / "badkey.zip", {{"USUARIOS.DBF", users, 0100644},
                                   {"VENDARIM.INI", src / "badkey.ini", 0100644}});
  PythonZip(work_ / "twoini.zip", {{"USUARIOS.DBF", users, 0100644},
                                   {"VENDARIM.INI", src / "badkey.ini", 0100644},
                                   {"vendarim.ini", src / "badkey.ini", 0100644}});
  PythonZip(work_ / "otherini.zip", {{"USUARIOS.DBF", users, 0100644},
                                     {"OUTRO.INI", src / "badkey.ini", 0100644}});
  AddGroup("002", true, false, false, false, false);
  (void)ui::TheWorkAreas().CloseAll();
  const auto live = FolderState(dir_);

  struct Case {
    const char* file;
    const char* password;
    const char* entry;  // the entry named, "" when none is at fault
  } cases[] = {
      {"junk.zip", "", "USUARIOS.DBF"},    {"bomb.zip", "", ""},
      {"empty.zip", "", ""},               {"link.zip", "", "GRUPOUS.DBF"},
      {"twins.zip", "", "usuarios.dbf"},   {"same.zip", "", "USUARIOS.DBF"},
      {"dot.zip", "", ".DBF"},
      {"dotdot.zip", "", "..DBF"},         {"stray.zip", "", "OUTRA.DBF"},
      {"notable.zip", "", ""},             {"alone.zip", "", "GRUPOUS.CDX"},
      {"wrongtable.zip", "", "GRUPOUS.DBF"},
      {"badindex.zip", "", "USUARIOS.CDX"},
      {"badkey.zip", "", "VENDARIM.INI"},  {"twoini.zip", "", "vendarim.ini"},
      {"otherini.zip", "", "OUTRO.INI"},
      {"good.zip", "nope", ""},            {"cut.zip", "pw", ""},
  };
  for (const Case& c : cases) {
    RestoreOutcome r = RestoreArchive(work_ / c.file, c.password, "");
    EXPECT_FALSE(r.status.ok()) << c.file;
    EXPECT_EQ(r.entry, c.entry) << c.file << ": " << r.status.ToString();
    EXPECT_TRUE(r.files.empty()) << c.file;
    EXPECT_TRUE(FolderState(dir_) == live) << c.file;
  }
}

// Every group of the groups table in `dir` found by its code through the
// index file beside it, on its own record, and the index holding one key
// per record. Opened read-only, as a reader would: an index left
// half-changed or pointing past the table is refused, not repaired.
void ExpectEveryGroupFound(const std::string& dir) {
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  ASSERT_TRUE(areas.Use(dir + "/GRUPOUS.DBF", "CHK", {.read_only = true}).ok());
  dbf::WorkArea* a = areas.Find("CHK");
  Status st = a->OrdListAdd(dir + "/GRUPOUS.CDX");
  EXPECT_TRUE(st.ok()) << st.ToString();
  if (st.ok()) st = a->SetOrder("CODIGO");
  auto count = a->RecCount();
  auto keys = st.ok() ? a->OrdKeyCount() : Result<uint32_t>(st);
  EXPECT_TRUE(count.ok() && keys.ok() && *keys == *count)
      << (keys.ok() ? std::to_string(*keys) : keys.status().ToString()) << " keys, "
      << (count.ok() ? *count : 0) << " records";
  int wrong = 0;
  std::string first_wrong;
  for (uint32_t r = 1; st.ok() && count.ok() && r <= *count; ++r) {
    ASSERT_TRUE(a->GoTo(r).ok());
    const Value code = *a->GetField("CODGRUPO");
    ASSERT_TRUE(a->Seek(code).ok());
    if (!a->Found() || a->RecNo() != r) {
      if (wrong++ == 0) first_wrong = code.text() + " of record " + std::to_string(r);
    }
  }
  EXPECT_EQ(wrong, 0) << "first: " << first_wrong;
  (void)areas.Close("CHK");
}

// A group code of three letters or digits for the n-th group.
std::string GroupCode(int n) {
  const char* digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  return {digits[(n / 1296) % 36], digits[(n / 36) % 36], digits[n % 36]};
}

// Another workstation appending groups through the program's helpers, as
// fast as it can, until it is told to stop.
class AppendingWorkstation {
 public:
  AppendingWorkstation() {
    int ready[2], stop[2];
    EXPECT_EQ(::pipe(ready), 0);
    EXPECT_EQ(::pipe(stop), 0);
    pid_ = child_.Fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(stop[1]);
      ::fcntl(stop[0], F_SETFL, O_NONBLOCK);
      if (!ui::AbreDbf("GRUPOUS", "GU")) ::_exit(1);
      dbf::WorkArea* gu = ui::TheWorkAreas().Find("GU");
      (void)!::write(ready[1], "r", 1);
      char c;
      for (int n = 100; n < 36 * 36 * 36 && ::read(stop[0], &c, 1) != 1; ++n) {
        // A millisecond between groups: the backup no longer slows it down,
        // and it must still be appending when the last backup is taken.
        ::usleep(1000);
        (void)ui::TheWorkAreas().SelectAlias("GU");
        ui::Insere();
        if (!gu->PutField("CODGRUPO", Value::Text(GroupCode(n))).ok() ||
            !gu->PutField("NOME", Value::Text("GRUPO " + GroupCode(n))).ok() ||
            !gu->Unlock().ok()) {
          ::_exit(2);
        }
      }
      (void)ui::TheWorkAreas().CloseAll();
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(stop[0]);
    stop_ = stop[1];
    char c = 0;
    EXPECT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
  }
  // Tells it to stop after the group it is writing; its exit code.
  int Stop() {
    // One that ended by itself has closed its end: no SIGPIPE then.
    auto old = ::signal(SIGPIPE, SIG_IGN);
    (void)!::write(stop_, "s", 1);
    ::signal(SIGPIPE, old);
    ::close(stop_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
  }

 private:
  testpeers::Child child_;
  pid_t pid_ = -1;
  int stop_ = -1;
};

// The index cases of the hostile archives: archives whose groups index does
// not describe their groups table, or a backup taken while another
// workstation appends groups. The backup holds each table still while it is
// read, so its archives agree with themselves; the restore builds every
// index it brings from the restored table. Either way, after the restore
// every group is found by its code on its own record.
TEST_F(BackupTest, RestoredIndexesAlwaysDescribeTheirTables) {
  AddGroup("002", true, false, false, false, false);
  AddGroup("005", true, false, false, false, false);
  (void)ui::TheWorkAreas().CloseAll();
  TempDir src;
  ASSERT_TRUE(os::MakeDirectories(src / "old", 0777).ok());
  ASSERT_TRUE(os::MakeDirectories(src / "ours", 0777).ok());
  // An index older than its table: taken before two more groups came.
  testpeers::WriteFileBytes(src / "old/GRUPOUS.CDX", Bytes("GRUPOUS.CDX"));
  AddGroup("007", true, false, false, false, false);
  AddGroup("009", true, false, false, false, false);
  (void)ui::TheWorkAreas().CloseAll();
  testpeers::WriteFileBytes(src / "old/GRUPOUS.DBF", Bytes("GRUPOUS.DBF"));
  testpeers::WriteFileBytes(src / "ours/GRUPOUS.DBF", Bytes("GRUPOUS.DBF"));
  // Another folder's index of as many groups, in another order: there 005
  // is the second record, here 002.
  {
    ASSERT_TRUE(ui::AbreDbf("GRUPOUS", "GU"));
    dbf::WorkArea* gu = ui::TheWorkAreas().Find("GU");
    for (auto [recno, code] : {std::pair{2u, "005"}, std::pair{3u, "002"}}) {
      ASSERT_TRUE(gu->GoTo(recno).ok());
      ASSERT_TRUE(gu->Lock(false).ok());
      ASSERT_TRUE(gu->PutField("CODGRUPO", Value::Text(code)).ok());
      ASSERT_TRUE(gu->Unlock().ok());
    }
    (void)ui::TheWorkAreas().CloseAll();
  }
  testpeers::WriteFileBytes(src / "ours/GRUPOUS.CDX", Bytes("GRUPOUS.CDX"));
  ASSERT_TRUE(archive::CreateZip(work_ / "older.zip",
                                 {src / "old/GRUPOUS.DBF", src / "old/GRUPOUS.CDX"}, 9)
                  .ok());
  ASSERT_TRUE(archive::CreateZip(work_ / "foreign.zip",
                                 {src / "ours/GRUPOUS.DBF", src / "ours/GRUPOUS.CDX"}, 9)
                  .ok());

  // Backups taken while another workstation appends.
  std::vector<std::string> busy;
  {
    AppendingWorkstation other;
    for (int i = 0; i < 5; ++i) {
      busy.push_back(work_ / ("busy" + std::to_string(i) + ".zip"));
      Status st = WriteBackupArchive(busy.back(), BackupFiles(dir_, ""), "");
      ASSERT_TRUE(st.ok()) << st.ToString();
    }
    EXPECT_EQ(other.Stop(), 0);
  }
  uint32_t last_count = 0;
  for (const std::string& zip : busy) {
    SCOPED_TRACE(zip);
    TempDir out;
    ASSERT_TRUE(archive::ExtractZip(zip, out.path()).ok());
    ExpectEveryGroupFound(out.path());
    // The other workstation was really writing while each was taken.
    auto t = dbf::Table::Open(out / "GRUPOUS.DBF", {.read_only = true});
    ASSERT_TRUE(t.ok());
    EXPECT_GT((*t)->record_count(), last_count);
    last_count = (*t)->record_count();
  }

  struct Case {
    const char* what;
    std::string zip;
  } cases[] = {{"an index older than its table", work_ / "older.zip"},
               {"an index of another folder's table", work_ / "foreign.zip"},
               {"taken while another workstation appended", busy[0]},
               {"taken while another workstation appended", busy[4]}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RestoreOutcome r = RestoreArchive(c.zip, "", "");
    // Refused, the folder's own index stays true to its table; restored,
    // the restored one does.
    EXPECT_TRUE(r.status.ok()) << r.status.ToString();
    ExpectEveryGroupFound(dir_);
  }
}

TEST_F(BackupTest, RestoredFilesKeepTheirModesUnderAnyUmask) {
  (void)ui::TheWorkAreas().CloseAll();
  for (const std::string& f : Files()) {
    if (f.find('.') != std::string::npos) ASSERT_EQ(::chmod(Path(f).c_str(), 0664), 0);
  }
  const std::string zip = MakeArchive(work_ / "good.zip", "");
  // A file the folder lacks takes the mode of the folder's tables.
  ASSERT_EQ(::unlink(Path("GRUPOUS.CDX").c_str()), 0);
  const mode_t old = ::umask(077);
  RestoreOutcome r = RestoreArchive(zip, "", "");
  ::umask(old);
  ASSERT_TRUE(r.status.ok()) << r.status.ToString();
  ASSERT_GT(r.files.size(), 3u);
  for (const std::string& f : r.files) {
    struct stat st {};
    ASSERT_EQ(::stat(Path(f).c_str(), &st), 0) << f;
    EXPECT_EQ(st.st_mode & 07777, 0664u) << f;
  }
}

// A data folder left without any table (a new machine) takes the archive
// whole: every table, memo and index file back as archived.
TEST_F(BackupTest, ADataFolderWithoutTablesTakesTheArchiveWhole) {
  (void)ui::TheWorkAreas().CloseAll();
  const auto archived = Tables();
  const std::string zip = MakeArchive(work_ / "good.zip", "");
  for (const std::string& f : Files()) {
    if (f.find('.') != std::string::npos) ASSERT_EQ(::unlink(Path(f).c_str()), 0) << f;
  }
  RestoreOutcome r = RestoreArchive(zip, "", "");
  ASSERT_TRUE(r.status.ok()) << r.status.ToString();
  EXPECT_TRUE(Tables() == archived);
  EXPECT_FALSE(StagingLeft());
}

// The groups table restored without its index over a folder with three
// groups: the index is built again from the one restored row, so a new
// group is found under its own code only.
TEST_F(BackupTest, ATableRestoredWithoutItsIndexGetsItRebuilt) {
  (void)ui::TheWorkAreas().CloseAll();
  TempDir src;
  testpeers::WriteFileBytes(src / "GRUPOUS.DBF", Bytes("GRUPOUS.DBF"));
  ASSERT_TRUE(archive::CreateZip(work_ / "groups.zip", {src / "GRUPOUS.DBF"}, 9).ok());
  AddGroup("002", true, false, false, false, false);
  AddGroup("009", true, false, false, false, false);
  (void)ui::TheWorkAreas().CloseAll();
  RestoreOutcome r = RestoreArchive(work_ / "groups.zip", "", "");
  ASSERT_TRUE(r.status.ok()) << r.status.ToString();
  // The index of the three groups is gone with them.
  EXPECT_FALSE(os::FileExists(Path("GRUPOUS.CDX")));
  (void)schema::CriaDbf();
  AddGroup("009", true, false, false, false, false);
  dbf::WorkArea* gu = ui::TheWorkAreas().Find("GU");
  ASSERT_NE(gu, nullptr);
  ASSERT_TRUE(gu->SetOrder("CODIGO").ok());
  auto keys = gu->OrdKeyCount();
  ASSERT_TRUE(keys.ok());
  EXPECT_EQ(*keys, 2u);
  ASSERT_TRUE(gu->Seek(Value::Text("002")).ok());
  EXPECT_FALSE(gu->Found());
  ASSERT_TRUE(gu->Seek(Value::Text("009")).ok());
  EXPECT_TRUE(gu->Found());
  EXPECT_EQ(gu->RecNo(), 2u);
}

// An index left from a longer table (the table's file put back by hand):
// the start-up check rebuilds it, and any open marks it for rebuilding
// before its first use.
TEST_F(BackupTest, AnIndexPastTheEndOfItsTableIsDamaged) {
  (void)ui::TheWorkAreas().CloseAll();
  const std::string one_row = Bytes("GRUPOUS.DBF");
  AddGroup("002", true, false, false, false, false);
  AddGroup("009", true, false, false, false, false);
  (void)ui::TheWorkAreas().CloseAll();
  const std::string stale_index = Bytes("GRUPOUS.CDX");
  for (bool by_start : {true, false}) {
    SCOPED_TRACE(by_start ? "start-up check" : "open");
    (void)ui::TheWorkAreas().CloseAll();
    testpeers::WriteFileBytes(Path("GRUPOUS.DBF"), one_row);
    testpeers::WriteFileBytes(Path("GRUPOUS.CDX"), stale_index);
    if (by_start) {
      schema::SchemaCheckReport report = schema::CriaDbf();
      EXPECT_NE(std::find(report.indexed.begin(), report.indexed.end(), "GRUPOUS"),
                report.indexed.end());
    }
    AddGroup("009", true, false, false, false, false);
    dbf::WorkArea* gu = ui::TheWorkAreas().Find("GU");
    ASSERT_NE(gu, nullptr);
    ASSERT_TRUE(gu->SetOrder("CODIGO").ok());
    ASSERT_TRUE(gu->Seek(Value::Text("002")).ok());
    EXPECT_FALSE(gu->Found());
    auto keys = gu->OrdKeyCount();
    ASSERT_TRUE(keys.ok());
    EXPECT_EQ(*keys, 2u);
  }
}

// The remote list shows the server's times (UTC) in local time.
TEST_F(BackupTest, RemoteListShowsLocalTimes) {
  const std::string folder = ftp_root_ / "root/vendarim/clientes/12345678000199";
  ASSERT_EQ(RunProgram({"mkdir", "-p", folder}, nullptr), 0);
  testpeers::WriteFileBytes(folder + "/BACKUP10R.ZIP", "x");
  // Yesterday at a whole minute: recent enough to be listed with its time.
  const time_t when = (std::time(nullptr) - 86400) / 60 * 60;
  timeval tv[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(::utimes((folder + "/BACKUP10R.ZIP").c_str(), tv), 0);
  const time_t shown = when - 3 * 3600;  // in UTC-3
  std::tm want{};
  gmtime_r(&shown, &want);
  char want_time[16];
  std::snprintf(want_time, sizeof want_time, "%02d:%02d:00", want.tm_hour,
                want.tm_min);
  const char* old_tz = std::getenv("TZ");
  const std::string saved_tz = old_tz ? old_tz : "";
  ::setenv("TZ", "<-03>3", 1);
  ::tzset();
  auto list = ListRemoteBackups(Target());
  ASSERT_TRUE(list.ok()) << list.status().ToString();
  ASSERT_EQ(list->size(), 1u);
  const ListedStamp st = LocalListedStamp((*list)[0]);
  if (old_tz) ::setenv("TZ", saved_tz.c_str(), 1); else ::unsetenv("TZ");
  ::tzset();
  EXPECT_EQ(st.time, want_time);
  EXPECT_EQ(st.date.day(), want.tm_mday);
  EXPECT_EQ(st.date.month(), want.tm_mon + 1);
  // A listing with a year instead of a time: midnight UTC, the evening
  // before here.
  net::FtpEntry old;
  old.date = base::Date::FromYmd(2025, 3, 10);
  ::setenv("TZ", "<-03>3", 1);
  ::tzset();
  const ListedStamp year = LocalListedStamp(old);
  if (old_tz) ::setenv("TZ", saved_tz.c_str(), 1); else ::unsetenv("TZ");
  ::tzset();
  EXPECT_EQ(year.time, "21:00:00");
  EXPECT_EQ(year.date, base::Date::FromYmd(2025, 3, 9));
}

// Several archives on the server, listed on the screen newest first; a
// name longer than its column is cut to it and its row keeps its size, date
// and time. The archive downloaded goes into a backup folder made with the
// data folder's access, never open to every account.
TEST_F(BackupTest, RemoteListShowsTheNewestFirstEachRowWhole) {
  const std::string folder = ftp_root_ / "root/vendarim/clientes";
  ASSERT_EQ(RunProgram({"mkdir", "-p", folder}, nullptr), 0);
  struct Archive {
    const char* name;
    int days_ago;
    size_t bytes;
  } archives[] = {{"BACKUP11R.ZIP", 3, 3000},
                  {"BACKUP-ESCRITORIO-CENTRAL.ZIP", 4, 70000},
                  {"BACKUP10R.ZIP", 1, 5000},
                  {"BACKUP09R.ZIP", 2, 2048}};
  const time_t now = (std::time(nullptr) - 3600) / 60 * 60;
  const char* old_tz = std::getenv("TZ");
  const std::string saved_tz = old_tz ? old_tz : "";
  struct PutBackTz {
    const char* old;
    std::string saved;
    ~PutBackTz() {
      if (old) ::setenv("TZ", saved.c_str(), 1); else ::unsetenv("TZ");
      ::tzset();
    }
  } put_back{old_tz, saved_tz};
  ::setenv("TZ", "<-03>3", 1);
  ::tzset();
  // The listing's dates without a year are placed by the clock: the real
  // one here, as the files' times are real.
  struct PutBackClock {
    base::Date day = base::Clock::Today();
    double seconds = base::Clock::Seconds();
    ~PutBackClock() { base::Clock::SetFixed(day, seconds); }
  } put_back_clock;
  base::Clock::UseSystem();
  std::map<std::string, std::string> rows;  // by name
  for (const Archive& a : archives) {
    const std::string path = folder + "/" + a.name;
    testpeers::WriteFileBytes(path, std::string(a.bytes, 'x'));
    const time_t when = now - a.days_ago * 86400;
    timeval tv[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimes(path.c_str(), tv), 0);
    const time_t shown = when - 3 * 3600;  // the server's UTC in UTC-3
    std::tm t{};
    gmtime_r(&shown, &t);
    char date[32], time[32];
    std::snprintf(date, sizeof date, "%02d/%02d/%02d", t.tm_mday, t.tm_mon + 1,
                  t.tm_year % 100);
    std::snprintf(time, sizeof time, "%02d:%02d:00", t.tm_hour, t.tm_min);
    rows[a.name] = ListRow(std::string(a.name).substr(0, 15),
                           static_cast<int64_t>(a.bytes), date, time);
  }
  struct Settings {
    ~Settings() { runtime::SetCurrentSettings(runtime::InstallationSettings()); }
  } settings_back;
  runtime::InstallationSettings settings;
  settings.ftp_root = "root";
  runtime::SetCurrentSettings(settings);
  auto& names = expr::Interpreter::Get().names();
  names.SetPublic("CFTPSERVER", Value::Text("127.0.0.1"));
  names.SetPublic("NFTPPORT", Value::Number(server_.port()));
  names.SetPublic("CFTPUSER", Value::Text("vendarim"));
  names.SetPublic("CFTPPASS", Value::Text("s3cret!"));
  ASSERT_FALSE(os::DirectoryExists(Path("BAK")));

  // Item 2, a look at the list, the first archive, "Sim", the download's
  // alert, Esc at its password.
  Keys({term::kKeyDown, term::kKeyEnter, term::kKeyF12, term::kKeyEnter,
        term::kKeyEnter, term::kKeyEnter, term::kKeyEsc});
  Restore();
  ASSERT_EQ(snapshots_.size(), 1u);
  const Snapshot& list = snapshots_[0];
  EXPECT_TRUE(list.Shows("BACKUPS REMOTOS EXISTENTES"));
  EXPECT_EQ(list.Text(5, 10, 44),
            "    NOME       \xB3TAMANHO Kb\xB3  DATA  \xB3 HORA   ");
  const char* order[] = {"BACKUP10R.ZIP", "BACKUP09R.ZIP", "BACKUP11R.ZIP",
                         "BACKUP-ESCRITORIO-CENTRAL.ZIP"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(list.Text(6 + i, 10, 44), rows[order[i]]) << order[i];
  }
  // The first row's archive came down into a backup folder as closed as
  // the data folder.
  EXPECT_EQ(Bytes("BAK/RESTAURA-BACKUP10R.ZIP"), std::string(5000, 'x'));
  struct stat data {}, bak {};
  ASSERT_EQ(::stat(dir_.c_str(), &data), 0);
  ASSERT_EQ(::stat(Path("BAK").c_str(), &bak), 0);
  EXPECT_EQ(bak.st_mode & 07777, data.st_mode & 07770);

  // Again, with a password this time: an archive that does not open under
  // it asks whether the password was wrong, and the download goes.
  snapshots_.clear();
  Keys({term::kKeyDown, term::kKeyEnter, term::kKeyEnter, term::kKeyEnter,
        term::kKeyEnter, 'n', 'o', 'p', 'e', term::kKeyEnter, term::kKeyF12,
        term::kKeyEnter});
  Restore();
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_TRUE(snapshots_[0].Shows("FALHA NA RESTAURAÇÃO DO BACKUP. ERROU A SENHA?"_cp));
  EXPECT_FALSE(os::FileExists(Path("BAK/RESTAURA-BACKUP10R.ZIP")));
}

// The installation's settings in force for a test: a file at `path` with
// the password key `key`; put back to none when it ends.
class SettingsInForce {
 public:
  ~SettingsInForce() { Use(runtime::InstallationSettings()); }
  void Make(const std::string& path, const std::string& key) {
    runtime::InstallationSettings s;
    s.path = path;
    s.password_key = key;
    ASSERT_TRUE(s.Save().ok());
    Use(s);
  }
  static void Use(runtime::InstallationSettings s) {
    runtime::SetSettingsState(expr::Interpreter::Get().names(), s);
    runtime::SetCurrentSettings(std::move(s));
  }
};

// The day's archive carries the installation's settings file as the entry
// VENDARIM.INI, whatever the file's own name; the backup folder takes the
// data folder's owner, group and mode (no access for other accounts while
// the settings file gives them none, whatever the umask), the archive its
// folder's group and no more access than the settings file.
TEST_F(BackupTest, TheArchiveCarriesTheSettingsFileAndStaysPrivate) {
  struct Case {
    const char* what;
    mode_t data;
    const char* settings;  // its name, "" for none
    mode_t settings_mode;
    int bak_before;        // -1: none
    mode_t bak, archive;
  } cases[] = {
      {"a group's folder", 0770, "VENDARIM.INI", 0660, -1, 0770, 0660},
      {"a folder others may read", 0755, "VENDARIM.INI", 0660, -1, 0750, 0660},
      {"a settings file others may read", 0755, "escritorio.conf", 0644, -1,
       0755, 0640},
      {"an open folder of an earlier version", 0750, "VENDARIM.INI", 0600,
       0777, 0750, 0600},
      {"no settings file", 0700, "", 0, -1, 0700, 0660},
  };
  SettingsInForce in_force;
  struct PutBack {
    std::string dir;
    ~PutBack() { ::chmod(dir.c_str(), 0700); }
  } put_back{dir_};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(RunProgram({"rm", "-rf", Path("BAK")}, nullptr), 0);
    ASSERT_EQ(::chmod(dir_.c_str(), c.data), 0);
    if (c.bak_before >= 0) {
      ASSERT_EQ(::mkdir(Path("BAK").c_str(), 0700), 0);
      ASSERT_EQ(::chmod(Path("BAK").c_str(), static_cast<mode_t>(c.bak_before)), 0);
    }
    const std::string settings = std::string(c.settings).empty()
                                     ? std::string()
                                     : work_ / c.settings;
    if (settings.empty()) {
      SettingsInForce::Use(runtime::InstallationSettings());
    } else {
      in_force.Make(settings, "CHAVEABC");
      ASSERT_EQ(::chmod(settings.c_str(), c.settings_mode), 0);
    }
    const mode_t old = ::umask(0);
    term::TheScreen().Clear();
    Backup(false);
    ::umask(old);
    struct stat data {}, bak {}, zip {};
    ASSERT_EQ(::stat(dir_.c_str(), &data), 0);
    ASSERT_EQ(::stat(Path("BAK").c_str(), &bak), 0);
    ASSERT_EQ(::stat(Path("BAK/BACKUP04.ZIP").c_str(), &zip), 0);
    EXPECT_EQ(bak.st_mode & 07777, c.bak);
    EXPECT_EQ(bak.st_gid, data.st_gid);
    EXPECT_EQ(zip.st_mode & 07777, c.archive);
    EXPECT_EQ(zip.st_gid, data.st_gid);
    std::string listed, carried;
    ASSERT_EQ(RunProgram({"unzip", "-Z1", Path("BAK/BACKUP04.ZIP")}, &listed), 0);
    const int unzip = RunProgram(
        {"unzip", "-p", Path("BAK/BACKUP04.ZIP"), "VENDARIM.INI"}, &carried);
    // Unzipped anywhere, each file comes back with its own mode.
    TempDir out;
    ASSERT_EQ(RunProgram({"unzip", "-q", Path("BAK/BACKUP04.ZIP"), "-d", out.path()},
                         nullptr),
              0);
    struct stat table {}, table_out {}, ini {}, ini_out {};
    ASSERT_EQ(::stat(Path("USUARIOS.DBF").c_str(), &table), 0);
    ASSERT_EQ(::stat((out / "USUARIOS.DBF").c_str(), &table_out), 0);
    EXPECT_EQ(table_out.st_mode & 07777, table.st_mode & 0777);
    if (settings.empty()) {
      EXPECT_EQ(listed.find("VENDARIM.INI"), std::string::npos) << listed;
    } else {
      EXPECT_EQ(unzip, 0) << listed;
      EXPECT_EQ(carried, testpeers::ReadFileBytes(settings));
      // Only the settings file in force: its own name is not an entry.
      EXPECT_EQ(listed.find("escritorio"), std::string::npos) << listed;
      ASSERT_EQ(::stat(settings.c_str(), &ini), 0);
      ASSERT_EQ(::stat((out / "VENDARIM.INI").c_str(), &ini_out), 0);
      EXPECT_EQ(ini_out.st_mode & 07777, c.settings_mode);
    }
  }
}

// The first user's field, written through the program's helpers.
void SetFirstRecordField(const std::string& table, const std::string& alias,
                         const std::string& field, const Value& value) {
  ASSERT_TRUE(ui::AbreDbf(table, alias));
  dbf::WorkArea* area = ui::TheWorkAreas().Find(alias);
  ASSERT_TRUE(ui::TheWorkAreas().SelectAlias(alias).ok());
  ASSERT_TRUE(area->GoTop().ok());
  ASSERT_TRUE(ui::LockReg());
  ASSERT_TRUE(area->PutField(field, value).ok());
  ASSERT_TRUE(area->Unlock().ok());
  ASSERT_TRUE(area->Commit().ok());
  (void)ui::TheWorkAreas().CloseAll();
}

// An archive restored under another installation's key: its passwords and
// protected secrets are moved to the installation's key (the restored
// supervisor logs in with the password of the archive), the installation's
// own settings file stays as it is, and everything else comes back as
// archived. Under the same key the archive comes back byte for byte.
TEST_F(BackupTest, ARestoredArchiveLogsInUnderTheInstallationsKey) {
  struct Case {
    const char* what;
    const char* archive_key;
    const char* live_key;
  } cases[] = {{"another installation's key", "ARQUIVOX", "VIGENTEY"},
               {"this installation's key", "VIGENTEY", "VIGENTEY"}};
  SettingsInForce in_force;
  const std::string password = "senha1    ";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    (void)::unlink(Path("VENDARIM.INI").c_str());
    in_force.Make(work_ / "archived.ini", c.archive_key);
    SetFirstRecordField(std::string(schema::kUsersTable), "US", "SENHA",
                        Value::Text(*users::Encipher(password, c.archive_key)));
    SetFirstRecordField("UNIDADE", "UG", "FTPPASS",
                        Value::Text(*runtime::ProtectSecret("ftp-senha", "FTPPASS",
                                                            15, c.archive_key)));
    const std::string zip = work_ / "archive.zip";
    ASSERT_TRUE(WriteBackupArchive(zip, BackupFiles(dir_, ""), "").ok());
    const auto archived = Tables();
    auto users = ReadTable(std::string(schema::kUsersTable));
    auto settings = ReadTable("UNIDADE");

    // This installation: its own settings file in the data folder, a table
    // changed since.
    in_force.Make(Path("VENDARIM.INI"), c.live_key);
    const std::string live_settings = Bytes("VENDARIM.INI");
    AddGroup("002", true, false, false, false, false);
    (void)ui::TheWorkAreas().CloseAll();
    // While the archive is staged: the staging folder is this process's
    // alone, and the archive's settings file is gone from it already.
    const std::string staging = Path("RESTAURA." + std::to_string(::getpid()));
    std::set<std::string> staging_seen;
    RestoreOutcome r = RestoreArchive(
        zip, "", "", nullptr, [&](const std::string&, uint64_t, uint64_t) {
          struct stat st {};
          staging_seen.insert(::stat(staging.c_str(), &st) != 0 ? "none"
                              : os::FileExists(staging + "/VENDARIM.INI")
                                  ? "settings file left"
                                  : std::to_string(st.st_mode & 07777));
        });
    ASSERT_TRUE(r.status.ok()) << r.status.ToString();
    EXPECT_EQ(staging_seen, std::set<std::string>{"448"});  // 0700
    EXPECT_EQ(std::count(r.files.begin(), r.files.end(), "VENDARIM.INI"), 0);

    EXPECT_EQ(Bytes("VENDARIM.INI"), live_settings);
    auto now = Tables();
    now.erase("VENDARIM.INI");
    if (std::string(c.archive_key) == c.live_key) {
      EXPECT_TRUE(now == archived);
      continue;
    }
    for (const char* rekeyed : {"USUARIOS.DBF", "UNIDADE.DBF"}) {
      now.erase(rekeyed);
      EXPECT_NE(Bytes(rekeyed), archived.at(rekeyed));
    }
    auto expected = archived;
    expected.erase("USUARIOS.DBF");
    expected.erase("UNIDADE.DBF");
    EXPECT_TRUE(now == expected);
    for (auto& value : users[0].values) {
      if (value.first == "SENHA") {
        value.second = Value::Text(*users::Encipher(password, c.live_key));
      }
    }
    for (auto& value : settings[0].values) {
      if (value.first == "FTPPASS") {
        value.second = Value::Text(
            *runtime::ProtectSecret("ftp-senha", "FTPPASS", 15, c.live_key));
      }
      // The passwords are now stored under the installation's key.
      if (value.first == runtime::kKeyCheckField) {
        value.second = Value::Text(runtime::PasswordKeyCheck(c.live_key));
      }
    }
    const auto users_now = ReadTable(std::string(schema::kUsersTable));
    const auto settings_now = ReadTable("UNIDADE");
    ASSERT_EQ(users_now.size(), users.size());
    ASSERT_EQ(settings_now.size(), settings.size());
    for (size_t i = 0; i < users.size(); ++i) {
      EXPECT_TRUE(users_now[i].values == users[i].values) << i;
    }
    EXPECT_TRUE(settings_now[0].values == settings[0].values);
    // What the login compares.
    EXPECT_EQ(*users::Decipher(users_now[0].Get("SENHA").text(), c.live_key),
              password);
  }
}

// Names, modes and SHA-256 of every file under `dir`, its subfolders
// included.
std::map<std::string, std::string> TreeDigest(const std::string& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    // The maintenance hold's file, made by the first hold and kept for good.
    const std::string name = e.path().filename().string();
    if (name == runtime::kMaintenanceLockFile || name == runtime::kMaintenanceLockLink) continue;
    struct stat st {};
    if (::lstat(e.path().c_str(), &st) != 0) continue;
    std::string value = std::to_string(st.st_mode);
    if (S_ISREG(st.st_mode)) {
      const std::string bytes = testpeers::ReadFileBytes(e.path().string());
      unsigned char digest[EVP_MAX_MD_SIZE];
      unsigned int n = 0;
      EVP_Digest(bytes.data(), bytes.size(), digest, &n, EVP_sha256(), nullptr);
      for (unsigned int i = 0; i < n; ++i) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", digest[i]);
        value += hex;
      }
    }
    out[e.path().string()] = value;
  }
  return out;
}

// An archive whose passwords were not stored under the key of its settings
// file (the installation's, when it brings none) is refused before anything
// changes, whether its settings record holds the check value of the key
// that stored them or, made before there was one, only its passwords tell:
// restored, they would be moved from the wrong key into garbage and nobody
// would log in again. The box says why and that nothing was changed; every
// file of the data folder, the backup folder included, is as it was.
TEST_F(BackupTest, AnArchiveWhoseKeyDidNotStoreItsPasswordsIsRefused) {
  struct Case {
    const char* what;
    const char* stored_under;  // the key the archive's passwords are under
    bool check;                // its settings record holds that key's check
    const char* archive_ini;   // the key of its settings file, "" for none
    const char* said;
  } cases[] = {
      {"the check value of another key", "ARQUIVOX", true, "OUTRACHV",
       "O VENDARIM.INI do backup não tem a chave que gravou as senhas dele."},
      {"an archive made before the check value", "ARQUIVOX", false, "OUTRACHV",
       "O VENDARIM.INI do backup não tem a chave que gravou as senhas dele."},
      {"another installation's archive without its settings file", "ARQUIVOX",
       true, "",
       "O backup não traz o VENDARIM.INI com a chave que gravou as senhas."},
  };
  SettingsInForce in_force;
  // Under OUTRACHV this password deciphers into bytes the field refuses.
  const std::string password = "senha1    ";
  ASSERT_FALSE(users::DeciphersIntoField(*users::Encipher(password, "ARQUIVOX"),
                                         "OUTRACHV"));
  ASSERT_TRUE(os::MakeDirectories(Path("BAK"), 0777).ok());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    (void)::unlink(Path("VENDARIM.INI").c_str());
    if (std::string(c.archive_ini).empty()) {
      SettingsInForce::Use(runtime::InstallationSettings());
    } else {
      in_force.Make(work_ / "archived.ini", c.archive_ini);
    }
    SetFirstRecordField(std::string(schema::kUsersTable), "US", "SENHA",
                        Value::Text(*users::Encipher(password, c.stored_under)));
    SetFirstRecordField("UNIDADE", "UG", runtime::kKeyCheckField,
                        Value::Text(c.check ? runtime::PasswordKeyCheck(c.stored_under)
                                            : std::string()));
    ASSERT_TRUE(WriteBackupArchive(Path("BAK/BACKUP04.ZIP"), BackupFiles(dir_, ""), "").ok());
    // This installation, its key, and its passwords under it.
    in_force.Make(Path("VENDARIM.INI"), "VIGENTEY");
    SetFirstRecordField(std::string(schema::kUsersTable), "US", "SENHA",
                        Value::Text(*users::Encipher(password, "VIGENTEY")));
    SetFirstRecordField("UNIDADE", "UG", runtime::kKeyCheckField,
                        Value::Text(runtime::PasswordKeyCheck("VIGENTEY")));
    const auto live = TreeDigest(dir_);
    snapshots_.clear();
    // Local; the archive; "Sim"; a look at the box, which is the key that
    // closes it.
    Keys({term::kKeyEnter, term::kKeyEnter, term::kKeyEnter, term::kKeyF12});
    Restore();
    EXPECT_EQ(backend_->PendingKeys(), 0);
    ASSERT_EQ(snapshots_.size(), 1u);
    EXPECT_TRUE(snapshots_[0].Shows("FALHA NA RESTAURAÇÃO DO BACKUP"_cp));
    EXPECT_TRUE(snapshots_[0].Shows(base::Utf8ToCp850(c.said)));
    EXPECT_TRUE(snapshots_[0].Shows("Nada foi alterado."));
    (void)ui::TheWorkAreas().CloseAll();
    EXPECT_TRUE(TreeDigest(dir_) == live);
  }
}

// Both routines draw the frame with their name before their window.
TEST_F(BackupTest, BackupAndRestoreDrawTheirFrame) {
  term::TheScreen().Clear();
  term::TheScreen().Say(1, 0, "M E N U  P R I N C I P A L");
  Keys({term::kKeyF12, term::kKeyEsc});
  Backup(true);
  Keys({term::kKeyF12, term::kKeyEsc});
  Restore();
  ASSERT_EQ(snapshots_.size(), 2u);
  EXPECT_TRUE(snapshots_[0].Shows("BACKUP DO BANCO DE DADOS DO SISTEMA"));
  EXPECT_TRUE(snapshots_[1].Shows("RESTAURAÇÃO DE BACKUPS"_cp));
  for (const Snapshot& s : snapshots_) {
    EXPECT_FALSE(s.Shows("M E N U  P R I N C I P A L"));
  }
}

// Under the names the start-up leaves (its private CPROGRAMA, which the main
// menu set to its own name), row 1 shows each routine's own name.
TEST_F(BackupTest, UnderTheStartUpsNamesRowOneNamesTheScreen) {
  expr::Names::PrivateFrame startup(expr::Interpreter::Get().names());
  startup.Declare("CPROGRAMA", Value::Text("M E N U  P R I N C I P A L"));
  Keys({term::kKeyF12, term::kKeyEsc});
  Backup(true);
  Keys({term::kKeyF12, term::kKeyEsc});
  Restore();
  ASSERT_EQ(snapshots_.size(), 2u);
  EXPECT_EQ(base::AllTrim(snapshots_[0].rows[1]),
            "BACKUP DO BANCO DE DADOS DO SISTEMA");
  EXPECT_EQ(base::AllTrim(snapshots_[1].rows[1]), "RESTAURAÇÃO DE BACKUPS"_cp);
}

// "Backup bem sucedido!" stays until a key: the F12 typed after the menu
// choice finds it on the screen.
TEST_F(BackupTest, ManualResultStaysForAKey) {
  Keys({term::kKeyEnter, term::kKeyF12});
  Backup(true);
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_TRUE(snapshots_[0].Shows("Backup bem sucedido!"));
}


// A refused archive chosen on the screen: the clerk reads which entry, and
// what is wrong with it.
TEST_F(BackupTest, ARefusalOnTheScreenNamesTheEntry) {
  (void)ui::TheWorkAreas().CloseAll();
  TempDir src;
  testpeers::WriteFileBytes(src / "OUTRA.DBF", Bytes("USUARIOS.DBF"));
  testpeers::WriteFileBytes(src / "USUARIOS.DBF", Bytes("USUARIOS.DBF"));
  ASSERT_TRUE(os::MakeDirectories(Path("BAK"), 0777).ok());
  struct Case {
    const char* what;
    std::function<void(const std::string& zip)> make;
    const char* line;
  } cases[] = {
      {"one entry twice",
       [&](const std::string& zip) {
         PythonZip(zip, {{"USUARIOS.DBF", src / "USUARIOS.DBF", 0100644},
                         {"USUARIOS.DBF", src / "USUARIOS.DBF", 0100644}});
       },
       "Arquivo repetido no backup: USUARIOS.DBF"},
      {"a foreign table",
       [&](const std::string& zip) {
         ASSERT_TRUE(archive::CreateZip(zip, {src / "OUTRA.DBF"}, 9).ok());
       },
       "Arquivo recusado: OUTRA.DBF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make(Path("BAK/BACKUP04.ZIP"));
    (void)ui::TheWorkAreas().CloseAll();
    const auto live = FolderState(dir_);
    snapshots_.clear();
    // Local; the archive; "Sim"; a look at the box, which is the key that
    // closes it.
    Keys({term::kKeyEnter, term::kKeyEnter, term::kKeyEnter, term::kKeyF12});
    Restore();
    EXPECT_EQ(backend_->PendingKeys(), 0);
    ASSERT_EQ(snapshots_.size(), 1u);
    EXPECT_TRUE(snapshots_[0].Shows("FALHA NA RESTAURAÇÃO DO BACKUP"_cp));
    EXPECT_TRUE(snapshots_[0].Shows(c.line));
    EXPECT_FALSE(snapshots_[0].Shows("not a zip"));
    (void)ui::TheWorkAreas().CloseAll();
    EXPECT_TRUE(FolderState(dir_) == live);
  }
}


// Another workstation holding one record of a table (a clerk typing in a
// row holds its lock) until it is killed.
class RecordHolder {
 public:
  explicit RecordHolder(const std::vector<std::pair<std::string, uint32_t>>& held) {
    int up[2], down[2];
    EXPECT_EQ(::pipe(up), 0);
    EXPECT_EQ(::pipe(down), 0);
    pid_ = child_.Fork();
    if (pid_ == 0) {
      ::close(up[0]);
      ::close(down[1]);
      std::vector<std::unique_ptr<dbf::Table>> tables;
      char ok = 'y';
      for (const auto& [table, recno] : held) {
        auto t = dbf::Table::Open(table);
        if (!t.ok() || !(*t)->LockRecord(recno, false).ok()) ok = 'n';
        if (t.ok()) tables.push_back(std::move(*t));
      }
      (void)!::write(up[1], &ok, 1);
      // Told to, the clerk leaves the first row.
      char c;
      if (::read(down[0], &c, 1) == 1 && !tables.empty()) {
        (void)tables.front()->UnlockAll();
        (void)!::write(up[1], "r", 1);
      }
      ::pause();
      ::_exit(0);
    }
    ::close(up[1]);
    ::close(down[0]);
    up_ = up[0];
    down_ = down[1];
    char ok = 0;
    EXPECT_EQ(::read(up_, &ok, 1), 1);
    EXPECT_EQ(ok, 'y');
  }
  // Lets go of the first record; returns when it is free.
  void ReleaseFirst() {
    char c = 0;
    EXPECT_EQ(::write(down_, "r", 1), 1);
    EXPECT_EQ(::read(up_, &c, 1), 1);
  }
  ~RecordHolder() {
    child_.Kill();
    ::close(up_);
    ::close(down_);
  }

 private:
  testpeers::Child child_;
  pid_t pid_ = -1;
  int up_ = -1, down_ = -1;
};

std::string WholeRow(const std::string& text) {
  std::string row = text.substr(0, 80);
  row.resize(80, ' ');
  return row;
}

// The row of a snapshot that starts with `start`; -1 when none.
int RowStarting(const Snapshot& s, const std::string& start) {
  for (size_t r = 0; r < s.rows.size(); ++r) {
    if (s.rows[r].rfind(start, 0) == 0) return static_cast<int>(r);
  }
  return -1;
}

// True when the row is `before`, a whole number, `after` and blanks.
bool RowWithNumber(const Snapshot& s, int row, const std::string& before,
                   const std::string& after) {
  const std::string text = s.Text(row, 0, 80);
  if (text.rfind(before, 0) != 0) return false;
  size_t end = text.find_first_not_of("0123456789", before.size());
  if (end == before.size() || end == std::string::npos) return false;
  return text.substr(end) == WholeRow(after).substr(0, 80 - end);
}

// A record that another workstation holds during a backup: the backup says
// which table and record it waits for, under the progress row, and tries
// again without waiting in the kernel; Esc ends the wait, and so does, at
// start-up, the bound of 22 s, which with the message's 4 s keeps the
// login within about 30 s of the start. Either way nothing is archived and
// the clerk reads why; the next start makes the archive.
TEST_F(BackupTest, ARecordHeldElsewhereIsWaitedForWithinBoundsAndSaid) {
  AddGroup("002", true, false, false, false, false);
  AddGroup("005", true, false, false, false, false);
  (void)ui::TheWorkAreas().CloseAll();
  const std::string held =
      "Aguardando GRUPOUS.DBF: o registro 2 está em uso em outra estação"_cp;
  const std::string not_made =
      "Backup não realizado: GRUPOUS.DBF - o registro 2 está em uso em outra "
      "estação."_cp;
  struct Case {
    const char* what;
    // GRUPOUS's record let go after the first look, USUARIOS's held: the
    // start's bound is for both tables together.
    bool two_tables;
    bool manual;
    double esc_at;  // seconds after the start; 0: no Esc
    double look_at;  // 0: the clerk typed a key before the Esc, which ends
                     // the result's wait and is left for the next screen
    std::string waiting_tail;
    std::string last_line;
  } cases[] = {
      {"manual, Esc", false, true, 10, 11, " s. <Esc> cancela o backup."_cp,
       "Backup cancelado (Esc)."},
      {"manual, a key and Esc", false, true, 10, 0,
       " s. <Esc> cancela o backup."_cp, "Backup cancelado (Esc)."},
      {"daily, Esc", false, false, 10, 11,
       " s (até 22 s). <Esc> deixa o backup para a próxima entrada."_cp,
       "O backup de hoje será feito na próxima entrada no sistema."_cp},
      {"daily, past its bound", false, false, 0, 25,
       " s (até 22 s). <Esc> deixa o backup para a próxima entrada."_cp,
       "O backup de hoje será feito na próxima entrada no sistema."_cp},
      {"daily, two tables, past its bound", true, false, 0, 25,
       " s (até 22 s). <Esc> deixa o backup para a próxima entrada."_cp,
       "O backup de hoje será feito na próxima entrada no sistema."_cp},
  };
  // The index files by inode: a rebuild puts new files in their place.
  auto index_files = [this] {
    std::map<std::string, ino_t> out;
    for (const std::string& f : Files()) {
      struct stat st {};
      if (f.size() > 4 && f.substr(f.size() - 4) == ".CDX" && ::stat(Path(f).c_str(), &st) == 0) {
        out[f] = st.st_ino;
      }
    }
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    snapshots_.clear();
    term::TheScreen().Clear();
    const auto indexes = index_files();
    {
      std::vector<std::pair<std::string, uint32_t>> held_records = {
          {Path("GRUPOUS.DBF"), 2}};
      if (c.two_tables) held_records.push_back({Path("USUARIOS.DBF"), 1});
      RecordHolder other(held_records);
      if (c.two_tables) on_snapshot_ = [&] {
        on_snapshot_ = nullptr;
        other.ReleaseFirst();
      };
      const double t0 = base::Clock::Seconds();
      if (c.manual) Keys({term::kKeyEnter});
      backend_->FeedKeyAt(t0 + 8, term::kKeyF12);
      if (c.look_at == 0) backend_->FeedKeyAt(t0 + 9, 'a');
      if (c.esc_at > 0) backend_->FeedKeyAt(t0 + c.esc_at, term::kKeyEsc);
      if (c.look_at > 0) backend_->FeedKeyAt(t0 + c.look_at, term::kKeyF12);
      Backup(c.manual);
      EXPECT_EQ(backend_->PendingKeys(), 0);
      if (c.look_at == 0) {
        TakeSnapshot();
        EXPECT_EQ(term::TheKeyboard().Inkey(), 'a');
      }
      EXPECT_EQ(term::TheKeyboard().Inkey(), 0);
      // At start-up never past its bound and the message's few seconds.
      if (!c.manual) EXPECT_LT(base::Clock::Seconds() - t0, 28);
    }
    ASSERT_EQ(snapshots_.size(), 2u);
    const Snapshot& waiting = snapshots_[0];
    const int row = RowStarting(waiting, held);
    ASSERT_GT(row, 7);
    EXPECT_EQ(waiting.Text(row, 0, 80), WholeRow(held));
    EXPECT_TRUE(RowWithNumber(waiting, row + 1, "Aguardando há "_cp, c.waiting_tail))
        << waiting.Text(row + 1, 0, 80);
    EXPECT_EQ(waiting.Text(row - 2, 0, 80), WholeRow("Nível de compressão zip: 9"_cp));
    const Snapshot& said = snapshots_[1];
    const int at = RowStarting(said, "Backup não realizado"_cp);
    ASSERT_GT(at, 7);
    EXPECT_EQ(said.Text(at, 0, 80),
              WholeRow(c.two_tables ? "Backup não realizado: USUARIOS.DBF - o "
                                      "registro 1 está em uso em outra estação."_cp
                                    : not_made));
    EXPECT_EQ(said.Text(at + 1, 0, 80), WholeRow(c.last_line));
    // The wait's lines are gone, the progress line above them stays (with
    // two tables held, it went on to the tables staged after the first);
    // no success is claimed.
    if (!c.two_tables) {
      EXPECT_EQ(said.Text(row - 1, 0, 80), waiting.Text(row - 1, 0, 80));
    } else {
      EXPECT_EQ(said.Text(row - 1, 3, 2), "% ");
      EXPECT_EQ(said.Text(row - 1, 26, 9), "Copiando ");
    }
    EXPECT_EQ(said.Text(row - 2, 0, 80), WholeRow("Nível de compressão zip: 9"_cp));
    EXPECT_FALSE(said.Shows("Aguardando"));
    EXPECT_FALSE(said.Shows("Backup bem sucedido!"));
    EXPECT_FALSE(os::FileExists(Path("BAK/BACKUP04.ZIP")));
    EXPECT_EQ(BackupLeftovers(), std::vector<std::string>{});
    // No archive, no rebuild: every index file is the one it was.
    EXPECT_EQ(index_files(), indexes);
  }
  // The holder gone, the next start makes the day's archive.
  snapshots_.clear();
  const auto indexes = index_files();
  Backup(false);
  TakeSnapshot();
  EXPECT_TRUE(snapshots_[0].Shows("Backup bem sucedido!"));
  EXPECT_TRUE(os::FileExists(Path("BAK/BACKUP04.ZIP")));
  // And rebuilds every index.
  const auto rebuilt = index_files();
  ASSERT_EQ(rebuilt.size(), indexes.size());
  for (const auto& [name, inode] : rebuilt) EXPECT_NE(inode, indexes.at(name)) << name;
}

// The first start's daily run writes its log over the start-up's: every
// row it writes is its line and blanks, nothing of what the row held.
TEST_F(BackupTest, TheDailyLogLeavesNothingOfTheRowsItWritesOver) {
  term::Screen& s = term::TheScreen();
  for (int r = 0; r < s.Rows(); ++r) {
    s.Say(r, 0, std::string(80, 'x'));
  }
  s.SetPos(3, 0);
  Backup(false);
  TakeSnapshot();
  const Snapshot& shot = snapshots_.back();
  const std::string archive = Path("BAK/BACKUP04.ZIP");
  const std::vector<std::string> last_file = BackupFiles(dir_, "");
  const std::string last = last_file.back().substr(dir_.size() + 1);
  const std::vector<std::string> lines = {
      "Não existe nenhum backup anterior de Segunda."_cp,
      "",
      "Esse é o primeiro acesso do dia, verificando backup diário..."_cp,
      "Criando backup " + archive,
      "BACKUP: " + archive,
      "",  // the free bytes, below
      "",
      "O espaço mínimo recomendável é 20 MB"_cp,
      "Realizando backup diário, aguarde..."_cp,
      "Gerando arquivo de backup...",
      "Nível de compressão zip: 9"_cp,
      "100% " + std::string(20, '\xDB') + " " + last + " - verificando o backup..."_cp,
      "Backup gerado: " + archive,
      "Backup bem sucedido!",
      "Recriando arquivos de índices e verificando banco de dados..."_cp,
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    const int row = 7 + static_cast<int>(i);
    SCOPED_TRACE("row " + std::to_string(row));
    if (i == 5) {
      EXPECT_TRUE(RowWithNumber(shot, row, "Espaço livre em disco: "_cp, " BYTES"));
    } else if (i == 6) {
      const std::string text = shot.Text(row, 0, 80);
      EXPECT_EQ(text.rfind("Espaço livre em disco: "_cp, 0), 0u);
      EXPECT_NE(text.find(" MB "), std::string::npos);
      EXPECT_EQ(text.find('x'), std::string::npos) << text;
      // The same bytes in megabytes, with two decimals when not whole.
      const std::string prefix = "Espaço livre em disco: "_cp;
      const uint64_t bytes = std::stoull(shot.Text(row - 1, 0, 80).substr(prefix.size()));
      char mb[64];
      if (bytes % (1024 * 1024) == 0) {
        std::snprintf(mb, sizeof mb, "%llu",
                      static_cast<unsigned long long>(bytes / (1024 * 1024)));
      } else {
        std::snprintf(mb, sizeof mb, "%.2f", bytes / (1024.0 * 1024.0));
      }
      EXPECT_EQ(text, WholeRow(prefix + mb + " MB"));
    } else {
      EXPECT_EQ(shot.Text(row, 0, 80), WholeRow(lines[i]));
    }
  }
}

// Only the catalogue's tables and the logo are archived: a stray index left
// by a killed rebuild and a foreign table stay out, and the archive is one
// the restore takes. An archive the restore would refuse is not made: the
// backup says which entry, and the earlier archive stays.
TEST_F(BackupTest, OnlyTheCataloguesFilesAreArchivedAndTheArchiveIsChecked) {
  (void)ui::TheWorkAreas().CloseAll();
  testpeers::WriteFileBytes(Path("IDX_GRUPOUS.CDX"), Bytes("GRUPOUS.CDX"));
  testpeers::WriteFileBytes(Path("OUTRA.DBF"), Bytes("USUARIOS.DBF"));
  testpeers::WriteFileBytes(Path("LOGO.BMP"), "BM logo");
  const std::vector<std::string> files = BackupFiles(dir_, Path("LOGO.BMP"));
  for (const std::string& f : files) {
    EXPECT_EQ(f.find("IDX_"), std::string::npos) << f;
    EXPECT_EQ(f.find("OUTRA"), std::string::npos) << f;
  }
  EXPECT_EQ(files.back(), Path("LOGO.BMP"));
  BackupReport report;
  Status st = WriteBackupArchive(work_ / "good.zip", files, "", nullptr,
                                 nullptr, &report);
  ASSERT_TRUE(st.ok()) << st.ToString();
  EXPECT_EQ(report.refused, "");
  auto entries = archive::ListZip(work_ / "good.zip");
  ASSERT_TRUE(entries.ok());
  EXPECT_EQ(entries->size(), files.size());
  RestoreOutcome r = RestoreArchive(work_ / "good.zip", "", Path("LOGO.BMP"));
  EXPECT_TRUE(r.status.ok()) << r.status.ToString();

  // The stray index given by hand: refused by the restore's rule, before
  // it replaces the earlier archive.
  testpeers::WriteFileBytes(work_ / "old.zip", "earlier archive");
  std::vector<std::string> with_stray = files;
  with_stray.insert(with_stray.begin(), Path("IDX_GRUPOUS.CDX"));
  st = WriteBackupArchive(work_ / "old.zip", with_stray, "", nullptr, nullptr,
                          &report);
  EXPECT_FALSE(st.ok());
  EXPECT_EQ(report.refused, "Arquivo recusado: IDX_GRUPOUS.CDX");
  EXPECT_EQ(testpeers::ReadFileBytes(work_ / "old.zip"), "earlier archive");
  EXPECT_EQ(BackupLeftovers(), std::vector<std::string>{});
}

// A backup killed anywhere (kill -9 at random moments, and at each file)
// leaves files the next backup or start removes; the temporaries of a live
// backup are never removed.
TEST_F(BackupTest, WhatAKilledBackupLeavesGoesAndALiveOnesStays) {
  (void)ui::TheWorkAreas().CloseAll();
  ASSERT_TRUE(os::MakeDirectories(Path("BAK"), 0777).ok());
  const std::string archive = Path("BAK/BACKUP04.ZIP");
  const std::vector<std::string> files = BackupFiles(dir_, "");
  // A child that signals each file it starts and may wait for a go-ahead.
  testpeers::Child writer;
  auto child = [&](int stop_at, int* events) {
    int ev[2], go[2];
    EXPECT_EQ(::pipe(ev), 0);
    EXPECT_EQ(::pipe(go), 0);
    pid_t pid = writer.Fork();
    if (pid == 0) {
      ::close(ev[0]);
      ::close(go[1]);
      Status st = WriteBackupArchive(
          archive, files, "", [&](const std::string&, int pos, int) {
            (void)!::write(ev[1], "f", 1);
            char c;
            if (pos == stop_at) (void)!::read(go[0], &c, 1);
            return true;
          });
      ::_exit(st.ok() ? 0 : 1);
    }
    ::close(ev[1]);
    ::close(go[0]);
    *events = ev[0];
    return std::pair{pid, go[1]};
  };
  int kills = 0;
  std::mt19937 rng(50);
  for (int i = 0; i < 24; ++i) {
    int events = -1;
    // Half the children are killed inside a chosen file, half at a random
    // moment.
    const bool at_file = i % 2 == 0;
    auto [pid, go] = child(at_file ? 1 + i / 2 % static_cast<int>(files.size()) : -1, &events);
    if (at_file) {
      char c;
      for (int n = 0; n < 1 + i / 2 % static_cast<int>(files.size()); ++n) {
        ASSERT_EQ(::read(events, &c, 1), 1);
      }
    } else {
      ::usleep(std::uniform_int_distribution<useconds_t>(0, 40000)(rng));
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    kills += WIFSIGNALED(status) ? 1 : 0;
    ::close(events);
    ::close(go);
  }
  EXPECT_GT(kills, 12);
  EXPECT_NE(BackupLeftovers(), std::vector<std::string>{});

  // A live backup stopped inside its second file, while a start comes.
  int events = -1;
  auto [pid, go] = child(2, &events);
  char c;
  ASSERT_EQ(::read(events, &c, 1), 1);
  ASSERT_EQ(::read(events, &c, 1), 1);
  const std::vector<std::string> before = BackupLeftovers();
  Backup(false);  // the start: its daily run removes the dead ones first
  std::vector<std::string> live = BackupLeftovers();
  // Only the live backup's files are left: its held temporaries, one in
  // each folder, and their companions.
  int held = 0;
  for (const std::string& n : live) {
    held += n.find(".tmp") != std::string::npos &&
            n.find('.', n.find(".tmp") + 1) == std::string::npos;
  }
  EXPECT_EQ(held, 2) << ::testing::PrintToString(live);
  // The restore's list of archives shows none of them.
  auto listed = os::ListMatching(Path("BAK"), "*.ZIP");
  ASSERT_TRUE(listed.ok());
  EXPECT_EQ(*listed, std::vector<std::string>{"BACKUP04.ZIP"});
  EXPECT_LT(live.size(), before.size());
  ASSERT_EQ(::write(go, "g", 1), 1);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(events);
  ::close(go);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(BackupLeftovers(), std::vector<std::string>{});
  auto entries = archive::ListZip(archive);
  ASSERT_TRUE(entries.ok());
  EXPECT_EQ(entries->size(), files.size());
}

// Another workstation holding a table: one record locked, the file
// locked, or the table opened exclusively; killed and reaped on every way
// out of the test.
class TableHolder {
 public:
  enum Kind { kRecord, kFile, kExclusive };
  TableHolder(const std::string& table, Kind kind) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    if (child_.Fork() == 0) {
      ::close(fds[0]);
      auto t = dbf::Table::Open(table, {.exclusive = kind == kExclusive});
      bool ok = t.ok() && (kind != kRecord || (*t)->LockRecord(2, false).ok()) &&
                (kind != kFile || (*t)->LockFile(false).ok());
      (void)!::write(fds[1], ok ? "y" : "n", 1);
      ::pause();
      ::_exit(0);
    }
    ::close(fds[1]);
    char ok = 0;
    EXPECT_EQ(::read(fds[0], &ok, 1), 1);
    ::close(fds[0]);
    EXPECT_EQ(ok, 'y');
  }

 private:
  testpeers::Child child_;
};

// What the wait can say of the holder, case by case: a record lock names
// its record, a file lock and an exclusive open say so; OFD locks name no
// workstation, so the holder is "another station". The backup gives up
// when its caller says so, with what held it, and leaves no archive.
TEST_F(BackupTest, TheWaitSaysWhatHoldsTheTable) {
  AddGroup("002", true, false, false, false, false);
  AddGroup("005", true, false, false, false, false);
  (void)ui::TheWorkAreas().CloseAll();
  struct Case {
    const char* what;
    TableHolder::Kind kind;
    std::string said;
  } cases[] = {
      {"a record lock", TableHolder::kRecord, "o registro 2 está em uso em outra estação"_cp},
      {"a file lock", TableHolder::kFile, "a tabela está bloqueada por outra estação"_cp},
      {"an exclusive open", TableHolder::kExclusive,
       "a tabela está aberta com exclusividade em outra estação"_cp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TableHolder other(Path("GRUPOUS.DBF"), c.kind);
    std::vector<std::string> heard;
    BackupReport report;
    Status st = WriteBackupArchive(
        work_ / "held.zip", BackupFiles(dir_, ""), "", nullptr,
        [&](const TableWait& w) {
          heard.push_back(w.file + ": " + w.holder);
          return heard.size() < 3;
        },
        &report);
    EXPECT_EQ(st.code(), StatusCode::kCancelled) << st.ToString();
    EXPECT_EQ(heard, std::vector<std::string>(3, "GRUPOUS.DBF: " + c.said));
    EXPECT_EQ(report.given_up.file, "GRUPOUS.DBF");
    EXPECT_EQ(report.given_up.holder, c.said);
    EXPECT_FALSE(os::FileExists(work_ / "held.zip"));
    EXPECT_EQ(BackupLeftovers(), std::vector<std::string>{});
  }
}

// A message longer than the screen's row goes on in the row below, cut at
// a blank, never at column 80: the wait's line under the progress row and
// the result in the log, in the manual backup and in the daily run.
TEST_F(BackupTest, LinesLongerThanTheRowWrapAtABlank) {
  (void)ui::TheWorkAreas().CloseAll();
  const std::vector<std::string> waiting = {
      WholeRow("Aguardando CONTRATOS.DBF: a tabela está aberta com exclusividade em outra"_cp),
      WholeRow("estação"_cp)};
  const std::vector<std::string> said = {
      WholeRow("Backup não realizado: CONTRATOS.DBF - a tabela está aberta com exclusividade "
               "em"_cp),
      WholeRow("outra estação."_cp)};
  for (bool manual : {true, false}) {
    SCOPED_TRACE(manual ? "manual" : "daily");
    snapshots_.clear();
    term::TheScreen().Clear();
    TableHolder other(Path("CONTRATOS.DBF"), TableHolder::kExclusive);
    const double t0 = base::Clock::Seconds();
    if (manual) Keys({term::kKeyEnter});
    backend_->FeedKeyAt(t0 + 5, term::kKeyF12);
    if (manual) backend_->FeedKeyAt(t0 + 6, term::kKeyEsc);
    backend_->FeedKeyAt(t0 + (manual ? 7 : 24), term::kKeyF12);
    Backup(manual);
    ASSERT_EQ(snapshots_.size(), 2u);
    const int row = RowStarting(snapshots_[0], "Aguardando CONTRATOS"_cp);
    ASSERT_GT(row, 7);
    EXPECT_EQ(snapshots_[0].Text(row, 0, 80), waiting[0]);
    EXPECT_EQ(snapshots_[0].Text(row + 1, 0, 80), waiting[1]);
    EXPECT_EQ(snapshots_[0].Text(row + 2, 0, 14), "Aguardando há "_cp);
    const int at = RowStarting(snapshots_[1], "Backup não realizado"_cp);
    ASSERT_GT(at, 7);
    EXPECT_EQ(snapshots_[1].Text(at, 0, 80), said[0]);
    EXPECT_EQ(snapshots_[1].Text(at + 1, 0, 80), said[1]);
    EXPECT_EQ(snapshots_[1].Text(at + 2, 0, 80),
              WholeRow(manual ? "Backup cancelado (Esc)."
                              : "O backup de hoje será feito na próxima entrada no sistema."_cp));
  }
}

// The note an archive carries of when it was made, and what is not one.
TEST(MadeNoteTest, WrittenAndReadBack) {
  const base::DateTime made{base::Date::FromYmd(2026, 12, 31), 23 * 3600 + 59 * 60 + 58.7};
  EXPECT_EQ(MadeNote(made), "VENDARIM BACKUP 2026-12-31 23:59:58");
  struct Case {
    const char* comment;
    bool read;
    base::Date date;
    const char* time;
  } cases[] = {
      {"VENDARIM BACKUP 2026-12-31 23:59:58", true, base::Date::FromYmd(2026, 12, 31), "23:59:58"},
      {"VENDARIM BACKUP 2028-02-29 00:00:00", true, base::Date::FromYmd(2028, 2, 29), "00:00:00"},
      {"", false, {}, ""},
      {"made by another tool", false, {}, ""},
      {"VENDARIM BACKUP 2026-02-30 10:00:00", false, {}, ""},
      {"VENDARIM BACKUP 2026-13-01 10:00:00", false, {}, ""},
      {"VENDARIM BACKUP 2026-05-04 24:00:00", false, {}, ""},
      {"VENDARIM BACKUP 2026-05-04 10:00:00 and more", false, {}, ""},
      {"VENDARIM BACKUP 2026-05-04", false, {}, ""},
  };
  for (const Case& c : cases) {
    base::Date date;
    std::string time;
    EXPECT_EQ(ReadMadeNote(c.comment, &date, &time), c.read) << c.comment;
    if (c.read) {
      EXPECT_EQ(date, c.date) << c.comment;
      EXPECT_EQ(time, c.time) << c.comment;
    }
  }
}

// What the staging needs free beside the archive: three times the files'
// bytes (copies, compressed pieces, new archive) and 20 MB for the tables.
TEST(StagingSpaceTest, Cases) {
  const std::uint64_t mb = 1024 * 1024;
  struct Case {
    std::uint64_t files, free, need;
    bool fits;
  } cases[] = {
      {0, kMinFreeBytes, kMinFreeBytes, true},
      {0, kMinFreeBytes - 1, kMinFreeBytes, false},
      {100 * mb, 320 * mb, 320 * mb, true},
      {100 * mb, 320 * mb - 1, 320 * mb, false},
      {UINT64_MAX / 2, UINT64_MAX - 1, UINT64_MAX, false},
  };
  for (const Case& c : cases) {
    StagingSpace space = StagingSpaceFor(c.files, c.free);
    EXPECT_EQ(space.files, c.files);
    EXPECT_EQ(space.free, c.free);
    EXPECT_EQ(space.need, c.need) << c.files;
    EXPECT_EQ(space.fits(), c.fits) << c.files << " " << c.free;
  }
}

// A station whose clock is a day behind (or ahead of) the file server's:
// the archive's file date is never its today, yet its three starts of one
// day make one archive.
TEST_F(BackupTest, AClockADayOffMakesOneArchiveInThreeStarts) {
  const base::Date server_today = base::LocalDateTime(std::time(nullptr)).date;
  for (long offset : {-1L, 1L}) {
    SCOPED_TRACE(offset);
    const base::Date today = server_today + offset;
    base::Clock::SetFixed(today, 8 * 3600);
    const std::string archive = "BAK/" + ArchiveName(today, false);
    int made = 0;
    std::string first;
    for (int start = 0; start < 3; ++start) {
      snapshots_.clear();
      term::TheScreen().Clear();
      Backup(false);
      TakeSnapshot();
      made += snapshots_[0].Shows("Backup bem sucedido!") ? 1 : 0;
      if (start == 0) first = Bytes(archive);
      if (start > 0) {
        EXPECT_TRUE(snapshots_[0].Shows(
            "Backup está atualizado, já foi realizado o backup de hoje"_cp));
      }
      base::Clock::Advance(3 * 3600);
    }
    EXPECT_EQ(made, 1);
    EXPECT_EQ(Bytes(archive), first);
  }
}

// A memory file system of `bytes` mounted on `path` for the test's length
// (root only); unmounted on every way out.
class SmallDisk {
 public:
  SmallDisk(const std::string& path, std::uint64_t bytes) : path_(path) {
    const std::string options = "size=" + std::to_string(bytes);
    mounted_ = ::mount("tmpfs", path.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) (void)::umount2(path_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

// The backup folder on a disk that cannot take the staging: nothing is
// staged, the clerk reads why with the bytes, the old archive stays byte
// for byte and nothing is left beside it; with exactly the room needed
// the archive is made.
TEST_F(BackupTest, AStagingThatDoesNotFitLeavesTheOldArchiveAsItWas) {
  ASSERT_TRUE(os::MakeDirectories(Path("BAK"), 0777).ok());
  SmallDisk disk(Path("BAK"), 64ull * 1024 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << "mounting a memory file system needs root";
  (void)ui::TheWorkAreas().CloseAll();
  const std::string archive = Path("BAK/BACKUP04.ZIP");
  ASSERT_TRUE(archive::CreateZip(archive, {Path("GRUPOUS.DBF")}, 9).ok());
  SetFileDate(archive, 2026, 4, 4);
  const std::string old = Bytes("BAK/BACKUP04.ZIP");
  const auto tables = Tables();
  const StagingSpace space = StagingSpaceFor(FilesBytes(BackupFiles(dir_, "")), 0);
  // The disk filled up to one page short of the need.
  const std::string filler = Path("BAK/FILLER");
  auto free_bytes = os::FreeDiskSpace(Path("BAK"));
  ASSERT_TRUE(free_bytes.ok());
  constexpr std::uint64_t kPage = 4096;
  const std::uint64_t short_of_need = space.need / kPage * kPage - kPage;
  ASSERT_GT(*free_bytes, short_of_need);
  {
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::posix_fallocate(fd, 0, static_cast<off_t>(*free_bytes - short_of_need)), 0);
    ::close(fd);
  }
  free_bytes = os::FreeDiskSpace(Path("BAK"));
  ASSERT_TRUE(free_bytes.ok());
  ASSERT_LT(*free_bytes, space.need);
  ASSERT_GE(*free_bytes, kMinFreeBytes);  // no low-space question first

  term::TheScreen().Clear();
  Backup(false);
  TakeSnapshot();
  const Snapshot& shown = snapshots_.back();
  EXPECT_TRUE(shown.Shows("Backup não realizado: não há espaço em disco para prepará-lo em"_cp));
  EXPECT_TRUE(shown.Shows("Espaço necessário: "_cp + Megabytes(space.need) + " MB (o triplo dos " +
                          Megabytes(space.files) + " MB dos arquivos, mais 20 MB)."_cp));
  EXPECT_TRUE(shown.Shows("Espaço livre: "_cp + Megabytes(*free_bytes) + " MB."));
  EXPECT_TRUE(shown.Shows("O backup anterior continua como estava."_cp));
  EXPECT_TRUE(shown.Shows("O backup de hoje será feito na próxima entrada no sistema."_cp));
  EXPECT_FALSE(shown.Shows("Backup bem sucedido!"));
  EXPECT_EQ(Bytes("BAK/BACKUP04.ZIP"), old);
  EXPECT_TRUE(Tables() == tables);
  EXPECT_EQ(BackupLeftovers(), std::vector<std::string>{"FILLER"});

  // Exactly the room needed (to the page): made.
  ASSERT_EQ(::unlink(filler.c_str()), 0);
  free_bytes = os::FreeDiskSpace(Path("BAK"));
  ASSERT_TRUE(free_bytes.ok());
  {
    const std::uint64_t room = (space.need + kPage - 1) / kPage * kPage;
    ASSERT_GE(*free_bytes, room);
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    if (*free_bytes > room) {
      ASSERT_EQ(::posix_fallocate(fd, 0, static_cast<off_t>(*free_bytes - room)), 0);
    }
    ::close(fd);
  }
  free_bytes = os::FreeDiskSpace(Path("BAK"));
  ASSERT_TRUE(free_bytes.ok());
  ASSERT_GE(*free_bytes, space.need);
  ASSERT_LT(*free_bytes, space.need + kPage);
  snapshots_.clear();
  term::TheScreen().Clear();
  Backup(false);
  TakeSnapshot();
  EXPECT_TRUE(snapshots_.back().Shows("Backup bem sucedido!"));
  EXPECT_NE(Bytes("BAK/BACKUP04.ZIP"), old);
  EXPECT_EQ(BackupLeftovers(), std::vector<std::string>{"FILLER"});
}

// The daily run's progress row from its first moment: each table as it is
// staged, then each index as it is rebuilt, then each entry as it is
// written, the last with the archive's check; each row as it was
// presented.
TEST_F(BackupTest, EachStepOfTheDailyRunShowsItsProgress) {
  std::vector<std::string> labels;  // the progress row's text after its bar
  backend_->WatchPresents([this, &labels] {
    for (int r = 0; r < backend_->rows(); ++r) {
      const std::string row = backend_->Text(r);
      if (row.size() < 26 || row[3] != '%' || row[4] != ' ' || row[25] != ' ') continue;
      const bool bar = row.substr(5, 20).find_first_not_of("\xB0\xDB") == std::string::npos;
      if (!bar) continue;
      const std::string label = base::RightTrim(row.substr(26));
      if (labels.empty() || labels.back() != label) labels.push_back(label);
    }
  });
  term::TheScreen().Clear();
  Backup(false);
  backend_->WatchPresents(nullptr);

  std::vector<std::string> expected;
  for (const std::string& f : Files()) {
    if (f.size() > 4 && f.substr(f.size() - 4) == ".DBF") expected.push_back("Copiando " + f);
  }
  for (const std::string& f : Files()) {
    if (f.size() > 4 && f.substr(f.size() - 4) == ".CDX") {
      expected.push_back("Recriando índices "_cp + f.substr(0, f.size() - 4) + ".DBF");
    }
  }
  expected.push_back("Recriando índices"_cp);
  const std::vector<std::string> entries = BackupFiles(dir_, "");
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string bare = entries[i] == SettingsFile()
                                 ? std::string(kSettingsEntry)
                                 : entries[i].substr(entries[i].rfind('/') + 1);
    expected.push_back(i + 1 < entries.size() ? bare : bare + " - verificando o backup..."_cp);
  }
  // Each step's rows in order (a row may show more than once as its bar
  // fills).
  std::vector<std::string> seen;
  for (const std::string& l : labels) {
    if (std::find(seen.begin(), seen.end(), l) == seen.end()) seen.push_back(l);
  }
  EXPECT_EQ(seen, expected);
}

// Within one long step the progress moves: a table's staging copy tells its
// bytes, and each tag's build its records, between the calls at the step's
// ends (the grain made fine so a small table shows it).
TEST_F(BackupTest, TheProgressMovesWithinATablesCopyAndWithinEachTag) {
  (void)ui::TheWorkAreas().CloseAll();
  {
    auto t = dbf::Table::Open(Path("USUARIOS.DBF"));
    ASSERT_TRUE(t.ok()) << t.status().ToString();
    for (int i = 0; i < 300; ++i) {
      dbf::Record rec(&(*t)->layout());
      const std::string code = std::to_string(100 + i);
      rec.SetText(dbf::FindField((*t)->structure(), "CODIGO"), code);
      rec.SetText(dbf::FindField((*t)->structure(), "USUARIO"), "MANY" + code);
      ASSERT_TRUE((*t)->AppendRecord(rec, true).ok());
    }
    ASSERT_TRUE((*t)->Commit().ok());
  }
  struct Grain {
    Grain() { SetProgressGrainForTests({.records = 16, .bytes = 512}); }
    ~Grain() { SetProgressGrainForTests({}); }
  } fine;
  const size_t tags = TagsOf("USUARIOS", "").size();
  ASSERT_GT(tags, 0u);
  struct stat dbf_stat {};
  ASSERT_EQ(::stat(Path("USUARIOS.DBF").c_str(), &dbf_stat), 0);
  ASSERT_GT(dbf_stat.st_size, 4 * 512);

  std::vector<int> copied;          // the copy's positions, USUARIOS.DBF's
  int count = 0;
  std::vector<std::uint64_t> rebuilt;  // the rebuild's bytes done, its own
  MaintenanceReport report;
  ASSERT_TRUE(os::MakeDirectories(Path("BAK"), 0777).ok());
  Status st = WriteBackupArchive(
      Path("BAK/BACKUP04.ZIP"), BackupFiles(dir_, ""), "", nullptr, nullptr, nullptr,
      [&] {
        report = RebuildDataFolder(false, {},
                                   [&](const std::string& table, std::uint64_t done,
                                       std::uint64_t) {
                                     if (table == "USUARIOS.DBF") rebuilt.push_back(done);
                                   });
      },
      [&](const std::string& name, int pos, int of) {
        if (name == "USUARIOS.DBF") copied.push_back(pos);
        count = of;
        return true;
      });
  ASSERT_TRUE(st.ok()) << st.ToString();
  ASSERT_TRUE(report.done);

  // The copy: from its start to its end in steps of its bytes, each further
  // on than the last, more than the two at its ends.
  ASSERT_GE(copied.size(), 4u);
  EXPECT_EQ(copied.back() - copied.front(), 1000);
  EXPECT_LE(copied.back(), count);
  EXPECT_TRUE(std::is_sorted(copied.begin(), copied.end()));
  EXPECT_EQ(std::adjacent_find(copied.begin(), copied.end()), copied.end());
  // The rebuild: more than one call before the table and one after each
  // tag, never going back.
  EXPECT_GT(rebuilt.size(), 3 * (tags + 1));
  EXPECT_TRUE(std::is_sorted(rebuilt.begin(), rebuilt.end()));
  EXPECT_GT(rebuilt.back(), rebuilt.front());
}

}  // namespace
}  // namespace vendarim::maintenance
