#include "maintenance/backup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <memory>

#include "base/text.h"
#include "archive/zip_archive.h"
#include "base/clock.h"
#include "base/cp850.h"
#include "dbf/locks.h"
#include "dbf/table.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "runtime/access_tables.h"
#include "runtime/frame.h"
#include "runtime/installation_settings.h"
#include "maintenance/maintenance_ops.h"
#include "runtime/public_state.h"
#include "maintenance/backup_rule.h"
#include "runtime/settings_secret.h"
#include "os/files.h"
#include "os/held_temporary.h"
#include "maintenance/restore.h"
#include "schema/catalogue.h"
#include "schema/migration.h"
#include "schema/schema_check.h"
#include "term/terminal.h"
#include "tui/alert.h"
#include "tui/get.h"
#include "tui/menu.h"
#include "tui/read.h"
#include "tui/secret.h"
#include "ui/record_helpers.h"
#include "ui/tables.h"
#include "ui/window_kit.h"

namespace vendarim::maintenance {
namespace {

using namespace vendarim::literals;
using expr::Value;

std::string SettingsText(std::string_view field) {
  dbf::WorkArea* ug = ui::TheWorkAreas().Find("UG");
  if (ug == nullptr) return {};
  auto v = ug->GetField(field);
  return v.ok() && v->is_text() ? base::AllTrim(v->text()) : std::string();
}

double SettingsNumber(std::string_view field) {
  dbf::WorkArea* ug = ui::TheWorkAreas().Find("UG");
  if (ug == nullptr) return 0;
  auto v = ug->GetField(field);
  return v.ok() && v->is_number() ? v->number() : 0;
}

std::string BackupFolder() { return schema::DataPath("BAK"); }

// File date and time of an archive in local time.
bool FileDate(const std::string& path, base::Date* date, std::string* time) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  std::tm tm{};
  localtime_r(&st.st_mtime, &tm);
  *date = base::Date::FromYmd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min,
                tm.tm_sec);
  *time = buf;
  return true;
}

// The pause between log lines lets the user read them; it leaves typed
// keys for the questions that follow.
void Pause() {
  if (base::Clock::IsFixed()) {
    base::Clock::Advance(0.1);
  } else {
    ::usleep(100000);
  }
}

// Blanks the rest of the cursor's row: the log goes over whatever the rows
// held before (the start-up's own log), and no tail of it may stay.
void ClearRestOfRow() {
  term::Screen& s = term::TheScreen();
  if (s.Col() < s.Cols()) s.Clear(s.Row(), s.Col(), s.Row(), s.Cols() - 1);
}

void Log(std::string_view line) {
  term::TheScreen().OutLine(line);
  ClearRestOfRow();
  Pause();
}

// A key waiting in the type-ahead buffer, left there; keys bound to a
// routine fire (as wherever the program waits for a key) and are taken.
int PeekKey() {
  term::Keyboard& keys = term::TheKeyboard();
  for (int k = keys.NextKey(); k != 0; k = keys.NextKey()) {
    if (k == term::kKeyEsc || !keys.IsBound(k)) return k;
    (void)keys.Inkey();
  }
  return 0;
}

// Looks through the keys typed so far, without waiting: keys bound to a
// routine fire (as wherever the program waits for a key), an Esc is taken
// (true), and every other key stays in the type-ahead buffer, in its order,
// for the screen that follows.
bool EscTyped() {
  term::Keyboard& keys = term::TheKeyboard();
  std::vector<int> kept;
  bool esc = false;
  for (int k = keys.Inkey(term::Hotkeys::kIgnore); k != 0;
       k = keys.Inkey(term::Hotkeys::kIgnore)) {
    if (!esc && k == term::kKeyEsc) {
      esc = true;
    } else if (!keys.RunBinding(k)) {
      kept.push_back(k);
    }
  }
  for (int k : kept) keys.PutKey(k);
  return esc;
}

// A message the clerk must read stays until a key or `seconds`; the key is
// left for the screen that follows.
void Linger(double seconds) {
  for (double waited = 0; waited < seconds && PeekKey() == 0; waited += 0.1) {
    Pause();
  }
}

