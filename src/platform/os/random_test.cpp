/*
 * Checks that eight-letter keys hold only A to Z and that twenty draws all differ.
 */
#include "os/random.h"

#include <set>

#include <gtest/gtest.h>

namespace vendarim::os {
namespace {

TEST(RandomTest, UpperLettersOnlyAndDifferentEachTime) {
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    auto key = RandomUpperLetters(8);
    ASSERT_TRUE(key.ok());
    ASSERT_EQ(key->size(), 8u);
    for (char c : *key) EXPECT_TRUE(c >= 'A' && c <= 'Z') << *key;
    seen.insert(*key);
  }
  // With 26^8 possible keys, a repeat among twenty draws is very unlikely.
  EXPECT_EQ(seen.size(), 20u);
}

}  // namespace
}  // namespace vendarim::os
