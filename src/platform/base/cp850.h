#pragma once
// Code page 850: the one character set of the program's text.
//
// Every text inside the program (tables, screen cells, variables) is a
// std::string of code page 850 bytes. These functions are the edges:
// UTF-8 for the terminal, for JSON/xlsx and for literals written in source
// files, Windows code page 1252 for mail, logs and portal files.
//
// Contract:
//  - CP850 -> UTF-8 is lossless for all 256 bytes (0x00-0x1F and 0x7F map to
//    the C0 controls themselves, so a byte string survives a round trip).
//  - UTF-8 -> CP850 maps every character that code page 850 has. A character
//    it lacks becomes a documented substitute: letters with a diacritic that
//    CP850 lacks lose the diacritic ("ŝ" -> "s"), typographic quotes and
//    dashes become their ASCII forms (“ ” -> '"', ‘ ’ -> '\'', – — -> '-',
//    … -> "...", • -> '·', typographic spaces -> ' '), the euro sign
//    becomes "E", a byte-order mark is dropped, anything else becomes '?'.
//    Malformed UTF-8 bytes become '?' one byte at a time.
//  - CP850 <-> 1252 is lossless wherever both code pages have the character;
//    otherwise the same substitutes apply (box-drawing characters become
//    '+', '-' or '|').
//  - Case mapping follows code page 850, accented letters included
//    ("ç" <-> "Ç"). 'ß', 'ÿ', 'ı' and other letters without a partner in
//    the code page keep their byte.
//  - All functions are pure and thread-safe.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace vendarim::base {

// Unicode code point of a CP850 byte (bytes below 0x20 and 0x7F map to
// themselves).
char32_t Cp850ToUnicode(unsigned char byte);

// CP850 byte of a code point, or -1 when code page 850 has no such character.
int UnicodeToCp850(char32_t code_point);

std::string Utf8ToCp850(std::string_view utf8);
std::string Cp850ToUtf8(std::string_view cp850);
std::string Cp850ToCp1252(std::string_view cp850);
std::string Cp1252ToCp850(std::string_view cp1252);

// Case of one CP850 byte; bytes that are not letters come back unchanged.
char ToUpper(char c);
char ToLower(char c);
std::string Upper(std::string_view cp850);
std::string Lower(std::string_view cp850);

// Character classes over CP850 (accented letters are letters).
bool IsAlpha(char c);
bool IsDigit(char c);  // '0'..'9' only
bool IsUpper(char c);
bool IsLower(char c);

namespace internal {

// Unicode of the upper half of code page 850, bytes 0x80..0xFF.
inline constexpr char32_t kCp850High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};

// Compile-time conversion used by the _cp literals. Characters without a CP850
// byte make the literal ill-formed (a compile error), so a source typo
// cannot silently become '?'.
constexpr int Cp850OfCodePoint(char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  for (int i = 0; i < 128; ++i) {
    if (kCp850High[i] == cp) return 0x80 + i;
  }
  return -1;
}

template <std::size_t N>
struct FixedUtf8 {
  char text[N];
  constexpr FixedUtf8(const char (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
  }
};

// Length in CP850 bytes of a well-formed UTF-8 literal (without the NUL).
template <std::size_t N>
constexpr std::size_t Cp850Length(const FixedUtf8<N>& s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i + 1 < N; ++i) {
    if ((static_cast<unsigned char>(s.text[i]) & 0xC0) != 0x80) ++n;
  }
  return n;
}

template <FixedUtf8 S>
struct Cp850Literal {
  static constexpr std::size_t kSize = Cp850Length(S);
  static constexpr std::array<char, kSize + 1> Make() {
    std::array<char, kSize + 1> out{};
    std::size_t o = 0;
    std::size_t i = 0;
    constexpr std::size_t n = sizeof(S.text) - 1;
    while (i < n) {
      unsigned char b = static_cast<unsigned char>(S.text[i]);
      char32_t cp = 0;
      int extra = 0;
      if (b < 0x80) {
        cp = b;
      } else if ((b & 0xE0) == 0xC0) {
        cp = b & 0x1F;
        extra = 1;
      } else if ((b & 0xF0) == 0xE0) {
        cp = b & 0x0F;
        extra = 2;
      } else if ((b & 0xF8) == 0xF0) {
        cp = b & 0x07;
        extra = 3;
      } else {
        throw "malformed UTF-8 in a _cp literal";
      }
      ++i;
      for (int k = 0; k < extra; ++k, ++i) {
        if (i >= n) throw "truncated UTF-8 in a _cp literal";
        unsigned char c = static_cast<unsigned char>(S.text[i]);
        if ((c & 0xC0) != 0x80) throw "malformed UTF-8 in a _cp literal";
        cp = (cp << 6) | (c & 0x3F);
      }
      int byte = Cp850OfCodePoint(cp);
      if (byte < 0) throw "character not in code page 850 in a _cp literal";
      out[o++] = static_cast<char>(byte);
    }
    out[o] = '\0';
    return out;
  }
  static constexpr std::array<char, kSize + 1> kBytes = Make();
};

}  // namespace internal
}  // namespace vendarim::base

namespace vendarim::literals {

// "Exercício"_cp: the CP850 bytes of an accented literal written in UTF-8
// source. The conversion happens at compile time; a character code page 850
// lacks is a compile error. Safe in static initialisers.
template <base::internal::FixedUtf8 S>
std::string operator""_cp() {
  using L = base::internal::Cp850Literal<S>;
  return std::string(L::kBytes.data(), L::kSize);
}

// "Março"_cpv: the same bytes as a constexpr std::string_view over static
// storage, for constant tables and switch-like comparisons.
template <base::internal::FixedUtf8 S>
constexpr std::string_view operator""_cpv() {
  using L = base::internal::Cp850Literal<S>;
  return std::string_view(L::kBytes.data(), L::kSize);
}

}  // namespace vendarim::literals
