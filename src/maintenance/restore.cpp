#include "maintenance/restore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <optional>

#include "base/text.h"
#include "base/clock.h"
#include "base/cp850.h"
#include "dbf/table.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "runtime/access_tables.h"
#include "runtime/helpers.h"
#include "maintenance/maintenance_ops.h"
#include "runtime/restore_journal.h"
#include "os/files.h"
#include "schema/migration.h"
#include "schema/schema_check.h"
#include "term/terminal.h"
#include "tui/achoice.h"
#include "tui/alert.h"
#include "tui/menu.h"
#include "tui/secret.h"
#include "ui/error_dialog.h"
#include "ui/record_helpers.h"
#include "ui/tables.h"
#include "ui/window_kit.h"

namespace vendarim::maintenance {
namespace {

using namespace vendarim::literals;
using expr::Value;

std::string BareName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string UpperExt(const std::string& name) {
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string()
                                  : base::Upper(name.substr(dot));
}

Status CheckEntries(const std::string& zip_path, const std::string& logo) {
  auto entries = archive::ListZip(zip_path);
  if (!entries.ok()) return entries.status();
  const std::string logo_name = base::Upper(BareName(logo));
  for (const archive::ZipEntry& e : *entries) {
    const bool plain = archive::IsSafeEntryName(e.name) && !e.is_dir &&
                       e.name.find_first_of("/\\:") == std::string::npos;
    const std::string ext = UpperExt(e.name);
    const bool known = ext == ".DBF" || ext == ".FPT" || ext == ".CDX" ||
                       (!logo_name.empty() && base::Upper(e.name) == logo_name);
    if (!plain || !known) {
      return InvalidArgument("the archive holds a foreign entry: " + e.name);
    }
  }
  return Status::Ok();
}

std::string DataFolder() {
  const std::string dir = ui::TheWorkAreas().default_dir();
  return dir.empty() ? "." : dir;
}

std::string SettingsLogo() {
  dbf::WorkArea* ug = ui::TheWorkAreas().Find("UG");
  if (ug == nullptr) return {};
  auto v = ug->GetField("LOGOTIPO");
  return v.ok() && v->is_text() ? base::AllTrim(v->text()) : std::string();
}

std::string Line(const std::string& name, int64_t size, base::Date date,
                 const std::string& time) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%15s\xB3%10lld\xB3%s\xB3%s", name.c_str(),
                static_cast<long long>(size / 1024), base::Dtoc(date).c_str(),
                time.c_str());
  return buf;
}

// The logged-in user's stored password as the users table holds it now;
// nullopt when the user is not there (the area is re-opened first).
std::optional<std::string> LoggedInPassword() {
  auto& names = expr::Interpreter::Get().names();
  dbf::WorkArea* us = ui::TheWorkAreas().Find("US");
  if (us == nullptr) return std::nullopt;
  const std::string code = names.Text("XOPERADOR");
  if (us->Eof() || code.empty()) return std::nullopt;
  auto c = us->GetField("CODIGO");
  if (!c.ok() || !c->is_text() || base::AllTrim(c->text()) != base::AllTrim(code)) {
    return std::nullopt;
  }
  auto p = us->GetField("SENHA");
  if (!p.ok() || !p->is_text()) return std::nullopt;
  return p->text();
}

}  // namespace

