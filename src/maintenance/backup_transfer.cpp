/*
 * Builds the FTP destination of a remote backup from the settings, uploads a local archive into
 * it, turns a failed transfer's status into words for the message bar and the error log, and draws
 * the progress window of a transfer. UploadBackup builds its client from TransferOptions, which a
 * test may replace beforehand through SetTransferOptionsForTesting. FtpProgress stores each call's
 * file name in a global that TransferName returns, so that name is always the one of the latest
 * progress call.
 */
#include "maintenance/backup_transfer.h"

#include <algorithm>
#include <cstdio>

#include "base/cp850.h"
#include "base/text.h"
#include "expr/interpreter.h"
#include "maintenance/backup_log.h"
#include "runtime/installation_settings.h"
#include "runtime/public_state.h"
#include "runtime/settings_secret.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "ui/error_dialog.h"
#include "ui/window_kit.h"

namespace vendarim::maintenance {

using namespace vendarim::literals;

// The institution's own FTPSERVER wins; only when it is empty is the update server of the public
// names used, its folder built from ftp_root and the CNPJ, e.g. ftp_root "bk" and CNPJ "123" give
// "/bk/vendarim/clientes/123".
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
  // A zero or negative port from either source falls back to 21, the standard FTP port.
  if (t.account.port <= 0) t.account.port = 21;
  return t;
}

namespace {
// Function-local static: default options from its first use until a test assigns others.
net::FtpOptions& TestTransferOptions() {
  static net::FtpOptions options;
  return options;
}
}  // namespace

// Returns a copy, so a later test assignment does not reach a client already built.
net::FtpOptions TransferOptions() { return TestTransferOptions(); }

void SetTransferOptionsForTesting(const net::FtpOptions& options) {
  TestTransferOptions() = options;
}

std::string FtpFailureText(const Status& st) {
  switch (st.code()) {
    case StatusCode::kOk:
      return "";
    case StatusCode::kInvalidArgument:
      return "Servidor FTP não configurado: faltam o endereço, o usuário ou "
             "a senha."_cp;
    case StatusCode::kUnavailable:
      return "O servidor FTP recusou a conexão ou não foi encontrado."_cp;
    case StatusCode::kTimeout:
      return "Tempo esgotado: o servidor FTP não respondeu a tempo."_cp;
    case StatusCode::kPermissionDenied:
      return "O servidor FTP recusou o acesso: confira o usuário e a "
             "senha."_cp;
    case StatusCode::kNotFound:
      return "Arquivo ou pasta não encontrado no servidor FTP."_cp;
    case StatusCode::kIoError:
      return "Disco cheio ou sem permissão: o arquivo não pôde ser "
             "gravado."_cp;
    case StatusCode::kCancelled:
      return "Transferência cancelada (Esc). O arquivo parcial foi apagado."_cp;
    case StatusCode::kCorrupt:
      return "O servidor enviou mais que o tamanho listado. Transferência "
             "interrompida."_cp;
    default:
      return "Falha na transferência FTP. Os detalhes estão no arquivo "
             "error.log."_cp;
  }
}

void ShowFtpFailure(const Status& st, std::string_view colour, bool logged) {
  if (st.ok()) return;
  ui::MsgRoda(FtpFailureText(st), colour);
  // Esc and a missing server reach the message bar only, never the log.
  if (!logged || st.code() == StatusCode::kCancelled ||
      st.code() == StatusCode::kInvalidArgument) {
    return;
  }
  (void)ui::AppendErrorLog(base::Utf8ToCp850(st.ToString()));
}

Status UploadBackup(const RemoteTarget& target, const std::string& local_path,
                    const net::FtpProgress& progress) {
  net::FtpClient ftp(target.account, TransferOptions());
  VND_RETURN_IF_ERROR(ftp.Connect());
  // Only the update-server target sets clients_folder; there the CNPJ folder is made inside it
  // before the absolute folder is entered.
  if (!target.clients_folder.empty()) {
    VND_RETURN_IF_ERROR(ftp.ChangeDir(target.clients_folder));
    VND_RETURN_IF_ERROR(ftp.MakeDir(target.client_folder));
  }
  // Entering the folder must succeed: an archive sent into whatever folder
  // the server left us in would be out of reach of the restore.
  if (!target.folder.empty()) VND_RETURN_IF_ERROR(ftp.ChangeDir(target.folder));
  // Only '/' is taken as a separator: "bk/a.zip" is sent as "a.zip", and a path without one is
  // sent under the whole path.
  const size_t slash = local_path.find_last_of('/');
  const std::string name =
      slash == std::string::npos ? local_path : local_path.substr(slash + 1);
  return ftp.Upload(local_path, name, progress);
}

namespace {
// The file name of the transfer under way, for FTPPROGRESS called by name.
std::string g_transfer_name;
}  // namespace

const std::string& TransferName() { return g_transfer_name; }

bool FtpProgress(int64_t done, int64_t size, const std::string& file) {
  g_transfer_name = file;
  term::Screen& s = term::TheScreen();
  const int row = s.Row(), col = s.Col();
  const std::string label = file + ": ";
  const int last = s.MaxCol();
  // The bar gets what the label and ten columns leave, at least 1: MaxCol 79 and label "a.zip: "
  // (7) give 62.
  const int width = std::max(1, last - static_cast<int>(label.size()) - 10);
  // A file of no bytes is complete from the start.
  const double part =
      size > 0 ? std::clamp(static_cast<double>(done) / size, 0.0, 1.0) : 1.0;
  char title[8];
  // The title is at most "100%", which fits the 8 bytes with its terminator.
  std::snprintf(title, sizeof title, "%d%%", static_cast<int>(part * 100));
  ui::TrJanela(18, 4, 20, last - 4, "W/B", title, true);
  std::string bar(static_cast<size_t>(width), '\xB1');  // "▒"
  s.SayColour(19, 5, label + bar, "W+/B");
  // The filled part overwrites the shaded bar drawn just before, truncated: 62 columns at part 0.5
  // fill 31.
  s.SayColour(19, 5,
              label + std::string(static_cast<size_t>(width * part), '\xDB'),
              "W+/B");
  // Also true for a size of 0, whose part was set to 1.
  if (done >= size) {
    const std::string done_text = "Transferência completa!"_cp;
    int pad = std::max(0, (width - static_cast<int>(done_text.size())) / 2);
    s.SayColour(19, 5 + static_cast<int>(label.size()) + 1 + pad, done_text,
                "B/W+*");
  }
  // The cursor goes back where the caller left it, since drawing moved it.
  s.SetPos(row, col);
  // Esc stops the transfer; nothing waits here for a key.
  term::Keyboard& keys = term::TheKeyboard();
  // NextKey only looks; Inkey removes the key only when it is Esc.
  if (keys.NextKey() == term::kKeyEsc) {
    (void)keys.Inkey();
    return false;
  }
  return true;
}

}  // namespace vendarim::maintenance
