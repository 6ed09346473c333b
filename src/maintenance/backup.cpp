#include "maintenance/backup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>

#include "base/clock.h"
#include "base/cp850.h"
#include "base/text.h"
#include "dbf/table.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "maintenance/backup_log.h"
#include "maintenance/backup_rule.h"
#include "maintenance/maintenance_ops.h"
#include "os/files.h"
#include "runtime/access_tables.h"
#include "runtime/data_folder_hold.h"
#include "runtime/frame.h"
#include "runtime/public_state.h"
#include "schema/catalogue.h"
#include "schema/migration.h"
#include "schema/schema_check.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "tui/alert.h"
#include "tui/get.h"
#include "tui/menu.h"
#include "tui/read.h"
#include "tui/secret.h"
#include "ui/held_wait.h"
#include "ui/record_helpers.h"
#include "ui/tables.h"
#include "ui/window_kit.h"

namespace vendarim::maintenance {
namespace {

using namespace vendarim::literals;
using expr::Value;

std::string BackupFolder() { return schema::DataPath("BAK"); }

// When an archive was made: the date and time its note gives (by the
// clock of the station that made it), else its file's date and time in
// local time (an archive made before the notes, or by another tool).
bool MadeWhen(const std::string& path, base::Date* date, std::string* time) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  auto note = archive::ZipComment(path);
  if (note.ok() && ReadMadeNote(*note, date, time)) return true;
  std::tm tm{};
  localtime_r(&st.st_mtime, &tm);
  *date = base::Date::FromYmd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min,
                tm.tm_sec);
  *time = buf;
  return true;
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

}  // namespace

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

// How long a result the clerk must read stays without a key.
constexpr double kResultSeconds = 5;
// The daily run's "not made" stays this long: with the wait before it
// (kDailyHoldWaitSeconds) and the start's own lines the login comes about
// 30 s after the start.
constexpr double kDailyGivenUpSeconds = 4;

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
  (void)MakeBackupFolder(run.bak);
  run.today = base::Clock::Today();
  run.archive = os::JoinPath(run.bak, ArchiveName(run.today, false));
  // Every start and every backup comes here: what killed backups left goes.
  (void)RemoveDeadBackupFiles(run.bak, BackupTempFolder());
  return run;
}

// Step 3: the frame and the menu of the manual run; false on Esc.
bool ChooseKind(BackupRun* run) {
  auto& names = expr::Interpreter::Get().names();
  names.Assign("CPROGRAMA", Value::Text("BACKUP DO BANCO DE DADOS DO SISTEMA"));
  runtime::Desktop(runtime::MainTitle(), names.Text("CPROGRAMA"));
  ui::TrJanela(3, 1, 6, 22, "W+/BG", "", true);
  int choice =
      tui::MenuTo({{4, 2, " 1. Backup Local   ", "Gera backup local", {}},
                   {5, 2, " 2. Backup Remoto  ",
                    "Gera backup criptografado e envia para nosso "
                    "servidor da internet",
                    {}}});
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
  state.exists = MadeWhen(run.archive, &state.file_date, &time);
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

// The lines under the progress row while a table is held elsewhere: what
// holds it (in as many rows as it takes) and the count; `waited` counts the
// whole backup's waits. Gives the rows written.
int SayHoldWait(int row, const TableWait& w, double waited, bool manual) {
  term::Screen& s = term::TheScreen();
  std::vector<std::string> lines =
      base::WrapAtBlanks("Aguardando " + w.file + ": " + w.holder, static_cast<size_t>(s.Cols()));
  const std::string secs = std::to_string(static_cast<int>(waited));
  lines.push_back(manual ? "Aguardando há "_cp + secs + " s. <Esc> cancela o backup."_cp
                         : "Aguardando há "_cp + secs + " s (até "_cp +
                               std::to_string(static_cast<int>(kDailyHoldWaitSeconds)) +
                               " s). <Esc> deixa o backup para a próxima entrada."_cp);
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string t = lines[i];
    t.resize(static_cast<size_t>(s.Cols()), ' ');
    s.Say(row + static_cast<int>(i), 0, t);
  }
  return static_cast<int>(lines.size());
}

// Step 7's end: the line, then the schema check (or, with somebody else in
// and so no index rebuilt, the access tables again).
void FinishRebuild(const maintenance::MaintenanceReport& r) {
  Log("Recriando arquivos de índices e verificando banco de dados..."_cp);
  if (r.done)
    (void)schema::CriaDbf();
  else
    runtime::ReopenAccessTables();
  LogPause();
}

// Thousandths of `total` done (all of it when there is nothing to do).
int PerMille(uint64_t done, uint64_t total) {
  if (total == 0 || done >= total) return 1000;
  return static_cast<int>(static_cast<double>(done) * 1000 / static_cast<double>(total));
}