RestoreOutcome RestoreArchive(const std::string& zip_path,
                              const std::string& password,
                              const std::string& logo,
                              const archive::ZipProgress& progress) {
  RestoreOutcome out;
  // 1. The entries, before anything else.
  out.status = CheckEntries(zip_path, logo);
  if (!out.status.ok()) return out;
  // 2. Everybody out.
  runtime::DataFolderHold hold = runtime::HoldDataFolder();
  if (!hold.held) {
    out.busy = hold.busy;
    out.status = Busy("the table " + hold.busy + " is in use");
    return out;
  }
  // 3. A fresh staging folder; the archive layer removes what it made on
  // failure, the folder is removed here unless its journal stays. A
  // restore left half-way by a kill is finished first.
  const std::string data = DataFolder();
  out.status = runtime::CompleteRestoreJournal(data);
  if (!out.status.ok()) {
    runtime::ReleaseDataFolder();
    return out;
  }
  runtime::RemoveOrphanStaging(data);
  const std::string staging =
      os::JoinPath(data, "RESTAURA." + std::to_string(::getpid()));
  runtime::RemoveFolder(staging);
  out.status = archive::ExtractZip(zip_path, staging, password, progress);
  if (out.status.ok()) {
    // 4. Every entry read and checked: the journal names every move, then
    // the files take their live names (".DBF" last, so that while any move
    // is left a table stays held here and a starting workstation waits).
    auto staged = os::ListMatching(staging, "*");
    if (!staged.ok()) out.status = staged.status();
    std::vector<runtime::RestoreMove> moves;
    for (size_t i = 0; out.status.ok() && i < staged->size(); ++i) {
      const std::string& name = (*staged)[i];
      std::string target = os::JoinPath(data, name);
      if (!logo.empty() && base::Upper(name) == base::Upper(BareName(logo))) {
        target = logo;
      } else if (auto found = dbf::FindFileAnyCase(target); found.ok()) {
        target = *found;
      }
      moves.push_back({name, target});
    }
    std::stable_partition(moves.begin(), moves.end(), [](const auto& m) {
      return UpperExt(m.staged) != ".DBF";
    });
    if (out.status.ok()) {
      runtime::RestoreStep(-1);
      out.status = runtime::WriteRestoreJournal(data, BareName(staging), moves);
    }
    if (out.status.ok()) out.status = runtime::CompleteRestoreJournal(data);
    if (out.status.ok()) {
      for (const auto& m : moves) out.files.push_back(m.staged);
    }
  }
  // A failed completion leaves the journal and the staging folder for the
  // next start; anything else leaves no staging folder behind.
  if (!os::FileExists(runtime::RestoreJournalPath(data))) {
    runtime::RemoveFolder(staging);
  }
  runtime::ReleaseDataFolder();
  return out;
}

Result<std::vector<net::FtpEntry>> ListRemoteBackups(const RemoteTarget& t) {
  net::FtpClient ftp(t.account);
  VND_RETURN_IF_ERROR(ftp.Connect());
  VND_RETURN_IF_ERROR(ftp.ChangeDir(t.folder));
  auto list = ftp.List();
  if (!list.ok()) return list.status();
  std::vector<net::FtpEntry> out;
  for (const net::FtpEntry& e : *list) {
    if (e.name == "." || e.name == ".." || e.is_dir) continue;
    out.push_back(e);
  }
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    if (a.date != b.date) return a.date.julian() > b.date.julian();
    return a.time > b.time;
  });
  return out;
}

Result<std::string> DownloadBackup(const RemoteTarget& t,
                                   const std::string& name,
                                   const std::string& backup_folder,
                                   const net::FtpProgress& progress) {
  if (name.find_first_of("/\\") != std::string::npos || name.empty() ||
      name == "." || name == "..") {
    return InvalidArgument("not a plain archive name: " + name);
  }
  net::FtpClient ftp(t.account);
  VND_RETURN_IF_ERROR(ftp.Connect());
  VND_RETURN_IF_ERROR(ftp.ChangeDir(t.folder));
  const std::string local = os::JoinPath(backup_folder, "RESTAURA-" + name);
  VND_RETURN_IF_ERROR(ftp.Download(name, local, progress));
  return local;
}

std::vector<std::string> EntryLines(const std::vector<std::string>& names,
                                    size_t max_lines) {
  if (names.size() <= max_lines) return names;
  if (max_lines == 0) return {};
  std::vector<std::string> out(names.begin(), names.begin() + (max_lines - 1));
  out.push_back("... e mais " + std::to_string(names.size() - out.size()) +
                " arquivos");
  return out;
}

