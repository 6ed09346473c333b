#include "maintenance/update.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>

#include "archive/zip_archive.h"
#include "base/clock.h"
#include "base/cp850.h"
#include "base/text.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "runtime/installation_settings.h"
#include "runtime/public_state.h"
#include "runtime/restore_journal.h"
#include "maintenance/backup.h"
#include "maintenance/restore.h"
#include "net/ftp.h"
#include "net/ftp_listing.h"
#include "os/files.h"
#include "os/process.h"
#include "term/terminal.h"
#include "tui/alert.h"
#include "ui/record_helpers.h"
#include "ui/tables.h"
#include "ui/window_kit.h"
#include "ui/rights.h"

namespace vendarim::maintenance {
namespace {

using namespace vendarim::literals;
using expr::Value;

// The public half of the key that signs the releases. Its private half is
// kept by whoever publishes releases (scripts/sign-release), never here.
constexpr unsigned char kUpdatePublicKey[32] = {
    0x92, 0x19, 0x63, 0x6b, 0x97, 0x1a, 0x89, 0xd4, 0xb1, 0xf9, 0x09,
    0x90, 0x38, 0x2d, 0x5e, 0xeb, 0xed, 0xab, 0x81, 0xf3, 0xb9, 0x00,
    0x0b, 0x93, 0x24, 0x86, 0xbd, 0x76, 0x7a, 0x26, 0x56, 0xb4};

std::string& TestKey() {
  static std::string key;
  return key;
}
std::string& ManualLauncher() {
  static std::string program;
  return program;
}

constexpr char kArchive[] = "vendarim.zip";
constexpr char kSignature[] = "vendarim.zip.sig";
constexpr char kVersionFile[] = "vendarim.txt";
constexpr char kManual[] = "manual.pdf";
constexpr char kLauncher[] = "vendarim";

std::string Kb(int64_t bytes) { return std::to_string(bytes / 1024); }

net::FtpAccount UpdateAccount() {
  auto& names = expr::Interpreter::Get().names();
  net::FtpAccount a;
  a.host = base::Cp850ToUtf8(base::AllTrim(names.Text("CFTPSERVER")));
  a.port = static_cast<int>(names.Number("NFTPPORT"));
  if (a.port <= 0) a.port = 21;
  a.user = base::Cp850ToUtf8(base::AllTrim(names.Text("CFTPUSER")));
  a.password = base::Cp850ToUtf8(base::AllTrim(names.Text("CFTPPASS")));
  a.require_tls = runtime::CurrentSettings().ftp_require_tls;
  return a;
}

std::string Root() {
  return base::Cp850ToUtf8(runtime::CurrentSettings().ftp_root);
}
std::string ProductFolder() { return "/" + Root() + "/vendarim"; }

// The listing entry of `name`, its case ignored.
const net::FtpEntry* FindListed(const std::vector<net::FtpEntry>& list,
                                const std::string& name) {
  for (const net::FtpEntry& e : list) {
    if (!e.is_dir && base::Upper(e.name) == base::Upper(name)) return &e;
  }
  return nullptr;
}

Result<std::string> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return NotFound("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void RemoveStaging(const std::string& dir) {
  for (const std::string& n : runtime::StagingFolders(dir, "ATUALIZA.")) {
    runtime::RemoveFolder(os::JoinPath(dir, n));
  }
}

// The settings record's VERSAODBF raised to `value` under its lock; every
// table is closed after (the main menu opens them again).
void RaiseDataVersion(double value) {
  ui::AbreDbf("UNIDADE", "UG");
  dbf::WorkArea* ug = ui::TheWorkAreas().Find("UG");
  if (ug == nullptr) return;
  (void)ui::TheWorkAreas().SelectAlias("UG");
  (void)ug->GoTop();
  auto now = ug->GetField("VERSAODBF");
  if (now.ok() && now->is_number() &&
      std::round(now->number() * 100) == std::round(value * 100)) {
    return;
  }
  if (ui::LockReg()) {
    (void)ug->PutField("VERSAODBF", Value::Number(value, 4, 2));
    (void)ug->Unlock();
    (void)ug->Commit();
  }
  (void)ui::TheWorkAreas().CloseAll();
}

// The numbered programs older than `running_version` in `dir`, down to
// the first number without a file; the running one stays.
void DeleteOlderPrograms(const std::string& dir,
                         const std::string& running_version) {
  long n = VersionHundredths(running_version) - 1;
  while (n > 0 && os::FileExists(os::JoinPath(dir, kLauncher + std::to_string(n)))) {
    (void)os::RemoveFile(os::JoinPath(dir, kLauncher + std::to_string(n)));
    --n;
  }
}

// The data folder as an absolute path (the current folder when none is set).
std::string TheDataFolder() {
  const std::string& dir = ui::TheWorkAreas().default_dir();
  if (!dir.empty() && dir.front() == '/') return dir;
  return os::JoinPath(os::CurrentDirectory(), dir);
}

// The version whose numbered program `entries` hold ("1.60" for
// "vendarim160"); "" when none.
std::string VersionOfEntries(const std::vector<archive::ZipEntry>& entries) {
  for (const archive::ZipEntry& e : entries) {
    const std::string digits = e.name.substr(std::min(e.name.size(), sizeof kLauncher - 1));
    if (e.name.rfind(kLauncher, 0) == 0 && digits.size() >= 3 &&
        digits.find_first_not_of("0123456789") == std::string::npos) {
      return digits.substr(0, digits.size() - 2) + "." + digits.substr(digits.size() - 2);
    }
  }
  return "";
}

// VERSAODBF of the settings record in `data_folder` raised to `value`,
// under the record's lock (waiting for a station that holds it), without
// a screen.
Status RaiseStoredVersion(const std::string& data_folder, double value) {
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  areas.set_default_dir(data_folder);
  VND_RETURN_IF_ERROR(areas.Use("UNIDADE", "UG"));
  dbf::WorkArea* ug = areas.Find("UG");
  Status st = ug->GoTop();
  if (st.ok() && ug->Eof()) st = NotFound("UNIDADE.DBF has no settings record");
  if (st.ok()) st = ug->Lock(/*wait=*/true);
  if (st.ok()) {
    auto now = ug->GetField("VERSAODBF");
    if (!now.ok() || !now->is_number() ||
        std::round(now->number() * 100) < std::round(value * 100)) {
      st = ug->PutField("VERSAODBF", Value::Number(value, 4, 2));
      if (st.ok()) st = ug->Commit();
    }
    (void)ug->Unlock();
  }
  (void)areas.CloseAll();
  return st;
}

}  // namespace

std::string PendingUpdateFolder() {
  return os::JoinPath(TheDataFolder(), "ATUALIZACAO");
}

int InstallPendingUpdate(const std::string& data_folder,
                         const std::string& running_version, std::FILE* out) {
  auto say = [out](const std::string& cp850) {
    std::fprintf(out, "%s\n", base::Cp850ToUtf8(cp850).c_str());
  };
  const std::string folder = os::JoinPath(data_folder, "ATUALIZACAO");
  const std::string archive = os::JoinPath(folder, kArchive);
  const std::string signature_path = os::JoinPath(folder, kSignature);
  if (!os::FileExists(archive)) {
    say("Nenhuma atualização pendente em "_cp + folder + ".");
    return 1;
  }
  if (!os::CanWriteFolder(".")) {
    say("Sem permissão para gravar na pasta do programa "_cp +
        os::CurrentDirectory() + ". Execute o comando com a conta do operador.");
    return 1;
  }
  // The archive is checked and unpacked from a copy in the program folder,
  // which no clerk writes: the data folder's file could be swapped between
  // the check and the unpacking.
  const std::string copy = std::string(kArchive) + "." + std::to_string(::getpid());
  struct RemoveCopy {
    std::string path;
    ~RemoveCopy() { (void)os::RemoveFile(path); }
  } remove_copy{copy};
  auto signature = ReadAll(signature_path);
  if (!os::CloneFile(archive, copy).ok() || !signature.ok() ||
      !VerifyUpdateSignature(copy, *signature).ok()) {
    say("ATUALIZAÇÃO RECUSADA: ASSINATURA INVÁLIDA OU AUSENTE"_cp);
    say("Nada foi alterado. Baixe a atualização de novo (Auxiliares > Atualização)."_cp);
    return 1;
  }
  auto entries = archive::ListZip(copy);
  const std::string version = entries.ok() ? VersionOfEntries(*entries) : "";
  if (VersionHundredths(version) <= VersionHundredths(running_version)) {
    say("A atualização pendente (v"_cp + version +
        ") não é mais nova que este programa (v"_cp + running_version +
        "). Nada foi alterado.");
    return 1;
  }
  std::vector<std::string> installed;
  Status st = InstallUpdate(".", copy, version, &installed);
  if (!st.ok()) {
    say("Problema ao descompactar o arquivo 'vendarim.zip': " +
        base::Utf8ToCp850(st.message()));
    return 1;
  }
  say("Vendarim v" + version + " instalado na pasta " + os::CurrentDirectory() + ":");
  for (const std::string& n : installed) say("    " + n);
  DeleteOlderPrograms("", running_version);
  st = RaiseStoredVersion(data_folder, VersionValue(version));
  if (!st.ok()) {
    say("A versão dos dados não pôde ser atualizada ("_cp +
        base::Utf8ToCp850(st.message()) + "); as estações antigas não serão barradas."_cp);
    return 1;
  }
  (void)os::RemoveFile(archive);
  (void)os::RemoveFile(signature_path);
  say("Na próxima execução o programa estará atualizado."_cp);
  return 0;
}

long VersionHundredths(const std::string& version) {
  const std::string v = base::AllTrim(version);
  const size_t dot = v.find('.');
  if (v.empty() || v.size() > 12 ||
      v.find_first_not_of("0123456789.") != std::string::npos || dot == 0 ||
      dot == std::string::npos || dot + 1 == v.size() ||
      v.find('.', dot + 1) != std::string::npos) {
    return -1;
  }
  // Hundredths are the finest step: "1.100" is 1.10, "1.105" is no version.
  std::string decimals = v.substr(dot + 1);
  decimals.resize(std::max<size_t>(decimals.size(), 2), '0');
  if (decimals.find_first_not_of('0', 2) != std::string::npos) return -1;
  return std::stol(v.substr(0, dot)) * 100 + std::stol(decimals.substr(0, 2));
}

double VersionValue(const std::string& version) {
  const long hundredths = VersionHundredths(version);
  return hundredths < 0 ? -1 : hundredths / 100.0;
}

std::string ProgramName(const std::string& version) {
  const long hundredths = VersionHundredths(version);
  return hundredths < 0 ? "" : kLauncher + std::to_string(hundredths);
}

void SetUpdateKeyForTesting(const std::string& raw_public_key) {
  TestKey() = raw_public_key;
}

void SetManualLauncherForTesting(const std::string& program) {
  ManualLauncher() = program;
}

Status VerifyUpdateSignature(const std::string& archive_path,
                             const std::string& signature) {
  auto bytes = ReadAll(archive_path);
  if (!bytes.ok()) return bytes.status();
  if (signature.size() != 64) {
    return PermissionDenied("the update has no valid signature");
  }
  const std::string key =
      TestKey().empty()
          ? std::string(reinterpret_cast<const char*>(kUpdatePublicKey), 32)
          : TestKey();
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
      EVP_PKEY_new_raw_public_key(
          EVP_PKEY_ED25519, nullptr,
          reinterpret_cast<const unsigned char*>(key.data()), key.size()),
      EVP_PKEY_free);
  if (!pkey) return Internal("the update key cannot be loaded");
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(),
                                                              EVP_MD_CTX_free);
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr,
                                   pkey.get()) != 1) {
    return Internal("the update signature cannot be checked");
  }
  const int ok = EVP_DigestVerify(
      ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
      signature.size(), reinterpret_cast<const unsigned char*>(bytes->data()),
      bytes->size());
  if (ok != 1) return PermissionDenied("the update signature does not match");
  return Status::Ok();
}

