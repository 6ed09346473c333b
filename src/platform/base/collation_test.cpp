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
