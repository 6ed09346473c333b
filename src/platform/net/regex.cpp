/*
 * Wraps compiled 8-bit PCRE2 patterns in Regex. Compile turns a pattern and flags into a
 * pcre2_code, JIT-compiled where possible. Match runs that code against a byte subject and copies
 * out the whole match and each capture group. The code pointer lives in the private Code holder,
 * which frees it once in its destructor, so moving a Regex only moves that holder.
 */
#include "net/regex.h"

// Must come before the include: it selects the 8-bit code-unit API that every call here uses.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace vendarim::net {

struct Regex::Code {
  pcre2_code* code = nullptr;
  ~Code() {
    if (code != nullptr) pcre2_code_free(code);
  }
};

Regex::Regex(std::unique_ptr<Code> code) : code_(std::move(code)) {}
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;
Regex::~Regex() = default;

// Only kCaseless maps to a PCRE2 option, so any other flag bit has no effect.
Result<Regex> Regex::Compile(std::string_view pattern, unsigned flags) {
  uint32_t options = 0;
  if (flags & kCaseless) options |= PCRE2_CASELESS;
  int error = 0;
  PCRE2_SIZE offset = 0;
  // The pattern is passed with its explicit length, so NUL bytes inside it are part of the
  // pattern.
  pcre2_code* code =
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()),
                    pattern.size(), options, &error, &offset, nullptr);
  if (code == nullptr) {
    PCRE2_UCHAR text[256];
    pcre2_get_error_message(error, text, sizeof text);
    return InvalidArgument("regular expression \"" + std::string(pattern) +
                           "\" at offset " + std::to_string(offset) + ": " +
                           reinterpret_cast<const char*>(text));
  }
  // JIT is only a speed-up; without it matching still works.
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
  auto c = std::make_unique<Code>();
  c->code = code;
  return Regex(std::move(c));
}

std::optional<std::vector<std::string>> Regex::Match(
    std::string_view subject) const {
  // The match data is sized from the pattern, so its ovector has room for every group plus the
  // whole match. It is made per call, so concurrent Match calls share nothing they change.
  pcre2_match_data* md =
      pcre2_match_data_create_from_pattern(code_->code, nullptr);
  if (md == nullptr) return std::nullopt;
  int rc =
      pcre2_match(code_->code, reinterpret_cast<PCRE2_SPTR>(subject.data()),
                  subject.size(), 0, 0, md, nullptr);
  std::optional<std::vector<std::string>> out;
  // When rc is above 0 it counts the whole match plus groups up to the highest one set. Otherwise
  // (no match or an error) out stays empty.
  if (rc > 0) {
    uint32_t groups = 0;
    pcre2_pattern_info(code_->code, PCRE2_INFO_CAPTURECOUNT, &groups);
    PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
    std::vector<std::string> parts;
    // The loop walks every group, not only the first rc. For "a(x)?b" on "ab", groups is 1 and rc
    // is 1, so group 1 is past rc and comes out empty, giving two parts.
    for (uint32_t i = 0; i <= groups; ++i) {
      if (static_cast<int>(i) < rc && ov[2 * i] != PCRE2_UNSET) {
        parts.emplace_back(
            subject.substr(ov[2 * i], ov[2 * i + 1] - ov[2 * i]));
      } else {
        parts.emplace_back();
      }
    }
    out = std::move(parts);
  }
  // Freed on every path; the parts are std::string copies, so they do not depend on the match
  // data.
  pcre2_match_data_free(md);
  return out;
}

}  // namespace vendarim::net
