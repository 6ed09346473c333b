/*
 * Reads, checks, creates and writes the installation's INI settings file, which is kept in the
 * data folder or named by VENDARIM_CONF. PathFor locates the file, and Load first checks its type
 * and permissions. FromIni then turns the INI into InstallationSettings, filling absent keys from
 * kDefaults and rejecting bad ports, TLS modes, time-outs or password keys. LoadOrDefaults builds
 * a new file in memory when none exists, and LoadOrCreate writes it only when no stored password
 * depends on an earlier key. Save writes every field back into the kept INI, converting code page
 * 850 text to UTF-8.
 */
#include "runtime/installation_settings.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>

#include "base/cp850.h"
#include "dbf/file_io.h"
#include "dbf/table.h"
#include "os/environment.h"
#include "os/files.h"
#include "os/random.h"
#include "runtime/password_key_check.h"
#include "schema/catalogue.h"

namespace vendarim::runtime {
namespace {

// Read and write for owner and group, nothing for others; CheckTrusted refuses a file that others
// can write.
constexpr unsigned kFileMode = 0660;
constexpr char kFileName[] = "VENDARIM.INI";

// Section and key names of the file; docs/settings.md describes them.
constexpr char kFtp[] = "update_server";
constexpr char kPasswords[] = "passwords";
constexpr char kSupport[] = "support";
constexpr char kSounds[] = "sounds";
constexpr char kTls[] = "tls";

// Values of the [tls] keys.
constexpr char kTlsOffered[] = "offered";
constexpr char kTlsRequired[] = "required";
constexpr char kCnpj[] = "company_register";
constexpr char kCertificates[] = "certificates";
constexpr char kWeb[] = "web_requests";
constexpr char kPortal[] = "transparency_portal";

// One key of a new file: its section, key, starting value, and an optional comment written above
// it.
struct Default {
  const char* section;
  const char* key;
  const char* value;
  const char* comment;
};

// The values a new installation starts with. The update server's account is
// left empty: the FTP client refuses an empty account without contacting
// anybody, so a new installation never talks to a server it was not given.
constexpr Default kDefaults[] = {
    {kFtp, "host", "", "Update server: host name or address"},
    {kFtp, "port", "21", nullptr},
    {kFtp, "user", "", nullptr},
    {kFtp, "password", "", nullptr},
    {kFtp, "root", "vendarim", "Root folder of the update server"},
    {kSupport, "web", "www.vendarim.com.br", "Support contacts"},
    {kSupport, "email", "suporte@vendarim.com.br", nullptr},
    {kSupport, "phone", "(00) 0000-0000", nullptr},
    {kSounds, "success", "/usr/share/sounds/alsa/Front_Center.wav",
     "Sound files (.wav, played with aplay; the terminal bell without them)"},
    {kSounds, "error", "/usr/share/sounds/alsa/Noise.wav", nullptr},
    {kTls, "ftp", kTlsOffered,
     "TLS of each service: \"offered\" uses it when the server offers it, "
     "\"required\" refuses a server that does not"},
    {kTls, "smtp", kTlsOffered, nullptr},
    {kTls, "pop3", kTlsOffered, nullptr},
    {kCnpj, "address", "https://api.cnpja.com/",
     "Company-register web service: base address, web site, API key"},
    {kCnpj, "site", "https://www.cnpja.com/", nullptr},
    {kCnpj, "key", "", nullptr},
    {kCertificates, "address", "https://certidoes-apf.apps.tcu.gov.br/",
     "Sanctions-certificate service: base address"},
    {kWeb, "connect_timeout", "10",
     "Time-outs of the web service requests, in seconds"},
    {kWeb, "timeout", "30", nullptr},
    {kPortal, "municipio", "",
     "Transparency portal: municipality code and state of the export, and "
     "the mail account the export is sent from (the password is kept "
     "protected: write it in clear once, the program protects it)"},
    {kPortal, "uf", "", nullptr},
    {kPortal, "smtp_server", "", nullptr},
    {kPortal, "smtp_port", "25", nullptr},
    {kPortal, "smtp_user", "", nullptr},
    {kPortal, "smtp_password", "", nullptr},
    {kPortal, "sender", "", nullptr},
    {kPortal, "subject", "", nullptr},
    {kPortal, "signature1", "", nullptr},
    {kPortal, "signature2", "", nullptr},
    {kPortal, "signature3", "", nullptr},
};

// A password key is exactly eight capital letters A to Z. "ABCDEFGH" passes; "abcdefgh" or seven
// letters fail.
bool IsPasswordKey(const std::string& key) {
  if (key.size() != 8) return false;
  for (char c : key) {
    if (c < 'A' || c > 'Z') return false;
  }
  return true;
}

// Reads a key as code page 850 text. When the key has a row in kDefaults, that row's value stands
// in for an absent key; otherwise an absent key gives "". kDefaults is searched linearly on each
// call.
std::string Text(const os::IniFile& ini, const char* section, const char* key) {
  for (const Default& d : kDefaults) {
    if (std::string_view(d.section) == section && std::string_view(d.key) == key) {
      return base::Utf8ToCp850(ini.GetOr(section, key, d.value));
    }
  }
  return base::Utf8ToCp850(ini.GetOr(section, key, ""));
}

// Fills the fields in a fixed order and returns at the first invalid value, so an error names only
// the first bad key. The INI is moved into the result last, so Save writes into the same INI it
// was read from.
Result<InstallationSettings> FromIni(os::IniFile ini, const std::string& path) {
  InstallationSettings s;
  s.path = path;
  s.ftp_host = Text(ini, kFtp, "host");
  s.ftp_user = Text(ini, kFtp, "user");
  s.ftp_password = Text(ini, kFtp, "password");
  s.ftp_root = Text(ini, kFtp, "root");
  std::string port = Text(ini, kFtp, "port");
  char* end = nullptr;
  // The end check requires strtol to consume the whole text. "21" passes; "21x", "" and "0" fail,
  // and so does 70000 through the range check.
  long p = std::strtol(port.c_str(), &end, 10);
  if (port.empty() || *end != '\0' || p <= 0 || p > 65535) {
    return InvalidArgument(path + ": em [update_server], port não é um número de porta (1 a 65535)");
  }
  s.ftp_port = static_cast<int>(p);
  // Each TLS key must be one of the two words; "required" sets the matching flag and "offered"
  // clears it.
  for (auto [key, out] : {std::pair{"ftp", &s.ftp_require_tls},
                          std::pair{"smtp", &s.smtp_require_tls},
                          std::pair{"pop3", &s.pop3_require_tls}}) {
    std::string v = Text(ini, kTls, key);
    if (v != kTlsOffered && v != kTlsRequired) {
      return InvalidArgument(path + ": em [tls], " + key +
                             " deve ser \"offered\" ou \"required\"");
    }
    *out = v == kTlsRequired;
  }
  // The key is read without the code page conversion and has no row in kDefaults, so a file
  // lacking it gives "" and fails the check below.
  s.password_key = ini.GetOr(kPasswords, "key", "");
  if (!IsPasswordKey(s.password_key)) {
    return InvalidArgument(path + ": em [passwords], key deve ter oito letras de A a Z");
  }
  s.support_web = Text(ini, kSupport, "web");
  s.support_email = Text(ini, kSupport, "email");
  s.support_phone = Text(ini, kSupport, "phone");
  s.sound_success = Text(ini, kSounds, "success");
  s.sound_error = Text(ini, kSounds, "error");
  s.cnpj_address = Text(ini, kCnpj, "address");
  s.cnpj_site = Text(ini, kCnpj, "site");
  s.cnpj_key = Text(ini, kCnpj, "key");
  s.certificate_address = Text(ini, kCertificates, "address");
  for (auto [key, out] : {std::pair{"connect_timeout", &s.web_connect_timeout},
                          std::pair{"timeout", &s.web_timeout}}) {
    std::string text = Text(ini, kWeb, key);
    // Each time-out must be whole seconds from 1 to 3600; "10" passes, while "0" or "3601" fail.
    long seconds = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || seconds <= 0 || seconds > 3600) {
      return InvalidArgument(path + ": em [web_requests], " + key +
                             " não é um número de segundos de 1 a 3600");
    }
    *out = static_cast<int>(seconds);
  }
  s.portal_municipio = Text(ini, kPortal, "municipio");
  s.portal_uf = Text(ini, kPortal, "uf");
  s.portal_smtp_server = Text(ini, kPortal, "smtp_server");
  std::string portal_port = Text(ini, kPortal, "smtp_port");
  long pp = std::strtol(portal_port.c_str(), &end, 10);
  if (portal_port.empty() || *end != '\0' || pp <= 0 || pp > 65535) {
    return InvalidArgument(path + ": em [transparency_portal], smtp_port não é um número de porta (1 a 65535)");
  }
  s.portal_smtp_port = static_cast<int>(pp);
  s.portal_smtp_user = Text(ini, kPortal, "smtp_user");
  // Kept raw in its protected form, without conversion, and written back unchanged by Save.
  s.portal_smtp_password_protected = ini.GetOr(kPortal, "smtp_password", "");
  s.portal_sender = Text(ini, kPortal, "sender");
  s.portal_subject = Text(ini, kPortal, "subject");
  // Keys signature1 to signature3 fill slots 0 to 2.
  for (int i = 0; i < 3; ++i) {
    s.portal_signature[i] =
        Text(ini, kPortal, ("signature" + std::to_string(i + 1)).c_str());
  }
  s.ini = std::move(ini);
  return s;
}

// The users of a group: its listed members and the users whose primary
// group it is. False when the group is unknown.
bool GroupUsers(gid_t gid, std::set<std::string>* users) {
  struct group* g = getgrgid(gid);
  if (g == nullptr) return false;
  for (char** m = g->gr_mem; m != nullptr && *m != nullptr; ++m) users->insert(*m);
  setpwent();
  // Walks the whole password database, so users whose primary group is gid count even when the
  // group lists no members.
  while (struct passwd* p = getpwent()) {
    if (p->pw_gid == gid) users->insert(p->pw_name);
  }
  endpwent();
  return true;
}

// Whether every user of `inner` is also a user of `outer` (a user-private
// group of a member of the folder's group passes; a wider group does not).
bool GroupWithin(gid_t inner, gid_t outer) {
  if (inner == outer) return true;
  std::set<std::string> in, out;
  // An unknown group on either side gives false, which CheckTrusted treats as reaching users
  // outside the folder's group.
  if (!GroupUsers(inner, &in) || !GroupUsers(outer, &out)) return false;
  for (const std::string& u : in) {
    if (out.count(u) == 0) return false;
  }
  return true;
}

// The file holds the password key and the update server's account: it is
// trusted only when it is a regular file (not a symbolic link, which could
// lead anywhere) that nobody outside the folder's group can change.
Status CheckTrusted(const std::string& path) {
  struct stat st {};
  // lstat, not stat, so a symbolic link is seen as itself and refused below. A missing file
  // reports NotFound, which LoadOrDefaults turns into a new file in memory.
  if (lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return NotFound(path);
    return IoError(path + ": " + std::strerror(errno));
  }
  if (S_ISLNK(st.st_mode)) {
    return PermissionDenied(path +
                            ": o arquivo é um link simbólico; recusado "
                            "(faça dele um arquivo comum)");
  }
  if (!S_ISREG(st.st_mode)) {
    return PermissionDenied(path + ": não é um arquivo comum; recusado");
  }
  if (st.st_mode & S_IWOTH) {
    return PermissionDenied(path +
                            ": qualquer usuário pode alterar o arquivo; "
                            "recusado (use chmod 660)");
  }
  // Takes everything up to and including the last slash: "/data/VENDARIM.INI" gives "/data/". A
  // bare name gives "", and then ".".
  std::string folder = path.substr(0, path.find_last_of('/') + 1);
  if (folder.empty()) folder = ".";
  struct stat dir {};
  if (stat(folder.c_str(), &dir) != 0) {
    return IoError(folder + ": " + std::strerror(errno));
  }
  // Group write is refused only when the file's group reaches users the folder's group lacks;
  // without group write the group does not matter.
  if ((st.st_mode & S_IWGRP) && !GroupWithin(st.st_gid, dir.st_gid)) {
    return PermissionDenied(path +
                            ": usuários de fora do grupo da pasta podem "
                            "alterar o arquivo; recusado (chgrp para o "
                            "grupo da pasta, ou chmod g-w)");
  }
  return Status::Ok();
}

// The file a new installation starts with: the defaults and a fresh
// password key.
Result<os::IniFile> NewFile() {
  os::IniFile ini;
  ini.AddComment("", "Settings of this Vendarim installation. Keep this file");
  ini.AddComment("", "readable only by the users of the installation (mode 0660).");
  // Keys are set in kDefaults order, so each section's comment lands before its first key.
  for (const Default& d : kDefaults) {
    if (d.comment != nullptr) ini.AddComment(d.section, d.comment);
    ini.Set(d.section, d.key, d.value);
  }
  // Eight random capitals match what IsPasswordKey accepts; a failing random source fails the
  // whole creation.
  VND_ASSIGN_OR_RETURN(std::string key, os::RandomUpperLetters(8));
  ini.AddComment(kPasswords,
                 "Key of the users' passwords: changing it makes every stored "
                 "password unusable");
  ini.Set(kPasswords, "key", key);
  return ini;
}

}  // namespace

