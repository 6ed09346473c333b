#pragma once
// Regular expressions (PCRE2, 8-bit, no UTF mode: subjects are code page
// 850 or ASCII bytes).
//
// Contract: Compile fails with InvalidArgument naming the pattern, the
// offset and PCRE2's reason. A compiled Regex is immutable; Match is
// thread-safe (each call uses its own match data). Match returns the whole
// match in [0] and the capture groups after it (an unset group is empty),
// or nothing when the subject does not match.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace vendarim::net {

class Regex {
 public:
  enum Flags : unsigned { kNone = 0, kCaseless = 1 };

  static Result<Regex> Compile(std::string_view pattern,
                               unsigned flags = kNone);

  Regex(Regex&&) noexcept;
  Regex& operator=(Regex&&) noexcept;
  ~Regex();

  std::optional<std::vector<std::string>> Match(std::string_view subject) const;
  bool Matches(std::string_view subject) const {
    return Match(subject).has_value();
  }

 private:
  struct Code;
  explicit Regex(std::unique_ptr<Code> code);
  std::unique_ptr<Code> code_;
};

}  // namespace vendarim::net