Status InstallUpdate(const std::string& dir, const std::string& archive_path,
                     const std::string& version,
                     std::vector<std::string>* installed) {
  const std::string program = ProgramName(version);
  if (program.empty()) return InvalidArgument("not a version: " + version);
  const std::set<std::string> allowed = {program, kLauncher, kManual};
  auto entries = archive::ListZip(archive_path);
  if (!entries.ok()) return entries.status();
  bool has_program = false;
  std::set<std::string> seen;
  for (const archive::ZipEntry& e : *entries) {
    const bool plain = !e.is_dir && !e.is_symlink &&
                       archive::IsSafeEntryName(e.name) &&
                       e.name.find_first_of("/\\:") == std::string::npos;
    if (!plain || !allowed.count(e.name) || !seen.insert(e.name).second) {
      return InvalidArgument("the update holds a foreign entry: " + e.name);
    }
    has_program = has_program || e.name == program;
  }
  if (!has_program) {
    return InvalidArgument("the update does not hold " + program);
  }
  RemoveStaging(dir);
  const std::string staging =
      os::JoinPath(dir, "ATUALIZA." + std::to_string(::getpid()));
  Status st = archive::ExtractZip(archive_path, staging, "");
  if (!st.ok()) {
    runtime::RemoveFolder(staging);
    return st;
  }
  std::vector<std::string> moved;
  for (const std::string& name : seen) {
    const std::string from = os::JoinPath(staging, name);
    if (name != kManual) (void)::chmod(from.c_str(), 0755);
    int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      (void)::fsync(fd);
      ::close(fd);
    }
  }
  // The programs last: while the manual or the launcher is being put in
  // place the old numbered program is still the one the version names.
  std::vector<std::string> order;
  for (const std::string& n : seen)
    if (n != program) order.push_back(n);
  order.push_back(program);
  for (const std::string& name : order) {
    const std::string from = os::JoinPath(staging, name);
    const std::string to = os::JoinPath(dir, name);
    if (::rename(from.c_str(), to.c_str()) != 0) {
      st = IoError("cannot put " + name + " in place");
      break;
    }
    moved.push_back(name);
  }
  if (st.ok()) st = runtime::SyncFolder(dir);
  runtime::RemoveFolder(staging);
  if (installed != nullptr) *installed = moved;
  return st;
}