std::string Megabytes(std::uint64_t bytes) {
  double mb = static_cast<double>(bytes) / (1024.0 * 1024.0);
  char buf[64];
  if (bytes % (1024 * 1024) == 0) {
    std::snprintf(buf, sizeof buf, "%.0f", mb);
  } else {
    std::snprintf(buf, sizeof buf, "%.2f", mb);
  }
  return buf;
}

// Both password fields; "" when the user left with Esc.
std::string AskPassword() {
  term::Screen& s = term::TheScreen();
  for (;;) {
    ui::MsgRoda(
        "CUIDADO: Este backup só poderá ser descompactado com essa senha!"_cp);
    const std::string saved = s.SaveScreen();
    ui::TrJanela(16, 7, 19, 34, "GR+/R", "COLOQUE UMA SENHA", true);
    std::string first = tui::ReadSecret(17, 12, "Senha.:", 10);
    bool esc1 = term::TheKeyboard().LastKey() == term::kKeyEsc;
    std::string second = tui::ReadSecret(18, 12, "Repita:", 10);
    bool esc2 = term::TheKeyboard().LastKey() == term::kKeyEsc;
    s.RestoreScreen(saved);
    if (esc1 && esc2) return {};
    if (first == second && !base::AllTrim(first).empty()) {
      ui::MsgRoda("Senhas conferem");
      return base::AllTrim(first);
    }
    ui::MsgRoda(
        "Você precisa digitar exatamente a mesma senha duas vezes para confirmá-la."_cp);
    (void)tui::Alert("SENHAS VAZIAS OU NÃO CONFEREM"_cp);
  }
}

// The table a file of the data folder belongs to: its path without the
// extension, in upper case; "" for a file that is no table's.
std::string TableKey(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    return {};
  }
  const std::string ext = base::Upper(path.substr(dot));
  if (ext != ".DBF" && ext != ".FPT" && ext != ".CDX") return {};
  return base::Upper(path.substr(0, dot));
}

