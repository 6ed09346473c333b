/*
 * Checks Regex against fixed inputs: capture groups and unset groups, the caseless flag, bytes
 * above 127 taken as plain bytes, and the text of a compile error.
 */
#include "net/regex.h"

#include <gtest/gtest.h>

namespace vendarim::net {
namespace {

TEST(RegexTest, CapturesAndUnsetGroups) {
  auto re = Regex::Compile(R"(^(\d{3})(-| )(.*)$)");
  ASSERT_TRUE(re.ok());
  auto m = re->Match("250-peer.test Hello");
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ((*m)[1], "250");
  EXPECT_EQ((*m)[2], "-");
  EXPECT_EQ((*m)[3], "peer.test Hello");
  // "+OK" does not begin with three digits, so the anchored pattern fails.
  EXPECT_FALSE(re->Matches("+OK"));

  auto opt = Regex::Compile("a(x)?b");
  ASSERT_TRUE(opt.ok());
  auto m2 = opt->Match("ab");
  ASSERT_TRUE(m2.has_value());
  // Two entries, the whole match and one group: the optional group that did not take part still
  // gets a slot.
  ASSERT_EQ(m2->size(), 2u);
  EXPECT_EQ((*m2)[1], "");
}

TEST(RegexTest, CaselessAndBytesAbove127) {
  auto re = Regex::Compile(R"(\.zip$)", Regex::kCaseless);
  ASSERT_TRUE(re.ok());
  EXPECT_TRUE(re->Matches("BACKUP01.ZIP"));
  // $ needs the end of the subject, so a further suffix fails even when matching ignores case.
  EXPECT_FALSE(re->Matches("BACKUP01.ZIP.txt"));
  // Code page 850 bytes are plain bytes, not UTF-8.
  auto bytes = Regex::Compile("\x87\xc6o");  // "ção" in code page 850
  ASSERT_TRUE(bytes.ok());
  EXPECT_TRUE(bytes->Matches(std::string("a\x87\xc6o")));
}

TEST(RegexTest, CompileErrorNamesPatternAndOffset) {
  auto re = Regex::Compile("ab(c");
  ASSERT_FALSE(re.ok());
  EXPECT_EQ(re.status().code(), StatusCode::kInvalidArgument);
  EXPECT_NE(re.status().message().find("ab(c"), std::string::npos);
  // The unclosed group is reported at offset 4, the end of the four-byte pattern.
  EXPECT_NE(re.status().message().find("offset 4"), std::string::npos);
}

}  // namespace
}  // namespace vendarim::net
