#pragma once
// Internal to vnd_archive: the traditional PKWARE zip encryption (the
// "ZipCrypto" stream cipher of the zip format's application note, section
// 6.1), which Info-ZIP's zip -P and unzip -P and the stored remote backups
// use. Debian's minizip is built without it, so the archive code encrypts
// and decrypts the raw entry data itself.
//
// It is weak by today's standards; it is kept because the archives must be
// readable by ordinary zip tools with a password.

#include <cstdint>
#include <string>

namespace vendarim::archive::internal {

class ZipCipher {
 public:
  explicit ZipCipher(const std::string& password);

  uint8_t Encrypt(uint8_t plain) {
    uint8_t c = plain ^ Stream();
    Update(plain);
    return c;
  }
  uint8_t Decrypt(uint8_t cipher) {
    uint8_t p = cipher ^ Stream();
    Update(p);
    return p;
  }
  void Encrypt(char* data, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      data[i] = static_cast<char>(Encrypt(static_cast<uint8_t>(data[i])));
    }
  }
  void Decrypt(char* data, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      data[i] = static_cast<char>(Decrypt(static_cast<uint8_t>(data[i])));
    }
  }

  // Length of the encryption header that precedes an entry's data.
  static constexpr size_t kHeaderSize = 12;

 private:
  uint8_t Stream() const {
    uint32_t t = (keys_[2] & 0xFFFF) | 2;
    return static_cast<uint8_t>((t * (t ^ 1)) >> 8);
  }
  void Update(uint8_t plain);

  uint32_t keys_[3];
};

}  // namespace vendarim::archive::internal