std::string InstallationSettings::PathFor(const std::string& data_folder) {
  // VENDARIM_CONF, when set, is returned even if that file does not exist.
  std::string conf = os::GetEnv("VENDARIM_CONF");
  if (!conf.empty()) return conf;
  std::string exact = os::JoinPath(data_folder, kFileName);
  if (os::FileExists(exact)) return exact;
  // Files copied from other systems may carry another case.
  auto found = os::ListMatching(data_folder, kFileName);
  // When several names match, the first one returned is taken; a listing error falls through to
  // the exact name.
  if (found.ok() && !found->empty()) return os::JoinPath(data_folder, found->front());
  return exact;
}

Result<InstallationSettings> InstallationSettings::Load(const std::string& path) {
  // The file's type and permissions are checked before reading; Parse below skips this check.
  VND_RETURN_IF_ERROR(CheckTrusted(path));
  VND_ASSIGN_OR_RETURN(os::IniFile ini, os::IniFile::Load(path));
  return FromIni(std::move(ini), path);
}

Result<InstallationSettings> InstallationSettings::Parse(const std::string& path) {
  VND_ASSIGN_OR_RETURN(os::IniFile ini, os::IniFile::Load(path));
  return FromIni(std::move(ini), path);
}

Result<InstallationSettings> InstallationSettings::LoadOrCreate(
    const std::string& data_folder) {
  VND_ASSIGN_OR_RETURN(InstallationSettings held, LoadOrDefaults(data_folder));
  // A file already on disk is returned as it is; only the defaults built in memory may be written.
  if (held.stored) return held;
  // A new key would leave every stored password unreadable for good.
  VND_ASSIGN_OR_RETURN(std::vector<std::string> passwords,
                       StoredPasswords(data_folder));
  VND_ASSIGN_OR_RETURN(std::string check, StoredKeyCheck(data_folder));
  // A non-blank SENHA or a stored key check means passwords exist under an earlier key, so writing
  // a fresh key is refused.
  if (!passwords.empty() || !check.empty()) {
    return NotFound(held.path +
                    ": the settings file is missing and passwords are "
                    "stored under its key; nothing written");
  }
  Status st = held.ini.SaveNew(held.path, kFileMode);
  // Another workstation may have written it first: its key is just as new.
  if (st.code() == StatusCode::kAlreadyExists) return Load(held.path);
  if (!st.ok()) return st;
  // stored marks that the file now exists on disk.
  held.stored = true;
  return held;
}