net::FtpStamp ServerStamp(const net::FtpEntry& entry) {
  return net::ShiftedStamp(entry, kServerClockAheadSeconds);
}

net::FtpOptions VersionCheckOptions() {
  net::FtpOptions o = TransferOptions();
  const auto half =
      std::chrono::duration_cast<std::chrono::milliseconds>(kVersionCheckTime) / 2;
  auto held = [&](std::chrono::milliseconds wait) {
    return wait.count() > 0 ? std::min(wait, half) : half;
  };
  o.request_limit = held(o.request_limit);
  o.connect_timeout = std::min(o.connect_timeout, half);
  o.transfer_base = std::min(o.transfer_base, half);
  o.reply_timeout = std::min(o.reply_timeout, half);
  o.stall_timeout = std::min(
      o.stall_timeout, std::chrono::duration_cast<std::chrono::seconds>(half));
  return o;
}

Result<std::string> FetchNewestVersion(net::FtpClient& ftp) {
  // A clerk's station may not write the program folder: the few bytes go
  // through the station's temporary folder (XTEMP, a prefix).
  const std::string local =
      os::CanWriteFolder(".")
          ? std::string(kVersionFile)
          : expr::Interpreter::Get().names().Text("XTEMP") + kVersionFile;
  (void)os::RemoveFile(local);
  // No window for a few bytes; only Esc is looked for.
  auto esc_skips = [](int64_t, int64_t) {
    term::Keyboard& keys = term::TheKeyboard();
    if (keys.NextKey() != term::kKeyEsc) return true;
    (void)keys.Inkey();
    return false;
  };
  // The bound stands in for a listed size: it caps the bytes taken and the
  // time allowed.
  Status st = ftp.Download(Root() + "/keys/" + kVersionFile, local, esc_skips,
                           kVersionFileMaxBytes);
  if (!st.ok()) return st;
  auto text = ReadAll(local);
  (void)os::RemoveFile(local);
  if (!text.ok()) return text.status();
  std::string first = text->substr(0, text->find('\n'));
  if (!first.empty() && first.back() == '\r') first.pop_back();
  if (first.size() > 79) first.resize(79);
  return base::AllTrim(base::Utf8ToCp850(first));
}

