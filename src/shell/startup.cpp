#include "shell/startup.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/cp850.h"
#include "base/text.h"
#include "expr/interpreter.h"
#include "runtime/data_folder_hold.h"
#include "runtime/data_folder_pref.h"
#include "shell/exit_procedure.h"
#include "runtime/frame.h"
#include "runtime/helpers.h"
#include "runtime/installation_settings.h"
#include "runtime/password_key_check.h"
#include "runtime/public_state.h"
#include "runtime/vocabulary.h"
#include "os/environment.h"
#include "os/files.h"
#include "schema/schema_check.h"
#include "term/keys.h"
#include "term/signals.h"
#include "term/terminal.h"
#include "tui/read.h"
#include "users/cipher.h"
#include "ui/error_dialog.h"
#include "ui/held_wait.h"
#include "ui/record_helpers.h"
#include "ui/routine_args.h"
#include "ui/tables.h"
#include "ui/window_kit.h"

namespace vendarim::shell {
namespace {

using namespace vendarim::literals;
using expr::Args;
using expr::Value;

// "VENDARIM" in block letters.
constexpr std::string_view kBanner[6] = {
    "██╗   ██╗███████╗███╗   ██╗██████╗  █████╗ ██████╗ ██╗███╗   ███╗",
    "██║   ██║██╔════╝████╗  ██║██╔══██╗██╔══██╗██╔══██╗██║████╗ ████║",
    "██║   ██║█████╗  ██╔██╗ ██║██║  ██║███████║██████╔╝██║██╔████╔██║",
    "╚██╗ ██╔╝██╔══╝  ██║╚██╗██║██║  ██║██╔══██║██╔══██╗██║██║╚██╔╝██║",
    " ╚████╔╝ ███████╗██║ ╚████║██████╔╝██║  ██║██║  ██║██║██║ ╚═╝ ██║",
    "  ╚═══╝  ╚══════╝╚═╝  ╚═══╝╚═════╝ ╚═╝  ╚═╝╚═╝  ╚═╝╚═╝╚═╝     ╚═╝",
};

// A pause of the start-up's animation; on the tests' fixed clock it only
// moves the clock.
void Pause(double seconds) {
  if (base::Clock::IsFixed()) {
    base::Clock::Advance(seconds);
    return;
  }
  timespec ts{0, static_cast<long>(seconds * 1e9)};
  nanosleep(&ts, nullptr);
}

// Calls a routine of another module when it is registered.
void CallIfRegistered(std::string_view name, std::vector<Value> args = {}) {
  auto& registry = expr::Interpreter::Get().registry();
  if (!registry.Contains(name)) return;
  auto result = registry.Call(name, args);
  if (!result.ok()) ui::RuntimeErrorDialog(result.status().message());
}

void BindKey(int key, std::string name) {
  term::TheKeyboard().SetKey(key, [name](int) {
    CallIfRegistered(name, {Value::Text(ui::RoutineScope::Current()), Value::Number(0),
                            Value::Text("")});
  });
}

void DrawBanner(term::Screen& s) {
  s.SetCursor(term::CursorShape::kNone);
  s.Clear();
  for (const char* colour : {"N+/N", "W/N", "W+/N"}) {
    s.DispBegin();
    for (int i = 0; i < 6; ++i) {
      s.SayColour(17 + i, 0, base::Utf8ToCp850(kBanner[i]), colour);
    }
    s.SayColour(17 + 5, 67, "v" + std::string(runtime::kVersion), colour);
    s.DispEnd();
    Pause(0.05);
  }
  s.SetPos(s.MaxRow(), 0);
  for (int i = 0; i < 17; ++i) {
    s.OutLine("");
    Pause(0.02);
  }
}

// Temporary files are written under predictable names: a folder another
// user owns could hold links that redirect them, and a symbolic link in
// place of the folder could be turned elsewhere by whoever made it. The
// folder must also be one the user can list and write, or the first report
// or temporary order would fail half-way through the work. The clerk's
// words for what is wrong with it; "" when it is a folder of the user's own
// that the user can use.
std::string OwnFolderFault(const std::string& folder) {
  std::string path = folder.size() > 1 && folder.back() == '/'
                         ? folder.substr(0, folder.size() - 1)
                         : folder;
  struct stat st {};
  int rc = lstat(path.c_str(), &st);
  if (rc != 0 && errno == ENOENT) {
    return "A pasta não existe: crie-a ou corrija a variável TEMPQV."_cp;
  }
  if (rc != 0) return "A pasta não pode ser consultada por este usuário."_cp;
  if (S_ISLNK(st.st_mode)) {
    return "É um link simbólico: o sistema só usa uma pasta do próprio usuário."_cp;
  }
  if (!S_ISDIR(st.st_mode)) return "O nome é de um arquivo, não de uma pasta."_cp;
  if (st.st_uid != getuid()) {
    return "A pasta pertence a outro usuário: o sistema só usa uma pasta sua."_cp;
  }
  if (access(path.c_str(), R_OK | W_OK | X_OK) != 0) {
    return "A pasta não pode ser consultada por este usuário."_cp;
  }
  return {};
}

// The temporary folder when TEMPQV is not set: private to the user, since
// /tmp is shared by everybody on the machine. `*fault` says why it cannot
// be used ("" when it can).
std::string DefaultTempFolder(std::string* fault) {
  std::string folder = "/tmp/vendarim-" + os::LoginName() + "/";
  const bool made = os::MakeDirectories(folder, 0700).ok();
  *fault = OwnFolderFault(folder);
  if (fault->empty() && !made) *fault = "A pasta não pôde ser criada."_cp;
  return folder;
}

// The folder part of a TEMPQV prefix ("/x/tmp/" and "/x/tmp/Q" both name
// "/x/tmp/"; a prefix without a slash names the current folder).
std::string FolderOfPrefix(const std::string& prefix) {
  auto slash = prefix.rfind('/');
  return slash == std::string::npos ? std::string(".") : prefix.substr(0, slash + 1);
}

// The start's lines when the maintenance hold's file cannot be used: the
// reason, what the station leaves undone, held a few seconds for the clerk.
void SayNoMaintenance(const std::string& fault) {
  term::Screen& s = term::TheScreen();
  for (const std::string& line :
       base::WrapAtBlanks(fault, static_cast<size_t>(s.Cols()))) {
    s.OutLine(line);
  }
  s.OutLine("Esta estação segue sem fazer backup nem verificar o banco de dados;"_cp);
  s.OutLine("avise o responsável pela instalação."_cp);
  // Until a key (left for the login, an Esc taken) or a few seconds.
  constexpr int kRounds = 50;  // of 0.1 s
  for (int i = 0; i < kRounds && !ui::EscTyped() && term::TheKeyboard().NextKey() == 0; ++i) {
    if (base::Clock::IsFixed()) {
      base::Clock::Advance(0.1);
    } else {
      ::usleep(100000);
    }
  }
}

// A start that cannot run: the box until a key, then the end, with the
// status that tells a script the program did not run.
[[noreturn]] void Refuse(std::vector<std::string> lines) {
  ui::MsgBox(lines, "ALERTA!", "W+/R", "GR+*/R");
  Sair(kRefusedStart);
}

// A path on a line of its own in a box: its end when it is too long.
std::string PathLine(const std::string& path) {
  constexpr size_t kWidth = 70;
  return path.size() <= kWidth ? path : "..." + path.substr(path.size() - (kWidth - 3));
}

// The box of a settings file that cannot be taken: the file on a line of
// its own, then the whole reason in lines that fit the box.
std::vector<std::string> InvalidSettingsRefusal(const Status& st,
                                                const std::string& path) {
  std::string_view reason = st.message();
  if (reason.substr(0, path.size() + 2) == path + ": ") {
    reason.remove_prefix(path.size() + 2);
  }
  std::vector<std::string> lines = {
      "Arquivo de configuração da instalação inválido:"_cp, PathLine(path)};
  for (std::string& line : base::WrapAtBlanks(base::Utf8ToCp850(reason), 70)) {
    lines.push_back(std::move(line));
  }
  return lines;
}

// Refuses the start when the password key in force is not the one the
// data folder's passwords are stored under, before anything is written
// there. True when the folder held no password (a new folder): whatever is
// stored from now on is stored under the key in force.
bool CheckPasswordKeyOrRefuse(const std::string& data_folder) {
  const runtime::InstallationSettings& settings = runtime::CurrentSettings();
  auto passwords = runtime::StoredPasswords(data_folder);
  auto check = runtime::StoredKeyCheck(data_folder);
  // Tables that cannot be read now (held exclusively elsewhere) are trusted
  // to the file in force; without a file a new key is not risked.
  const PasswordKeyState state =
      passwords.ok() && check.ok()
          ? JudgePasswordKey(settings.stored, settings.password_key, *passwords, *check)
      : settings.stored ? PasswordKeyState::kFits
                        : PasswordKeyState::kMissing;
  if (state != PasswordKeyState::kFits) {
    Refuse(PasswordKeyRefusal(state, settings.path));
  }
  return passwords.ok() && passwords->empty();
}

// A folder whose settings record has no check value of the key yet takes
// the key in force when it held no password at the start: nothing in it is
// stored under another key. A folder with passwords gets it at the first
// login whose password matches, the proof that the key is its own.
void RecordKeyCheckOfNewFolder(const std::string& data_folder, bool held_no_password) {
  auto check = runtime::StoredKeyCheck(data_folder);
  if (held_no_password && check.ok() && check->empty()) {
    (void)runtime::RecordPasswordKeyCheck(runtime::CurrentSettings().password_key);
  }
}

// Writes the settings file of a first start in the data folder XPATH names
// and takes its values; a file that cannot be written ends the program, as
// its password key would be lost with this run.
void WriteFirstSettings(expr::Names& names) {
  const std::string folder = runtime::TqDirSepToOs(names.Text("XPATH"));
  auto settings = runtime::InstallationSettings::LoadOrCreate(folder);
  if (!settings.ok() && settings.status().code() == StatusCode::kNotFound) {
    // The folder the installation settled on holds passwords already.
    Refuse(PasswordKeyRefusal(PasswordKeyState::kMissing,
                              runtime::InstallationSettings::PathFor(folder)));
  }
  if (!settings.ok()) {
    Refuse(InvalidSettingsRefusal(
        settings.status(), runtime::InstallationSettings::PathFor(folder)));
  }
  runtime::SetCurrentSettings(std::move(*settings));
  runtime::SetSettingsState(names, runtime::CurrentSettings());
}

}  // namespace

void CleanTemporaryFiles(const std::string& temp) {
  // The prefix may run on into a file-name start (a TEMPQV without a final
  // separator): the patterns then apply next to that folder.
  std::string folder = temp;
  std::string prefix;
  auto slash = temp.rfind('/');
  if (slash == std::string::npos) {
    folder = "";
    prefix = temp;
  } else {
    folder = temp.substr(0, slash + 1);
    prefix = temp.substr(slash + 1);
  }
  // Only the work files of earlier runs: report PDFs are kept in the data
  // folder's RELATORIOS, never here.
  for (const char* pattern : {"TEMP*.DBF", "TEMP*.CDX", "TELA*.DBF", "TEL*.STM"}) {
    auto files = os::ListMatching(folder.empty() ? "." : folder, prefix + pattern);
    if (!files.ok()) continue;
    for (const auto& name : *files) (void)os::RemoveFile(os::JoinPath(folder, name));
  }
}

PasswordKeyState JudgePasswordKey(bool stored_file, std::string_view key,
                                  const std::vector<std::string>& passwords,
                                  std::string_view check) {
  if (passwords.empty() && check.empty()) return PasswordKeyState::kFits;
  if (!stored_file) return PasswordKeyState::kMissing;
  if (!check.empty()) {
    return check == runtime::PasswordKeyCheck(key) ? PasswordKeyState::kFits
                                                   : PasswordKeyState::kForeign;
  }
  const bool any_fits =
      std::any_of(passwords.begin(), passwords.end(), [&](const std::string& stored) {
        return users::DeciphersIntoField(stored, key);
      });
  return any_fits ? PasswordKeyState::kFits : PasswordKeyState::kForeign;
}

std::vector<std::string> PasswordKeyRefusal(PasswordKeyState state,
                                            const std::string& settings_path) {
  std::vector<std::string> lines;
  if (state == PasswordKeyState::kMissing) {
    lines = {"Falta o arquivo de configuração da instalação, com a chave das senhas:"_cp,
             PathLine(settings_path),
             "Há senhas gravadas com essa chave: sem ela, ninguém entra no sistema."_cp};
  } else {
    lines = {"A chave das senhas do arquivo de configuração da instalação"_cp,
             PathLine(settings_path),
             "não é a que gravou as senhas desta pasta de dados: ninguém entraria."_cp};
  }
  lines.insert(lines.end(),
               {"Todo backup da pasta de dados traz uma cópia: BAK/BACKUPnn.ZIP"_cp,
                "(nn: dia do mês; BACKUPnnR.ZIP, o remoto), arquivo VENDARIM.INI."_cp,
                "Recoloque-o no lugar acima e entre de novo. Nada foi alterado."_cp});
  return lines;
}

void Main() {
  auto& names = expr::Interpreter::Get().names();
  term::Screen& s = term::TheScreen();
  ui::SetExitProcedure([] { Sair(); });
  term::SetExitRoutine([](int) { Sair(); });
  ui::RoutineScope routine("MAIN");
  // F1 belongs to the program's start-up, before the entry procedure proper.
  BindKey(term::kKeyF1, "HELP");

  // 1. Shared state. The settings file lives in the data folder, so the
  // folder is needed first; the state is created before anything is shown.
  std::string data_folder = runtime::DataFolderFromEnvironment(
      os::GetEnv("VENDARIM"), os::GetEnv("SERVER"), runtime::kTableServerPort);
  // Without VENDARIM, the folder this user's installation chose.
  if (data_folder.empty()) data_folder = runtime::ReadDataFolderPref();
  runtime::CreatePublicState(names, runtime::CurrentSettings());
  expr::Names::PrivateFrame frame(names);
  runtime::DeclareStartupPrivates(frame);

  // 2-4. Tables hide deleted records; the console: title, 43x80, hints on
  // row 24, dates "dd/mm/yy" (the base library's default).
  ui::TheWorkAreas().set_hide_deleted(true);
  // Enter is needed to leave a full field; menus wrap from the last item to
  // the first; an error in evaluated validation text is a run-time error.
  tui::TheSettings().confirm = true;
  tui::TheSettings().wrap = true;
  tui::SetErrorHandler([](const Status& st) { ui::RuntimeErrorDialog(st.message()); });
  s.SetTitle("Vendarim - Controle de Processos Licitatórios"_cp);
  (void)s.SetMode(43, 80);
  s.SetMessageRow(24, false);

  // 5. F6 runs the sanctions look-up wherever the program waits for a key.
  BindKey(term::kKeyF6, "CEIS");

  // 6-7. Banner, then the log from row 10.
  DrawBanner(s);
  s.SetPos(10, 0);
  s.SetCursor(term::CursorShape::kNormal);
  s.SetColor("W/N");

  // 8-9. Data folder.
  names.SetPublic("XPATH", Value::Text(data_folder));
  if (!os::GetEnv("SERVER").empty()) {
    s.OutLine("SET DEFAULT TO: " + data_folder);
    Refuse({"Servidor de tabelas (SERVER=" + os::GetEnv("SERVER") + ") não suportado."_cp,
            "Este sistema abre as tabelas somente numa pasta de dados.",
            "Compartilhe a pasta por NFS ou SMB e indique-a em VENDARIM."});
  }
  ui::TheWorkAreas().set_default_dir(runtime::TqDirSepToOs(data_folder));
  s.OutLine("SET DEFAULT TO: " + data_folder);
  s.OutLine(ui::TheWorkAreas().default_dir().empty() ? os::CurrentDirectory()
                                                     : ui::TheWorkAreas().default_dir());
  s.OutLine("");

  // The installation's settings (password key, update server, support).
  // A data folder without them is a first start, whose installation check
  // may settle on another folder: nothing is written before it has (below).
  auto settings = runtime::InstallationSettings::LoadOrDefaults(runtime::TqDirSepToOs(data_folder));
  if (!settings.ok()) {
    Refuse(InvalidSettingsRefusal(
        settings.status(),
        runtime::InstallationSettings::PathFor(runtime::TqDirSepToOs(data_folder))));
  }
  runtime::SetCurrentSettings(std::move(*settings));
  runtime::CreatePublicState(names, runtime::CurrentSettings());
  names.SetPublic("XPATH", Value::Text(data_folder));
  // Passwords stored under a key this start does not have: nothing may be
  // written (no new settings file, no backup, no index), so the same start
  // refuses again until the right file is back.
  const bool held_no_password = CheckPasswordKeyOrRefuse(runtime::TqDirSepToOs(data_folder));

  // 10. Temporary folder.
  std::string temp = os::GetEnv("TEMPQV");
  if (temp.empty()) {
    s.OutLine("Variável de ambiente 'TEMPQV' não definida."_cp);
    std::string fault;
    temp = DefaultTempFolder(&fault);
    if (!fault.empty()) {
      Refuse({"Pasta temporária indisponível:"_cp, PathLine(temp), fault});
    }
    s.OutLine("Pasta padrão sendo usada: "_cp + temp);
  } else {
    temp = runtime::TqDirSepToOs(temp);
    s.OutLine("Pasta de arquivos temporários: "_cp + temp);
    const std::string folder = FolderOfPrefix(temp);
    const std::string fault = OwnFolderFault(folder);
    if (!fault.empty()) {
      Refuse({"Pasta temporária indisponível:"_cp, PathLine(folder), fault});
    }
  }
  names.SetPublic("XTEMP", Value::Text(temp));
  ui::TheWorkAreas().set_temp_dir(temp);
  s.OutLine("");

  // 11. Installation check.
  {
    std::string saved = s.SaveScreen();
    int row = s.Row(), col = s.Col();
    CallIfRegistered("INSTALACAO");
    s.RestoreScreen(saved);
    s.SetPos(row, col);
  }

  // The settings file of a first start goes where it will be read: the
  // data folder now in force (the installation check writes it itself in
  // the folder it settles on).
  if (!runtime::CurrentSettings().stored) WriteFirstSettings(names);

  // 12. Clean-up of the temporary files of earlier runs.
  s.SetColor("");
  s.OutLine("Limpando arquivos temporários..."_cp);
  CleanTemporaryFiles(names.Text("XTEMP"));

  // A restore killed half-way is finished before anything reads the tables.
  CallIfRegistered("RESTAURAPEND");

  // 13-14. Daily backup and schema check, under the data folder's
  // maintenance hold: one station at a time decides, archives and rebuilds
  // (docs/locking.md, invariant 15). A station that finds another at it
  // waits for it with no table open, bounded, and goes on without an
  // archive of its own. A station that cannot use the hold's file says why
  // and goes on to the login with neither: never alone.
  s.OutLine("Verificando backup...");
  const bool has_schema = expr::Interpreter::Get().registry().Contains("CRIADBF");
  {
    (void)ui::TheWorkAreas().CloseAll();
    bool waited = false;
    runtime::MaintenanceHold hold = runtime::MaintenanceHold::Await(&waited);
    if (hold.held()) {
      if (!waited) CallIfRegistered("BACKUP");
      s.OutLine("Verificando/criando banco de dados e arquivos de índices..."_cp);
      CallIfRegistered("CRIADBF");
    } else {
      SayNoMaintenance(hold.fault());
    }
  }
  s.OutLine("Executando o sistema...");

  // 16. Colours and vocabulary lists.
  runtime::SetStandardColours(names);
  runtime::BuildVocabularyLists(names);

  // 17. Access tables, once the schema check has made sure they exist; a
  // table another station still holds exclusively is waited for.
  if (has_schema) {
    schema::OpenAccessTables();
    // Only on the folder judged above (the installation check may have
    // settled on another).
    const std::string in_force = runtime::TqDirSepToOs(names.Text("XPATH"));
    RecordKeyCheckOfNewFolder(
        in_force, held_no_password && in_force == runtime::TqDirSepToOs(data_folder));
  }

  // 18-19.
  frame.Declare("PATUAL", Value::Text(ui::Prg()));
  BindKey(term::kKeyCtrlF2, "MU_PER");

  // 20. The login screen's frame, login, the main menu.
  (void)s.SetMode(25, 80);
  s.SetColor(names.Text("CCOR"));
  frame.Declare("CPROGRAMA", Value::Text("LOGIN DO SISTEMA"));
  runtime::Desktop(names.Text("CMAINTITLE"), names.Text("CPROGRAMA"));
  auto& registry = expr::Interpreter::Get().registry();
  if (registry.Contains("LOGIN")) {
    CallIfRegistered("LOGIN");
    CallIfRegistered("MENUPRINC");
  } else {
    // Without the login passage there is nothing to run: the frame stays
    // until a key, then the program ends as it always does.
    ui::MsgRoda("Tecle algo para sair", "W+/BG");
    ui::WaitKey();
  }
  Sair();
}

void RegisterMainRoutines(expr::Registry& registry) {
  tui::RegisterReadRoutines(registry);
  ui::RegisterWindowKit(registry);
  ui::RegisterRecordHelpers(registry);
  registry.Register("DESKTOP", [](Args a) -> Result<Value> {
    runtime::Desktop(ui::ArgText(a, 0), ui::ArgText(a, 1));
    return Value();
  });
  registry.Register("SAIR$", [](Args) -> Result<Value> { Sair(); });
  registry.Register("TQ_DIRSEPTOOS", [](Args a) -> Result<Value> {
    return Value::Text(runtime::TqDirSepToOs(ui::ArgText(a, 0)));
  });
  registry.Register("SNDPLAYSOUND", [](Args a) -> Result<Value> {
    return Value::Logical(runtime::SndPlaySound(ui::ArgText(a, 0), ui::ArgInt(a, 1)));
  });
  registry.Register("TAVIRO", [](Args a) -> Result<Value> {
    runtime::Taviro(ui::ArgText(a, 0));
    return Value();
  });
}

}  // namespace vendarim::shell
