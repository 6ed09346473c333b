#include "archive/zip_cipher.h"

#include <zlib.h>

namespace vendarim::archive::internal {
namespace {

// One byte of the CRC-32 the cipher shares with the zip format.
uint32_t Crc32Byte(uint32_t crc, uint8_t b) {
  static const z_crc_t* table = get_crc_table();
  return table[(crc ^ b) & 0xFF] ^ (crc >> 8);
}

}  // namespace

ZipCipher::ZipCipher(const std::string& password)
    : keys_{0x12345678u, 0x23456789u, 0x34567890u} {
  for (unsigned char c : password) Update(c);
}

void ZipCipher::Update(uint8_t plain) {
  keys_[0] = Crc32Byte(keys_[0], plain);
  keys_[1] = (keys_[1] + (keys_[0] & 0xFF)) * 134775813u + 1;
  keys_[2] = Crc32Byte(keys_[2], static_cast<uint8_t>(keys_[1] >> 24));
}

}  // namespace vendarim::archive::internal