std::string BareName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The temporary folder: the folder part of XTEMP (which may run on into a
// file-name start), else the system's.
std::string TempFolder() {
  const std::string temp = expr::Interpreter::Get().names().Text("XTEMP");
  const size_t slash = temp.rfind('/');
  if (slash != std::string::npos) return slash == 0 ? "/" : temp.substr(0, slash);
  const char* env = std::getenv("TMPDIR");
  return env != nullptr && *env != 0 ? env : "/tmp";
}

constexpr char kStagingStem[] = "VNDBACKUP";

// Inside a round of tries (kHoldRoundSeconds) the lock is tried every
// kTryMicros; the clerk's screen and keys are looked at between rounds.
constexpr useconds_t kTryMicros = 2000;

// Invariant 5: one table held still while its files are copied. Every lock
// is taken without waiting in the kernel; a failed try says who is in the
// way.
class TableHold {
 public:
  ~TableHold() { Release(); }

  // One try: ok when held; Busy/Locked with `*holder` the clerk's words for
  // who is in the way.
  Status Try(const std::string& dbf_path, std::string* holder) {
    if (table_ == nullptr) {
      auto table = dbf::Table::Open(dbf_path);
      if (!table.ok()) {
        if (table.status().code() == StatusCode::kBusy) {
          *holder = "a tabela está aberta com exclusividade em outra estação"_cp;
        }
        return table.status();
      }
      table_ = std::move(*table);
    }
    const int fd = table_->fd();
    Status st = table_->LockFile(false);
    if (!st.ok()) {
      *holder = Holder(fd);
      return st;
    }
    // The index byte shared keeps a repair out while the files are read.
    // Not waited for: a writer that has it is one this hold stops.
    st = dbf::OfdLock(fd, dbf::kIndexByte, 1, dbf::LockKind::kShared, false);
    if (!st.ok()) {
      (void)table_->UnlockAll();
      *holder = "os índices da tabela estão em uso em outra estação"_cp;
      return st;
    }
    index_held_ = true;
    return Status::Ok();
  }

  // Unlocks and closes the table.
  void Release() {
    if (table_ != nullptr) {
      if (index_held_) (void)dbf::OfdUnlock(table_->fd(), dbf::kIndexByte, 1);
      (void)table_->UnlockAll();
    }
    index_held_ = false;
    table_.reset();
  }

 private:
  // The lock protocol tells which range is held, not by whom: a record lock
  // names its record, the whole range is somebody's file lock.
  static std::string Holder(int fd) {
    auto at = dbf::OfdConflict(fd, dbf::kRecordBase, dbf::kRecordSpan,
                               dbf::LockKind::kExclusive);
    if (at.ok() && *at > dbf::kRecordBase) {
      return "o registro "_cp + std::to_string(*at - dbf::kRecordBase) +
             " está em uso em outra estação"_cp;
    }
    if (at.ok() && *at == dbf::kRecordBase) {
      return "a tabela está bloqueada por outra estação"_cp;
    }
    return "a tabela está em uso em outra estação"_cp;
  }

  std::unique_ptr<dbf::Table> table_;
  bool index_held_ = false;
};

// The files of one table taken into `staging` as one state, under the hold,
// which is given up as soon as they are copied. `wait` decides whether to go
// on trying.
Status StageTable(const std::vector<std::string>& files,
                  const std::string& staging, const HoldWait& wait,
                  std::vector<std::string>* staged, BackupReport* report) {
  const std::string& first = files.front();
  auto dbf_path = dbf::FindFileAnyCase(first.substr(0, first.rfind('.')) + ".DBF");
  TableHold hold;
  TableWait waiting;
  waiting.file = BareName(dbf_path.ok() ? *dbf_path : files.front());
  for (bool held = !dbf_path.ok(); !held;) {
    // A round of tries, real time apart: a writer's record locks come and
    // go in moments.
    Status st;
    const int tries = base::Clock::IsFixed() ? 5 : int(kHoldRoundSeconds * 1e6 / kTryMicros);
    for (int i = 0; i < tries && !held; ++i) {
      if (i > 0) ::usleep(kTryMicros);
      st = hold.Try(*dbf_path, &waiting.holder);
      held = st.ok();
      if (held || st.code() == StatusCode::kBusy ||
          st.code() == StatusCode::kLocked) {
        continue;
      }
      // Not a table this engine opens: archived as it is; the restore
      // checks it.
      if (st.code() != StatusCode::kCorrupt) return st;
      held = true;
    }
    if (held) break;
    if (base::Clock::IsFixed()) {
      base::Clock::Advance(kHoldRoundSeconds);
    }
    waiting.waited += kHoldRoundSeconds;
    const bool go_on = wait ? wait(waiting) : waiting.waited < kDailyHoldWaitSeconds;
    if (!go_on) {
      if (report != nullptr) report->given_up = waiting;
      return Cancelled("the table " + waiting.file + " is held: " + waiting.holder);
    }
  }
  const auto start = std::chrono::steady_clock::now();
  for (const std::string& f : files) {
    const std::string to = os::JoinPath(staging, BareName(f));
    Status st = os::CloneFile(f, to);
    if (!st.ok() && st.code() != StatusCode::kNotFound) return st;
    if (st.ok()) staged->push_back(to);
  }
  hold.Release();
  if (report != nullptr) {
    report->holds.push_back(
        {waiting.file,
         std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
             .count()});
  }
  return Status::Ok();
}

// The archive checked by the rule the restore applies to it.
Status CheckWrittenArchive(const std::string& path, const std::string& logo,
                           BackupReport* report) {
  auto entries = archive::ListZip(path);
  if (!entries.ok()) return entries.status();
  struct stat st {};
  const uint64_t bytes =
      ::stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
  RestoreOutcome out =
      CheckArchiveEntries(*entries, logo, ExpansionBound(bytes, UINT64_MAX));
  if (out.status.ok()) return Status::Ok();
  if (report != nullptr) report->refused = out.said;
  return out.status;
}

}  // namespace

