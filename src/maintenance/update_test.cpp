// Signed updates, the version check and the manual through the FTP server
// of the test peers on 127.0.0.1. A throwaway Ed25519 key pair is made per
// test by openssl; archives are signed by scripts/sign-release.

#include "maintenance/update.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "archive/zip_archive.h"
#include "base/clock.h"
#include "maintenance/backup.h"
#include "maintenance/restore.h"
#include "net/ftp.h"
#include "shell/menu_test_util.h"
#include "runtime/public_state.h"
#include "os/files.h"
#include "peers/child.h"
#include "peers/peer.h"

#ifndef VENDARIM_SOURCE_DIR
#error "VENDARIM_SOURCE_DIR must name the source tree"
#endif

namespace vendarim::maintenance {
namespace {

using namespace vendarim::literals;
using expr::Value;
using shell::testing::Snapshot;
using testpeers::Peer;
using testpeers::ReadFileBytes;
using testpeers::RunProgram;
using testpeers::TempDir;
using testpeers::WriteFileBytes;

TEST(VersionTest, NumericValuesAndProgramNames) {
  // One reading of a version text: its value, its comparisons and its
  // program name agree.
  struct Case {
    const char* text;
    long hundredths;
    const char* program;
  } cases[] = {
      {"1.59", 159, "vendarim159"}, {"1.6", 160, "vendarim160"},
      {" 1.60 ", 160, "vendarim160"}, {"1.100", 110, "vendarim110"},
      {"2.05", 205, "vendarim205"},  {"10.0", 1000, "vendarim1000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(VersionHundredths(c.text), c.hundredths);
    EXPECT_DOUBLE_EQ(VersionValue(c.text), c.hundredths / 100.0);
    EXPECT_EQ(ProgramName(c.text), c.program);
  }
  // "1.6" against others: -1 older, 0 the same, 1 newer.
  struct Order {
    const char* other;
    int sign;
  } orders[] = {{"1.59", 1}, {"1.60", 0}, {"1.100", 1}, {"1.61", -1}};
  for (const Order& o : orders) {
    SCOPED_TRACE(o.other);
    const long a = VersionHundredths("1.6"), b = VersionHundredths(o.other);
    EXPECT_EQ((a > b) - (a < b), o.sign);
    EXPECT_EQ(ProgramName("1.6") == ProgramName(o.other), o.sign == 0);
  }
  for (const char* bad : {"", "abc", "1", "1.", ".5", "1.5.9", "../1.6",
                          "1.6;rm", "1.105", "-1.5"}) {
    EXPECT_LT(VersionHundredths(bad), 0) << bad;
    EXPECT_LT(VersionValue(bad), 0) << bad;
    EXPECT_EQ(ProgramName(bad), "") << bad;
  }
}

// The update server's listed times on our clock, as the remote restore
// list shows them and the manual's check compares them: 3 hours back
// whatever the machine's time zone, into the day before past midnight.
TEST(ServerStampTest, ListedTimesMoveBackThreeHours) {
  struct Case {
    const char* what;
    int y, m, d;
    const char* listed;  // "" for a listing that gives a year
    int want_y, want_m, want_d;
    const char* shown;
  } cases[] = {
      {"past midnight", 2025, 3, 10, "01:30", 2025, 3, 9, "22:30:00"},
      {"same day", 2025, 6, 15, "13:00", 2025, 6, 15, "10:00:00"},
      {"exactly three", 2025, 6, 15, "03:00", 2025, 6, 15, "00:00:00"},
      {"into last year", 2025, 1, 1, "02:59", 2024, 12, 31, "23:59:00"},
      {"into a leap day", 2024, 3, 1, "00:00", 2024, 2, 29, "21:00:00"},
      {"into a 30-day month", 2025, 5, 1, "01:00", 2025, 4, 30, "22:00:00"},
      {"a year instead of a time", 2025, 3, 10, "", 2025, 3, 9, "21:00:00"},
  };
  const char* old_tz = std::getenv("TZ");
  const std::string saved_tz = old_tz ? old_tz : "";
  for (const char* tz : {"UTC0", "<+05>-5", "<-03>3"}) {
    ::setenv("TZ", tz, 1);
    ::tzset();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(tz) + ": " + c.what);
      net::FtpEntry e;
      e.name = "BACKUP10R.ZIP";
      e.date = base::Date::FromYmd(c.y, c.m, c.d);
      e.time = c.listed;
      const base::Date want = base::Date::FromYmd(c.want_y, c.want_m, c.want_d);
      const net::FtpStamp st = ServerStamp(e);
      EXPECT_EQ(st.date, want);
      const ListedStamp shown = LocalListedStamp(e);
      EXPECT_EQ(shown.date, want);
      EXPECT_EQ(shown.time, c.shown);
      char hms[16];
      std::snprintf(hms, sizeof hms, "%02d:%02d:%02d", st.seconds / 3600,
                    st.seconds / 60 % 60, st.seconds % 60);
      EXPECT_EQ(std::string(hms), c.shown);
    }
  }
  if (old_tz) ::setenv("TZ", saved_tz.c_str(), 1); else ::unsetenv("TZ");
  ::tzset();
}

class UpdateTest : public shell::testing::MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    ASSERT_TRUE(server_.Start()) << server_.error();
    // The key pair of this test.
    ASSERT_EQ(RunProgram({"openssl", "genpkey", "-algorithm", "ed25519", "-out",
                          keys_ / "release.pem"}),
              0);
    ASSERT_EQ(RunProgram({"openssl", "genpkey", "-algorithm", "ed25519", "-out",
                          keys_ / "foreign.pem"}),
              0);
    ASSERT_EQ(
        RunProgram({"openssl", "pkey", "-in", keys_ / "release.pem", "-pubout",
                    "-outform", "DER", "-out", keys_ / "release.der"}),
        0);
    std::string der = ReadFileBytes(keys_ / "release.der");
    ASSERT_GE(der.size(), 32u);
    SetUpdateKeyForTesting(der.substr(der.size() - 32));
    // The update server: version file, product folder.
    for (const char* d : {"root", "root/keys", "root/vendarim"}) {
      ASSERT_EQ(::mkdir((ftp_root_ / d).c_str(), 0777), 0);
    }
    runtime::InstallationSettings st;
    st.ftp_root = "root";
    runtime::SetCurrentSettings(st);
    auto& names = expr::Interpreter::Get().names();
    names.SetPublic("CFTPSERVER", Value::Text("127.0.0.1"));
    names.SetPublic("NFTPPORT", Value::Number(server_.port()));
    names.SetPublic("CFTPUSER", Value::Text("vendarim"));
    names.SetPublic("CFTPPASS", Value::Text("s3cret!"));
    SetDataVersion(1.59);
    // The program folder: the old programs, the launcher and a manual.
    ASSERT_EQ(::getcwd(cwd_, sizeof cwd_), cwd_);
    ASSERT_EQ(::chdir(prog_.path().c_str()), 0);
    for (const char* f : {"vendarim159", "vendarim158", "vendarim157",
                          "vendarim155", "vendarim"}) {
      WriteFileBytes(f, std::string("old ") + f);
    }
  }
  void TearDown() override {
    (void)::chdir(cwd_);
    SetUpdateKeyForTesting("");
    SetManualLauncherForTesting("");
    SetTransferOptionsForTesting(net::FtpOptions());
    runtime::SetCurrentSettings(runtime::InstallationSettings());
    MenuFixture::TearDown();
  }
  // Files of the program folder with their bytes, but the error log, where
  // failed transfers are written.
  std::map<std::string, std::string> Folder() {
    std::map<std::string, std::string> out;
    auto names = os::ListMatching(prog_.path(), "*");
    if (names.ok())
      for (const std::string& n : *names)
        if (n != "error.log") out[n] = ReadFileBytes(prog_ / n);
    return out;
  }
  // The error log of the program folder ("" when there is none), taken
  // away.
  std::string TakeErrorLog() {
    std::string log;
    if (os::FileExists("error.log")) log = ReadFileBytes("error.log");
    ::unlink("error.log");
    return log;
  }
  double DataVersion() {
    (void)ui::TheWorkAreas().CloseAll();
    for (auto& r : ReadTable("UNIDADE")) {
      if (!r.deleted) return r.Get("VERSAODBF").number();
    }
    return -1;
  }
  void Publish(const std::string& version) {
    WriteFileBytes(ftp_root_ / "root/keys/vendarim.txt", version + "\r\n");
  }
  // The archive of {name, bytes} entries in the product folder; signed
  // with `key` ("" for none).
  void PublishArchive(
      const std::vector<std::pair<std::string, std::string>>& entries,
      const std::string& key) {
    TempDir src;
    std::vector<std::string> files;
    for (const auto& [name, bytes] : entries) {
      WriteFileBytes(src / name, bytes);
      files.push_back(src / name);
    }
    const std::string zip = ftp_root_ / "root/vendarim/vendarim.zip";
    ASSERT_TRUE(archive::CreateZip(zip, files, 9).ok());
    Sign(zip, key);
  }
  void Sign(const std::string& zip, const std::string& key) {
    ::unlink((zip + ".sig").c_str());
    if (key.empty()) return;
    ASSERT_EQ(
        RunProgram({std::string(VENDARIM_SOURCE_DIR) + "/scripts/sign-release",
                    keys_ / key, zip}),
        0);
  }
  std::vector<std::pair<std::string, std::string>> Release() {
    return {{"vendarim160", "new program"},
            {"vendarim", "new launcher"},
            {"manual.pdf", "%PDF-1.4 manual"}};
  }
  // CHECKVER through the download: the alert of the new version, "Sim",
  // the download box, then a snapshot of the last box or alert.
  void RunUpdate() {
    Keys({term::kKeyEnter, term::kKeyEnter, term::kKeyEnter, term::kKeyF12,
          term::kKeyEnter});
    CheckVer(false);
  }

  // `text` centred in the 80 columns of the message bar.
  static std::string Centred(const std::string& text) {
    const size_t left = (80 - text.size()) / 2;
    return std::string(left, ' ') + text + std::string(80 - left - text.size(), ' ');
  }

  TempDir ftp_root_;
  TempDir keys_;
  TempDir prog_;
  char cwd_[4096] = {};
  Peer server_{"ftp_server.py",
               {"--root", ftp_root_.path(), "--user", "vendarim", "--password",
                "s3cret!"}};
};

