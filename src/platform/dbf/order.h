#pragma once
// An open order of a work area (internal to the work-area layer): a tag of
// an index bag with its compiled key and FOR texts, its runtime direction
// and scopes.

#include <optional>
#include <string>

#include "dbf/order_index.h"
#include "expr/compiler.h"
#include "expr/value.h"

namespace vendarim::dbf {

inline constexpr int kMaxKeyLen = 240;

class Order {
 public:
  IndexTag* tag = nullptr;
  int bag = -1;  // index into the area's bags
  expr::Expression key;
  expr::Expression cond;
  bool descending = false;
  std::optional<std::string> scope_top, scope_bottom;  // encoded keys
  // A key that is one character field of the same width, read straight
  // from the record: the field's position; -1 for other keys; -2 while not
  // yet worked out.
  int key_field = -2;
  // Key buffer that seeks and steps borrow (moved out while in use, so a
  // nested move on the same order simply makes its own).
  IndexEntry spare;
  const TagInfo& info() const { return tag->info(); }
};

// The key bytes of a value for a tag of `type` and `len` (text padded or cut
// to len; wrong types give the blank key).
std::string ValueToKey(const expr::Value& v, char type, int len);
// The value of stored key bytes (text, number, date or logical).
expr::Value KeyToValue(std::string_view key, char type);

}  // namespace vendarim::dbf
