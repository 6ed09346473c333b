/*
 * Implements Value as a tagged union over a std::variant whose alternative index is the Type, plus
 * Map, the default members of Object, and CallBlock. Each factory emplaces one alternative into a
 * default (nil) Value. Each typed accessor reads it back with get_if; on the wrong type it asserts
 * and otherwise falls back to an empty result. Arrays, maps, blocks and objects sit behind
 * shared_ptr, so copies of a Value share them and equality compares them by address. Map keeps its
 * pairs in insertion order and searches them linearly. CallBlock runs a block value through its
 * virtual Call.
 */
#include "expr/value.h"

#include <cassert>

#include "base/number.h"

namespace vendarim::expr {

namespace {

const std::string& EmptyText() {
  // A function-local static, so text() can return a reference that stays valid after the call when
  // the value holds no text.
  static const std::string kEmpty;
  return kEmpty;
}

// Placeholders handed out by accessors used on the wrong type (a bug that
// asserts in debug builds); they are fresh each time so a caller that writes
// into one harms nobody.
template <typename T>
T& Scratch() {
  static T scratch;
  scratch = T();
  return scratch;
}

// Adapts a std::function to the Block interface so FromFunction can wrap C++ callables; it keeps
// the default text(), which is empty.
class FunctionBlock : public Block {
 public:
  explicit FunctionBlock(std::function<Result<Value>(Args)> fn)
      : fn_(std::move(fn)) {}
  // args is a span, so the callable sees the caller's argument values and may change them.
  Result<Value> Call(Args args) override { return fn_(args); }

