// The protected form of the settings' secrets: every printable ASCII text
// that fits the field goes in and comes back; anything else is refused
// with the field named, before a byte is stored.

#include "runtime/settings_secret.h"

#include <gtest/gtest.h>

#include <string>

namespace vendarim::runtime {
namespace {

TEST(SettingsSecretTest, PrintableAsciiRoundTripsAndTheRestIsRefused) {
  struct Case {
    std::string plain;
    std::string revealed;  // "" with `refused`
    std::string refused;   // the message, "" when accepted
  } cases[] = {
      {"senha", "senha", ""},
      {"  com brancos  ", "com brancos", ""},
      // The two ends of printable ASCII.
      {" ~ ", "~", ""},
      {"~~~~~~~~~~~~~~~", "~~~~~~~~~~~~~~~", ""},
      {"a b!{}", "a b!{}", ""},
      {std::string("tab\tx"), "", "a character of FTPPASS is not printable ASCII"},
      {std::string("del\x7f"), "", "a character of FTPPASS is not printable ASCII"},
      {std::string("a\x1f"), "", "a character of FTPPASS is not printable ASCII"},
      {std::string("s\x87nha"), "", "a character of FTPPASS is not printable ASCII"},
      {"1234567890123456", "", "the value is longer than the field FTPPASS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plain);
    auto p = ProtectSecret(c.plain, "FTPPASS", 15, "CHAVE");
    if (!c.refused.empty()) {
      ASSERT_FALSE(p.ok());
      EXPECT_EQ(p.status().code(), StatusCode::kInvalidArgument);
      EXPECT_EQ(p.status().message(), c.refused);
      continue;
    }
    ASSERT_TRUE(p.ok()) << p.status().message();
    EXPECT_EQ(p->size(), 15u);
    EXPECT_TRUE(IsProtectedSecret(*p));
    EXPECT_EQ(RevealSecret(*p, "FTPPASS", "CHAVE"), c.revealed);
  }
}

}  // namespace
}  // namespace vendarim::runtime
