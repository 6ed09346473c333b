#pragma once
// Value: one run-time value of the system's evaluated text and of the named
// run-time state.
//
// A value is nil, text, number, date, logical, array, key-value map, code
// block or object. Memo is text with a memo flag (VALTYPE "M"); everything
// that accepts text accepts memo.
//  - Text is code page 850 bytes.
//  - A number is a double with a display width and decimals (a table field
//    gives its own; expressions track them, see base/number.h).
//  - Arrays, maps, blocks and objects are held by reference: copying the
//    Value copies the reference, as assigning an array does in xBase, so a
//    routine that changes an array it was given changes the caller's array.
//
// Accessors of the wrong type are bugs: they assert in debug builds and give
// an empty value (empty text, 0, empty date, .F.) otherwise. Test the type
// first (is_text() ...) or use the evaluator's checked helpers.
//
// Values are not thread-safe; the main thread alone uses them.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/date.h"
#include "base/status.h"

namespace vendarim::expr {

class Value;
class Map;
class Block;
class Object;

using Array = std::vector<Value>;
// Arguments of a routine, block or method: positional, omitted ones are nil.
// Callees may change or move from them.
using Args = std::span<Value>;

enum class Type : uint8_t {
  kNil,
  kText,  // memo too: is_memo() tells them apart
  kNumber,
  kDate,
  kLogical,
  kArray,
  kMap,
  kBlock,
  kObject,
};

class Value {
 public:
  Value() = default;  // nil

  static Value Text(std::string cp850);
  static Value Memo(std::string cp850);
  // A computed number: width base::DefaultWidth(decimals).
  static Value Number(double n, int decimals = 0);
  // A number with an explicit display width (table fields, STR widths).
  static Value Number(double n, int width, int decimals);
  static Value Logical(bool b);
  static Value FromDate(base::Date d);
  // A new array of `size` nils / of the given items (a new reference).
  static Value NewArray(size_t size = 0);
  static Value ArrayOf(std::vector<Value> items);
  static Value NewMap();
  static Value FromBlock(std::shared_ptr<Block> block);
  // A code block made from C++ (browse columns, key bindings ...).
  static Value FromFunction(std::function<Result<Value>(Args)> fn);
  static Value FromObject(std::shared_ptr<Object> object);

  Type type() const { return static_cast<Type>(v_.index()); }
  bool is_nil() const { return type() == Type::kNil; }
  bool is_text() const { return type() == Type::kText; }
  bool is_memo() const;
  bool is_number() const { return type() == Type::kNumber; }
  bool is_date() const { return type() == Type::kDate; }
  bool is_logical() const { return type() == Type::kLogical; }
  bool is_array() const { return type() == Type::kArray; }
  bool is_map() const { return type() == Type::kMap; }
  bool is_block() const { return type() == Type::kBlock; }
  bool is_object() const { return type() == Type::kObject; }

  const std::string& text() const;
  std::string& mutable_text();
  double number() const;
  int width() const;     // display width of a number
  int decimals() const;  // display decimals of a number
  bool logical() const;
  base::Date date() const;
  Array& array() const;
  Map& map() const;
  Block& block() const;
  Object& object() const;
  const std::shared_ptr<Block>& block_ptr() const;
  const std::shared_ptr<Object>& object_ptr() const;

  // VALTYPE letter: U C M N D L A H B O.
  char TypeLetter() const;
  // "character", "numeric", "date" ... for error messages.
  static const char* TypeName(Type type);
  const char* TypeName() const;

  // A short rendering for error messages and tests: text in quotes,
  // numbers as STR() would print them trimmed, dates "dd/mm/yy", .T./.F.,
  // NIL, {...}, "block", the class name of an object.
  std::string Describe() const;

  // Same type and content; arrays, maps, blocks and objects by reference.
  // (The xBase operators live in the evaluator; this is for tests and
  // containers.)
  friend bool operator==(const Value& a, const Value& b);

 private:
  struct Num {
    double value;
    int16_t width;
    int16_t decimals;
  };
  struct Txt {
    std::string bytes;
    bool memo;
  };
  // The alternative's index is the Type.
  std::variant<std::monostate, Txt, Num, base::Date, bool,
               std::shared_ptr<Array>, std::shared_ptr<Map>,
               std::shared_ptr<Block>, std::shared_ptr<Object>>
      v_;
};

// Key-value map (JSON objects, settings): text keys compared exactly,
// insertion order kept.
class Map {
 public:
  Value* Find(std::string_view key);
  const Value* Find(std::string_view key) const;
  // Nil when missing.
  Value Get(std::string_view key) const;
  void Set(std::string_view key, Value value);
  bool Erase(std::string_view key);
  size_t size() const { return entries_.size(); }
  const std::vector<std::pair<std::string, Value>>& entries() const {
    return entries_;
  }

 private:
  std::vector<std::pair<std::string, Value>> entries_;
};

// A code block: something callable with positional arguments. Blocks
// compiled from text ({|x| ...}) and blocks made from C++ both derive from
// it. Evaluation errors come back as a RuntimeError Status.
class Block {
 public:
  virtual ~Block() = default;
  virtual Result<Value> Call(Args args) = 0;
  // The source text of a compiled block ("{|x| x+1}"), "" for C++ blocks.
  virtual std::string_view text() const { return {}; }
};

// A platform object reached from text: obj:NAME(args), obj:NAME,
// obj:NAME := value. NAME arrives in upper case (text is case-insensitive).
// An unknown name is a RuntimeError naming the class and the name (see
// UnknownMember()).
class Object {
 public:
  virtual ~Object() = default;
  virtual std::string_view ClassName() const = 0;
  // obj:NAME(args...)
  virtual Result<Value> Send(std::string_view name, Args args) = 0;
  // obj:NAME (a property read). Default: Send(name) with no arguments.
  virtual Result<Value> Get(std::string_view name);
  // obj:NAME := value. Default: the property cannot be assigned.
  virtual Status Set(std::string_view name, const Value& value);

 protected:
  // RuntimeError "CLASS has no member NAME".
  Status UnknownMember(std::string_view name) const;
};

// Calls a block value with the given arguments; a value that is not a block
// is a RuntimeError.
Result<Value> CallBlock(const Value& block, Args args);
Result<Value> CallBlock(const Value& block, std::vector<Value> args = {});

}  // namespace vendarim::expr
