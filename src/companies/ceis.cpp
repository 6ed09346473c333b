/*
 * Asks for a CNPJ in a small window, fetches that entity's certificate from the configured web
 * service as base64 inside a JSON reply, and writes the decoded PDF over the old file before
 * opening it with a launcher program. Ceis saves the screen, colour and cursor, runs the read,
 * then calls Fetch, ReplaceFile and the launcher in that order, and restores the colour and cursor
 * at the end. Launcher reads a process-wide slot filled by SetCertificateLauncher.
 */
#include "companies/ceis.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>

#include "base/cp850.h"
#include "base/picture.h"
#include "companies/webservice.h"
#include "expr/interpreter.h"
#include "runtime/public_state.h"
#include "net/base64.h"
#include "net/http.h"
#include "net/json.h"
#include "os/files.h"
#include "os/process.h"
#include "term/terminal.h"
#include "tui/read.h"
#include "ui/cgc.h"
#include "ui/routine_args.h"
#include "ui/window_kit.h"

namespace vendarim::companies {

using namespace vendarim::literals;
using expr::Value;

namespace {

// The function-local static holds the launcher set by SetCertificateLauncher; while it is empty,
// Launcher builds the default.
std::string &LauncherSlot() {
  static std::string program;
  return program;
}

std::string Launcher() {
  if (!LauncherSlot().empty()) return LauncherSlot();
  char self[PATH_MAX];
  // readlink does not NUL-terminate, so the length n is used directly; on failure the bare name
  // "vendarim" is returned.
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "vendarim";
  std::string path(self, static_cast<size_t>(n));
  // For example, /opt/app/bin/pos gives /opt/app/bin/vendarim; if there is no slash, rfind gives
  // npos, and npos + 1 wraps to 0.
  return path.substr(0, path.rfind('/') + 1) + "vendarim";
}

// Used for display only: for example, 12345678000190 is shown as 12.345.678/0001-90.
std::string Shown(const std::string &cnpj) {
  return base::TransformText(cnpj, base::ParsePicture("@R 99.999.999/9999-99"));
}

// Writes `bytes` beside `path`, flushes them and renames them over it, so
// a crash leaves either the old file or the whole new one.
Status ReplaceFile(const std::string &path, const std::string &bytes) {
  // mkstemp rewrites the six X's in place, so it needs a writable buffer; the temporary file sits
  // in the same folder, so rename stays on one filesystem.
  std::string temp = path + ".new-XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) return ErrnoStatus("create " + temp, errno);
  Status st;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      // An interrupted write is retried, and a short write only advances done, so the loop ends
      // only when every byte is written or a real error occurs.
      if (errno == EINTR) continue;
      st = ErrnoStatus("write " + temp, errno);
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (st.ok() && fchmod(fd, 0644) != 0)
    st = ErrnoStatus("chmod " + temp, errno);
  if (st.ok() && fsync(fd) != 0) st = ErrnoStatus("fsync " + temp, errno);
  // close runs even after an earlier failure so the descriptor is released; its own error is kept
  // only if nothing failed before it.
  if (close(fd) != 0 && st.ok()) st = ErrnoStatus("close " + temp, errno);
  if (st.ok() && rename(temp.c_str(), path.c_str()) != 0)
    st = ErrnoStatus("rename " + temp, errno);
  if (!st.ok()) {
    // On any failure the temporary file is removed and the target file is left as it was.
    unlink(temp.c_str());
    return st;
  }
  // The rename itself must reach the disk.
  std::string folder = path.substr(0, path.rfind('/') + 1);
  int dir = open(folder.empty() ? "." : folder.c_str(),
                 O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    (void)fsync(dir);
    close(dir);
  }
  return Status::Ok();
}

// Fetches the certificate; "" on success, else the reason for the user.
std::string Fetch(const std::string &cnpj, std::string *pdf) {
  const runtime::InstallationSettings &settings = runtime::CurrentSettings();
  std::string base = settings.certificate_address;
  // Appending the slash makes a base address with or without a trailing slash give the same URL.
  if (!base.empty() && base.back() != '/') base += '/';
  net::HttpRequest req;
  req.url = base + "api/rest/publico/certidoes/" + cnpj + "?seEmitirPDF=true";
  req.headers = {{"Content-Type", "application/json; charset=utf-8"}};
  req.connect_timeout = std::chrono::seconds(settings.web_connect_timeout);
  req.timeout = std::chrono::seconds(settings.web_timeout);
  auto reply = net::HttpGet(req);
  if (!reply.ok()) return WebRequestFailure(reply.status(), req.max_body_bytes);
  auto decoded = net::DecodeJson(reply->body);
  // A JSON decode error, a reply that is not an object, and a missing key all leave text null and
  // end in the same message.
  const Value *text = decoded.ok() && decoded->is_map()
                          ? decoded->map().Find("certidaoPDF")
                          : nullptr;
  if (text == nullptr || !text->is_text()) {
    return "a resposta não traz a certidão (HTTP "_cp + std::to_string(reply->status) +
           ")";
  }
  auto bytes = net::Base64Decode(text->text());
  // rfind with position 0 is a prefix test: the decoded bytes must start with "%PDF-".
  if (!bytes.ok() || bytes->rfind("%PDF-", 0) != 0)
    return "a certidão recebida não é um PDF"_cp;
  *pdf = std::move(*bytes);
  return "";
}

}  // namespace

void SetCertificateLauncher(std::string program) {
  LauncherSlot() = std::move(program);
}

void Ceis() {
  tui::SavedGets saved_gets;  // the interrupted form's fields wait outside
  term::Screen &s = term::TheScreen();
  std::string screen = s.SaveScreen();
  std::string colour = s.GetColor();
  int row = s.Row(), col = s.Col();

  ui::MsgRoda(
      "Informe o CNPJ para fazer a pesquisa consolidada de Pessoa Jurídica do TCU"_cp);
  ui::TrJanela(19, 20, 21, 50, "GR+/R", "CONSULTA CONSOLIDADA PJ",
               /*shadow=*/true);
  // Fourteen spaces give the field the width of a CNPJ's 14 digits.
  Value cnpj_value = Value::Text(std::string(14, ' '));
  tui::Get &get = tui::AddGet(
      tui::Get(20, 26, tui::BindValue(&cnpj_value), "CNPJ")
          .SetPicture("@R 99.999.999/9999-99")
          .SetValid([](tui::Get &g) {
            // The read is not accepted until Cgc accepts the check digits; a non-text value is
            // checked as "".
            return ui::Cgc(g.VarGet().is_text() ? g.VarGet().text() : "");
          }));
  // Keeping a shared owner lets exit_state be read after Read returns.
  auto field = get.shared_from_this();
  tui::Read();
  s.RestoreScreen(screen);

  std::string cnpj = cnpj_value.is_text() ? cnpj_value.text() : "";
  while (!cnpj.empty() && cnpj.back() == ' ') cnpj.pop_back();
  if (field->exit_state() != tui::ExitState::kEscape && !cnpj.empty()) {
    ui::MsgRoda("Pesquisando o CNPJ "_cp + Shown(cnpj) + "... Aguarde!");
    std::string pdf;
    std::string why = Fetch(cnpj, &pdf);
    std::string name = "CEIS" + cnpj + ".PDF";
    std::string path = os::JoinPath(os::CurrentDirectory(), name);
    // A clerk's station may not write the program folder: the certificate
    // then goes to the station's temporary folder (XTEMP, a prefix), and
    // the launcher is given its whole path.
    if (!os::CanWriteFolder(".")) {
      // XTEMP is used as a prefix; a relative result is then joined to the current folder.
      path = expr::Interpreter::Get().names().Text("XTEMP") + name;
      if (path.front() != '/') path = os::JoinPath(os::CurrentDirectory(), path);
      name = path;
    }
    if (why.empty()) {
      Status st = ReplaceFile(path, pdf);
      // The write is attempted only when Fetch succeeded.
      if (!st.ok()) why = "não foi possível gravar "_cp + name;
    }
    if (why.empty()) {
      auto ran = os::RunAndWait({Launcher(), name});
      // If the launcher cannot be run, the user is still told where the file was saved.
      if (!ran.ok()) ui::MsgRoda("Certidão gravada em "_cp + name);
    } else {
      ui::MsgRoda("Sem certidão: "_cp + why + ".");
    }
  }
  // The screen was already restored after Read; the colour and cursor are restored here on every
  // path.
  s.SetColor(colour);
  s.SetPos(row, col);
}

void RegisterCeis(expr::Registry &registry) {
  registry.Register("CEIS", ui::ScreenRoutine(Ceis));
}

}  // namespace vendarim::companies
