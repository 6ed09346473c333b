#pragma once
// The check value of the users' password key: which key stored the
// passwords of a data folder, told exactly.
//
// The settings record (UNIDADE, alias UG) keeps in CONFSENHA the
// HMAC-SHA256 of a fixed text under the key, as 64 hexadecimal digits: it
// tells whether a key is the one the folder's passwords (and the protected
// secrets of the settings record) are stored under, and it does not give
// the key back. It is an ordinary character field, so any dBase reader
// still reads the table, and the schema check adds it to an older folder's
// table (blank).
//
// Contract:
//  - PasswordKeyCheck depends on the key alone; two keys that differ give
//    different values (a collision is as likely as one of SHA-256).
//  - KeyCheckOfTable and StoredKeyCheck read the value as stored, read-only
//    and without waiting for a lock; "" when the folder has none yet (no
//    table, no field, no record, or blank).
//  - RecordPasswordKeyCheck writes the value of `key` into the open
//    settings record (lock, assign, unlock, commit) when it holds another
//    or none; it writes nothing when the record already holds it. Only the
//    key proven to be the folder's is recorded: the key of a start on a
//    folder without passwords, the key under which a login's typed password
//    matched, the key a restore moved the passwords to.
//  - The key itself is never stored, logged or shown by this code.

#include <string>
#include <string_view>

#include "base/status.h"

namespace vendarim::runtime {

// The settings record's field that holds the check value.
inline constexpr char kKeyCheckField[] = "CONFSENHA";

std::string PasswordKeyCheck(std::string_view key);

// The check value held by the settings table at `path`.
Result<std::string> KeyCheckOfTable(const std::string& path);
// The check value held by the settings table of `data_folder` (the current
// folder when empty), found whatever the case of its name.
Result<std::string> StoredKeyCheck(const std::string& data_folder);

// Records `key`'s check value in the settings record open as UG. False when
// there is no such record or field, or the user gave the lock up.
bool RecordPasswordKeyCheck(std::string_view key);

}  // namespace vendarim::runtime
