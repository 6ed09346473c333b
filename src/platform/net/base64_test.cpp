/*
 * Tests Base64 against the RFC 4648 vectors in both directions, round-trips every byte value
 * through 76-character MIME lines, and checks that malformed input is rejected.
 */
#include "net/base64.h"

#include <gtest/gtest.h>

namespace vendarim::net {
namespace {

TEST(Base64Test, Rfc4648Vectors) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(Base64Encode(plain), encoded);
    auto back = Base64Decode(encoded);
    ASSERT_TRUE(back.ok()) << encoded;
    EXPECT_EQ(*back, plain);
  }
}

TEST(Base64Test, AllByteValuesRoundTripThroughMimeLines) {
  std::string bytes;
  for (int i = 0; i < 256 * 3; ++i) bytes += static_cast<char>(i & 0xFF);
  std::string text = Base64Encode(bytes, 76);
  size_t first = text.find("\r\n");
  // 768 bytes encode to 1024 characters, so the first break sits right after 76 characters and the
  // last partial line still ends in CR LF.
  EXPECT_EQ(first, 76u);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  auto back = Base64Decode(text);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, bytes);
}

TEST(Base64Test, RejectsBadInput) {
  // Each case hits a different check: an invalid character, '=' after one character, data after
  // padding, an unfinished padded group, and a lone character.
  for (const char* bad : {"Zm9v!", "Z===", "Zg==Zg==", "Zg=", "Z"}) {
    EXPECT_FALSE(Base64Decode(bad).ok()) << bad;
  }
}

}  // namespace
}  // namespace vendarim::net