Result<InstallationSettings> InstallationSettings::LoadOrDefaults(
    const std::string& data_folder) {
  std::string path = PathFor(data_folder);
  auto loaded = Load(path);
  // Only NotFound falls back to defaults; a refused or unreadable file is returned as its error.
  if (loaded.ok() || loaded.status().code() != StatusCode::kNotFound) {
    return loaded;
  }
  VND_ASSIGN_OR_RETURN(os::IniFile ini, NewFile());
  Result<InstallationSettings> held = FromIni(std::move(ini), path);
  if (held.ok()) held->stored = false;
  return held;
}

Status InstallationSettings::Save() {
  // Checked before any Set, so a bad key leaves the INI unchanged.
  if (!IsPasswordKey(password_key)) {
    return InvalidArgument("the password key must be eight letters A-Z");
  }
  // Every field is written, defaults included, so after Save the file holds each key explicitly.
  ini.Set(kFtp, "host", base::Cp850ToUtf8(ftp_host));
  ini.Set(kFtp, "port", std::to_string(ftp_port));
  ini.Set(kFtp, "user", base::Cp850ToUtf8(ftp_user));
  ini.Set(kFtp, "password", base::Cp850ToUtf8(ftp_password));
  ini.Set(kFtp, "root", base::Cp850ToUtf8(ftp_root));
  ini.Set(kPasswords, "key", password_key);
  ini.Set(kSupport, "web", base::Cp850ToUtf8(support_web));
  ini.Set(kSupport, "email", base::Cp850ToUtf8(support_email));
  ini.Set(kSupport, "phone", base::Cp850ToUtf8(support_phone));
  ini.Set(kSounds, "success", base::Cp850ToUtf8(sound_success));
  ini.Set(kSounds, "error", base::Cp850ToUtf8(sound_error));
  ini.Set(kTls, "ftp", ftp_require_tls ? kTlsRequired : kTlsOffered);
  ini.Set(kTls, "smtp", smtp_require_tls ? kTlsRequired : kTlsOffered);
  ini.Set(kTls, "pop3", pop3_require_tls ? kTlsRequired : kTlsOffered);
  ini.Set(kCnpj, "address", base::Cp850ToUtf8(cnpj_address));
  ini.Set(kCnpj, "site", base::Cp850ToUtf8(cnpj_site));
  ini.Set(kCnpj, "key", base::Cp850ToUtf8(cnpj_key));
  ini.Set(kCertificates, "address", base::Cp850ToUtf8(certificate_address));
  ini.Set(kWeb, "connect_timeout", std::to_string(web_connect_timeout));
  ini.Set(kWeb, "timeout", std::to_string(web_timeout));
  ini.Set(kPortal, "municipio", base::Cp850ToUtf8(portal_municipio));
  ini.Set(kPortal, "uf", base::Cp850ToUtf8(portal_uf));
  ini.Set(kPortal, "smtp_server", base::Cp850ToUtf8(portal_smtp_server));
  ini.Set(kPortal, "smtp_port", std::to_string(portal_smtp_port));
  ini.Set(kPortal, "smtp_user", base::Cp850ToUtf8(portal_smtp_user));
  ini.Set(kPortal, "smtp_password", portal_smtp_password_protected);
  ini.Set(kPortal, "sender", base::Cp850ToUtf8(portal_sender));
  ini.Set(kPortal, "subject", base::Cp850ToUtf8(portal_subject));
  for (int i = 0; i < 3; ++i) {
    ini.Set(kPortal, "signature" + std::to_string(i + 1),
            base::Cp850ToUtf8(portal_signature[i]));
  }
  return ini.Save(path, kFileMode);
}

// Collects the non-blank SENHA values of records not marked deleted from the users table, whose
// file name may be in any case. A missing table or missing SENHA field gives an empty list, while
// an unreadable record fails.
Result<std::vector<std::string>> StoredPasswords(const std::string& data_folder) {
  std::vector<std::string> out;
  auto path = dbf::FindFileAnyCase(
      os::JoinPath(data_folder.empty() ? "." : data_folder,
                   std::string(schema::kUsersTable) + ".DBF"));
  if (!path.ok()) return out;
  VND_ASSIGN_OR_RETURN(auto table, dbf::Table::Open(*path, {.read_only = true}));
  const int field = dbf::FindField(table->structure(), "SENHA");
  if (field < 0) return out;
  dbf::Record rec;
  // Record numbers run from 1 to record_count inclusive.
  for (uint32_t r = 1; r <= table->record_count(); ++r) {
    VND_RETURN_IF_ERROR(table->ReadRecord(r, &rec));
    const std::string senha = rec.Text(field);
    if (!rec.deleted() && senha.find_first_not_of(' ') != std::string::npos) {
      out.push_back(senha);
    }
  }
  return out;
}

}  // namespace vendarim::runtime
