/*
 * Converts between code page 850, Unicode code points, UTF-8 and Windows-1252, and supplies CP850
 * case mapping and character classes. Every conversion passes through a Unicode code point. Bytes
 * are looked up in the CP850 upper-half table or the 1252 table, and a code point with no byte in
 * the target code page falls to AsciiSubstitute. The case tables are built at compile time from
 * the same upper-half table by pairing each Latin-1 letter with the code point 0x20 away. All
 * state is constant tables, so calls need no particular order.
 */
#include "base/cp850.h"

#include <array>

namespace vendarim::base {
namespace {

// Windows-1252 bytes 0x80..0x9F; the five bytes the code page leaves
// undefined map to the C1 control of the same value, as Windows does.
constexpr char32_t kCp1252C1[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Only bytes 0x80..0x9F differ from Latin-1; every other byte is its own code point.
char32_t Cp1252ToUnicode(unsigned char b) {
  if (b >= 0x80 && b < 0xA0) return kCp1252C1[b - 0x80];
  return b;
}

int UnicodeToCp1252(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  // Outside ASCII and 0xA0..0xFF, a linear search of the 32 remapped entries; -1 means 1252 has no
  // such character, and that includes a code point in 0x80..0x9F absent from the table.
  for (int i = 0; i < 32; ++i) {
    if (kCp1252C1[i] == cp) return 0x80 + i;
  }
  return -1;
}

// Base letters of Latin Extended-A (U+0100..U+017F), for characters code
// page 850 lacks: the letter without its diacritic.
constexpr std::string_view kLatinExtA =
    "AaAaAaCcCcCcCcDd"
    "DdEeEeEeEeEeGgGg"
    "GgGgHhHhIiIiIiIi"
    "IiIiJjKkkLlLlLlL"
    "lLlNnNnNnnNnOoOo"
    "OoOoRrRrRrSsSsSs"
    "SsTtTtTtUuUuUuUu"
    "UuUuWwYyYZzZzZzs";

// ASCII text for a code point that the target code page lacks. Used for
// both CP850 and 1252 targets (the substitutes are ASCII, common to both).
std::string_view AsciiSubstitute(char32_t cp) {
  // Specific code points are checked before the range fallbacks below, so ligatures such as U+0152
  // give two letters instead of the single letter from kLatinExtA.
  switch (cp) {
    case 0x0152: return "OE";
    case 0x0153: return "oe";
    case 0x0132: return "IJ";
    case 0x0133: return "ij";
    case 0x2018: case 0x2019: case 0x201A: case 0x201B: case 0x2032:
      return "'";
    case 0x201C: case 0x201D: case 0x201E: case 0x201F: case 0x2033:
      return "\"";
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014:
    case 0x2015: case 0x2212:
      return "-";
    case 0x2026: return "...";
    case 0x2039: return "<";
    case 0x203A: return ">";
    case 0x2020: case 0x2021: return "+";
    case 0x02C6: return "^";
    case 0x02DC: return "~";
    case 0x2030: return "%";
    case 0x2122: return "TM";
    case 0x20AC: return "E";
    case 0x0131: return "i";
    case 0x2017: return "_";
    case 0x0192: return "f";
    case 0x2502: case 0x2551: return "|";
    case 0x2500: case 0x2550: return "-";
    case 0x2591: case 0x2592: case 0x2593: case 0x2588: case 0x2584:
    case 0x2580: case 0x25A0:
      return "#";
    case 0xFEFF: case 0x200B: case 0x200C: case 0x200D: return "";
    default: break;
  }
  if (cp >= 0x0100 && cp <= 0x017F) {
    // One letter per code point, indexed from U+0100.
    return kLatinExtA.substr(cp - 0x0100, 1);
  }
  if (cp >= 0x2002 && cp <= 0x200A) return " ";
  // Remaining box drawing: corners, tees and crosses.
  if (cp >= 0x2500 && cp <= 0x257F) return "+";
  return "?";
}

struct CaseTables {
  std::array<unsigned char, 256> upper{};
  std::array<unsigned char, 256> lower{};
  std::array<unsigned char, 256> klass{};  // bit 1 alpha, 2 upper, 4 lower
};

constexpr unsigned char kAlpha = 1, kUpperBit = 2, kLowerBit = 4;

// Every byte starts as its own upper and lower case, so a letter whose partner code page 850 lacks
// keeps its byte.
constexpr CaseTables MakeCaseTables() {
  CaseTables t;
  for (int b = 0; b < 256; ++b) {
    t.upper[b] = t.lower[b] = static_cast<unsigned char>(b);
    char32_t u = b < 0x80 ? static_cast<char32_t>(b) : internal::kCp850High[b - 0x80];
    bool latin1_letter = u >= 0xC0 && u <= 0xFF && u != 0xD7 && u != 0xF7;
    // Capitals are A-Z and Latin-1 0xC0..0xDE except the multiplication sign. Ç, U+00C7, looks up
    // U+00E7 as its partner; when a partner has no CP850 byte, Cp850OfCodePoint gives -1 and lower
    // keeps the byte.
    if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && latin1_letter)) {
      t.klass[b] = kAlpha | kUpperBit;
      int low = internal::Cp850OfCodePoint(u + 0x20);
      if (low >= 0) t.lower[b] = static_cast<unsigned char>(low);
    } else if ((u >= 'a' && u <= 'z') || (u >= 0xDF && latin1_letter) ||
               u == 0x0131) {
      t.klass[b] = kAlpha | kLowerBit;
      // ß and ÿ have no capital in the code page; ı has no own capital.
      if (u != 0xDF && u != 0xFF && u != 0x0131) {
        int up = internal::Cp850OfCodePoint(u - 0x20);
        if (up >= 0) t.upper[b] = static_cast<unsigned char>(up);
      }
    }
  }
  return t;
}

constexpr CaseTables kCase = MakeCaseTables();

// Plain UTF-8 encoding chosen by code point range: below 0x80 one byte, below 0x800 two, below
// 0x10000 three, otherwise four.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Tries the direct byte first and only then an ASCII substitute, which may be empty or several
// bytes long.
void AppendCp850(std::string& out, char32_t cp) {
  int b = UnicodeToCp850(cp);
  if (b >= 0) {
    out.push_back(static_cast<char>(b));
  } else {
    out += AsciiSubstitute(cp);
  }
}

}  // namespace

