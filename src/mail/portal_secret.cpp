/*
 * Converts the portal mail password between clear text and the stored "v1:" form with OpenSSL
 * AES-256-GCM. Both directions derive the same 32-byte key through Key from the installation key,
 * so a value protected under one installation key reveals only under that same key. RevealSecret
 * passes any value without the prefix through unchanged, so a password typed in clear still works
 * until the caller stores the protected form.
 */
#include "mail/portal_secret.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <memory>

#include "net/base64.h"

namespace vendarim::mail {
namespace {

constexpr char kPrefix[] = "v1:";
// GCM nonce length in bytes; RevealSecret takes the first kNonce decoded bytes as the nonce.
constexpr int kNonce = 12;
// Tag length in bytes; the tag is the last kTag bytes of the decoded value.
constexpr int kTag = 16;

// SHA-256 gives exactly the 32 bytes AES-256 needs; the fixed label is hashed in front of the
// installation key.
std::string Key(const std::string& installation_key) {
  std::string material = "vendarim portal mail password:" + installation_key;
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(material.data()),
         material.size(), digest);
  return std::string(reinterpret_cast<char*>(digest), sizeof digest);
}

// Frees the cipher context on every return path, the early error returns included.
struct CtxDeleter {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter>;

const unsigned char* U(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

}  // namespace

Result<std::string> ProtectSecret(const std::string& secret,
                                  const std::string& installation_key) {
  // An empty password stays empty and needs no random bytes; RevealSecret hands it back unchanged
  // because it lacks the prefix.
  if (secret.empty()) return std::string();
  std::string key = Key(installation_key);
  // A fresh random nonce per call, so protecting the same password twice gives different stored
  // values.
  std::string nonce(kNonce, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), kNonce) != 1)
    return Internal("no random bytes for the protected setting");
  Ctx ctx(EVP_CIPHER_CTX_new());
  // GCM cipher text is as long as the plain text, so secret plus kTag bytes holds the cipher text
  // with the tag written right after it at o + len + fin.
  std::string out(secret.size() + kTag, '\0');
  int len = 0, fin = 0;
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  if (!ctx ||
      EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, U(key),
                         U(nonce)) != 1 ||
      EVP_EncryptUpdate(ctx.get(), o, &len, U(secret),
                        static_cast<int>(secret.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), o + len, &fin) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTag,
                          o + len + fin) != 1)
    return Internal("cannot protect the setting");
  out.resize(static_cast<size_t>(len + fin + kTag));
  // Example: an 8-byte password gives 12 + 8 + 16 = 36 raw bytes, 48 Base64 characters, 51 with
  // the prefix.
  return kPrefix + net::Base64Encode(nonce + out);
}

Result<std::string> RevealSecret(const std::string& stored,
                                 const std::string& installation_key,
                                 bool* was_clear) {
  // Reset first so every return path leaves *was_clear defined.
  if (was_clear != nullptr) *was_clear = false;
  if (stored.rfind(kPrefix, 0) != 0) {
    // An empty stored value is not reported as clear, so the caller has nothing to re-protect.
    if (was_clear != nullptr) *was_clear = !stored.empty();
    return stored;
  }
  auto raw = net::Base64Decode(stored.substr(sizeof kPrefix - 1));
  // Fewer than 28 decoded bytes cannot hold both a nonce and a tag.
  if (!raw.ok() || raw->size() < static_cast<size_t>(kNonce + kTag))
    return Corrupt("the protected password setting is damaged");
  std::string key = Key(installation_key);
  std::string nonce = raw->substr(0, kNonce);
  std::string body = raw->substr(kNonce, raw->size() - kNonce - kTag);
  std::string tag = raw->substr(raw->size() - kTag);
  // One spare byte keeps the buffer non-empty even when the cipher text is empty.
  std::string out(body.size() + 1, '\0');
  int len = 0, fin = 0;
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  Ctx ctx(EVP_CIPHER_CTX_new());
  // The tag has to be set before DecryptFinal_ex; that final call is where a wrong installation
  // key or altered bytes fail authentication, giving Corrupt without the value.
  if (!ctx ||
      EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, U(key),
                         U(nonce)) != 1 ||
      EVP_DecryptUpdate(ctx.get(), o, &len, U(body),
                        static_cast<int>(body.size())) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTag,
                          const_cast<char*>(tag.data())) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), o + len, &fin) != 1)
    return Corrupt(
        "the protected password setting does not match this installation's "
        "key");
  out.resize(static_cast<size_t>(len + fin));
  return out;
}

}  // namespace vendarim::mail