void CheckVer(bool quiet) {
  auto& names = expr::Interpreter::Get().names();
  const net::FtpAccount account = UpdateAccount();
  // An installation without an update server has nothing to check after
  // each login; the menu item still says that no connection was made.
  if (quiet && account.host.empty()) return;
  ui::MsgRoda("Abrindo conexão..."_cp, "W+/BG");
  net::FtpClient ftp(account, VersionCheckOptions());
  // Why there is no connection is on the message bar below the alert: the
  // internet is not always the cause. The check after each login logs
  // nothing: an office without a connection would hear of a program error
  // at every exit.
  if (Status st = ftp.Connect(); !st.ok()) {
    ShowFtpFailure(st, "", /*logged=*/!quiet);
    (void)tui::Alert("Não foi possível verificar a versão atual do sistema"_cp);
    return;
  }
  ui::MsgRoda("Verificando se há uma nova versão..."_cp);
  auto fetched = FetchNewestVersion(ftp);
  if (!fetched.ok()) {
    // Esc ends the check without a word; any other failure is said on the
    // message bar, held a few seconds (a key ends it and stays).
    if (fetched.status().code() != StatusCode::kCancelled) {
      ShowFtpFailure(fetched.status(), "", /*logged=*/!quiet);
      (void)ui::PeekKey(kFailureHoldSeconds);
    }
    return;
  }
  const std::string newest = *fetched;
  const std::string current = names.Text("CVERSAO");
  // A first line that is not a version offers nothing.
  const long newest_value = VersionHundredths(newest);
  if (newest_value >= 0 && VersionHundredths(current) < newest_value) {
    ui::MsgRoda("Sua versão é v"_cp + current +
                ", enquanto que, a versão atual é v"_cp + newest);
    (void)tui::Alert("HÁ UMA ATUALIZAÇÃO DISPONÍVEL! v"_cp + newest);
    Download(newest, quiet);
    return;
  }
  if (quiet) {
    ui::MsgRoda("VOCÊ TEM A VERSÃO ATUAL! v"_cp + current, "W+/BG");
  } else {
    (void)tui::Alert("VOCÊ TEM A VERSÃO ATUAL! v"_cp + current);
  }
}