// The staging does not fit: why, with the bytes, and that the old archive
// stays; the daily run's lines stay a few seconds, the manual's until a key.
void SayNoSpace(const BackupRun& run, const StagingSpace& space) {
  Log("Backup não realizado: não há espaço em disco para prepará-lo em "_cp + run.bak + ".");
  Log("Espaço necessário: "_cp + Megabytes(space.need) + " MB (o triplo dos " +
      Megabytes(space.files) + " MB dos arquivos, mais 20 MB)."_cp);
  Log("Espaço livre: "_cp + Megabytes(space.free) + " MB.");
  Log("O backup anterior continua como estava."_cp);
  if (run.manual) {
    Log("Pressione qualquer tecla para continuar.");
    (void)ui::WaitKey();
    return;
  }
  Log("O backup de hoje será feito na próxima entrada no sistema."_cp);
  Linger(kDailyGivenUpSeconds);
}

// Steps 8 to 5 of the making: the log, the password of a remote archive,
// the archive itself (and, in the daily run, step 7's rebuild while the
// archive is compressed: `rebuilt` tells what it did). false when no
// archive was made (Esc on the password, a failure, which is said and
// waits for a key).
bool MakeArchive(BackupRun* run, std::optional<maintenance::MaintenanceReport>* rebuilt) {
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
  // Invariant 5: the staging must fit beside the archive before any table
  // is held.
  auto free_bytes = os::FreeDiskSpace(run->bak);
  const StagingSpace space =
      StagingSpaceFor(FilesBytes(files), free_bytes.ok() ? *free_bytes : 0);
  if (!space.fits()) {
    SayNoSpace(*run, space);
    return false;
  }
  s.OutLine("");
  ClearRestOfRow();
  const int row = s.Row();
  int wait_rows = 0;  // rows under the progress row the wait wrote
  double total_wait = 0;  // over every table of this backup
  auto clear_wait = [&] {
    if (wait_rows > 0) s.Clear(row + 1, 0, row + wait_rows, s.MaxCol());
    wait_rows = 0;
  };
  BackupReport report;
  Status st = WriteBackupArchive(
      run->archive, files, password,
      [&](const std::string& name, int pos, int count) {
        clear_wait();
        // After the last entry the archive is finished and checked.
        PBakBar(row, pos < count ? name : name + " - verificando o backup..."_cp, pos, count);
        return true;
      },
      [&](const TableWait& w) {
        total_wait += kHoldRoundSeconds;
        if (!run->manual && total_wait >= kDailyHoldWaitSeconds) return false;
        wait_rows = std::max(wait_rows, SayHoldWait(row + 1, w, total_wait, run->manual));
        return !ui::EscTyped();
      },
      &report,
      [&] {
        // Step 7's work, the daily run's: every index rebuilt under the hold
        // of the whole folder while the copies are compressed (the tables
        // are free once staged, and the rebuild takes one core); its line
        // comes with the archive's result.
        if (!run->manual) {
          *rebuilt = maintenance::RebuildDataFolder(
              false, {}, [&](const std::string& table, uint64_t done, uint64_t total) {
                PBakBar(row, "Recriando índices"_cp + (table.empty() ? "" : " " + table),
                        PerMille(done, total), 1000);
              });
        }
      },
      [&](const std::string& table, int pos, int count) {
        clear_wait();
        PBakBar(row, "Copiando " + table, pos, count);
        return true;
      },
      MadeNote(base::Clock::Now()));
  clear_wait();
  if (!report.given_up.file.empty()) {
    Log("Backup não realizado: "_cp + report.given_up.file + " - " +
        report.given_up.holder + ".");
    Log(run->manual ? "Backup cancelado (Esc)."
                    : "O backup de hoje será feito na próxima entrada no sistema."_cp);
    Linger(run->manual ? kResultSeconds : kDailyGivenUpSeconds);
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
  ShowFtpFailure(up);
  (void)tui::Alert(up.ok() ? "UPLOAD REALIZADO COM SUCESSO!"
                   : up.code() == StatusCode::kCancelled ? "UPLOAD CANCELADO"
                                                         : "FALHA NO UPLOAD");
}

}  // namespace

void Backup(bool manual) {
  // The day's run decides, archives and rebuilds for the whole folder: one
  // station at a time (docs/locking.md, invariant 15). A start that found
  // another station at it waited for it and does not come here.
  runtime::MaintenanceHold hold;
  if (!manual) {
    hold = runtime::MaintenanceHold::Try();
    if (hold.elsewhere()) {
      Log("Outra estação está fazendo o backup de hoje; esta segue sem backup."_cp);
      return;
    }
    if (!hold.held()) {
      Log(hold.fault());
      Log("Esta estação segue sem backup."_cp);
      return;
    }
  }
  BackupRun run = StartRun(manual);
  if (manual && !ChooseKind(&run)) return;
  if (!DecideToMake(run)) return;
  std::optional<maintenance::MaintenanceReport> rebuilt;
  // A failure is said already. Its indexes may have been rebuilt meanwhile
  // (the archive failed after its staging); the start's schema check
  // follows either way.
  if (!MakeArchive(&run, &rebuilt)) return;
  if (run.remote) {
    SendArchive(run);
    return;
  }
  if (rebuilt) {
    // At start-up the log stays on screen while the schema check runs.
    FinishRebuild(*rebuilt);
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
                    TransferName()));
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