bool IsCatalogueTableFile(const std::string& name) {
  const std::string bare = BareName(name);
  const std::string key = TableKey(bare);
  return !key.empty() && schema::FindTable(key) != nullptr;
}

std::vector<std::string> BackupFiles(const std::string& data_dir,
                                     const std::string& logo) {
  std::vector<std::string> files;
  const std::string dir = data_dir.empty() ? "." : data_dir;
  for (const char* pattern : {"*.DBF", "*.FPT", "*.CDX"}) {
    auto names = os::ListMatching(dir, pattern);
    if (!names.ok()) continue;
    for (const std::string& n : *names) {
      if (IsCatalogueTableFile(n)) files.push_back(os::JoinPath(dir, n));
    }
  }
  std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
    const std::string ta = TableKey(a), tb = TableKey(b);
    return ta != tb ? ta < tb : a < b;
  });
  if (!logo.empty() && os::FileExists(logo)) files.push_back(logo);
  return files;
}

Result<int> RemoveDeadBackupFiles(const std::string& backup_folder,
                                  const std::string& temp_folder) {
  auto archives = os::RemoveDeadTemporaries(backup_folder, [](std::string_view stem) {
    const std::string upper = base::Upper(std::string(stem));
    return upper.rfind("BACKUP", 0) == 0 && upper.size() > 4 &&
           upper.compare(upper.size() - 4, 4, ".ZIP") == 0;
  });
  auto staging = os::RemoveDeadTemporaries(
      temp_folder, [](std::string_view stem) { return stem == kStagingStem; });
  if (!archives.ok()) return archives.status();
  if (!staging.ok()) return staging.status();
  return *archives + *staging;
}

Status WriteBackupArchive(const std::string& archive_path,
                          const std::vector<std::string>& files,
                          const std::string& password,
                          const archive::ZipProgress& progress,
                          const HoldWait& wait, BackupReport* report) {
  // The staging folder is a companion of a held temporary: a backup killed
  // half-way leaves it to the next clean-up, a live one's is never taken.
  auto held = os::HeldTemporary::Create(os::JoinPath(TempFolder(), kStagingStem));
  if (!held.ok()) return held.status();
  const std::string staging = held->Companion("d");
  if (::mkdir(staging.c_str(), 0700) != 0) {
    return ErrnoStatus("cannot create " + staging, errno);
  }
  std::vector<std::string> staged;
  std::string logo;
  for (size_t i = 0; i < files.size();) {
    const std::string key = TableKey(files[i]);
    size_t j = i + 1;
    while (!key.empty() && j < files.size() && TableKey(files[j]) == key) ++j;
    if (key.empty()) {
      logo = files[i];  // compressed from where it is: nobody writes it
      staged.push_back(files[i]);
    } else {
      const std::vector<std::string> group(files.begin() + long(i),
                                           files.begin() + long(j));
      VND_RETURN_IF_ERROR(StageTable(group, staging, wait, &staged, report));
    }
    i = j;
  }
  // Compressed outside every hold; checked before it replaces the old one.
  return archive::CreateZip(
      archive_path, staged, 9, password, progress, archive::ZipEncryption::kAes256,
      nullptr, [&logo, report](const std::string& written) {
        return CheckWrittenArchive(written, logo, report);
      });
}

RemoteTarget RemoteTargetFromSettings() {
  auto& names = expr::Interpreter::Get().names();
  RemoteTarget t;
  const std::string own = SettingsText("FTPSERVER");
  if (!own.empty()) {
    t.account.host = base::Cp850ToUtf8(own);
    t.account.port = static_cast<int>(SettingsNumber("FTPPORT"));
    t.account.user = base::Cp850ToUtf8(SettingsText("FTPUSER"));
    t.account.password =
        base::Cp850ToUtf8(runtime::RevealSetting(SettingsText("FTPPASS"), "FTPPASS"));
    t.folder = base::Cp850ToUtf8(SettingsText("FTPFOLDER"));
  } else {
    t.account.host = base::Cp850ToUtf8(base::AllTrim(names.Text("CFTPSERVER")));
    t.account.port = static_cast<int>(names.Number("NFTPPORT"));
    t.account.user = base::Cp850ToUtf8(base::AllTrim(names.Text("CFTPUSER")));
    t.account.password = base::Cp850ToUtf8(base::AllTrim(names.Text("CFTPPASS")));
    const std::string root =
        "/" + base::Cp850ToUtf8(runtime::CurrentSettings().ftp_root) + "/vendarim";
    t.clients_folder = root + "/clientes";
    t.client_folder = SettingsText("CNPJ");
    t.folder = t.clients_folder + "/" + t.client_folder;
  }
  if (t.account.port <= 0) t.account.port = 21;
  return t;
}

