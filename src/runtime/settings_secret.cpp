/*
 * Turns a settings secret into a fixed-width string of high bytes and back, using a SHA-256
 * keystream built from the installation key and the field name. ProtectSecret trims and checks the
 * text, pads it to the field width and shifts each character along the 95 printable ASCII
 * characters by a keystream byte. RevealSecret undoes the shift with the same keystream and passes
 * clear-text values through unchanged. IsProtectedSecret decides which of those two paths
 * RevealSecret takes, and the Setting variants read the key from the current settings on each
 * call.
 */
#include "runtime/settings_secret.h"

#include <openssl/evp.h>

#include <cstdint>
#include <vector>

#include "runtime/installation_settings.h"
#include "runtime/public_state.h"
#include "base/text.h"

namespace vendarim::runtime {
namespace {

constexpr int kFirst = 32;   // ' '
constexpr int kCount = 95;   // ' ' to '~'
constexpr int kBase = 0x80;  // protected bytes: 0x80 .. 0x80 + 94

// Hashes key, NUL, field, NUL and the block number for block 0, 1, ... and appends the digests
// until `length` bytes are there, then cuts off the excess, so a 15-byte field needs only block 0.
// The field name in the input gives each field its own stream under the same key.
std::vector<uint8_t> Keystream(const std::string& key, const std::string& field,
                               size_t length) {
  std::vector<uint8_t> out;
  for (uint32_t block = 0; out.size() < length; ++block) {
    std::string input = key + '\0' + field + '\0' + std::to_string(block);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(input.data(), input.size(), digest, &n, EVP_sha256(), nullptr);
    out.insert(out.end(), digest, digest + n);
  }
  out.resize(length);
  return out;
}

}  // namespace

// An empty value is not protected, and a single byte outside 0x80..0xDE makes the whole value
// clear text, so a blank-padded clear value (blanks are 0x20) is never taken for a protected one.
bool IsProtectedSecret(const std::string& stored) {
  if (stored.empty()) return false;
  for (unsigned char c : stored) {
    if (c < kBase || c >= kBase + kCount) return false;
  }
  return true;
}

Result<std::string> ProtectSecret(const std::string& plain,
                                  const std::string& field, int width,
                                  const std::string& key) {
  // Trailing blanks go first, then leading ones, and an all-blank input becomes empty. The length
  // check runs on the trimmed text, so "  com brancos  " (11 characters inside) fits a width of
  // 15.
  std::string text = base::RightTrim(plain);
  size_t b = text.find_first_not_of(' ');
  text = b == std::string::npos ? std::string() : text.substr(b);
  if (text.size() > static_cast<size_t>(width)) {
    return InvalidArgument("the value is longer than the field " + field);
  }
  for (unsigned char c : text) {
    if (c < kFirst || c >= kFirst + kCount) {
      return InvalidArgument("a character of " + field +
                             " is not printable ASCII");
    }
  }
  // Padding to `width` before encoding keeps the stored value at the field's width; the padding
  // blanks are encoded too, and RevealSecret trims them off again.
  text.resize(static_cast<size_t>(width), ' ');
  std::vector<uint8_t> ks = Keystream(key, field, text.size());
  std::string out(text.size(), '\0');
  for (size_t i = 0; i < text.size(); ++i) {
    int p = static_cast<unsigned char>(text[i]) - kFirst;
    // Example: 'a' (97) gives p = 65; with a keystream byte of 40, (65 + 40) % 95 = 10, which is
    // stored as 0x8A.
    out[i] = static_cast<char>(kBase + (p + ks[i]) % kCount);
  }
  return out;
}

std::string RevealSecret(const std::string& stored, const std::string& field,
                         const std::string& key) {
  if (!IsProtectedSecret(stored)) return base::RightTrim(stored);
  std::vector<uint8_t> ks = Keystream(key, field, stored.size());
  std::string out(stored.size(), '\0');
  for (size_t i = 0; i < stored.size(); ++i) {
    int c = static_cast<unsigned char>(stored[i]) - kBase;
    // Reducing the keystream byte modulo 95 first gives the same shift as the addition in
    // ProtectSecret, and adding kCount keeps the difference non-negative. For 0x8A and byte 40: c
    // = 10, and (10 - 40 + 95) % 95 = 65, which is 'a' again.
    out[i] =
        static_cast<char>(kFirst + ((c - ks[i] % kCount) + kCount) % kCount);
  }
  return base::RightTrim(out);
}

Result<std::string> ProtectSetting(const std::string& plain,
                                   const std::string& field, int width) {
  // Both Setting wrappers read password_key at call time, so a value protected here is read back
  // by RevealSetting only while the current settings hold the same key.
  return ProtectSecret(plain, field, width,
                       runtime::CurrentSettings().password_key);
}

std::string RevealSetting(const std::string& stored, const std::string& field) {
  return RevealSecret(stored, field, runtime::CurrentSettings().password_key);
}

}  // namespace vendarim::runtime
