/*
 * Decodes JSON text into expr::Value trees by running the library's SAX parser in strict mode and
 * building values from its events. Builder keeps a stack of open containers. Put attaches each
 * finished value to the top container, under the pending key for a map or appended for an array,
 * or makes it the root when the stack is empty. Open attaches a new container to its parent before
 * pushing it, and Close pops it. Parse errors, nesting past kMaxDepth and thrown exceptions all
 * end as InvalidArgument.
 */
#include "net/json.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <vector>

#include "base/cp850.h"

namespace vendarim::net {
namespace {

using nlohmann::json;

// At most 512 containers may be open at once, so the 513th start is refused.
constexpr size_t kMaxDepth = 512;

// Builds Values from the parser's events; a stack of open containers, each
// with the key waiting for its next value when it is a map.
class Builder : public nlohmann::json_sax<json> {
 public:
  bool null() override { return Put(expr::Value()); }
  bool boolean(bool b) override { return Put(expr::Value::Logical(b)); }
  bool number_integer(number_integer_t n) override {
    return Put(expr::Value::Number(static_cast<double>(n), 0));
  }
  bool number_unsigned(number_unsigned_t n) override {
    return Put(expr::Value::Number(static_cast<double>(n), 0));
  }
  // Decimals come from the raw text. For "150000.50" the dot is at index 6 of 9 characters, so 9 -
  // 6 - 1 = 2. Text with neither a dot nor an exponent keeps 0.
  bool number_float(number_float_t n, const string_t& raw) override {
    int decimals = 0;
    size_t dot = raw.find('.');
    if (dot != string_t::npos && raw.find_first_of("eE") == string_t::npos) {
      decimals = static_cast<int>(raw.size() - dot - 1);
    } else if (raw.find_first_of("eE") != string_t::npos) {
      // 1.5e-3: as many decimals as the value needs, within reason.
      double frac = std::fabs(n - std::trunc(n));
      // Counts fractional digits by shifting one digit left per pass: for 1.5e-3 the fraction
      // 0.0015 is used up after 4 passes. The 1e-9 added before truncating absorbs binary
      // rounding, so 4.9999999999 counts as the digit 5.
      while (decimals < 9 && frac > 1e-9) {
        frac *= 10;
        frac -= std::trunc(frac + 1e-9);
        ++decimals;
      }
    }
    // The dot count is capped here at 15; the exponent loop already stops at 9.
    return Put(expr::Value::Number(n, std::min(decimals, 15)));
  }
  bool string(string_t& s) override {
    return Put(expr::Value::Text(base::Utf8ToCp850(s)));
  }
  // Returning false stops parsing with error_ empty, so DecodeJson reports its generic message.
  bool binary(binary_t&) override { return false; }  // not in JSON text

  bool start_object(std::size_t) override {
    return Open(expr::Value::NewMap());
  }
  bool key(string_t& k) override {
    // The key is held on the top container until the next Put consumes it.
    stack_.back().key = base::Utf8ToCp850(k);
    return true;
  }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override {
    return Open(expr::Value::NewArray());
  }
  bool end_array() override { return Close(); }

  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& ex) override {
    error_ = "JSON: " + std::string(ex.what()) + " (byte " +
             std::to_string(position) + ")";
    return false;
  }

  const std::string& error() const { return error_; }
  expr::Value& result() { return root_; }

 private:
  struct Open_ {
    expr::Value container;
    std::string key;
  };

  bool Put(expr::Value v) {
    if (stack_.empty()) {
      root_ = std::move(v);
      return true;
    }
    Open_& top = stack_.back();
    if (top.container.is_map()) {
      top.container.map().Set(top.key, std::move(v));
    } else {
      top.container.array().push_back(std::move(v));
    }
    return true;
  }
  bool Open(expr::Value container) {
    if (stack_.size() >= kMaxDepth) {
      error_ =
          "JSON: nested deeper than " + std::to_string(kMaxDepth) + " levels";
      return false;
    }
    // Attach first: containers are references, so filling it later fills
    // the one already in its parent.
    if (!Put(container)) return false;
    stack_.push_back({std::move(container), {}});
    return true;
  }
  // Nothing is attached here, because Open already placed the container in its parent.
  bool Close() {
    stack_.pop_back();
    return true;
  }

  std::vector<Open_> stack_;
  expr::Value root_;
  std::string error_;
};

}  // namespace

Result<expr::Value> DecodeJson(std::string_view utf8) {
  Builder builder;
  bool ok = false;
  try {
    // Strict mode makes any text after the value an error.
    ok = json::sax_parse(utf8.begin(), utf8.end(), &builder,
                         json::input_format_t::json, /*strict=*/true);
  } catch (const std::exception& e) {
    // Any exception thrown while parsing or building becomes InvalidArgument instead of escaping
    // the call.
    return InvalidArgument(std::string("JSON: ") + e.what());
  }
  // A failure with no recorded message, such as the binary event, falls back to the generic text.
  if (!ok) {
    return InvalidArgument(builder.error().empty() ? "JSON: invalid text"
                                                   : builder.error());
  }
  return std::move(builder.result());
}

}  // namespace vendarim::net