namespace {

// What the product folder listed for the archive, and its signature.
struct Fetched {
  int64_t size = 0;
  base::Date date;
  std::string signature;  // raw bytes; empty when none came
};

// Step 1: only the supervisor group installs programs, and only when the
// clerk says so.
bool AskToDownload() {
  if (!ui::SupervisorGroup()) {
    (void)tui::Alert(
        "Somente um usuário do grupo supervisor pode baixar a atualização."_cp);
    return false;
  }
  return tui::Alert("DESEJA BAIXAR A ATUALIZAÇÃO AGORA?"_cp,
                    {"Sim", "Não"_cp}) == 1;
}

// Step 3: the archive of an earlier attempt goes first.
void RemoveEarlierArchive(const std::string& folder) {
  (void)os::RemoveFile(os::JoinPath(folder, kArchive));
  (void)os::RemoveFile(os::JoinPath(folder, kSignature));
  if (os::FileExists(os::JoinPath(folder, kArchive))) {
    (void)tui::Alert("Não conseguí apagar o arquivo anterior "_cp +
                     std::string(kArchive));
  }
}

// The signature listed beside the archive, when there is one of the right
// size; "" otherwise. It does not stay on disk.
std::string FetchSignature(net::FtpClient& ftp, const net::FtpEntry* listed,
                           const std::string& folder) {
  std::string signature;
  const std::string path = os::JoinPath(folder, kSignature);
  if (listed != nullptr && listed->size == 64 &&
      ftp.Download(listed->name, path, nullptr, listed->size).ok()) {
    auto sig = ReadAll(path);
    if (sig.ok()) signature = *sig;
  }
  (void)os::RemoveFile(path);
  return signature;
}

// Steps 4-6: the archive and its signature from the product folder. The
// archive must be listed: its size is what the download is checked
// against. False after the failure was shown.
bool FetchArchive(const std::string& folder, Fetched* out) {
  ui::MsgRoda("Abrindo conexão..."_cp);
  net::FtpClient ftp(UpdateAccount(), TransferOptions());
  Status st = ftp.Connect();
  if (!st.ok()) {
    ShowFtpFailure(st);
    (void)tui::Alert("FALHA AO ABRIR CONEXÃO FTP"_cp);
    return false;
  }
  ui::MsgRoda("Acessando pasta remota no servidor...");
  st = ftp.ChangeDir(ProductFolder());
  Result<std::vector<net::FtpEntry>> list = NotFound("no listing");
  if (st.ok()) {
    ui::MsgRoda("Obtendo lista de arquivos...");
    list = ftp.List();
  } else {
    list = st;
  }
  const net::FtpEntry* listed =
      list.ok() ? FindListed(*list, kArchive) : nullptr;
  if (listed != nullptr) {
    const int64_t size = listed->size;
    st = ftp.Download(
        listed->name, os::JoinPath(folder, kArchive),
        [size](int64_t done, int64_t) {
          return FtpProgress(done, size, kArchive);
        },
        size);
  } else {
    st = list.ok() ? NotFound("FTP " + ProductFolder() + ": " + kArchive +
                              " is not listed")
                   : list.status();
  }
  if (!st.ok()) {
    ShowFtpFailure(st);
    (void)tui::Alert(st.code() == StatusCode::kCancelled ? "DOWNLOAD CANCELADO"
                                                         : "FALHA NO DOWNLOAD");
    return false;
  }
  out->size = listed->size;
  out->date = net::ShiftedStamp(*listed, 0).date;
  out->signature = FetchSignature(ftp, FindListed(*list, kSignature), folder);
  return true;
}

// Step 7: a file on disk of another size than the listed one is refused.
bool HasListedSize(const std::string& folder, const Fetched& fetched) {
  struct stat fst {};
  if (::stat(os::JoinPath(folder, kArchive).c_str(), &fst) == 0 &&
      fst.st_size != fetched.size) {
    (void)tui::Alert("Arquivo não tem o tamanho esperado ("_cp +
                     Kb(fetched.size) + "Kb), tente novamente.");
    return false;
  }
  return true;
}

// Step 8: the box of the download; its lines start the final box.
std::vector<std::string> ShowDownloaded(const std::string& version,
                                        const Fetched& fetched) {
  ui::MsgRoda("Arquivo 'vendarim.zip' baixado com sucesso!");
  std::vector<std::string> lines = {
      "Arquivo 'vendarim.zip' baixado com sucesso!", "Vendarim v" + version,
      "Tamanho: " + Kb(fetched.size) + "Kb",
      "Data: " + base::Dtoc(fetched.date)};
  ui::MsgBox(lines, "DOWNLOAD COMPLETO!", "W+/G", "G*/W");
  return lines;
}

// Step 9's first half: nothing of an archive that is not ours is unpacked,
// and it does not stay on disk. False after the refusal was shown.
bool Verified(const std::string& folder, const Fetched& fetched) {
  const std::string archive = os::JoinPath(folder, kArchive);
  if (!VerifyUpdateSignature(archive, fetched.signature).ok()) {
    (void)os::RemoveFile(archive);
    ui::MsgRoda(
        "A atualização não tem a assinatura do Vendarim. Nada foi "
        "alterado."_cp);
    (void)tui::Alert("ATUALIZAÇÃO RECUSADA: ASSINATURA INVÁLIDA OU AUSENTE"_cp);
    return false;
  }
  return true;
}

// Step 9's second half: the entries put in place. False after the refusal
// was shown.
bool Unpack(const std::string& version, std::vector<std::string>* installed) {
  ui::MsgRoda("Vou descompactar o vendarim.zip baixado agora...");
  if (!InstallUpdate(".", kArchive, version, installed).ok()) {
    (void)os::RemoveFile(kArchive);
    ui::MsgRoda(
        "Talvez o arquivo baixado esteja corrompido, contate o suporte.");
    (void)tui::Alert("Problema ao descompactar o arquivo 'vendarim.zip'");
    return false;
  }
  return true;
}

// Step 10: the lines of the unpacked archive.
void AddUnpackedLines(const std::vector<std::string>& installed,
                      std::vector<std::string>* lines) {
  ui::MsgRoda("Arquivo 'vendarim.zip' foi descompactado.");
  lines->push_back("Descompactação realizada com sucesso!"_cp);
  lines->push_back("Arquivos extraídos:"_cp);
  for (const std::string& n : EntryLines(installed, 6)) {
    lines->push_back("    " + n);
  }
  lines->push_back("Na próxima execução o programa estará atualizado."_cp);
  lines->push_back(
      "Feche e abra novamente o Vendarim para usar a versão mais nova agora."_cp);
}

// A verified update that this station may not install: the program folder
// is the operator's alone. The archive and its signature stay in the data
// folder's PendingUpdateFolder for the operator's command; nothing else
// changes (the data keep their version, so no station is stopped).
void LeaveForTheOperator(const std::string& version, const Fetched& fetched) {
  const std::string folder = PendingUpdateFolder();
  std::ofstream(os::JoinPath(folder, kSignature), std::ios::binary)
      << fetched.signature;
  ui::MsgRoda("Sem permissão para gravar na pasta do programa: a atualização "
              "ficou em "_cp + folder);
  (void)tui::Alert(
      "A PASTA DO PROGRAMA NÃO PODE SER ALTERADA POR ESTE USUÁRIO. "
      "A ATUALIZAÇÃO NÃO FOI INSTALADA."_cp);
  std::vector<std::string> lines = {
      "Assinatura conferida: a atualização v"_cp + version + " é do Vendarim."_cp,
      "A pasta do programa só pode ser alterada pelo operador."_cp,
      "Ela ficou guardada na pasta ATUALIZACAO da pasta de dados."_cp,
      "Para instalar, o operador executa na pasta do programa:",
      "./" + ProgramName(std::string(runtime::kVersion)) + " " + kInstallOption,
  };
  // The data folder, the command's last word, in pieces that fit the box.
  constexpr size_t kWidth = 70;
  const std::string data = TheDataFolder();
  for (size_t at = 0; at < data.size(); at += kWidth) {
    lines.push_back("  " + data.substr(at, kWidth));
  }
  ui::MsgBox(lines, "ATUALIZAÇÃO PENDENTE"_cp, "W+/B", "GR+/B");
}

// Step 11: the numbered programs older than the running one, down to the
// first number without a file; the running one stays.
void RemoveOlderPrograms(const std::string& running_version) {
  ui::MsgRoda("Vou apagar as versões anteriores obsoletas."_cp);
  DeleteOlderPrograms("", running_version);
}

}  // namespace