char32_t Cp850ToUnicode(unsigned char byte) {
  return byte < 0x80 ? byte : internal::kCp850High[byte - 0x80];
}

int UnicodeToCp850(char32_t code_point) {
  // Direct index for Latin-1, where most lookups land.
  static const std::array<short, 256> kLatin1 = [] {
    std::array<short, 256> t{};
    t.fill(-1);
    for (int b = 0; b < 256; ++b) {
      char32_t u = Cp850ToUnicode(static_cast<unsigned char>(b));
      if (u < 256) t[u] = static_cast<short>(b);
    }
    return t;
  }();
  if (code_point < 256) return kLatin1[code_point];
  return internal::Cp850OfCodePoint(code_point);
}

std::string Utf8ToCp850(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  const std::size_t n = utf8.size();
  while (i < n) {
    unsigned char b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    // extra counts the continuation bytes and min is the smallest code point that length may
    // encode, so an overlong form such as C0 80 fails the cp < min test.
    int extra = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if ((b & 0xE0) == 0xC0) {
      extra = 1; cp = b & 0x1F; min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      extra = 2; cp = b & 0x0F; min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      extra = 3; cp = b & 0x07; min = 0x10000;
    } else {
      // A stray continuation byte (0x80..0xBF) or a lead of 0xF8 or above cannot start a sequence.
      out.push_back('?');
      ++i;
      continue;
    }
    bool ok = true;
    std::size_t j = i + 1;
    for (int k = 0; ok && k < extra; ++k, ++j) {
      if (j >= n) { ok = false; break; }
      unsigned char c = static_cast<unsigned char>(utf8[j]);
      if ((c & 0xC0) != 0x80) { ok = false; break; }
      cp = (cp << 6) | (c & 0x3F);
    }
    if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      // A malformed sequence costs one '?' for its lead byte; the bytes
      // after it are looked at again on their own.
      out.push_back('?');
      ++i;
      continue;
    }
    AppendCp850(out, cp);
    // On success the lead byte and all of its continuation bytes are consumed.
    i = j;
  }
  return out;
}

std::string Cp850ToUtf8(std::string_view cp850) {
  std::string out;
  // A guess at the extra room needed for multi-byte output; the string grows past it when needed.
  out.reserve(cp850.size() + cp850.size() / 4);
  for (char c : cp850) AppendUtf8(out, Cp850ToUnicode(static_cast<unsigned char>(c)));
  return out;
}

std::string Cp850ToCp1252(std::string_view cp850) {
  std::string out;
  out.reserve(cp850.size());
  for (char c : cp850) {
    char32_t u = Cp850ToUnicode(static_cast<unsigned char>(c));
    int b = UnicodeToCp1252(u);
    if (b >= 0) {
      out.push_back(static_cast<char>(b));
    } else {
      // Box drawing and other characters that 1252 lacks come out as ASCII substitutes, possibly
      // several bytes each.
      out += AsciiSubstitute(u);
    }
  }
  return out;
}

std::string Cp1252ToCp850(std::string_view cp1252) {
  std::string out;
  out.reserve(cp1252.size());
  for (char c : cp1252) {
    char32_t u = Cp1252ToUnicode(static_cast<unsigned char>(c));
    // Only the five undefined 1252 bytes map into this range, and they become '?' instead of a C1
    // control.
    if (u >= 0x80 && u < 0xA0) {
      out.push_back('?');  // undefined in 1252: nothing to show
    } else {
      AppendCp850(out, u);
    }
  }
  return out;
}

char ToUpper(char c) {
  return static_cast<char>(kCase.upper[static_cast<unsigned char>(c)]);
}
char ToLower(char c) {
  return static_cast<char>(kCase.lower[static_cast<unsigned char>(c)]);
}

std::string Upper(std::string_view cp850) {
  std::string out(cp850);
  // Works byte by byte, so the output length always equals the input length.
  for (char& c : out) c = ToUpper(c);
  return out;
}

std::string Lower(std::string_view cp850) {
  std::string out(cp850);
  for (char& c : out) c = ToLower(c);
  return out;
}

// The klass bits are set only by MakeCaseTables; IsDigit ignores them and tests ASCII digits only.
bool IsAlpha(char c) { return kCase.klass[static_cast<unsigned char>(c)] & kAlpha; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsUpper(char c) { return kCase.klass[static_cast<unsigned char>(c)] & kUpperBit; }
bool IsLower(char c) { return kCase.klass[static_cast<unsigned char>(c)] & kLowerBit; }

}  // namespace vendarim::base
