#pragma once
// The password cipher. Users' passwords are stored in the users table in
// the cipher's output form under the installation's key, so this algorithm
// is part of the stored data: any change to it makes every stored password
// unreadable. Output is exactly as long as input; bytes may take any value.
//
// Enciphering runs three steps in order: a permutation of blocks by the
// order of the key bytes, a 3-bit rotation of key-sized blocks XORed with the
// key, and an XOR with a key stream seeded by Adler-32 sums of the key.
// Deciphering runs their inverses in the opposite order.
//
// Only the first 256 bytes of a longer key are used. An empty key is an
// error (there is nothing to encipher with), never a silent result.

#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace vendarim::users {

Result<std::string> Encipher(std::string_view text, std::string_view key);
Result<std::string> Decipher(std::string_view text, std::string_view key);

// True when `stored` deciphers under `key` into what the password field
// takes: bytes 32 to 255 (the masked input's range, blank padding
// included). Every password stored under a key passes under that key; under
// another, a 10-byte one passes about one time in four, so this alone never
// tells a key exactly (runtime/password_key_check.h does).
bool DeciphersIntoField(std::string_view stored, std::string_view key);

// The order table of the first `count` key bytes: the positions 0..count-1
// arranged by ascending byte value, built by the exchange procedure the
// stored passwords were made with (not a stable sort: equal bytes may come
// out in either order depending on what follows them).
std::vector<int> OrderTable(std::string_view key, int count);

// Adler-32 of `bytes` with both running sums started at 0 instead of 1.
unsigned AdlerFromZero(std::string_view bytes);

// The key stream's step function.
unsigned StreamStep(unsigned x);

}  // namespace vendarim::users
