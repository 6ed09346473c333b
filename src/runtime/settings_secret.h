#pragma once
// The secrets of the settings record (the FTP password FTPPASS and the
// company-register key CHAVEAPI) as they are kept in UNIDADE: never in
// clear text.
//
// Form: every character of the field (blank-padded to its width) is moved
// along the 95 printable ASCII characters by a keystream and written as a
// byte from 0x80 to 0xDE. The keystream is SHA-256 of the installation's
// password key, the field name and a block counter, so only a workstation
// holding the installation settings file reads it back, and the stored
// width never changes (the table's structure stays as it is).
//
// A value written by an earlier installation in clear text (any byte below
// 0x80, blank padding included) is read as it is; the next save protects it.
//
// Contract: Protect fails (InvalidArgument) for a text holding a character
// outside printable ASCII, which the form then refuses; Reveal never fails.
// Pure functions, thread-safe; the secrets are never logged.

#include <string>

#include "base/status.h"

namespace vendarim::runtime {

// `plain` (trimmed) protected into `width` bytes under `key`.
Result<std::string> ProtectSecret(const std::string& plain,
                                  const std::string& field, int width,
                                  const std::string& key);
// The clear text of a stored value, trailing blanks removed.
std::string RevealSecret(const std::string& stored, const std::string& field,
                         const std::string& key);
// True when `stored` is in the protected form.
bool IsProtectedSecret(const std::string& stored);

// The same with the installation's key (the current settings).
Result<std::string> ProtectSetting(const std::string& plain,
                                   const std::string& field, int width);
std::string RevealSetting(const std::string& stored, const std::string& field);

}  // namespace vendarim::runtime