 private:
  std::function<Result<Value>(Args)> fn_;
};

}  // namespace

Value Value::Text(std::string cp850) {
  Value v;
  v.v_.emplace<Txt>(Txt{std::move(cp850), false});
  return v;
}

Value Value::Memo(std::string cp850) {
  Value v;
  v.v_.emplace<Txt>(Txt{std::move(cp850), true});
  return v;
}

Value Value::Number(double n, int decimals) {
  // Negative decimals clamp to 0 before the default width is chosen, so Number(x, -2) gets the
  // same width and decimals as Number(x, 0).
  if (decimals < 0) decimals = 0;
  return Number(n, base::DefaultWidth(decimals), decimals);
}

Value Value::Number(double n, int width, int decimals) {
  Value v;
  // Width and decimals are narrowed to int16_t to keep Num small. Decimals are clamped to 0 here
  // as well, because callers also reach this overload directly with explicit widths.
  v.v_.emplace<Num>(Num{n, static_cast<int16_t>(width),
                        static_cast<int16_t>(decimals < 0 ? 0 : decimals)});
  return v;
}

Value Value::Logical(bool b) {
  Value v;
  v.v_.emplace<bool>(b);
  return v;
}

Value Value::FromDate(base::Date d) {
  Value v;
  v.v_.emplace<base::Date>(d);
  return v;
}

Value Value::NewArray(size_t size) {
  Value v;
  // Array(size) holds size default-constructed Values, each of them nil.
  v.v_.emplace<std::shared_ptr<Array>>(std::make_shared<Array>(size));
  return v;
}

Value Value::ArrayOf(std::vector<Value> items) {
  Value v;
  v.v_.emplace<std::shared_ptr<Array>>(
      std::make_shared<Array>(std::move(items)));
  return v;
}

Value Value::NewMap() {
  Value v;
  v.v_.emplace<std::shared_ptr<Map>>(std::make_shared<Map>());
  return v;
}

Value Value::FromBlock(std::shared_ptr<Block> block) {
  Value v;
  v.v_.emplace<std::shared_ptr<Block>>(std::move(block));
  return v;
}

Value Value::FromFunction(std::function<Result<Value>(Args)> fn) {
  return FromBlock(std::make_shared<FunctionBlock>(std::move(fn)));
}

Value Value::FromObject(std::shared_ptr<Object> object) {
  Value v;
  v.v_.emplace<std::shared_ptr<Object>>(std::move(object));
  return v;
}

bool Value::is_memo() const {
  const Txt* t = std::get_if<Txt>(&v_);
  return t != nullptr && t->memo;
}

const std::string& Value::text() const {
  const Txt* t = std::get_if<Txt>(&v_);
  assert(t != nullptr);
  // When asserts are compiled out, a wrong-type call gets the shared empty string instead of
  // dereferencing the null pointer.
  return t ? t->bytes : EmptyText();
}

std::string& Value::mutable_text() {
  Txt* t = std::get_if<Txt>(&v_);
  assert(t != nullptr);
  // A reference into the const EmptyText could not be written through, so a wrong-type call gets a
  // writable placeholder from Scratch instead.
  return t ? t->bytes : Scratch<std::string>();
}

double Value::number() const {
  const Num* n = std::get_if<Num>(&v_);
  assert(n != nullptr);
  return n ? n->value : 0.0;
}

int Value::width() const {
  const Num* n = std::get_if<Num>(&v_);
  assert(n != nullptr);
  return n ? n->width : 0;
}

int Value::decimals() const {
  const Num* n = std::get_if<Num>(&v_);
  assert(n != nullptr);
  return n ? n->decimals : 0;
}

bool Value::logical() const {
  const bool* b = std::get_if<bool>(&v_);
  assert(b != nullptr);
  return b ? *b : false;
}

base::Date Value::date() const {
  const base::Date* d = std::get_if<base::Date>(&v_);
  assert(d != nullptr);
  return d ? *d : base::Date();
}

Array& Value::array() const {
  const auto* a = std::get_if<std::shared_ptr<Array>>(&v_);
  assert(a != nullptr);
  // The accessor is const but returns a mutable reference: the Value holds only the shared_ptr, so
  // changing the contents changes them for every copy of this Value.
  return a ? **a : Scratch<Array>();
}

Map& Value::map() const {
  const auto* m = std::get_if<std::shared_ptr<Map>>(&v_);
  assert(m != nullptr);
  return m ? **m : Scratch<Map>();
}

const std::shared_ptr<Block>& Value::block_ptr() const {
  static const std::shared_ptr<Block> kNone;
  const auto* b = std::get_if<std::shared_ptr<Block>>(&v_);
  assert(b != nullptr);
  // Returns a reference to a static empty pointer when the value holds no block, so the returned
  // reference outlives the call.
  return b ? *b : kNone;
}

const std::shared_ptr<Object>& Value::object_ptr() const {
  static const std::shared_ptr<Object> kNone;
  const auto* o = std::get_if<std::shared_ptr<Object>>(&v_);
  assert(o != nullptr);
  return o ? *o : kNone;
}

// Both dereference the pointer without a check, so callers test is_block() or is_object() first.
Block& Value::block() const { return *block_ptr(); }
Object& Value::object() const { return *object_ptr(); }

char Value::TypeLetter() const {
  switch (type()) {
    case Type::kNil: return 'U';
    // Text splits into M for memo and C for plain text. The return after the switch covers a Type
    // outside the enumerators.
    case Type::kText: return is_memo() ? 'M' : 'C';
    case Type::kNumber: return 'N';
    case Type::kDate: return 'D';
    case Type::kLogical: return 'L';
    case Type::kArray: return 'A';
    case Type::kMap: return 'H';
    case Type::kBlock: return 'B';
    case Type::kObject: return 'O';
  }
  return 'U';
}

const char* Value::TypeName(Type type) {
  switch (type) {
    case Type::kNil: return "NIL";
    case Type::kText: return "character";
    case Type::kNumber: return "numeric";
    case Type::kDate: return "date";
    case Type::kLogical: return "logical";
    case Type::kArray: return "array";
    case Type::kMap: return "map";
    case Type::kBlock: return "block";
    case Type::kObject: return "object";
  }
  return "?";
}

const char* Value::TypeName() const { return TypeName(type()); }

std::string Value::Describe() const {
  switch (type()) {
    case Type::kNil: return "NIL";
    case Type::kText: return "\"" + text() + "\"";
    case Type::kNumber: {
      // A width of 0, as from Number(n, 0, d), falls back to 30. Any leading blanks are then cut,
      // so a result of "   12" comes back as "12", and an all-blank string is returned unchanged.
      std::string s = base::Str(number(), width() > 0 ? width() : 30,
                                decimals());
      size_t b = s.find_first_not_of(' ');
      return b == std::string::npos ? s : s.substr(b);
    }
    case Type::kDate: return base::Dtoc(date());
    case Type::kLogical: return logical() ? ".T." : ".F.";
    case Type::kArray: return "{...}";
    case Type::kMap: return "{=>}";
    case Type::kBlock: return "{||...}";
    case Type::kObject: return std::string(object().ClassName()) + " object";
  }
  return "?";
}

bool operator==(const Value& a, const Value& b) {
  // Different types are never equal, so nil equals only nil, and text of the same bytes differs
  // only by the memo flag checked below.
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case Type::kNil: return true;
    case Type::kText: return a.text() == b.text() && a.is_memo() == b.is_memo();
    // Numbers compare by value alone: 1.5 with width 10 equals 1.5 with width 5.
    case Type::kNumber: return a.number() == b.number();
    case Type::kDate: return a.date() == b.date();
    case Type::kLogical: return a.logical() == b.logical();
    // Identity, not content: two arrays built from the same items are unequal unless one Value is
    // a copy of the other.
    case Type::kArray: return &a.array() == &b.array();
    case Type::kMap: return &a.map() == &b.map();
    case Type::kBlock: return a.block_ptr() == b.block_ptr();
    case Type::kObject: return a.object_ptr() == b.object_ptr();
  }
  return false;
}