namespace {
net::FtpOptions& TestTransferOptions() {
  static net::FtpOptions options;
  return options;
}
}  // namespace

net::FtpOptions TransferOptions() { return TestTransferOptions(); }

void SetTransferOptionsForTesting(const net::FtpOptions& options) {
  TestTransferOptions() = options;
}

std::string StoppedTransferText(const Status& st) {
  switch (st.code()) {
    case StatusCode::kCancelled:
      return "Transferência cancelada (Esc). O arquivo parcial foi apagado."_cp;
    case StatusCode::kTimeout:
      return "Tempo esgotado: o servidor não concluiu a transferência a "
             "tempo."_cp;
    case StatusCode::kCorrupt:
      return "O servidor enviou mais que o tamanho listado. Transferência "
             "interrompida."_cp;
    default:
      return "";
  }
}

Status UploadBackup(const RemoteTarget& target, const std::string& local_path,
                    const net::FtpProgress& progress) {
  net::FtpClient ftp(target.account, TransferOptions());
  VND_RETURN_IF_ERROR(ftp.Connect());
  if (!target.clients_folder.empty()) {
    VND_RETURN_IF_ERROR(ftp.ChangeDir(target.clients_folder));
    VND_RETURN_IF_ERROR(ftp.MakeDir(target.client_folder));
  }
  // Entering the folder must succeed: an archive sent into whatever folder
  // the server left us in would be out of reach of the restore.
  if (!target.folder.empty()) VND_RETURN_IF_ERROR(ftp.ChangeDir(target.folder));
  const size_t slash = local_path.find_last_of('/');
  const std::string name =
      slash == std::string::npos ? local_path : local_path.substr(slash + 1);
  return ftp.Upload(local_path, name, progress);
}

void PBakBar(int row, const std::string& file, int position, int count) {
  term::Screen& s = term::TheScreen();
  const int safe_count = count > 0 ? count : 1;
  char pct[8];
  std::snprintf(pct, sizeof pct, "%3d%%", position * 100 / safe_count);
  std::string light;
  for (int i = 0; i < 20; ++i) light += "\xB0";  // "░"
  std::string line = std::string(pct) + " " + light + " " + file;
  if (static_cast<int>(line.size()) < s.Cols()) {
    line += std::string(s.Cols() - line.size(), ' ');
  }
  s.Say(row, 0, line);
  std::string full(static_cast<size_t>(20 * position / safe_count), '\xDB');
  s.Say(row, 0, std::string(pct) + " " + full);
}

namespace {
// The file name of the transfer under way, for FTPPROGRESS called by name.
std::string g_transfer_name;
}  // namespace

bool FtpProgress(int64_t done, int64_t size, const std::string& file) {
  g_transfer_name = file;
  term::Screen& s = term::TheScreen();
  const int row = s.Row(), col = s.Col();
  const std::string label = file + ": ";
  const int last = s.MaxCol();
  const int width = std::max(1, last - static_cast<int>(label.size()) - 10);
  // A file of no bytes is complete from the start.
  const double part =
      size > 0 ? std::clamp(static_cast<double>(done) / size, 0.0, 1.0) : 1.0;
  char title[8];
  std::snprintf(title, sizeof title, "%d%%", static_cast<int>(part * 100));
  ui::TrJanela(18, 4, 20, last - 4, "W/B", title, true);
  std::string bar(static_cast<size_t>(width), '\xB1');  // "▒"
  s.SayColour(19, 5, label + bar, "W+/B");
  s.SayColour(19, 5,
              label + std::string(static_cast<size_t>(width * part), '\xDB'),
              "W+/B");
  if (done >= size) {
    const std::string done_text = "Transferência completa!"_cp;
    int pad = std::max(0, (width - static_cast<int>(done_text.size())) / 2);
    s.SayColour(19, 5 + static_cast<int>(label.size()) + 1 + pad, done_text,
                "B/W+*");
  }
  s.SetPos(row, col);
  // Esc stops the transfer; nothing waits here for a key.
  term::Keyboard& keys = term::TheKeyboard();
  if (keys.NextKey() == term::kKeyEsc) {
    (void)keys.Inkey();
    return false;
  }
  return true;
}

