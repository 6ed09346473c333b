#pragma once
// The installation settings file: values that belong to one installation
// and not to the program (the update server's account and root folder, the
// key of the users' password cipher, the support contacts, the sound files).
//
// Where: the path in $VENDARIM_CONF, else "VENDARIM.INI" in the data folder
// (found whatever the case of its name; the current folder when the data
// folder is empty).
//
// Contract:
//  - LoadOrCreate reads the file; when there is none it writes one with a
//    freshly generated 8-letter password key and the defaults of the other
//    values, mode 0660. Two workstations starting together on a new data
//    folder end up with the same file: the creation is atomic and the loser
//    reads the winner's file. A new key is never made for passwords already
//    stored: while the data folder's users table holds any, or its settings
//    record holds the check value of a key (runtime/password_key_check.h),
//    a missing file is NotFound and nothing is written (the file must be put back; every
//    backup archive carries a copy).
//  - LoadOrDefaults reads the file likewise; when there is none it writes
//    nothing and holds the same new values in memory (`stored` false), for
//    a start that does not know its data folder yet: the file is written
//    (LoadOrCreate) once the folder is settled, where it will be read.
//  - A file that cannot be read or parsed, or whose password key is not
//    eight letters A-Z, is an error naming the file (the program must not
//    run with a key that would not decipher the stored passwords).
//  - A file that is a symbolic link, or that users outside the folder's
//    group can write (writable by others, or group-writable by a group
//    with a user who is not in the folder's group), is refused
//    (PermissionDenied naming the file): its account and key would be
//    anybody's to change.
//  - Texts are UTF-8 in the file (administrators edit it) and code page 850
//    in this struct.
//  - Secrets (the FTP password, the password key, the company register's
//    API key) are never logged or printed by this code.
//  - Other modules keep their own sections in the same file through
//    Get/Set on `ini` and Save().

#include <string>
#include <vector>

#include "base/status.h"
#include "os/ini_file.h"

namespace vendarim::runtime {

struct InstallationSettings {
  std::string path;  // the file these settings were read from
  // False when no file holds these values yet (LoadOrDefaults).
  bool stored = true;

  // Update server (FTP).
  std::string ftp_host;
  int ftp_port = 21;
  std::string ftp_user;
  std::string ftp_password;
  std::string ftp_root;

  // Key of the users' password cipher: eight upper-case letters.
  std::string password_key;

  // Support contacts shown at the end of the program and after an error.
  std::string support_web;
  std::string support_email;
  std::string support_phone;

  // Sound files: after a successful restore, and the error sound.
  std::string sound_success;
  std::string sound_error;

  // TLS of each service ([tls]): false uses it when the server offers it,
  // true refuses a server that does not (no clear-text fall-back).
  bool ftp_require_tls = false;
  bool smtp_require_tls = false;
  bool pop3_require_tls = false;
  // Outside web services: the company register's base address (the request
  // paths are appended to it), its web site (named when the key is refused)
  // and the institution's key, which is a secret (never shown or logged);
  // the certificate service's base address; the connect and total time-outs
  // of every request to them, in seconds.
  std::string cnpj_address;
  std::string cnpj_site;
  std::string cnpj_key;
  std::string certificate_address;
  int web_connect_timeout = 10;
  int web_timeout = 30;

  // Transparency portal ([transparency_portal]): the municipality code (4
  // characters) and state (2 letters) written into the export files, and
  // the mail account the export files are sent from. The password is held here in
  // its protected form only (see mail/portal_secret.h); it is never shown
  // or logged.
  std::string portal_municipio;
  std::string portal_uf;
  std::string portal_smtp_server;
  int portal_smtp_port = 25;
  std::string portal_smtp_user;
  std::string portal_smtp_password_protected;
  std::string portal_sender;
  std::string portal_subject;
  std::string portal_signature[3];

  os::IniFile ini;  // the whole file, other modules' sections included

  // Path of the settings file for this data folder (see above).
  static std::string PathFor(const std::string& data_folder);

  static Result<InstallationSettings> LoadOrCreate(const std::string& data_folder);
  static Result<InstallationSettings> LoadOrDefaults(const std::string& data_folder);
  // Reads an existing file (NotFound when missing).
  static Result<InstallationSettings> Load(const std::string& path);
  // Reads a file that is not the one in force (a copy out of an archive,
  // in a folder of this process's own) without asking whether it may be
  // trusted as the installation's; its values are checked as Load's.
  static Result<InstallationSettings> Parse(const std::string& path);

  // Writes the struct's values back into `ini` and the file (mode 0660).
  Status Save();
};

// The passwords stored in the users table of `data_folder` (the current
// folder when empty): each live record's SENHA that is not blank, as
// stored. Read-only, no lock waited for; an empty list without the table.
Result<std::vector<std::string>> StoredPasswords(const std::string& data_folder);

}  // namespace vendarim::runtime
