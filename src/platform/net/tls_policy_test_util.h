#pragma once
// The TLS policy that every Internet client of the program keeps, as test
// cases against servers on 127.0.0.1 that do or do not offer TLS: TLS is
// used whenever offered; without the offer the session goes on in clear
// text, unless TLS is required, when it is refused before the account name
// is sent. The test servers' certificate is self-signed, so a session that
// starts TLS fails on it: that failure is how a test sees that TLS was
// started. Tests only (gtest).

#include <gtest/gtest.h>

#include <string>

#include "base/status.h"

namespace vendarim::net::testing {

struct TlsCase {
  bool offer_tls;    // the server offers TLS
  bool require_tls;  // the client requires it
};

inline constexpr TlsCase kTlsCases[] = {
    {false, false},  // the default falls back to clear text
    {false, true},   // required: no fall-back
    {true, false},   // offered: used
    {true, true},
};

inline std::string TlsCaseName(const TlsCase& c) {
  return "offer=" + std::to_string(c.offer_tls) +
         " require=" + std::to_string(c.require_tls);
}

// True when the case's session should succeed (clear text).
inline bool TlsCaseSucceeds(const TlsCase& c) {
  return !c.offer_tls && !c.require_tls;
}

// Checks one session's result against the policy. `commands` is what the
// server recorded of the log-in commands it saw in clear text.
inline void ExpectTlsPolicy(const TlsCase& c, const Status& s,
                            const std::string& commands,
                            const std::string& user,
                            const std::string& password) {
  ASSERT_NE(s.code(), StatusCode::kInternal) << s.ToString();
  EXPECT_EQ(s.ToString().find(password), std::string::npos);
  if (TlsCaseSucceeds(c)) {
    EXPECT_TRUE(s.ok()) << s.ToString();
    EXPECT_NE(commands.find(user), std::string::npos) << commands;
  } else if (!c.offer_tls) {
    EXPECT_EQ(s.code(), StatusCode::kPermissionDenied) << s.ToString();
    EXPECT_NE(s.message().find("does not offer TLS, which is required"),
              std::string::npos)
        << s.message();
    // The account name never went out in clear text.
    EXPECT_EQ(commands, "");
  } else {
    // Refused on the untrusted certificate: TLS was negotiated, and nothing
    // of the account crossed before it.
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(s.message().find("does not offer TLS"), std::string::npos)
        << s.message();
    EXPECT_EQ(commands, "");
  }
}

}  // namespace vendarim::net::testing