void Download(const std::string& version, bool /*quiet*/) {
  term::Screen& s = term::TheScreen();
  const std::string colour = s.GetColor();
  if (!AskToDownload()) return;
  ui::MsgRoda("Baixando a versão mais nova, v"_cp + version +
                  " do Vendarim, aguarde...",
              "W+/BG");
  // A clerk's station may not change the program folder: the update is
  // fetched into the data folder and left there, verified, for the operator.
  const bool installs_here = os::CanWriteFolder(".");
  const std::string folder = installs_here ? "" : PendingUpdateFolder();
  if (!installs_here) (void)os::MakeDirectories(folder, 0770);
  RemoveEarlierArchive(folder);
  Fetched fetched;
  if (!FetchArchive(folder, &fetched)) return;
  if (!HasListedSize(folder, fetched)) {
    s.SetColor(colour);
    return;
  }
  std::vector<std::string> lines = ShowDownloaded(version, fetched);
  if (!Verified(folder, fetched)) {
    s.SetColor(colour);
    return;
  }
  if (!installs_here) {
    LeaveForTheOperator(version, fetched);
    s.SetColor(colour);
    return;
  }
  std::vector<std::string> installed;
  if (!Unpack(version, &installed)) {
    s.SetColor(colour);
    return;
  }
  AddUnpackedLines(installed, &lines);
  RemoveOlderPrograms(expr::Interpreter::Get().names().Text("CVERSAO"));
  // Step 12: only now the data says the new version.
  RaiseDataVersion(VersionValue(version));
  // Step 13.
  ui::MsgRoda("Pressione qualquer tecla para continuar");
  ui::MsgBox(lines, "TUDO PRONTO!", "W+/G", "G*/W");
  s.SetColor(colour);
}

