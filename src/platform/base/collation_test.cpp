#include "base/collation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "base/cp850.h"

namespace vendarim::base {
namespace {

using namespace vendarim::literals;

int Sign(int v) { return (v > 0) - (v < 0); }

TEST(Collation, WeightsArePermutation) {
  std::set<int> seen;
  for (int b = 0; b < 256; ++b) {
    unsigned char w = CollationWeight(static_cast<unsigned char>(b));
    seen.insert(w);
    EXPECT_EQ(ByteOfWeight(w), b);
  }
  EXPECT_EQ(seen.size(), 256u);
}

// The whole order, one table: the byte of each weight 0..255 in turn (the
// table of docs/collation.md). Any change to the order, such as two accented
// letters trading places, fails here.
TEST(Collation, WholeOrderOfAll256Codes) {
  static constexpr unsigned char kByteOfWeight[256] = {
      0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
      0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F,
      0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
      0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F, 0x60, 0x7B, 0x7C, 0x7D,
      0x7E, 0x7F, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x41, 0xB5, 0xB7, 0xB6,  // ~ ^7F 0 1 2 3 4 5 6 7 8 9 A Á À Â
      0xC7, 0x8E, 0x8F, 0x42, 0x43, 0x80, 0x44, 0xD1, 0x45, 0x90, 0xD4, 0xD2, 0xD3, 0x46, 0x47, 0x48,  // Ã Ä Å B C Ç D Ð E É È Ê Ë F G H
      0x49, 0xD6, 0xDE, 0xD7, 0xD8, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0xA5, 0x4F, 0xE0, 0xE3, 0xE2, 0xE5,  // I Í Ì Î Ï J K L M N Ñ O Ó Ò Ô Õ
      0x99, 0x9D, 0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0xE9, 0xEB, 0xEA, 0x9A, 0x56, 0x57, 0x58, 0x59,  // Ö Ø P Q R S T U Ú Ù Û Ü V W X Y
      0xED, 0x5A, 0x61, 0xA0, 0x85, 0x83, 0xC6, 0x84, 0x86, 0x62, 0x63, 0x87, 0x64, 0xD0, 0x65, 0x82,  // Ý Z a á à â ã ä å b c ç d ð e é
      0x8A, 0x88, 0x89, 0x66, 0x67, 0x68, 0x69, 0xA1, 0x8D, 0x8C, 0x8B, 0xD5, 0x6A, 0x6B, 0x6C, 0x6D,  // è ê ë f g h i í ì î ï ı j k l m
      0x6E, 0xA4, 0x6F, 0xA2, 0x95, 0x93, 0xE4, 0x94, 0x9B, 0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0xA3,  // n ñ o ó ò ô õ ö ø p q r s t u ú
      0x97, 0x96, 0x81, 0x76, 0x77, 0x78, 0x79, 0xEC, 0x98, 0x7A, 0x91, 0x92, 0x9C, 0x9E, 0x9F, 0xA6,  // ù û ü v w x y ý ÿ z æ Æ £ × ƒ ª
      0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF, 0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB8, 0xB9,
      0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC8, 0xC9, 0xCA, 0xCB,
      0xCC, 0xCD, 0xCE, 0xCF, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDF, 0xE1, 0xE6, 0xE7, 0xE8, 0xEE, 0xEF,
      0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF,
  };
  for (int weight = 0; weight < 256; ++weight) {
    const unsigned char byte = kByteOfWeight[weight];
    EXPECT_EQ(ByteOfWeight(static_cast<unsigned char>(weight)), byte)
        << "weight " << weight;
    EXPECT_EQ(CollationWeight(byte), weight) << "byte " << int{byte};
    if (weight > 0) {
      const std::string before(1, static_cast<char>(kByteOfWeight[weight - 1]));
      EXPECT_LT(CompareText(before, std::string(1, static_cast<char>(byte))), 0)
          << "weight " << weight;
    }
  }
}

TEST(Collation, OrderOfCharacters) {
  // Each entry sorts strictly before the next one.
  const std::vector<std::string> chain = {
      "\x01", " ", "!", "/", ":", "@", "[", "~", "\x7F",
      "0", "9",
      "A", "Á"_cp, "À"_cp, "Â"_cp, "Ã"_cp, "Ä"_cp, "B", "C", "Ç"_cp, "D",
      "E", "É"_cp, "Ê"_cp, "F", "I", "Í"_cp, "N", "Ñ"_cp, "O", "Ó"_cp,
      "Ô"_cp, "Õ"_cp, "P", "U", "Ú"_cp, "Ü"_cp, "V", "Z",
      "a", "á"_cp, "à"_cp, "â"_cp, "ã"_cp, "b", "c", "ç"_cp, "d", "e", "é"_cp,
      "ê"_cp, "o", "ó"_cp, "õ"_cp, "u", "ú"_cp, "z",
      "\x9C" /* £ */, "\xB0" /* ░ */, "\xC4" /* ─ */, "\xFE" /* ■ */};
  for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
    EXPECT_LT(CompareText(chain[i], chain[i + 1]), 0)
        << i << ": " << Cp850ToUtf8(chain[i]) << " < " << Cp850ToUtf8(chain[i + 1]);
  }
}

TEST(Collation, SortsWords) {
  std::vector<std::string> words = {
      "ação"_cp, "Zebra", "acao", "ABC", "ÁBACO"_cp, "Açúcar"_cp, "ACUCAR",
      "123", "ab", "abc", "Ótimo"_cp, "OTIMO", "casa", "Çapa"_cp, "CASA"};
  std::sort(words.begin(), words.end(), [](const std::string& a, const std::string& b) {
    return CompareText(a, b) < 0;
  });
  const std::vector<std::string> expected = {
      "123", "ABC", "ACUCAR", "Açúcar"_cp, "ÁBACO"_cp, "CASA", "Çapa"_cp,
      "OTIMO", "Ótimo"_cp, "Zebra", "ab", "abc", "acao", "ação"_cp, "casa"};
  EXPECT_EQ(words, expected);
}

TEST(Collation, CompareTextRules) {
  EXPECT_EQ(CompareText("ABC", "ABC"), 0);
  EXPECT_LT(CompareText("AB", "ABC"), 0);   // a proper prefix sorts first
  EXPECT_GT(CompareText("ABC", "AB"), 0);
  EXPECT_LT(CompareText("", "A"), 0);
  EXPECT_LT(CompareText("AB ", "ABA"), 0);  // blank before letters
  EXPECT_LT(CompareText("Z", "a"), 0);      // upper before lower
}

TEST(Collation, SortKeyAgreesWithCompareText) {
  const std::vector<std::string> words = {"", "A", "a", "Ç"_cp, "C", "CZ", "ç"_cp,
                                          "9", " ", "\xFF", "\x80\x80"};
  for (const auto& a : words) {
    for (const auto& b : words) {
      EXPECT_EQ(Sign(SortKey(a).compare(SortKey(b))), Sign(CompareText(a, b)));
    }
  }
}

TEST(Collation, DescendReversesEveryPair) {
  for (int a = 0; a < 256; ++a) {
    const std::string sa(1, static_cast<char>(a));
    EXPECT_EQ(Descend(Descend(sa)), sa);
    for (int b = 0; b < 256; ++b) {
      const std::string sb(1, static_cast<char>(b));
      ASSERT_EQ(Sign(CompareText(Descend(sa), Descend(sb))),
                -Sign(CompareText(sa, sb)))
          << a << " " << b;
    }
  }
}

TEST(Collation, DescendOfKeysReversesOrder) {
  // Keys of one length (as index keys are) come out in exact reverse.
  std::vector<std::string> keys = {"20240131", "20231231", "20240201",
                                   "        ", "ABÇ     "_cp, "ABC     "};
  std::vector<std::string> up = keys, down = keys;
  auto less = [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; };
  std::sort(up.begin(), up.end(), less);
  std::sort(down.begin(), down.end(), [&](const std::string& a, const std::string& b) {
    return less(Descend(a), Descend(b));
  });
  std::reverse(down.begin(), down.end());
  EXPECT_EQ(up, down);
  EXPECT_EQ(Descend(Descend("Exercício 2024"_cp)), "Exercício 2024"_cp);
  EXPECT_EQ(Descend(""), "");
}

}  // namespace
}  // namespace vendarim::base