void PResBar(const std::string& file, int position, int count) {
  term::Screen& s = term::TheScreen();
  const int safe = count > 0 ? count : 1;
  s.SayColour(17, 9, "Restaurando: " + file + std::string(15, ' '), "W+/W");
  char title[8];
  std::snprintf(title, sizeof title, "%d%%", 100 * position / safe);
  ui::TrJanela(18, 9, 20, 71, "W/B", title, true);
  s.SayColour(19, 10, std::string(60, '\xB1'), "W+/BG");
  s.SayColour(19, 10,
              std::string(static_cast<size_t>(60 * position / safe), '\xDB'),
              "W+/BG");
  if (position >= count) {
    s.SayColour(19, 10, std::string(60, '\xDB'), "W+/BG");
    s.SayColour(17, 9, "Restauração completa!"_cp + std::string(15, ' '),
                "W+/W");
  }
}

void Restore() {
  term::Screen& s = term::TheScreen();
  auto& names = expr::Interpreter::Get().names();
  names.SetPublic("CPROGRAMA", Value::Text("RESTAURAÇÃO DE BACKUPS"_cp));
  ui::TrJanela(3, 1, 6, 32, "W+/BG", "", true);
  int choice = tui::MenuTo(
      {{4, 2, " 1. Restaura Backup Local   ", "Restaura backup local"},
       {5, 2, " 2. Restaura Backup Remoto  ",
        "Restaura backup do nosso servidor da internet"}});
  if (choice == 0) return;
  const std::string saved = s.SaveScreen();
  runtime::ReopenAccessTables();
  const std::optional<std::string> password_before = LoggedInPassword();
  const std::string logo = SettingsLogo();
  const std::string bak = schema::DataPath("BAK");
  auto progress = [](const std::string& name, int pos, int count) {
    PResBar(name, pos, count);
    return true;
  };
  auto report = [&](const RestoreOutcome& r, bool remote) {
    if (r.status.ok()) {
      (void)runtime::SndPlaySound(names.Text("CWAVTADA"));
      (void)tui::Alert("RESTAURAÇÃO DO BACKUP REALIZADO COM SUCESSO!"_cp);
    } else if (!r.busy.empty()) {
      ui::MsgBox({"Outra estação está usando o arquivo "_cp + r.busy + ".",
                  "Todos devem sair do sistema. Nada foi alterado."_cp},
                 "ALERTA!", "GR+/R", "R/GR+*");
    } else {
      (void)runtime::SndPlaySound(names.Text("CWAVERRO"));
      (void)tui::Alert(remote
                           ? "FALHA NA RESTAURAÇÃO DO BACKUP. ERROU A SENHA?"_cp
                           : "FALHA NA RESTAURAÇÃO DO BACKUP"_cp);
    }
    s.RestoreScreen(saved);
    (void)schema::CriaDbf();
  };

  if (choice == 1) {
    ui::MsgRoda("Escolha o arquivo de backup que deseja restaurar");
    auto files = os::ListMatching(bak, "*.ZIP");
    struct Item {
      std::string name;
      time_t mtime;
      std::string line;
    };
    std::vector<Item> items;
    if (files.ok()) {
      for (const std::string& f : *files) {
        struct stat st {};
        if (::stat(os::JoinPath(bak, f).c_str(), &st) != 0) continue;
        std::tm tm{};
        localtime_r(&st.st_mtime, &tm);
        char t[16];
        std::snprintf(t, sizeof t, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min,
                      tm.tm_sec);
        items.push_back({f, st.st_mtime,
                         Line(f, st.st_size,
                              base::Date::FromYmd(tm.tm_year + 1900,
                                                  tm.tm_mon + 1, tm.tm_mday),
                              t)});
      }
    }
    std::stable_sort(
        items.begin(), items.end(),
        [](const Item& a, const Item& b) { return a.mtime > b.mtime; });
    std::vector<std::string> lines;
    for (const Item& i : items) lines.push_back(i.line);
    ui::TrJanela(5, 9, 15, 54, "W/B", "BACKUPS EXISTENTES", true);
    s.SayColour(6, 10, std::string(44, ' '), "W/BG");
    s.SayColour(6, 10, "    NOME       \xB3TAMANHO Kb\xB3  DATA  \xB3 HORA ",
                "W+/BG");
    int pick = lines.empty() ? 0 : tui::AChoice(7, 10, 14, 53, lines);
    if (pick > 0) {
      const std::string& name = items[static_cast<size_t>(pick - 1)].name;
      if (tui::Alert("CONFIRMA RESTAURAÇÃO DE "_cp + name + "?",
                     {"Sim", "Não"_cp}) == 1) {
        report(RestoreArchive(os::JoinPath(bak, name), "", logo, progress),
               false);
      }
    }
  } else {
    RemoteTarget target = RemoteTargetFromSettings();
    ui::MsgRoda("Abrindo conexão..."_cp);
    auto list = ListRemoteBackups(target);
    if (!list.ok()) {
      // Said, never silent: the user must know that nothing was listed.
      (void)tui::Alert("FALHA NA CONEXÃO COM O SERVIDOR REMOTO"_cp);
    } else if (list->empty()) {
      (void)tui::Alert(
          "NUNCA FOI REALIZADO NENHUM BACKUP EM NOSSO SERVIDOR REMOTO");
      return;
    } else {
      std::vector<std::string> lines;
      for (const net::FtpEntry& e : *list) {
        net::FtpStamp st = net::ShiftedStamp(e, 10800);
        char t[16];
        std::snprintf(t, sizeof t, "%02d:%02d:%02d", st.seconds / 3600,
                      st.seconds / 60 % 60, st.seconds % 60);
        lines.push_back(Line(e.name, e.size, st.date, t));
      }
      ui::MsgRoda("Escolha o backup que deseja restaurar");
      ui::TrJanela(4, 9, 11, 54, "W/B", "BACKUPS REMOTOS EXISTENTES", true);
      s.SayColour(5, 10, std::string(44, ' '), "W/BG");
      s.SayColour(5, 10, "    NOME       \xB3TAMANHO Kb\xB3  DATA  \xB3 HORA ",
                  "W+/BG");
      int pick = tui::AChoice(6, 10, 10, 53, lines);
      if (pick > 0) {
        const net::FtpEntry& e = (*list)[static_cast<size_t>(pick - 1)];
        if (tui::Alert("CONFIRMA DOWNLOAD DESSE BACKUP "_cp + e.name + "?",
                       {"Sim", "Não"_cp}) == 1) {
          (void)os::MakeDirectories(bak, 0777);
          auto local =
              DownloadBackup(target, e.name, bak, [&](int64_t done, int64_t) {
                return FtpProgress(done, e.size, e.name);
              });
          if (!local.ok()) {
            (void)tui::Alert("FALHA NO DOWNLOAD");
            s.RestoreScreen(saved);
            return;
          }
          (void)tui::Alert("DOWNLOAD REALIZADO COM SUCESSO!");
          s.RestoreScreen(saved);
          ui::MsgRoda(
              "Este backup só poderá ser descompactado com uma senha"_cp);
          ui::TrJanela(13, 10, 15, 30, "GR+/R", "INFORME A SENHA", true);
          std::string pw = tui::ReadSecret(14, 12, "Senha.:", 10);
          s.RestoreScreen(saved);
          if (term::TheKeyboard().LastKey() != term::kKeyEsc) {
            report(RestoreArchive(*local, base::AllTrim(pw), logo, progress), true);
            ::unlink(local->c_str());
          }
        }
      }
    }
  }
  s.RestoreScreen(saved);
  // 8. The access tables again; a user whose password the restored table
  // no longer holds (or who is gone from it) must log in again.
  runtime::ReopenAccessTables();
  if (LoggedInPassword() != password_before) {
    ui::MsgBox("É preciso sair e fazer um novo login!"_cp,
               "ALERTA DE SEGURANÇA"_cp, "GR+/R", "R/GR+*", 5);
    ui::EndProgram();
  }
}

void RegisterRestoreRoutines(expr::Registry& registry) {
  registry.Register("RESTORE", [](expr::Args) -> Result<Value> {
    Restore();
    return Value();
  });
  registry.Register("PRESBAR", [](expr::Args args) -> Result<Value> {
    PResBar(expr::Arg(args, 0).text(),
            static_cast<int>(expr::Arg(args, 1).number()),
            static_cast<int>(expr::Arg(args, 2).number()));
    return Value();
  });
}

}  // namespace vendarim::maintenance
