// Key encodings of compound index tags.

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/collation.h"
#include "dbf/cdx/cdx.h"

namespace vendarim::dbf {

// Copies at most key_len bytes of the text and pads a shorter text with spaces, so every key of
// the tag has the same length; "ab" with key_len 4 gives "ab  ".
std::string CdxCharacterKey(std::string_view text, int key_len) {
  std::string k(text.substr(0, key_len));
  k.resize(key_len, ' ');
  return k;
}

std::string CdxNumericKey(double value) {
  // Without this, -0 would have its bits flipped to 0x7FFF... and sort below +0, which encodes as
  // 0x8000....
  if (value == 0) value = 0;  // -0 orders with 0
  uint64_t bits = std::bit_cast<uint64_t>(value);
  // Negatives have every bit flipped and non-negatives get the sign bit set, so the big-endian
  // bytes compare with memcmp in numeric order: 1.0 (0x3FF0...) becomes 0xBFF0..., and -1.0
  // (0xBFF0...) becomes 0x400F..., which sorts below it.
  bits = (bits >> 63) ? ~bits : (bits | (uint64_t(1) << 63));
  std::string k(8, '\0');
  for (int i = 0; i < 8; ++i) k[i] = char(bits >> (56 - 8 * i));
  return k;
}

double CdxDecodeNumericKey(std::string_view key) {
  // A key of any other length decodes as 0.
  if (key.size() != 8) return 0;
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits = (bits << 8) | uint8_t(key[i]);
  bits = (bits >> 63) ? (bits & ~(uint64_t(1) << 63)) : ~bits;
  return std::bit_cast<double>(bits);
}

std::string CdxDateKey(long julian_day) {
  // Day numbers of zero or below all encode as the key of 0.
  return CdxNumericKey(julian_day > 0 ? double(julian_day) : 0.0);
}

long CdxDecodeDateKey(std::string_view key) {
  double d = CdxDecodeNumericKey(key);
  return d > 0 ? long(d) : 0;
}

std::string CdxLogicalKey(bool value) { return value ? "T" : "F"; }

int CdxCompareKeys(char key_type, std::string_view a, std::string_view b) {
  if (key_type == 'C') return base::CompareText(a, b);
  // Non-character keys compare bytewise, and on a shared prefix the shorter key sorts first.
  int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  if (c != 0) return c;
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

}  // namespace vendarim::dbf