namespace {

// Step 3: the local manual's date and seconds since midnight; false when
// there is none.
bool LocalManualStamp(base::Date* date, int* seconds) {
  struct stat lst {};
  if (::stat(kManual, &lst) != 0) return false;
  std::tm tm{};
  localtime_r(&lst.st_mtime, &tm);
  *date = base::Date::FromYmd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  *seconds = tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
  return true;
}

// Steps 3-6: the server's manual, downloaded when it is newer and the clerk
// says so. The failure of a step (the folder, the listing, a manual that is
// not listed, the download) is returned for the caller to say.
Status RefreshManual(net::FtpClient& ftp) {
  base::Date local_date;
  int local_seconds = 0;
  const bool local = LocalManualStamp(&local_date, &local_seconds);
  ui::MsgRoda("Acessando pasta remota...", "W+/BG");
  VND_RETURN_IF_ERROR(ftp.ChangeDir(ProductFolder()));
  ui::MsgRoda("Obtendo lista de arquivos...", "W+/BG");
  auto list = ftp.List();
  if (!list.ok()) return list.status();
  const net::FtpEntry* listed = FindListed(*list, kManual);
  if (listed == nullptr) {
    return NotFound("FTP " + ProductFolder() + ": " + kManual + " is not listed");
  }
  // 5. The server's time moves back three hours; two minutes apart is the
  // same time.
  const net::FtpStamp remote = ServerStamp(*listed);
  const bool same_time = std::abs(remote.seconds - local_seconds) < 120;
  const bool newer = !local || remote.date.julian() > local_date.julian() ||
                     (remote.date.julian() == local_date.julian() &&
                      !same_time && remote.seconds > local_seconds);
  if (!newer) {
    ui::MsgRoda("Você já tem o manual mais recente!"_cp, "W+/BG");
    return Status::Ok();
  }
  // 6.
  if (tui::Alert("Há uma nova versão do manual, baixar agora?"_cp,
                 {"Sim", "Não"_cp}) != 1) {
    return Status::Ok();
  }
  ui::MsgRoda("Iniciando download...", "W+/BG");
  const int64_t size = listed->size;
  VND_RETURN_IF_ERROR(ftp.Download(
      listed->name, kManual,
      [size](int64_t done, int64_t) { return FtpProgress(done, size, kManual); },
      size));
  ui::MsgRoda("Arquivo baixado com sucesso! Abrindo o manual mais recente...",
              "W+/BG");
  return Status::Ok();
}

}  // namespace

