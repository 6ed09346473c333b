/*
 * Shows the end-of-program screen. On a 25x80 screen it sends a leftover error log over FTP, using
 * the account held in the public names. It then commits and closes every table, prints the
 * farewell and waits briefly for a key. Sair runs that procedure at most once and then restores
 * the terminal. The `farewell` vector is shared between the two, so Sair can print on the restored
 * terminal the same lines the program screen showed.
 */
#include "shell/exit_procedure.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/text.h"
#include "base/clock.h"
#include "base/cp850.h"
#include "base/date.h"
#include "expr/interpreter.h"
#include "runtime/public_state.h"
#include "net/ftp.h"
#include "os/files.h"
#include "term/terminal.h"
#include "ui/error_dialog.h"
#include "ui/tables.h"

namespace vendarim::shell {
namespace {

using namespace vendarim::literals;

// The institution's CNPJ from the settings record, when its table is open.
std::string InstitutionCnpj() {
  // When that work area is not open, the CNPJ is empty and the remote name starts with the
  // underscore, as the tests expect.
  dbf::WorkArea* ug = ui::TheWorkAreas().Find("UG");
  if (ug == nullptr) return {};
  auto v = ug->GetField("CNPJ");
  // A failed read or a non-text field also gives an empty CNPJ. AllTrim drops the field's padding
  // before it goes into the file name.
  return v.ok() && v->is_text() ? base::AllTrim(v->text()) : std::string();
}

// Filled by RunExitProcedure and printed by Sair once the terminal is uninstalled. It stays empty
// until the procedure reaches its farewell, so a Sair that skips the procedure prints nothing
// here.
std::vector<std::string> farewell;

void Line(term::Screen& s, std::string_view text) { s.OutLine(text); }

void UploadErrorLog(term::Screen& s, const std::string& log) {
  auto& names = expr::Interpreter::Get().names();
  const runtime::InstallationSettings& settings = runtime::CurrentSettings();
  Line(s, "Ops! Parece que o sistema encontrou um erro...");
  net::FtpAccount account;
  // The public names hold CP850 text; the FTP client gets UTF-8.
  account.host = base::Cp850ToUtf8(names.Text("CFTPSERVER"));
  account.port = static_cast<int>(names.Number("NFTPPORT"));
  account.user = base::Cp850ToUtf8(names.Text("CFTPUSER"));
  account.password = base::Cp850ToUtf8(names.Text("CFTPPASS"));
  // A port of zero or less, such as one left unset, falls back to the FTP port 21.
  if (account.port <= 0) account.port = 21;
  account.require_tls = settings.ftp_require_tls;
  net::FtpClient ftp(account);
  Line(s, "Enviando informações do erro para a empresa..."_cp);
  if (ftp.Connect().ok()) {
    Line(s, "Acessando pasta remota no servidor...");
    // An absolute path, so the target does not depend on the folder the login leaves the session
    // in.
    std::string product = "/" + base::Cp850ToUtf8(settings.ftp_root) + "/vendarim";
    // Entering the folders must succeed: an upload into whatever folder the
    // server left us in would be lost to the support team.
    Status st = ftp.ChangeDir(product);
    if (st.ok()) {
      (void)ftp.MakeDir("erros");
      st = ftp.ChangeDir("erros");
    }
    // The remote name is taken from the clock at this moment.
    if (st.ok()) st = ftp.Upload(log, ErrorLogRemoteName(InstitutionCnpj()));
    if (st.ok()) {
      Line(s, "UPLOAD REALIZADO COM SUCESSO!");
      Line(s, "Já podemos trabalhar para consertar isso agora!"_cp);
      (void)os::RemoveFile(log);
    } else {
      Line(s, "FALHA NO UPLOAD");
      Line(s, "Envie o arquivo error.log para o email: " + settings.support_email);
      Line(s, "Corrigiremos o problema assim que possível"_cp);
    }
  } else {
    Line(s, "Ops! Parece que não tem internet!"_cp);
  }
  // Shown in every case, with or without a connection.
  Line(s, "Comunique o erro imediatamente para " + settings.support_phone);
  Line(s, "Agradecemos a compreensão"_cp);
}

}  // namespace

std::string ErrorLogRemoteName(const std::string& cnpj) {
  // Truncated, not rounded: 3600.75 seconds gives 3600 in the name.
  long seconds = static_cast<long>(base::Clock::Seconds());
  return cnpj + "_" + base::Dtos(base::Clock::Today()) + "_" + std::to_string(seconds) +
         ".log";
}

void RunExitProcedure() {
  term::Screen& s = term::TheScreen();
  // Only a screen of another size is reset; a 25x132 screen goes back to 80 columns.
  if (s.Rows() != 25 || s.Cols() != 80) (void)s.SetMode(25, 80);
  s.SetCursor(term::CursorShape::kNormal);
  s.SetColor("");
  s.Clear();
  // Writing starts on the last row, so the farewell ends on the bottom rows of the screen.
  s.SetPos(s.MaxRow(), 0);
  const std::string log = ui::ErrorLogPath();
  if (os::FileExists(log)) UploadErrorLog(s, log);
  (void)ui::TheWorkAreas().CommitAll();
  (void)ui::TheWorkAreas().CloseAll();
  s.SetColor("");
  const runtime::InstallationSettings& settings = runtime::CurrentSettings();
  farewell = {"", "", "Você saiu do sistema."_cp, "", settings.support_web,
              settings.support_email, settings.support_phone, ""};
  for (const auto& line : farewell) Line(s, line);
  // Waits up to one second; any key pressed is discarded.
  term::TheKeyboard().Inkey(1.0);
}

void Sair(int status) {
  // A second call, during or after the procedure, skips it and goes straight to restoring the
  // terminal and ending.
  static bool running = false;
  if (!running) {
    running = true;
    RunExitProcedure();
  }
  // The terminal is uninstalled before printf, so the farewell lines reach the terminal that is
  // restored.
  term::UninstallTerminal();
  // The terminal's own screen comes back when the program ends; the
  // farewell stays on it, as it stayed in the console the system ran in.
  for (const auto& line : farewell) std::printf("%s\n", base::Cp850ToUtf8(line).c_str());
  std::fflush(stdout);
  // std::exit runs atexit handlers and static destructors; it never returns, as the header's
  // [[noreturn]] requires.
  std::exit(status);
}

}  // namespace vendarim::shell
