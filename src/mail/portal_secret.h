#pragma once
// The protected form of the portal mail password in the installation
// settings file.
//
// Contract:
// - Protect gives "v1:" + Base64 of a random 12-byte nonce, the AES-256-GCM
//   ciphertext and its 16-byte tag; the key is SHA-256 of a fixed label and
//   the installation's password key. The password never lies in the file in
//   clear text; whoever holds the whole file and the program can still
//   recover it, so the file's mode (0660, the installation's users only)
//   stays the real barrier.
// - Reveal accepts that form (Corrupt when it does not decipher, never
//   naming the value) and, for a value an administrator typed in clear
//   (no "v1:" prefix), the value itself, with *was_clear set so the caller
//   can store the protected form at once.
// - Neither logs nor puts the password into a message.

#include <string>

#include "base/status.h"

namespace vendarim::mail {

Result<std::string> ProtectSecret(const std::string& secret,
                                  const std::string& installation_key);
Result<std::string> RevealSecret(const std::string& stored,
                                 const std::string& installation_key,
                                 bool* was_clear = nullptr);

}  // namespace vendarim::mail
