/*
 * Builds, at compile time, one permutation of the 256 code page 850 bytes as collation weights,
 * together with its inverse. These drive text comparison, sort keys and descending keys.
 * MakeTables hands out weights in increasing order as bytes are placed, so the order of its
 * placing loops is the collation order. The static_assert checks that the two tables invert each
 * other.
 */
#include "base/collation.h"

#include <array>

#include "base/cp850.h"

namespace vendarim::base {
namespace {

// Letters in collation order: each base letter followed by its accented
// forms (acute, grave, circumflex, tilde, diaeresis, ring, stroke), as code
// points; 0 ends the list. The lower-case run mirrors the upper-case one.
constexpr char32_t kUpperRun[] = {
    'A', 0xC1, 0xC0, 0xC2, 0xC3, 0xC4, 0xC5,
    'B', 'C', 0xC7, 'D', 0xD0,
    'E', 0xC9, 0xC8, 0xCA, 0xCB,
    'F', 'G', 'H',
    'I', 0xCD, 0xCC, 0xCE, 0xCF,
    'J', 'K', 'L', 'M', 'N', 0xD1,
    'O', 0xD3, 0xD2, 0xD4, 0xD5, 0xD6, 0xD8,
    'P', 'Q', 'R', 'S', 'T',
    'U', 0xDA, 0xD9, 0xDB, 0xDC,
    'V', 'W', 'X', 'Y', 0xDD, 'Z', 0};

constexpr char32_t kLowerRun[] = {
    'a', 0xE1, 0xE0, 0xE2, 0xE3, 0xE4, 0xE5,
    'b', 'c', 0xE7, 'd', 0xF0,
    'e', 0xE9, 0xE8, 0xEA, 0xEB,
    'f', 'g', 'h',
    'i', 0xED, 0xEC, 0xEE, 0xEF, 0x131,
    'j', 'k', 'l', 'm', 'n', 0xF1,
    'o', 0xF3, 0xF2, 0xF4, 0xF5, 0xF6, 0xF8,
    'p', 'q', 'r', 's', 't',
    'u', 0xFA, 0xF9, 0xFB, 0xFC,
    'v', 'w', 'x', 'y', 0xFD, 0xFF, 'z', 0};

// weight maps a byte to its weight; byte maps a weight back to its byte.
struct Tables {
  std::array<unsigned char, 256> weight{};
  std::array<unsigned char, 256> byte{};
};

constexpr Tables MakeTables() {
  Tables t;
  std::array<bool, 256> placed{};
  int next = 0;
  // Each call gives the byte the next free weight and records the inverse, so placing the same
  // byte twice would break the inverse.
  auto place = [&](int b) {
    t.weight[b] = static_cast<unsigned char>(next);
    t.byte[next] = static_cast<unsigned char>(b);
    placed[b] = true;
    ++next;
  };
  auto is_ascii_alnum = [](int b) {
    return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') ||
           (b >= 'a' && b <= 'z');
  };
  for (int b = 0; b < 0x80; ++b) {
    if (!is_ascii_alnum(b)) place(b);
  }
  for (int b = '0'; b <= '9'; ++b) place(b);
  for (const char32_t* p = kUpperRun; *p; ++p) place(internal::Cp850OfCodePoint(*p));
  for (const char32_t* p = kLowerRun; *p; ++p) place(internal::Cp850OfCodePoint(*p));
  // Bytes that the letter runs did not reach, such as symbols and box drawing, take the remaining
  // weights in byte order.
  for (int b = 0x80; b < 0x100; ++b) {
    if (!placed[b]) place(b);
  }
  // A byte placed twice would leave `next` past 256 or a hole; both break
  // the permutation, which the static_assert below catches.
  if (next != 256) throw "collation table is not a permutation";
  return t;
}

// Because kTables is constexpr, a throw inside MakeTables becomes a compile error, never a runtime
// failure.
constexpr Tables kTables = MakeTables();

constexpr bool IsPermutation() {
  for (int b = 0; b < 256; ++b) {
    if (kTables.byte[kTables.weight[b]] != b) return false;
  }
  return true;
}
static_assert(IsPermutation());

}  // namespace

unsigned char CollationWeight(unsigned char byte) { return kTables.weight[byte]; }

unsigned char ByteOfWeight(unsigned char weight) { return kTables.byte[weight]; }

int CompareText(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    int wa = kTables.weight[static_cast<unsigned char>(a[i])];
    int wb = kTables.weight[static_cast<unsigned char>(b[i])];
    // The difference of the two weights is returned, so callers may rely only on its sign.
    if (wa != wb) return wa - wb;
  }
  if (a.size() == b.size()) return 0;
  // When the texts are equal up to the shorter length, the shorter one sorts first: "AB" comes
  // before "ABC".
  return a.size() < b.size() ? -1 : 1;
}

std::string SortKey(std::string_view cp850) {
  std::string out(cp850);
  for (char& c : out) c = static_cast<char>(kTables.weight[static_cast<unsigned char>(c)]);
  return out;
}

std::string Descend(std::string_view cp850) {
  std::string out(cp850);
  for (char& c : out) {
    // Weight w becomes weight 255 − w, so the byte with weight 0 maps to the byte with weight 255;
    // applying the mapping twice restores the text.
    c = static_cast<char>(
        kTables.byte[255 - kTables.weight[static_cast<unsigned char>(c)]]);
  }
  return out;
}

}  // namespace vendarim::base