namespace {

// How long a result the clerk must read stays without a key.
constexpr double kResultSeconds = 5;

// What the steps of one run share.
struct BackupRun {
  bool manual = false;
  bool remote = false;
  base::Date today;
  std::string logo;
  std::string bak;
  std::string archive;  // the full name of today's archive
};

// Steps 1 and 2: the settings (a first start comes here before the tables
// exist: no logo then), the backup folder, today's archive.
BackupRun StartRun(bool manual) {
  if (dbf::FindFileAnyCase(schema::DataPath("UNIDADE.DBF")).ok() &&
      ui::TheWorkAreas().Find("UG") == nullptr) {
    (void)ui::AbreDbf("UNIDADE", "UG");
  }
  BackupRun run;
  run.manual = manual;
  run.logo = SettingsText("LOGOTIPO");
  run.bak = BackupFolder();
  (void)os::MakeDirectories(run.bak, 0777);
  run.today = base::Clock::Today();
  run.archive = os::JoinPath(run.bak, ArchiveName(run.today, false));
  // Every start and every backup comes here: what killed backups left goes.
  (void)RemoveDeadBackupFiles(run.bak, TempFolder());
  return run;
}

// Step 3: the frame and the menu of the manual run; false on Esc.
bool ChooseKind(BackupRun* run) {
  auto& names = expr::Interpreter::Get().names();
  names.Assign("CPROGRAMA", Value::Text("BACKUP DO BANCO DE DADOS DO SISTEMA"));
  runtime::Desktop(runtime::MainTitle(), names.Text("CPROGRAMA"));
  ui::TrJanela(3, 1, 6, 22, "W+/BG", "", true);
  int choice =
      tui::MenuTo({{4, 2, " 1. Backup Local   ", "Gera backup local"},
                   {5, 2, " 2. Backup Remoto  ",
                    "Gera backup criptografado e envia para nosso "
                    "servidor da internet"}});
  if (choice == 0) return false;
  run->remote = choice == 2;
  ui::MsgRoda("Esta rotina gera o backup do banco de dados atual", "W+/BG");
  return true;
}

// Step 6.5's question; true when the backup is forced.
bool ForceWithLowSpace() {
  term::Screen& s = term::TheScreen();
  Log("Há pouco espaço em disco para backup, menos de 20 MB."_cp);
  Log("");
  s.Out("Força o backup assim mesmo? (S/N)"_cp);
  ClearRestOfRow();
  Value answer = Value::Text("N");
  const int r = s.Row(), c = s.Col() + 1;
  tui::SavedGets keep;
  tui::AddGet(tui::Get(r, c, tui::BindValue(&answer)))
      .SetPicture("!")
      .SetValid([](tui::Get& g) {
        std::string t = g.VarGet().text();
        return t == "S" || t == "N";
      });
  (void)tui::Read();
  Value v = answer;
  s.OutLine("");
  return v.is_text() && v.text() == "S";
}

// Steps 4 to 7: the log of the daily state; true when the archive is to
// be made.
bool DecideToMake(const BackupRun& run) {
  term::Screen& s = term::TheScreen();
  auto& names = expr::Interpreter::Get().names();
  if (!base::AllTrim(names.Text("XOPERADOR")).empty()) {
    // Each log line starts with a new line: the first one lands on row 7.
    s.SetPos(6, 0);
    s.SetColor("W+/W");
  }
  DailyState state;
  state.today = run.today;
  std::string time;
  state.exists = FileDate(run.archive, &state.file_date, &time);
  if (state.exists) {
    Log("Hoje é "_cp + base::DtocLong(run.today) + ", último backup feito em: "_cp +
        base::DtocLong(state.file_date) + " às "_cp + time);
  } else {
    Log("Não existe nenhum backup anterior de "_cp + WeekdayName(run.today) + ".");
  }
  Log("");
  auto free_bytes = os::FreeDiskSpace(run.bak);
  state.free_bytes = free_bytes.ok() ? *free_bytes : 0;
  DailyDecision d = DecideDaily(state);
  if (d.made_today) {
    if (!run.manual) {
      Log("Backup está atualizado, já foi realizado o backup de hoje"_cp);
    }
    return run.manual;
  }
  Log("Esse é o primeiro acesso do dia, verificando backup diário..."_cp);
  if (state.exists) {
    Log("Último backup realizado há "_cp + std::to_string(d.days_since) +
        " dias.");
  } else {
    Log("Criando backup " + run.archive);
  }
  Log("BACKUP: " + run.archive);
  Log("Espaço livre em disco: "_cp + std::to_string(state.free_bytes) +
      " BYTES");
  Log("Espaço livre em disco: "_cp + Megabytes(state.free_bytes) + " MB");
  Log("O espaço mínimo recomendável é 20 MB"_cp);
  return !d.low_space || ForceWithLowSpace();
}

// The two lines under the progress row while a table is held elsewhere;
// `waited` counts the whole backup's waits.
void SayHoldWait(int row, const TableWait& w, double waited, bool manual) {
  term::Screen& s = term::TheScreen();
  auto line = [&s](int r, const std::string& text) {
    std::string t = text.substr(0, static_cast<size_t>(s.Cols()));
    t.resize(static_cast<size_t>(s.Cols()), ' ');
    s.Say(r, 0, t);
  };
  const std::string secs = std::to_string(static_cast<int>(waited));
  line(row, "Aguardando " + w.file + ": " + w.holder);
  line(row + 1, manual ? "Aguardando há "_cp + secs + " s. <Esc> cancela o backup."_cp
                       : "Aguardando há "_cp + secs +
                             " s (até 30 s). <Esc> deixa o backup para a "
                             "próxima entrada."_cp);
}

// Steps 8 to 5 of the making: the log, the password of a remote archive,
// the archive itself. false when no archive was made (Esc on the password,
// a failure, which is said and waits for a key).
bool MakeArchive(BackupRun* run) {
  term::Screen& s = term::TheScreen();
  if (run->remote) {
    Log("Precisamos criar o backup primeiro para fazer o upload depois...");
  }
  if (run->manual) {
    Log("Gerando arquivo de backup...");
  } else {
    Log("Realizando backup diário, aguarde..."_cp);
    Log("Gerando arquivo de backup...");
  }
  Log("Nível de compressão zip: 9"_cp);
  const std::vector<std::string> files =
      BackupFiles(ui::TheWorkAreas().default_dir(), run->logo);
  std::string password;
  if (run->remote) {
    password = AskPassword();
    if (password.empty()) return false;
    run->archive = os::JoinPath(run->bak, ArchiveName(run->today, true));
  }
  s.OutLine("");
  ClearRestOfRow();
  const int row = s.Row();
  bool waited = false;
  double total_wait = 0;  // over every table of this backup
  BackupReport report;
  Status st = WriteBackupArchive(
      run->archive, files, password,
      [&](const std::string& name, int pos, int count) {
        if (waited) s.Clear(row + 1, 0, row + 2, s.MaxCol());
        waited = false;
        PBakBar(row, name, pos, count);
        return true;
      },
      [&](const TableWait& w) {
        waited = true;
        total_wait += kHoldRoundSeconds;
        if (!run->manual && total_wait >= kDailyHoldWaitSeconds) return false;
        SayHoldWait(row + 1, w, total_wait, run->manual);
        return !EscTyped();
      },
      &report);
  if (waited) s.Clear(row + 1, 0, row + 2, s.MaxCol());
  if (!report.given_up.file.empty()) {
    Log("Backup não realizado: "_cp + report.given_up.file + " - " +
        report.given_up.holder + ".");
    Log(run->manual ? "Backup cancelado (Esc)."
                    : "O backup de hoje será feito na próxima entrada no sistema."_cp);
    Linger(kResultSeconds);
    return false;
  }
  if (!st.ok()) {
    if (!report.refused.empty()) {
      Log("O arquivo de backup não passou na verificação: "_cp + report.refused);
    }
    Log("Backup falhou!");
    Log("Pressione qualquer tecla para continuar.");
    (void)ui::WaitKey();
    return false;
  }
  Log("Backup gerado: " + run->archive);
  Log("Backup bem sucedido!");
  return true;
}

// Step 6 of the making: the upload after a key (Esc: none).
void SendArchive(const BackupRun& run) {
  Log("Pressione qualquer tecla para subir o arquivo ou <Esc> para "
      "cancelar.");
  if (ui::WaitKey() == term::kKeyEsc) return;
  RemoteTarget target = RemoteTargetFromSettings();
  ui::MsgRoda("Abrindo conexão..."_cp);
  struct stat fst {};
  (void)::stat(run.archive.c_str(), &fst);
  const std::string name = ArchiveName(run.today, true);
  Status up = UploadBackup(target, run.archive, [&](int64_t done, int64_t) {
    return FtpProgress(done, fst.st_size, name);
  });
  // Any failure, the connection's included, is said: the user must know
  // that the archive stayed on this machine only.
  if (const std::string why = StoppedTransferText(up); !why.empty()) {
    ui::MsgRoda(why);
  }
  (void)tui::Alert(up.ok() ? "UPLOAD REALIZADO COM SUCESSO!"
                   : up.code() == StatusCode::kCancelled ? "UPLOAD CANCELADO"
                                                         : "FALHA NO UPLOAD");
}

// Step 7 of the making, the daily run's: every index rebuilt under the
// hold of the whole folder.
void RebuildIndexes() {
  Log("Recriando arquivos de índices e verificando banco de dados..."_cp);
  maintenance::MaintenanceReport r = maintenance::RebuildDataFolder(false);
  if (r.done)
    (void)schema::CriaDbf();
  else
    runtime::ReopenAccessTables();
  Pause();
}

}  // namespace