TEST_F(UpdateTest, ASignedArchiveInstallsAndTheVersionRises) {
  Publish("1.6");
  PublishArchive(Release(), "release.pem");
  // The question on the way, in the screen's own characters.
  // F12 at the last box shows it and is the key that ends it.
  Keys({term::kKeyEnter, term::kKeyF12, term::kKeyEnter, term::kKeyEnter,
        term::kKeyF12});
  CheckVer(false);
  ASSERT_EQ(snapshots_.size(), 2u);
  EXPECT_TRUE(snapshots_[0].Shows("DESEJA BAIXAR A ATUALIZAÇÃO AGORA?"_cp));
  const Snapshot& s = snapshots_[1];
  EXPECT_TRUE(s.Shows("TUDO PRONTO!"));
  EXPECT_TRUE(s.Shows("Descompactação realizada com sucesso!"_cp));
  EXPECT_TRUE(s.Shows("    vendarim160"));
  auto folder = Folder();
  EXPECT_EQ(folder["vendarim160"], "new program");
  EXPECT_EQ(folder["vendarim"], "new launcher");
  EXPECT_EQ(folder["manual.pdf"], "%PDF-1.4 manual");
  struct stat st {};
  ASSERT_EQ(::stat("vendarim160", &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
  // The older numbered programs down to the first gap; the running one
  // stays.
  EXPECT_EQ(folder.count("vendarim158"), 0u);
  EXPECT_EQ(folder.count("vendarim157"), 0u);
  EXPECT_EQ(folder.count("vendarim155"), 1u);
  EXPECT_EQ(folder.count("vendarim159"), 1u);
  for (const auto& [name, bytes] : folder) {
    EXPECT_NE(name.rfind("ATUALIZA", 0), 0u) << name;
  }
  // With the version raised every table is closed: the main menu opens the
  // access tables again at its next pass.
  for (const char* alias : {"UG", "GU", "US"}) {
    EXPECT_EQ(ui::TheWorkAreas().Find(alias), nullptr) << alias;
  }
  EXPECT_DOUBLE_EQ(DataVersion(), 1.6);
}

// The operator keeps the program folder to himself. At a clerk's station
// (a child that cannot pass over permissions: root drops to nobody) the
// update is fetched, its signature checked, and it is left in the data
// folder with the operator's command; nothing else changes. The operator's
// command then checks it again and installs it; a drop that a clerk
// replaced meanwhile is refused.
TEST_F(UpdateTest, AReadOnlyProgramFolderLeavesTheVerifiedUpdateToTheOperator) {
  Publish("1.6");
  PublishArchive(Release(), "release.pem");
  const std::string data = ui::TheWorkAreas().default_dir();
  const std::string pending = data + "/ATUALIZACAO";
  ASSERT_EQ(::chmod(data.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(prog_.path().c_str(), 0555), 0);
  for (std::string up = data.substr(0, data.rfind('/')); up.size() > 4;
       up = up.substr(0, up.rfind('/'))) {
    ASSERT_EQ(::chmod(up.c_str(), 0755), 0) << up;  // our own test folders
  }
  const auto before = Folder();
  TempDir station_temp;  // the clerk's TEMPQV, where the version file goes
  ASSERT_EQ(::chmod(station_temp.path().c_str(), 0777), 0);
  // The new version's alert, "Sim", the download box, the refusal's alert
  // and the box with the command.
  const int rc = testpeers::RunUnprivileged([&] {
    expr::Interpreter::Get().names().SetPublic("XTEMP",
                                               Value::Text(station_temp.path() + "/"));
    Keys({term::kKeyEnter, term::kKeyEnter, term::kKeyEnter, term::kKeyF12,
          term::kKeyEnter, term::kKeyF12});
    CheckVer(false);
    if (snapshots_.size() != 2) return 10 + static_cast<int>(snapshots_.size());
    if (!snapshots_[0].Shows("A PASTA DO PROGRAMA NÃO PODE SER ALTERADA POR"_cp)) return 20;
    const Snapshot& box = snapshots_[1];
    for (const std::string& line :
         {"ATUALIZAÇÃO PENDENTE"_cp, "Assinatura conferida: a atualização v1.6 é do Vendarim."_cp,
          "Ela ficou guardada na pasta ATUALIZACAO da pasta de dados."_cp,
          "./vendarim159 --instala-atualizacao"_cp, "  " + data.substr(0, 70)}) {
      if (!box.Shows(line)) {
        for (const std::string& r : box.rows) std::fprintf(stderr, "%s\n", base::Cp850ToUtf8(r).c_str());
        return 30;
      }
    }
    return 0;
  });
  ::chmod(prog_.path().c_str(), 0755);
  ASSERT_EQ(rc, 0) << "1x snapshots, 20 no refusal, 30 a line of the box missing";
  EXPECT_EQ(Folder(), before);
  EXPECT_DOUBLE_EQ(DataVersion(), 1.59);
  EXPECT_EQ(ReadFileBytes(pending + "/vendarim.zip"),
            ReadFileBytes(ftp_root_ / "root/vendarim/vendarim.zip"));
  EXPECT_EQ(ReadFileBytes(pending + "/vendarim.zip.sig"),
            ReadFileBytes(ftp_root_ / "root/vendarim/vendarim.zip.sig"));

  // A drop replaced by a clerk: refused, nothing changes.
  const std::string verified = ReadFileBytes(pending + "/vendarim.zip");
  PublishArchive({{"vendarim160", "a clerk's program"}}, "");
  WriteFileBytes(pending + "/vendarim.zip",
                 ReadFileBytes(ftp_root_ / "root/vendarim/vendarim.zip"));
  std::FILE* out = std::tmpfile();
  EXPECT_EQ(InstallPendingUpdate(data, "1.59", out), 1);
  EXPECT_EQ(Folder(), before);
  EXPECT_DOUBLE_EQ(DataVersion(), 1.59);

  // The operator's command on the verified drop.
  WriteFileBytes(pending + "/vendarim.zip", verified);
  EXPECT_EQ(InstallPendingUpdate(data, "1.59", out), 0);
  std::rewind(out);
  std::string said(4096, '\0');
  said.resize(std::fread(said.data(), 1, said.size(), out));
  std::fclose(out);
  EXPECT_NE(said.find("ATUALIZAÇÃO RECUSADA: ASSINATURA INVÁLIDA OU AUSENTE"), std::string::npos)
      << said;
  EXPECT_NE(said.find("Vendarim v1.60 instalado"), std::string::npos) << said;
  auto folder = Folder();
  EXPECT_EQ(folder["vendarim160"], "new program");
  EXPECT_EQ(folder["vendarim"], "new launcher");
  EXPECT_EQ(folder.count("vendarim158"), 0u);
  EXPECT_EQ(folder.count("vendarim159"), 1u);
  EXPECT_DOUBLE_EQ(DataVersion(), 1.6);
  EXPECT_FALSE(os::FileExists(pending + "/vendarim.zip"));
  EXPECT_FALSE(os::FileExists(pending + "/vendarim.zip.sig"));
}

// The archive of an earlier attempt is deleted before the new download
// starts, also when the new one then fails.
TEST_F(UpdateTest, AnEarlierArchiveGoesBeforeTheDownload) {
  Publish("1.6");
  WriteFileBytes(prog_ / "vendarim.zip", "archive of an earlier attempt");
  // The new version's alert, "Sim", then the failure (nothing listed).
  Keys({term::kKeyEnter, term::kKeyEnter, term::kKeyF12, term::kKeyEnter});
  CheckVer(false);
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_TRUE(snapshots_[0].Shows("FALHA NO DOWNLOAD"));
  EXPECT_FALSE(os::FileExists(prog_ / "vendarim.zip"));
  EXPECT_DOUBLE_EQ(DataVersion(), 1.59);
}

TEST_F(UpdateTest, RefusedArchivesChangeNothing) {
  Publish("1.6");
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> entries;
    const char* key;
    bool tamper;
    const char* message;
  } cases[] = {
      {"unsigned", Release(), "", false,
       "ATUALIZAÇÃO RECUSADA: ASSINATURA INVÁLIDA OU AUSENTE"},
      {"foreign key", Release(), "foreign.pem", false,
       "ATUALIZAÇÃO RECUSADA: ASSINATURA INVÁLIDA OU AUSENTE"},
      {"tampered", Release(), "release.pem", true,
       "ATUALIZAÇÃO RECUSADA: ASSINATURA INVÁLIDA OU AUSENTE"},
      {"without the version's program",
       {{"vendarim", "new launcher"}, {"manual.pdf", "manual"}},
       "release.pem",
       false,
       "Problema ao descompactar o arquivo 'vendarim.zip'"},
      {"a foreign file",
       {{"vendarim160", "new"}, {"LEIAME.TXT", "x"}},
       "release.pem",
       false,
       "Problema ao descompactar o arquivo 'vendarim.zip'"},
  };
  const auto before = Folder();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PublishArchive(c.entries, c.key);
    if (c.tamper) {
      const std::string zip = ftp_root_ / "root/vendarim/vendarim.zip";
      std::string bytes = ReadFileBytes(zip);
      bytes[bytes.size() / 2] ^= 0x01;
      WriteFileBytes(zip, bytes);
    }
    snapshots_.clear();
    RunUpdate();
    ASSERT_EQ(snapshots_.size(), 1u);
    EXPECT_TRUE(snapshots_[0].Shows(base::Utf8ToCp850(c.message)));
    EXPECT_TRUE(Folder() == before);
    EXPECT_DOUBLE_EQ(DataVersion(), 1.59);
  }
}

// Entries that name an allowed file but are not plain files of the
// folder: a path out of it, a symbolic link (unpacked it would be a plain
// file holding the link's target, or a link to anywhere).
TEST_F(UpdateTest, AnArchiveWithAPathOrALinkEntryIsRefused) {
  Publish("1.6");
  const std::string zip = ftp_root_ / "root/vendarim/vendarim.zip";
  struct Case {
    const char* what;
    const char* script;
  } cases[] = {
      {"a path out of the folder", "z.writestr('../vendarim','evil')\n"},
      {"a symbolic link",
       "i=zipfile.ZipInfo('vendarim')\n"
       "i.create_system=3\n"
       "i.external_attr=(0o120777<<16)\n"
       "z.writestr(i,'/etc/passwd')\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string out;
    ASSERT_EQ(RunProgram({"/usr/bin/python3", "-c",
                          std::string("import zipfile,sys\n"
                                      "z=zipfile.ZipFile(sys.argv[1],'w')\n"
                                      "z.writestr('vendarim160','new')\n") +
                              c.script + "z.close()\n",
                          zip},
                         &out),
              0)
        << out;
    Sign(zip, "release.pem");
    const auto before = Folder();
    snapshots_.clear();
    RunUpdate();
    ASSERT_EQ(snapshots_.size(), 1u);
    EXPECT_TRUE(snapshots_[0].Shows(
        "Problema ao descompactar o arquivo 'vendarim.zip'"));
    EXPECT_TRUE(Folder() == before);
    struct stat st {};
    EXPECT_NE(::stat((prog_.path() + "/../vendarim").c_str(), &st), 0);
    ASSERT_EQ(::lstat("vendarim", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_DOUBLE_EQ(DataVersion(), 1.59);
  }
}

TEST_F(UpdateTest, OnlyTheSupervisorGroupDownloads) {
  Publish("1.6");
  PublishArchive(Release(), "release.pem");
  expr::Interpreter::Get().names().SetPublic("XOPERADOR", Value::Text("999"));
  const auto before = Folder();
  Keys({term::kKeyEnter, term::kKeyF12, term::kKeyEnter});
  CheckVer(false);
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_TRUE(snapshots_[0].Shows("Somente um usuário do grupo supervisor"_cp));
  EXPECT_TRUE(Folder() == before);
  EXPECT_DOUBLE_EQ(DataVersion(), 1.59);
}

TEST_F(UpdateTest, CheckVerScreens) {
  // The same version: an alert, or the message bar in the quiet form.
  Publish("1.59");
  Keys({term::kKeyF12, term::kKeyEnter});
  CheckVer(false);
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_TRUE(snapshots_[0].Shows("VOCÊ TEM A VERSÃO ATUAL! v1.59"_cp));
  snapshots_.clear();
  CheckVer(true);
  TakeSnapshot();
  const Snapshot& quiet = snapshots_[0];
  const int bar = quiet.screen_rows - 1;
  EXPECT_NE(quiet.rows[bar].find("VOCÊ TEM A VERSÃO ATUAL! v1.59"_cp),
            std::string::npos);
  // A newer one is offered; "Não" downloads nothing.
  Publish("1.6");
  snapshots_.clear();
  Keys({term::kKeyF12, term::kKeyEnter, term::kKeyRight, term::kKeyEnter});
  CheckVer(true);
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_TRUE(snapshots_[0].Shows("HÁ UMA ATUALIZAÇÃO DISPONÍVEL! v1.6"_cp));
  EXPECT_FALSE(os::FileExists("vendarim.zip"));
  // No server: the connection alert, also in the quiet form, with the
  // reason on the message bar.
  server_.Stop();
  snapshots_.clear();
  Keys({term::kKeyF12, term::kKeyEnter});
  CheckVer(true);
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_TRUE(snapshots_[0].Shows(
      "Não foi possível verificar a versão atual do sistema"_cp));
  EXPECT_EQ(snapshots_[0].rows[24],
            Centred("O servidor FTP recusou a conexão ou não foi encontrado."_cp));
  // The check after each login logs nothing: the exit would report a
  // program error every time the office is without a connection.
  EXPECT_EQ(TakeErrorLog(), "");
}

// A download that would not end, or not as listed: a slow server past the
// time limit of the archive's size, Esc in the progress window, a server
// that sends more than its listing said. Each ends with its message and
// leaves the program folder and the data version as they were.
TEST_F(UpdateTest, ADownloadEndsAtItsTimeLimitAtEscAndPastItsListedSize) {
  Publish("1.6");
  PublishArchive(Release(), "release.pem");
  net::FtpOptions pace;
  pace.transfer_base = std::chrono::milliseconds(1000);
  pace.floor_bytes_per_second = 500;
  SetTransferOptionsForTesting(pace);
  struct Case {
    const char* what;
    std::vector<std::string> server;
    std::vector<int> keys;  // after the two answers that start the download
    const char* alert;
    const char* bar;
  } cases[] = {
      {"slow server", {"--rate", "20"}, {term::kKeyF12, term::kKeyEnter},
       "FALHA NO DOWNLOAD",
       "Tempo esgotado: o servidor FTP não respondeu a tempo."},
      {"Esc", {"--rate", "20"},
       {term::kKeyEsc, term::kKeyF12, term::kKeyEnter}, "DOWNLOAD CANCELADO",
       "Transferência cancelada (Esc). O arquivo parcial foi apagado."},
      {"more than listed", {"--listed-size", "100"},
       {term::kKeyF12, term::kKeyEnter}, "FALHA NO DOWNLOAD",
       "O servidor enviou mais que o tamanho listado. Transferência "
       "interrompida."},
  };
  const auto before = Folder();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"--root", ftp_root_.path(), "--user",
                                     "vendarim", "--password", "s3cret!"};
    args.insert(args.end(), c.server.begin(), c.server.end());
    Peer hostile("ftp_server.py", args);
    ASSERT_TRUE(hostile.Start()) << hostile.error();
    expr::Interpreter::Get().names().SetPublic(
        "NFTPPORT", Value::Number(hostile.port()));
    snapshots_.clear();
    Keys({term::kKeyEnter, term::kKeyEnter});
    Keys(c.keys);
    CheckVer(false);
    ASSERT_EQ(snapshots_.size(), 1u);
    const Snapshot& s = snapshots_[0];
    EXPECT_TRUE(s.Shows(c.alert));
    EXPECT_NE(s.rows[s.screen_rows - 1].find(base::Utf8ToCp850(c.bar)),
              std::string::npos)
        << s.rows[s.screen_rows - 1];
    EXPECT_TRUE(Folder() == before);
    EXPECT_DOUBLE_EQ(DataVersion(), 1.59);
    // Esc is the clerk's, not a failure to log.
    const std::string log = TakeErrorLog();
    EXPECT_EQ(log.empty(), std::string(c.what) == "Esc") << log;
  }
}

// Atualização and F1 with each failure a server on 127.0.0.1 can give:
// the reason in the system's own words, the whole message bar row, and the
// library's text in the error log (never a password); a server that is not
// set is not logged, nothing having been asked of it.
TEST_F(UpdateTest, EachFailureIsSaidInItsOwnWords) {
  Peer silent("silent_server.py", {});
  ASSERT_TRUE(silent.Start()) << silent.error();
  net::FtpOptions quick;
  quick.reply_timeout = std::chrono::milliseconds(1000);
  SetTransferOptionsForTesting(quick);
  // The update server holds neither the version file nor the manual.
  struct Case {
    const char* what;
    std::string host;
    int port;  // 0: the test server's
    std::string password;
    const char* words;
    const char* logged;  // "" when nothing is logged
  } cases[] = {
      {"no server set", "", 0, "s3cret!",
       "Servidor FTP não configurado: faltam o endereço, o usuário ou a senha.",
       ""},
      {"refused port", "127.0.0.1", 1, "s3cret!",
       "O servidor FTP recusou a conexão ou não foi encontrado.",
       "UNAVAILABLE: FTP log-in to 127.0.0.1: "},
      {"wrong login", "127.0.0.1", 0, "errada!",
       "O servidor FTP recusou o acesso: confira o usuário e a senha.",
       "(server: 530 "},
      {"silent server", "127.0.0.1", silent.port(), "s3cret!",
       "Tempo esgotado: o servidor FTP não respondeu a tempo.",
       "TIMEOUT: FTP log-in to 127.0.0.1: "},
      {"missing file", "127.0.0.1", 0, "s3cret!",
       "Arquivo ou pasta não encontrado no servidor FTP.", "NOT_FOUND: FTP "},
  };
  auto& names = expr::Interpreter::Get().names();
  // The check's hold, which no alert holds, is seen at its wait.
  backend_->WatchWaits([this](double seconds) {
    if (seconds == kFailureHoldSeconds) TakeSnapshot();
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    names.SetPublic("CFTPSERVER", Value::Text(c.host));
    names.SetPublic("NFTPPORT", Value::Number(c.port ? c.port : server_.port()));
    names.SetPublic("CFTPPASS", Value::Text(c.password));
    const std::string bar = Centred(base::Utf8ToCp850(c.words));
    const bool connects = std::string(c.what) == "missing file";
    // Atualização: the alert over the reason; a version file that does not
    // come is said on the bar alone, until a key, which stays.
    snapshots_.clear();
    if (connects) {
      // A key typed two seconds into the hold.
      backend_->FeedKeyAt(base::Clock::Seconds() + 2, 'X');
    } else {
      Keys({term::kKeyF12, term::kKeyEnter});
    }
    CheckVer(false);
    ASSERT_EQ(snapshots_.size(), 1u);
    EXPECT_EQ(snapshots_[0].rows[24], bar);
    if (connects) {
      EXPECT_EQ(term::TheKeyboard().Inkey(), 'X');
    } else {
      EXPECT_TRUE(snapshots_[0].Shows(
          "Não foi possível verificar a versão atual do sistema"_cp));
    }
    // F1: the reason in the manual's colours, over the alert that there is
    // no manual to open.
    Keys({term::kKeyF12, term::kKeyEnter});
    Help();
    ASSERT_EQ(snapshots_.size(), 2u);
    const Snapshot& help = snapshots_[1];
    EXPECT_TRUE(help.Shows(
        "O arquivo não existe. Não foi possível fazer o download"_cp));
    EXPECT_EQ(help.rows[24], bar);
    for (int col = 0; col < 80; ++col)
      EXPECT_EQ(help.Colour(24, col), "W+/BG") << col;
    // Twice logged (Atualização, F1), or not at all.
    const std::string log = TakeErrorLog();
    if (*c.logged == 0) {
      EXPECT_EQ(log, "");
    } else {
      size_t first = log.find(c.logged);
      ASSERT_NE(first, std::string::npos) << log;
      EXPECT_NE(log.find(c.logged, first + 1), std::string::npos) << log;
    }
    EXPECT_EQ(log.find("s3cret!"), std::string::npos) << log;
    EXPECT_EQ(log.find("errada!"), std::string::npos) << log;
  }
  backend_->WatchWaits(nullptr);
}

// A download that the disk cannot take (the free space the FTP client
// reads, all but its reserve taken) is stopped before a byte comes and
// said as a full disk; the program folder stays as it was.
TEST_F(UpdateTest, ADownloadIntoAFullDiskIsSaid) {
  Publish("1.6");
  PublishArchive(Release(), "release.pem");
  const auto before = Folder();
  // The version file finds room; the archive does not.
  int reads = 0;
  net::SetFreeSpaceForTesting([&reads](const std::string&) {
    return reads++ == 0 ? net::kFreeSpaceReserve * 2 : net::kFreeSpaceReserve + 10;
  });
  struct Reset {
    ~Reset() { net::SetFreeSpaceForTesting(nullptr); }
  } reset;
  Keys({term::kKeyEnter, term::kKeyEnter, term::kKeyF12, term::kKeyEnter});
  CheckVer(false);
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_TRUE(snapshots_[0].Shows("FALHA NO DOWNLOAD"));
  EXPECT_EQ(snapshots_[0].rows[24],
            Centred("Disco cheio ou sem permissão: o arquivo não pôde ser gravado."_cp));
  EXPECT_TRUE(Folder() == before);
  EXPECT_DOUBLE_EQ(DataVersion(), 1.59);
  EXPECT_NE(TakeErrorLog().find("IO_ERROR: FTP download of "), std::string::npos);
}

// The check after each login: whatever the server announces, its wait is
// bounded by what a version file can be, in bytes and in time.
TEST(VersionCheckOptionsTest, EveryWaitIsHeldToTheCheckBound) {
  using std::chrono::milliseconds;
  for (int64_t base_ms : {int64_t{60000}, int64_t{3600000}, int64_t{2000}}) {
    SCOPED_TRACE(base_ms);
    net::FtpOptions update;
    update.transfer_base = milliseconds(base_ms);
    update.reply_timeout = milliseconds(base_ms);
    update.stall_timeout = std::chrono::seconds(base_ms / 1000);
    SetTransferOptionsForTesting(update);
    const net::FtpOptions o = VersionCheckOptions();
    // Two requests, the log-in and the version file, each held whole.
    EXPECT_GT(o.request_limit.count(), 0);
    EXPECT_LE(2 * o.request_limit, kVersionCheckTime);
    EXPECT_LE(net::TransferTimeLimit(kVersionFileMaxBytes, o),
              kVersionCheckTime);
    EXPECT_LE(o.reply_timeout, o.request_limit);
    EXPECT_LE(o.stall_timeout, o.request_limit);
    EXPECT_LE(o.connect_timeout, o.request_limit);
    // A shorter wait of the update's own stays as it is.
    EXPECT_EQ(o.transfer_base, std::min(update.transfer_base,
                                        milliseconds(kVersionCheckTime) / 2));
  }
  SetTransferOptionsForTesting(net::FtpOptions());
}

// A server that drips the version file, or announces a huge one, ends the
// check by the transfer's own bound; Esc ends it at once, and a key that is
// not Esc stays for the next screen.
TEST_F(UpdateTest, TheVersionCheckEndsAtItsBoundAndAtEsc) {
  // Forty bytes at two a second would take twenty seconds.
  WriteFileBytes(ftp_root_ / "root/keys/vendarim.txt",
                 "1.59\r\n" + std::string(34, ' '));
  net::FtpOptions pace;
  pace.transfer_base = std::chrono::milliseconds(1000);
  SetTransferOptionsForTesting(pace);
  auto account = [](int port) {
    net::FtpAccount a;
    a.host = "127.0.0.1";
    a.port = port;
    a.user = "vendarim";
    a.password = "s3cret!";
    return a;
  };
  std::vector<std::string> args = {"--root", ftp_root_.path(), "--user",
                                   "vendarim", "--password", "s3cret!",
                                   "--rate", "2"};
  Peer drip("ftp_server.py", args);
  ASSERT_TRUE(drip.Start()) << drip.error();
  args.insert(args.end(), {"--announce", "1073741824"});
  Peer huge("ftp_server.py", args);
  ASSERT_TRUE(huge.Start()) << huge.error();
  {
    net::FtpClient ftp(account(huge.port()), VersionCheckOptions());
    ASSERT_TRUE(ftp.Connect().ok());
    auto got = FetchNewestVersion(ftp);
    EXPECT_EQ(got.status().code(), StatusCode::kCorrupt)
        << got.status().ToString();
    EXPECT_FALSE(os::FileExists("vendarim.txt"));
  }
  {
    net::FtpClient ftp(account(drip.port()), VersionCheckOptions());
    ASSERT_TRUE(ftp.Connect().ok());
    auto got = FetchNewestVersion(ftp);
    EXPECT_EQ(got.status().code(), StatusCode::kTimeout)
        << got.status().ToString();
    EXPECT_FALSE(os::FileExists("vendarim.txt"));
  }
  // Esc through the routine, with the update's own pace, which alone would
  // wait for the whole drip: the check ends, says nothing more and takes
  // the key.
  SetTransferOptionsForTesting(net::FtpOptions());
  auto& names = expr::Interpreter::Get().names();
  names.SetPublic("NFTPPORT", Value::Number(drip.port()));
  Keys({term::kKeyEsc});
  CheckVer(true);
  EXPECT_EQ(term::TheKeyboard().NextKey(), 0);
  EXPECT_TRUE(snapshots_.empty());
  TakeSnapshot();
  const Snapshot& s = snapshots_[0];
  EXPECT_NE(s.rows[s.screen_rows - 1].find("Verificando se há uma nova versão..."_cp),
            std::string::npos)
      << s.rows[s.screen_rows - 1];
  EXPECT_FALSE(os::FileExists("vendarim.txt"));
  // Another key is not the check's: it waits for the next screen.
  Publish("1.59");
  names.SetPublic("NFTPPORT", Value::Number(server_.port()));
  Keys("X");
  CheckVer(true);
  EXPECT_EQ(term::TheKeyboard().Inkey(), 'X');
}

TEST_F(UpdateTest, HelpDownloadsTheManualAndOpensItThroughTheLauncher) {
  WriteFileBytes(ftp_root_ / "root/vendarim/manual.pdf", "%PDF-1.4 novo");
  const std::string opener = prog_ / "abre.sh";
  WriteFileBytes(opener,
                 "#!/bin/sh\necho \"$@\" > \"" + (prog_ / "aberto") + "\"\n");
  ASSERT_EQ(::chmod(opener.c_str(), 0755), 0);
  SetManualLauncherForTesting(opener);
  // No local manual: the download is offered, then the launcher opens it.
  Keys({term::kKeyF12, term::kKeyEnter});
  Help();
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_TRUE(
      snapshots_[0].Shows("Há uma nova versão do manual, baixar agora?"_cp));
  EXPECT_EQ(ReadFileBytes("manual.pdf"), "%PDF-1.4 novo");
  EXPECT_EQ(ReadFileBytes(prog_ / "aberto"), "manual.pdf\n");
  // No connection and no manual: the alert, nothing opened.
  ::unlink("manual.pdf");
  ::unlink((prog_ / "aberto").c_str());
  server_.Stop();
  snapshots_.clear();
  Keys({term::kKeyF12, term::kKeyEnter});
  Help();
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_TRUE(snapshots_[0].Shows(
      "O arquivo não existe. Não foi possível fazer o download"_cp));
  EXPECT_EQ(snapshots_[0].rows[24],
            Centred("O servidor FTP recusou a conexão ou não foi encontrado."_cp));
  EXPECT_FALSE(os::FileExists(prog_ / "aberto"));
}

// The server's manual against the local copy: the listed time moves back
// three hours, and times less than two minutes apart count as equal. The
// download is offered only for a newer manual; the local one is opened
// either way.
TEST_F(UpdateTest, HelpOffersOnlyANewerManual) {
  const std::string remote = ftp_root_ / "root/vendarim/manual.pdf";
  WriteFileBytes(remote, "%PDF-1.4 novo");
  // Yesterday at 13:00 on the server: 10:00 here.
  const time_t day = std::time(nullptr) / 86400 * 86400 - 86400;
  const time_t listed = day + 13 * 3600;
  // The listing gives the day without its year: the program's clock on
  // today tells which year it is.
  std::tm today{};
  const time_t now = day + 86400;
  gmtime_r(&now, &today);
  base::Clock::SetFixed(
      base::Date::FromYmd(today.tm_year + 1900, today.tm_mon + 1, today.tm_mday),
      12 * 3600);
  timeval tv[2] = {{listed, 0}, {listed, 0}};
  ASSERT_EQ(::utimes(remote.c_str(), tv), 0);
  const std::string opener = prog_ / "abre.sh";
  WriteFileBytes(opener,
                 "#!/bin/sh\necho \"$@\" > \"" + (prog_ / "aberto") + "\"\n");
  ASSERT_EQ(::chmod(opener.c_str(), 0755), 0);
  SetManualLauncherForTesting(opener);
  const char* old_tz = std::getenv("TZ");
  const std::string saved_tz = old_tz ? old_tz : "";
  ::setenv("TZ", "UTC0", 1);
  ::tzset();
  struct Case {
    const char* name;
    time_t local;
    bool offered;
  } cases[] = {
      {"local copy of 10:01 the same day", day + 10 * 3600 + 60, false},
      {"local copy of 9:58 the same day", day + 9 * 3600 + 58 * 60, true},
      {"local copy of two days before", day - 2 * 86400 + 12 * 3600, true},
      {"local copy of a later day", day + 86400 + 8 * 3600, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(prog_ / "manual.pdf", "%PDF-1.4 local");
    timeval lt[2] = {{c.local, 0}, {c.local, 0}};
    ASSERT_EQ(::utimes((prog_ / "manual.pdf").c_str(), lt), 0);
    ::unlink((prog_ / "aberto").c_str());
    snapshots_.clear();
    // Offered: "Não" keeps the local copy.
    if (c.offered) Keys({term::kKeyF12, term::kKeyEsc});
    Help();
    if (c.offered) {
      ASSERT_EQ(snapshots_.size(), 1u);
      EXPECT_TRUE(snapshots_[0].Shows(
          "Há uma nova versão do manual, baixar agora?"_cp));
    } else {
      EXPECT_EQ(snapshots_.size(), 0u);
      EXPECT_NE(backend_->Text(24).find("Você já tem o manual mais recente!"_cp),
                std::string::npos)
          << backend_->Text(24);
    }
    EXPECT_EQ(ReadFileBytes("manual.pdf"), "%PDF-1.4 local");
    EXPECT_EQ(ReadFileBytes(prog_ / "aberto"), "manual.pdf\n");
  }
  if (old_tz) ::setenv("TZ", saved_tz.c_str(), 1); else ::unsetenv("TZ");
  ::tzset();
}

}  // namespace
}  // namespace vendarim::maintenance