Value* Map::Find(std::string_view key) {
  // A linear scan with exact, case-sensitive comparison. Set never adds a second entry for an
  // existing key, so at most one entry matches.
  for (auto& [k, v] : entries_) {
    if (k == key) return &v;
  }
  return nullptr;
}

const Value* Map::Find(std::string_view key) const {
  for (const auto& [k, v] : entries_) {
    if (k == key) return &v;
  }
  return nullptr;
}

Value Map::Get(std::string_view key) const {
  const Value* v = Find(key);
  return v ? *v : Value();
}

void Map::Set(std::string_view key, Value value) {
  // An existing key keeps its position and takes the new value; a new key goes to the end, which
  // is how insertion order is kept.
  if (Value* v = Find(key)) {
    *v = std::move(value);
    return;
  }
  entries_.emplace_back(std::string(key), std::move(value));
}

bool Map::Erase(std::string_view key) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->first == key) {
      // Erasing from the vector shifts the later entries down, so the order of the remaining keys
      // is unchanged.
      entries_.erase(it);
      return true;
    }
  }
  return false;
}

Result<Value> Object::Get(std::string_view name) {
  // A property read is a method call with no arguments, so an object that answers NAME in Send
  // serves both obj:NAME and obj:NAME().
  return Send(name, Args());
}

Status Object::Set(std::string_view name, const Value&) {
  return RuntimeError(std::string(ClassName()) + ": property " +
                      std::string(name) + " cannot be assigned");
}

Status Object::UnknownMember(std::string_view name) const {
  return RuntimeError(std::string(ClassName()) + " has no member " +
                      std::string(name));
}

Result<Value> CallBlock(const Value& block, Args args) {
  // The message names the type actually given, through TypeName(), such as "EVAL of a numeric
  // value".
  if (!block.is_block()) {
    return RuntimeError(std::string("EVAL of a ") + block.TypeName() +
                        " value, a code block was expected");
  }
  // Keep the block alive while it runs even if it drops its own reference.
  std::shared_ptr<Block> keep = block.block_ptr();
  return keep->Call(args);
}

Result<Value> CallBlock(const Value& block, std::vector<Value> args) {
  // Wraps the by-value vector as a span. The vector lives until the call returns, so changes the
  // callee makes to args stay in this local copy.
  return CallBlock(block, Args(args));
}

}  // namespace vendarim::expr