void Backup(bool manual) {
  BackupRun run = StartRun(manual);
  if (manual && !ChooseKind(&run)) return;
  if (!DecideToMake(run)) return;
  if (!MakeArchive(&run)) return;
  if (run.remote) {
    SendArchive(run);
    return;
  }
  if (!manual) {
    // At start-up the log stays on screen while the indexes are rebuilt.
    RebuildIndexes();
    return;
  }
  // The result stays for the clerk to read before the menu comes back.
  (void)ui::WaitKey(kResultSeconds);
}

void RegisterBackupRoutines(expr::Registry& registry) {
  registry.Register("BACKUP", [](expr::Args args) -> Result<Value> {
    const Value& manual = expr::Arg(args, 0);
    Backup(manual.is_logical() && manual.logical());
    return Value();
  });
  // The schema check's call before a migration: the daily run.
  registry.Register("ATUALIZABKP", [](expr::Args) -> Result<Value> {
    Backup(false);
    return Value();
  });
  registry.Register("FTPPROGRESS", [](expr::Args args) -> Result<Value> {
    return Value::Logical(
        FtpProgress(static_cast<int64_t>(expr::Arg(args, 0).number()),
                    static_cast<int64_t>(expr::Arg(args, 3).number()),
                    g_transfer_name));
  });
  registry.Register("PBAKBAR", [](expr::Args args) -> Result<Value> {
    PBakBar(static_cast<int>(expr::Arg(args, 0).number()),
            expr::Arg(args, 1).text(),
            static_cast<int>(expr::Arg(args, 2).number()),
            static_cast<int>(expr::Arg(args, 3).number()));
    return Value();
  });
}

}  // namespace vendarim::maintenance
