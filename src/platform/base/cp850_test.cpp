/*
 * Checks the code page 850 helpers: the _cp and _cpv literal suffixes that turn UTF-8 source text
 * into CP850 bytes, conversion of bytes to and from Unicode and UTF-8, conversion to and from
 * Windows-1252, and the case and character-class functions. Most checks sweep all 256 byte values,
 * so a change to any mapping table shows up as a failed round trip without needing its own case.
 */
#include "base/cp850.h"

#include <gtest/gtest.h>

namespace vendarim::base {
namespace {

using namespace vendarim::literals;

// Accented literals must be usable in static initialisers.
const std::string kStaticLiteral = "Exercício"_cp;
constexpr std::string_view kConstexprLiteral = "Março"_cpv;
// The converted literal is five bytes, one fewer than its UTF-8 source, which proves the accented
// letter became a single byte during compilation.
static_assert(kConstexprLiteral.size() == 5 && kConstexprLiteral[3] == '\x87');

TEST(Cp850, LiteralIsConvertedToCp850) {
  // The literal is split after the escape because 'c' is a hex digit and would otherwise be read
  // as part of the escape; the same split appears wherever an escape is followed by a letter a to
  // f.
  EXPECT_EQ(kStaticLiteral, "Exerc\xA1" "cio");
  EXPECT_EQ("AÇÃO"_cp, "A\x80\xC7O");
  EXPECT_EQ("açãoº"_cp, "a\x87\xC6o\xA7");
  EXPECT_EQ(""_cp, "");
}

// Each byte must come back from UTF-8 and from its single code point unchanged, so the 256 bytes
// must map to 256 distinct characters.
TEST(Cp850, EveryByteRoundTripsThroughUtf8) {
  std::string all;
  for (int b = 0; b < 256; ++b) {
    std::string one(1, static_cast<char>(b));
    std::string utf8 = Cp850ToUtf8(one);
    EXPECT_EQ(Utf8ToCp850(utf8), one) << "byte " << b;
    EXPECT_EQ(UnicodeToCp850(Cp850ToUnicode(static_cast<unsigned char>(b))), b);
    all += one;
  }
  // Converting all bytes as one string checks that neighbouring multi-byte UTF-8 sequences are
  // split apart correctly.
  EXPECT_EQ(Utf8ToCp850(Cp850ToUtf8(all)), all);
}

TEST(Cp850, KnownCharacters) {
  struct Case {
    unsigned char byte;
    char32_t unicode;
  };
  const Case cases[] = {
      {0x41, U'A'},    {0x80, U'Ç'}, {0x87, U'ç'}, {0x82, U'é'},
      {0xA0, U'á'},    {0xB5, U'Á'}, {0xC6, U'ã'}, {0xC7, U'Ã'},
      {0xE4, U'õ'},    {0xE5, U'Õ'}, {0xA6, U'ª'}, {0xA7, U'º'},
      {0xF8, U'°'},    {0xCD, U'═'}, {0xC4, U'─'}, {0xDB, U'█'},
      {0xFF, 0x00A0},  {0xD5, U'ı'}, {0xEE, U'¯'}, {0x9E, U'×'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp850ToUnicode(c.byte), c.unicode) << int(c.byte);
    EXPECT_EQ(UnicodeToCp850(c.unicode), c.byte) << int(c.byte);
  }
  // UnicodeToCp850 answers -1 for a character the code page lacks, which is why its result is
  // compared as an int.
  EXPECT_EQ(UnicodeToCp850(U'€'), -1);
  EXPECT_EQ(UnicodeToCp850(U'Ÿ'), -1);
  EXPECT_EQ(Cp850ToUtf8("S\xA0" "bado"), "Sábado");
}

TEST(Cp850, Utf8SubstitutesAndMalformedInput) {
  struct Case {
    std::string utf8;
    std::string cp850;
  };
  const Case cases[] = {
      {"“Olá” – ŝ", "\"Ol\xA0\" - s"},
      {"‘a’ — b…", "'a' - b..."},
      {"€ 5", "E 5"},
      {"Œuvre œ", "OEuvre oe"},
      {"\xEF\xBB\xBFx", "x"},        // byte-order mark dropped
      {"日", "?"},                    // not in the code page
      {"\xC3", "?"},                  // truncated sequence
      {"\xC3(", "?("},                // bad continuation
      {"\xC0\xAF", "??"},             // overlong form
      {"\xED\xA0\x80", "???"},        // surrogate
      {"\xFF" "a", "?a"},
  };
  // Each invalid byte or unmappable character becomes one '?', and the byte after a bad lead byte
  // is read again as a new character, as the "?(" case shows; characters with a close ASCII form
  // take that form instead.
  for (const Case& c : cases) EXPECT_EQ(Utf8ToCp850(c.utf8), c.cp850) << c.utf8;
}

TEST(Cp850, Windows1252) {
  // Latin-1 letters exist in both code pages and survive both ways.
  const std::string text = "Exercício ação ÁÉÍÓÚ ü ñ º ª °"_cp;
  EXPECT_EQ(Cp1252ToCp850(Cp850ToCp1252(text)), text);
  EXPECT_EQ(Cp850ToCp1252("Exercício"_cp), "Exerc\xED" "cio");
  // Characters only one side has.
  EXPECT_EQ(Cp850ToCp1252("\xC9\xCD\xBB\xBA\xB0\xD5"), "+-+|#i");
  EXPECT_EQ(Cp1252ToCp850("\x93x\x94 \x96 \x80 \x8A"), "\"x\" - E S");
  EXPECT_EQ(Cp1252ToCp850("\x81"), "?");
  // Every character the two code pages share comes back; the others become
  // ASCII substitutes.
  int shared_high = 0;
  // Every CP850 byte becomes exactly one Windows-1252 byte. A high byte that came out as an ASCII
  // substitute is skipped, since the substitute cannot lead back to it; every other byte must
  // return unchanged.
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    const std::string w = Cp850ToCp1252(one);
    ASSERT_EQ(w.size(), 1u) << b;
    if (b < 0x80 || static_cast<unsigned char>(w[0]) >= 0x80) {
      EXPECT_EQ(Cp1252ToCp850(w), one) << b;
      if (b >= 0x80) ++shared_high;
    }
  }
  // All of Latin-1 plus the florin sign.
  EXPECT_EQ(shared_high, 97);
}

TEST(Cp850, CaseFollowsTheCodePage) {
  EXPECT_EQ(Upper("ação é ü ñ õ â à ê ô í ú ç"_cp), "AÇÃO É Ü Ñ Õ Â À Ê Ô Í Ú Ç"_cp);
  EXPECT_EQ(Lower("AÇÃO É Ü Ñ Õ"_cp), "ação é ü ñ õ"_cp);
  // Letters whose other case the code page lacks stay as they are.
  EXPECT_EQ(Upper("abc 123 ß ÿ"_cp), "ABC 123 ß ÿ"_cp);
  // Lower and upper are inverse on every cased letter.
  for (int b = 0; b < 256; ++b) {
    char c = static_cast<char>(b);
    if (IsUpper(c)) {
      EXPECT_FALSE(IsLower(c));
      EXPECT_TRUE(IsAlpha(c));
      // Some capitals have no lowercase partner in the code page, so the inverse is checked only
      // when the conversion changed the byte.
      if (ToLower(c) != c) {
        EXPECT_EQ(ToUpper(ToLower(c)), c) << b;
      }
    }
    if (IsLower(c) && ToUpper(c) != c) {
      EXPECT_EQ(ToLower(ToUpper(c)), c) << b;
    }
    if (!IsAlpha(c)) {
      EXPECT_EQ(ToUpper(c), c) << b;
      EXPECT_EQ(ToLower(c), c) << b;
    }
  }
}

TEST(Cp850, CharacterClasses) {
  using namespace std::string_literals;
  EXPECT_TRUE(IsAlpha("ç"_cp[0]));
  EXPECT_TRUE(IsUpper("Ç"_cp[0]));
  EXPECT_TRUE(IsLower("ã"_cp[0]));
  EXPECT_FALSE(IsAlpha('1'));
  // High bytes that sit beside the accented letters, such as shading, symbols, ordinal indicators
  // and superscript digits, are neither letters nor digits.
  EXPECT_FALSE(IsAlpha("░"_cp[0]));
  EXPECT_FALSE(IsAlpha("×"_cp[0]));
  EXPECT_FALSE(IsAlpha("º"_cp[0]));
  EXPECT_TRUE(IsDigit('7'));
  EXPECT_FALSE(IsDigit("²"_cp[0]));
}

}  // namespace
}  // namespace vendarim::base