void Help() {
  term::Screen& s = term::TheScreen();
  const std::string colour = s.GetColor();
  ui::MsgRoda("Verificando se o manual existente é o mais recente..."_cp,
              "W+/BG");
  ui::MsgRoda("Abrindo conexão FTP..."_cp, "W+/BG");
  net::FtpClient ftp(UpdateAccount(), TransferOptions());
  Status st = ftp.Connect();
  if (st.ok()) st = RefreshManual(ftp);
  ShowFtpFailure(st, "W+/BG");
  // 7. The launcher opens it (an argument vector: no command interpreter).
  s.SetColor(colour);
  if (os::FileExists(kManual)) {
    const std::string launcher = ManualLauncher().empty()
                                     ? std::string("./") + kLauncher
                                     : ManualLauncher();
    (void)os::RunAndWait({launcher, kManual});
  } else {
    (void)tui::Alert(
        "O arquivo não existe. Não foi possível fazer o download"_cp);
  }
}

void RegisterUpdateRoutines(expr::Registry& registry) {
  registry.Register("CHECKVER", [](expr::Args a) -> Result<Value> {
    const Value q = expr::Arg(a, 0);
    CheckVer(q.is_logical() && q.logical());
    return Value();
  });
  registry.Register("DOWNLOAD", [](expr::Args a) -> Result<Value> {
    const Value v = expr::Arg(a, 0);
    const Value q = expr::Arg(a, 1);
    Download(v.is_text() ? v.text() : std::string(),
             q.is_logical() && q.logical());
    return Value();
  });
  // F1 passes the procedure, line and variable: they are not used.
  registry.Register("HELP", [](expr::Args) -> Result<Value> {
    Help();
    return Value();
  });
}

}  // namespace vendarim::maintenance
