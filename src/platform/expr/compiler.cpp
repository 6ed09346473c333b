/*
 * Compiles xBase-style expression text into a tree of nodes and evaluates that tree against the
 * interpreter's variables, open tables and function registry. The Parser first turns the whole
 * text into tokens. It then builds the tree by recursive descent, with one method per precedence
 * level, and folds each run of same-level operators into a single looping node. Every node's Eval
 * writes into a Value the caller supplies and returns false with Ctx::error set, so the first
 * failure propagates straight up and gets the source text attached at the top. Code blocks capture
 * the Env of the evaluation that created them, and names, fields, aliases and routines are cached
 * in their nodes until a generation counter changes.
 */
#include "expr/compiler.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "base/cp850.h"
#include "base/number.h"
#include "expr/interpreter.h"
#include "expr/ops.h"

namespace vendarim::expr {

namespace internal {

// ---------------------------------------------------------------------------
// Evaluation state
// ---------------------------------------------------------------------------

// Parameters of the code blocks being run; a block created inside another
// keeps its parent's frame alive so it can read the outer parameters later.
struct Env {
  std::shared_ptr<Env> parent;
  // One slot per declared parameter, indexed by LocalRef::index; parameters with no matching
  // argument stay nil.
  std::vector<Value> slots;
};

// State handed to every node during one evaluation; env is null at top level
// (Expression::Evaluate), so a LocalRef finds no frame there.
struct Ctx {
  Interpreter& in;
  std::shared_ptr<Env> env;
  Status error;

  // Returns false so a node can write `return ctx.Fail(...)`; a plain message becomes a runtime
  // error, while the Status overload keeps the given code.
  bool Fail(std::string message) {
    error = RuntimeError(std::move(message));
    return false;
  }
  bool Fail(Status status) {
    error = std::move(status);
    return false;
  }
};

struct Node {
  virtual ~Node() = default;
  // Evaluates into *out; false with ctx.error set on failure.
  virtual bool Eval(Ctx& ctx, Value* out) = 0;
  // Assignment target support (names, fields, properties, elements).
  virtual bool Assignable() const { return false; }
  // Fallback for nodes whose Assignable() is false; ParseExpr refuses := on such terms before an
  // AssignNode is built.
  virtual bool Assign(Ctx& ctx, const Value&) {
    return ctx.Fail("value cannot be assigned");
  }
};

using NodePtr = std::unique_ptr<Node>;

namespace {

// "undefined function X" from inside a routine, or a message a nested
// evaluation already tied to its own text, keeps that text.
constexpr std::string_view kTextMarker = " in \"";

// Appends ` in "text"` unless the message already holds the marker, so an error that crosses
// several nested evaluations names only the first text attached.
Status WithText(const Status& s, const std::string& text) {
  if (s.message().find(kTextMarker) != std::string::npos) return s;
  return Status(s.code(), s.message() + std::string(kTextMarker) + text + "\"");
}

// Evaluations nested through blocks and routines (a block that calls
// itself through a variable) end in an error, not in a stack overflow.
constexpr int kMaxCallDepth = 256;
// One counter shared by every Expression::Evaluate and CompiledBlock::Call; CallDepth keeps it
// balanced on every return path.
int g_call_depth = 0;

// Scoped guard: too_deep() turns true once more than 256 frames are live, so the 257th nested
// evaluation fails.
struct CallDepth {
  CallDepth() { ++g_call_depth; }
  ~CallDepth() { --g_call_depth; }
  bool too_deep() const { return g_call_depth > kMaxCallDepth; }
};

Status TooDeep(const std::string& text) {
  return RuntimeError("evaluation nested too deeply in \"" + text + "\"");
}

// Field binding cache of a compiled name: valid while the data context,
// its generation and the area are the same.
struct FieldCache {
  DataContext* data = nullptr;
  uint64_t generation = 0;
  DataContext::Area area = DataContext::kNoArea;
  // -1 means no such field; that result is cached too, so a miss is not looked up again until the
  // key changes.
  int field = -1;

  // Looks the field up again only when the data context, its generation or the area differs from
  // the cached one; evaluating the same name in area 1 and then in area 2 therefore resolves
  // twice.
  int Resolve(DataContext* dc, DataContext::Area area_now,
              const std::string& name) {
    uint64_t g = dc->generation();
    if (dc != data || g != generation || area_now != area) {
      data = dc;
      generation = g;
      area = area_now;
      field = dc->FindField(area_now, name);
    }
    return field;
  }
};

struct VarCache {
  uint64_t generation = 0;
  Names::Variable* var = nullptr;

  // Looks the name up again when the generation changed or nothing was found, so a missing name is
  // retried on every evaluation (unlike FieldCache, which keeps -1).
  Names::Variable* Get(Names& names, const std::string& name) {
    if (generation != names.generation() || var == nullptr) {
      var = names.Lookup(name);
      generation = names.generation();
    }
    return var;
  }
};

struct AliasCache {
  DataContext* data = nullptr;
  uint64_t generation = 0;
  DataContext::Area area = DataContext::kNoArea;

  // Keyed on the context and its generation only; kNoArea is cached like any other result.
  DataContext::Area Resolve(DataContext* dc, const std::string& alias) {
    uint64_t g = dc->generation();
    if (dc != data || g != generation) {
      data = dc;
      generation = g;
      area = dc->FindAlias(alias);
    }
    return area;
  }
};

// ---------------------------------------------------------------------------
// Nodes
// ---------------------------------------------------------------------------

struct Literal : Node {
  Value value;
  explicit Literal(Value v) : value(std::move(v)) {}
  bool Eval(Ctx&, Value* out) override {
    *out = value;
    return true;
  }
};

// A bare name: a field of the current work area, else a variable.
struct NameRef : Node {
  std::string name;
  FieldCache fields;
  VarCache vars;
  explicit NameRef(std::string n) : name(std::move(n)) {}

  // A field of the current area wins over a variable with the same name. The variables are
  // consulted only when there is no data context, no current area, or no such field.
  bool Eval(Ctx& ctx, Value* out) override {
    if (DataContext* dc = ctx.in.data()) {
      DataContext::Area area = dc->CurrentArea();
      if (area != DataContext::kNoArea) {
        int field = fields.Resolve(dc, area, name);
        if (field >= 0) {
          Status s = dc->ReadField(area, field, out);
          return s.ok() ? true : ctx.Fail(std::move(s));
        }
      }
    }
    // A variable whose value() is null is reported as undefined.
    Value* v = vars.Get(ctx.in.names(), name)->value();
    if (v == nullptr) return ctx.Fail("undefined variable " + name);
    *out = *v;
    return true;
  }
  bool Assignable() const override { return true; }
  // Same precedence as Eval: an existing field is written; otherwise an existing variable value is
  // overwritten in place, or the name is handed to Names::Assign.
  bool Assign(Ctx& ctx, const Value& value) override {
    if (DataContext* dc = ctx.in.data()) {
      DataContext::Area area = dc->CurrentArea();
      if (area != DataContext::kNoArea) {
        int field = fields.Resolve(dc, area, name);
        if (field >= 0) {
          Status s = dc->WriteField(area, field, value);
          return s.ok() ? true : ctx.Fail(std::move(s));
        }
      }
    }
    Names::Variable* var = vars.Get(ctx.in.names(), name);
    if (Value* v = var->value()) {
      *v = value;
    } else {
      ctx.in.names().Assign(name, value);
    }
    return true;
  }
};

// M->name / MEMVAR->name: a variable only.
struct MemvarRef : Node {
  std::string name;
  VarCache vars;
  explicit MemvarRef(std::string n) : name(std::move(n)) {}
  // Skips fields entirely, so M->X reaches the variable even when the current area has a field X.
  bool Eval(Ctx& ctx, Value* out) override {
    Value* v = vars.Get(ctx.in.names(), name)->value();
    if (v == nullptr) return ctx.Fail("undefined variable " + name);
    *out = *v;
    return true;
  }
  bool Assignable() const override { return true; }
  bool Assign(Ctx& ctx, const Value& value) override {
    Names::Variable* var = vars.Get(ctx.in.names(), name);
    if (Value* v = var->value()) {
      *v = value;
    } else {
      ctx.in.names().Assign(name, value);
    }
    return true;
  }
};

// alias->name and FIELD->name (alias empty: the current area).
struct FieldRef : Node {
  std::string alias;  // "" for FIELD->
  std::string name;
  AliasCache aliases;
  FieldCache fields;
  FieldRef(std::string a, std::string n)
      : alias(std::move(a)), name(std::move(n)) {}

  // Shared by Eval and Assign. It fails when there is no data context, when the area is missing
  // (FIELD-> with nothing selected, or an alias not in use) or when the field does not exist. For
  // example, CUST->NAME with CUST closed gives "alias CUST is not in use".
  bool Locate(Ctx& ctx, DataContext** dc_out, DataContext::Area* area_out,
              int* field_out) {
    DataContext* dc = ctx.in.data();
    const std::string& shown = alias.empty() ? std::string("FIELD") : alias;
    if (dc == nullptr) return ctx.Fail("no table open for " + shown + "->" + name);
    DataContext::Area area =
        alias.empty() ? dc->CurrentArea() : aliases.Resolve(dc, alias);
    if (area == DataContext::kNoArea) {
      return ctx.Fail(alias.empty() ? "no table open for FIELD->" + name
                                    : "alias " + alias + " is not in use");
    }
    int field = fields.Resolve(dc, area, name);
    if (field < 0) return ctx.Fail("field " + shown + "->" + name + " does not exist");
    *dc_out = dc;
    *area_out = area;
    *field_out = field;
    return true;
  }
  bool Eval(Ctx& ctx, Value* out) override {
    DataContext* dc;
    DataContext::Area area;
    int field;
    if (!Locate(ctx, &dc, &area, &field)) return false;
    Status s = dc->ReadField(area, field, out);
    return s.ok() ? true : ctx.Fail(std::move(s));
  }
  bool Assignable() const override { return true; }
  bool Assign(Ctx& ctx, const Value& value) override {
    DataContext* dc;
    DataContext::Area area;
    int field;
    if (!Locate(ctx, &dc, &area, &field)) return false;
    Status s = dc->WriteField(area, field, value);
    return s.ok() ? true : ctx.Fail(std::move(s));
  }
};

// alias->(expr): the term is evaluated with the alias's area selected.
struct AliasExpr : Node {
  std::string alias;
  NodePtr expr;
  AliasCache aliases;
  AliasExpr(std::string a, NodePtr e) : alias(std::move(a)), expr(std::move(e)) {}
  // Select returns the area it replaced, and that area is restored whether or not the inner
  // evaluation succeeded. Names inside the term, including their FieldCaches, see the alias's area
  // as current.
  bool Eval(Ctx& ctx, Value* out) override {
    DataContext* dc = ctx.in.data();
    if (dc == nullptr) return ctx.Fail("alias " + alias + " is not in use");
    DataContext::Area area = aliases.Resolve(dc, alias);
    if (area == DataContext::kNoArea) {
      return ctx.Fail("alias " + alias + " is not in use");
    }
    DataContext::Area previous = dc->Select(area);
    bool ok = expr->Eval(ctx, out);
    dc->Select(previous);
    return ok;
  }
};

// A parameter of an enclosing code block.
struct LocalRef : Node {
  // depth counts block frames outward (0 is the innermost block); index is the parameter's
  // position in that block's list.
  int depth;
  int index;
  LocalRef(int d, int i) : depth(d), index(i) {}
  // Walks depth parents. In {|a| {|b| a+b}}, the inner a is LocalRef(1,0): the inner call's frame
  // has as parent the outer frame captured when the inner BlockLit ran. The result is null when
  // the chain is shorter, as at top level.
  Value* Slot(Ctx& ctx) {
    Env* env = ctx.env.get();
    for (int d = 0; d < depth && env; ++d) env = env->parent.get();
    return env ? &env->slots[index] : nullptr;
  }
  bool Eval(Ctx& ctx, Value* out) override {
    Value* v = Slot(ctx);
    if (!v) return ctx.Fail("block parameter used outside its block");
    *out = *v;
    return true;
  }
  bool Assignable() const override { return true; }
  bool Assign(Ctx& ctx, const Value& value) override {
    Value* v = Slot(ctx);
    if (!v) return ctx.Fail("block parameter used outside its block");
    *v = value;
    return true;
  }
};

// Evaluates argument nodes into a buffer reused between evaluations (index
// keys call the same functions for every record); a re-entrant evaluation
// of the same node gets a buffer of its own.
struct ArgList {
  std::vector<NodePtr> nodes;  // nullptr: omitted argument (nil)
  std::vector<Value> buffer;
  // Set while buffer is in use, so a nested evaluation of this same node (recursion through a
  // block) fills a local vector instead of overwriting arguments still being read.
  bool busy = false;

  // resize keeps elements already there, so earlier texts keep their capacity. An omitted argument
  // becomes nil, and the first failing argument stops the loop.
  bool Eval(Ctx& ctx, std::vector<Value>& into) {
    into.resize(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
      if (nodes[i] == nullptr) {
        into[i] = Value();
      } else if (!nodes[i]->Eval(ctx, &into[i])) {
        return false;
      }
    }
    return true;
  }
};

template <typename F>
bool WithArgs(Ctx& ctx, ArgList& args, F&& f) {
  if (!args.busy) {
    args.busy = true;
    // f runs only when every argument evaluated; busy is cleared before the cleanup below on both
    // outcomes.
    bool ok = args.Eval(ctx, args.buffer) && f(Args(args.buffer));
    args.busy = false;
    // Texts stay to lend their storage to the next evaluation; references
    // are dropped, or a block kept here would keep its own tree alive.
    for (Value& v : args.buffer) {
      // The comparison treats every type ordered at or after kArray as a reference kind.
      if (v.type() >= Type::kArray) v = Value();
    }
    return ok;
  }
  std::vector<Value> own;
  return args.Eval(ctx, own) && f(Args(own));
}

struct Call : Node {
  std::string name;
  ArgList args;
  // The routine is looked up again only when the registry's generation differs from the stored
  // one; a null result is reported as an undefined function.
  uint64_t generation = 0;
  const Routine* routine = nullptr;
  explicit Call(std::string n) : name(std::move(n)) {}
  bool Eval(Ctx& ctx, Value* out) override {
    Registry& reg = ctx.in.registry();
    if (generation != reg.generation()) {
      routine = reg.Find(name);
      generation = reg.generation();
    }
    if (routine == nullptr) return ctx.Fail("undefined function " + name);
    const Routine* r = routine;
    return WithArgs(ctx, args, [&](Args a) {
      // A failing routine's status is passed up unchanged; the top-level caller attaches the text.
      Result<Value> res = (*r)(a);
      if (!res.ok()) return ctx.Fail(res.status());
      *out = std::move(res).value();
      return true;
    });
  }
};

// obj:name(args) / obj:name / obj:name := value
struct Send : Node {
  NodePtr object;
  std::string name;
  bool is_call;
  ArgList args;
  Send(NodePtr o, std::string n, bool call)
      : object(std::move(o)), name(std::move(n)), is_call(call) {}

  // Evaluates the receiver into holder, which the caller keeps for the duration of Get, Send or
  // Set; a non-object fails with its type name.
  bool Target(Ctx& ctx, Value* holder) {
    if (!object->Eval(ctx, holder)) return false;
    if (!holder->is_object()) {
      return ctx.Fail(std::string("type mismatch: :") + name + " sent to a " +
                      holder->TypeName() + " value");
    }
    return true;
  }
  bool Eval(Ctx& ctx, Value* out) override {
    Value holder;
    if (!Target(ctx, &holder)) return false;
    std::shared_ptr<Object> obj = holder.object_ptr();
    // Without parentheses the name is a property read through Get and args stays empty.
    if (!is_call) {
      Result<Value> r = obj->Get(name);
      if (!r.ok()) return ctx.Fail(r.status());
      *out = std::move(r).value();
      return true;
    }
    return WithArgs(ctx, args, [&](Args a) {
      Result<Value> r = obj->Send(name, a);
      if (!r.ok()) return ctx.Fail(r.status());
      *out = std::move(r).value();
      return true;
    });
  }
  // obj:name(args) := x is refused by the parser, because a call is not assignable.
  bool Assignable() const override { return !is_call; }
  bool Assign(Ctx& ctx, const Value& value) override {
    Value holder;
    if (!Target(ctx, &holder)) return false;
    Status s = holder.object().Set(name, value);
    return s.ok() ? true : ctx.Fail(std::move(s));
  }
};

// a[i] (1-based) on arrays, m[key] on maps.
struct IndexNode : Node {
  NodePtr base;
  NodePtr index;
  IndexNode(NodePtr b, NodePtr i) : base(std::move(b)), index(std::move(i)) {}

  // The base is evaluated first, then the key. *slot points into the array or map held by *holder,
  // so it is used only while holder lives.
  bool Locate(Ctx& ctx, Value* holder, Value** slot, bool create) {
    Value key;
    if (!base->Eval(ctx, holder) || !index->Eval(ctx, &key)) return false;
    if (holder->is_array()) {
      if (!key.is_number()) return ctx.Fail("array index must be numeric");
      Array& a = holder->array();
      // 0 and one past the end stand for every index outside the array
      // (NaN and the infinities included).
      const long long size = static_cast<long long>(a.size());
      // With 3 elements, key 2 gives slot a[1], while key 5 and key 0 both fall outside 1..3 and
      // fail.
      const long long i = base::WholeWithin(key.number(), 0, size + 1);
      if (i < 1 || i > size) {
        return ctx.Fail("array index " + key.Describe() + " out of bounds (" +
                        std::to_string(a.size()) + " elements)");
      }
      *slot = &a[static_cast<size_t>(i) - 1];
      return true;
    }
    if (holder->is_map()) {
      if (!key.is_text()) return ctx.Fail("map key must be character");
      Map& m = holder->map();
      Value* v = m.Find(key.text());
      // Only assignment creates keys: m["K"] := 1 adds K as nil and fills it, while reading a
      // missing key fails. Find after Set supplies the pointer.
      if (v == nullptr && create) {
        m.Set(key.text(), Value());
        v = m.Find(key.text());
      }
      if (v == nullptr) return ctx.Fail("map key " + key.Describe() + " not found");
      *slot = v;
      return true;
    }
    return ctx.Fail(std::string("type mismatch: index of a ") +
                    holder->TypeName() + " value");
  }
  bool Eval(Ctx& ctx, Value* out) override {
    Value holder;
    Value* slot = nullptr;
    if (!Locate(ctx, &holder, &slot, false)) return false;
    *out = *slot;
    return true;
  }
  bool Assignable() const override { return true; }
  bool Assign(Ctx& ctx, const Value& value) override {
    Value holder;
    Value* slot = nullptr;
    if (!Locate(ctx, &holder, &slot, true)) return false;
    *slot = value;
    return true;
  }
};

struct AssignNode : Node {
  NodePtr target;
  NodePtr value;
  AssignNode(NodePtr t, NodePtr v) : target(std::move(t)), value(std::move(v)) {}
  // The right side runs before the target's own subexpressions, so in a[i] := f(), f runs before a
  // and i are evaluated. The assigned value is also the result, which lets x := y := 1 work.
  bool Eval(Ctx& ctx, Value* out) override {
    if (!value->Eval(ctx, out)) return false;
    return target->Assign(ctx, *out);
  }
};

// a op b op c ...: the operators of one precedence level, applied left to
// right in a loop, so that a long chain costs no native stack per operator.
struct Binary : Node {
  NodePtr first;
  // Operator and right operand pairs in source order, applied to the running result in *out.
  std::vector<std::pair<Op, NodePtr>> rest;
  explicit Binary(NodePtr x) : first(std::move(x)) {}
  bool Eval(Ctx& ctx, Value* out) override {
    if (!first->Eval(ctx, out)) return false;
    Value right;
    for (auto& [op, node] : rest) {
      if (!node->Eval(ctx, &right)) return false;
      // Index keys are mostly concatenations: append in place.
      if (op == Op::kAdd && out->is_text() && !out->is_memo() &&
          right.is_text()) {
        if (out->text().size() + right.text().size() > kMaxText) {
          return ctx.Fail(std::string("text too long: ") + OpName(op));
        }
        out->mutable_text().append(right.text());
        continue;
      }
      std::string error;
      // The left value is moved out so that ApplyBinary can write its result into *out.
      Value left = std::move(*out);
      if (!ApplyBinary(op, left, right, out, &error)) return ctx.Fail(error);
    }
    return true;
  }
};

struct Negation : Node {
  NodePtr a;
  explicit Negation(NodePtr x) : a(std::move(x)) {}
  bool Eval(Ctx& ctx, Value* out) override {
    Value v;
    if (!a->Eval(ctx, &v)) return false;
    std::string error;
    if (!Negate(v, out, &error)) return ctx.Fail(error);
    return true;
  }
};

struct UnaryPlus : Node {
  NodePtr a;
  explicit UnaryPlus(NodePtr x) : a(std::move(x)) {}
  // The operand is passed through unchanged; only numbers are accepted, so +"A" fails.
  bool Eval(Ctx& ctx, Value* out) override {
    if (!a->Eval(ctx, out)) return false;
    if (!out->is_number()) {
      return ctx.Fail(std::string("type mismatch: unary + of a ") +
                      out->TypeName());
    }
    return true;
  }
};

struct Logic : Node {
  enum Kind { kAnd, kOr, kNot } kind;
  // .NOT.: the operand alone. .AND./.OR.: a chain of operands evaluated in
  // a loop until the result is known (no native stack per operator).
  std::vector<NodePtr> items;
  Logic(Kind k, NodePtr x) : kind(k) { items.push_back(std::move(x)); }
  // For .AND. and .OR., the result left in *out is the last operand evaluated, after Truth
  // accepted it. In A .AND. B .AND. C with B false, C never runs and *out holds B's value.
  bool Eval(Ctx& ctx, Value* out) override {
    static const char* kNames[] = {".AND.", ".OR.", ".NOT."};
    std::string error;
    bool x = false;
    for (auto& item : items) {
      if (!item->Eval(ctx, out)) return false;
      if (!Truth(*out, kNames[kind], &x, &error)) return ctx.Fail(error);
      if (kind == kNot) {
        *out = Value::Logical(!x);
        return true;
      }
      // Stop as soon as the result is known.
      if ((kind == kAnd && !x) || (kind == kOr && x)) return true;
    }
    return true;
  }
};

struct ArrayLit : Node {
  std::vector<NodePtr> items;
  // Omitted elements stay nil, so {1,,3} has three elements with a nil in the middle.
  bool Eval(Ctx& ctx, Value* out) override {
    std::vector<Value> values(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i] && !items[i]->Eval(ctx, &values[i])) return false;
    }
    *out = Value::ArrayOf(std::move(values));
    return true;
  }
};

// (a, b, c): every expression in order, the value of the last.
struct Sequence : Node {
  std::vector<NodePtr> items;
  bool Eval(Ctx& ctx, Value* out) override {
    for (auto& item : items) {
      if (!item->Eval(ctx, out)) return false;
    }
    return true;
  }
};

// IIF(cond, a, b): only the chosen branch is evaluated (a guard such as
// IIF(EMPTY(X), 0, 1/X) or a branch with a side effect).
struct Iif : Node {
  // Built only for IIF with exactly three arguments and a condition that is present; an omitted
  // branch gives nil.
  NodePtr cond, yes, no;
  bool Eval(Ctx& ctx, Value* out) override {
    if (!cond->Eval(ctx, out)) return false;
    bool c = false;
    std::string error;
    // A condition that Truth rejects fails with "IIF" in its message.
    if (!Truth(*out, "IIF", &c, &error)) return ctx.Fail(error);
    NodePtr& branch = c ? yes : no;
    if (!branch) {
      *out = Value();
      return true;
    }
    return branch->Eval(ctx, out);
  }
};

// Shared by its BlockLit and by every CompiledBlock made from it; whole keeps the full source
// alive for error messages.
struct BlockBody {
  int params = 0;
  std::vector<NodePtr> body;
  std::string text;  // the block's own source, "{|x| ...}"
  std::shared_ptr<const std::string> whole;  // the text it came from
};

class CompiledBlock : public Block {
 public:
  CompiledBlock(std::shared_ptr<BlockBody> body, std::shared_ptr<Env> parent)
      : body_(std::move(body)), parent_(std::move(parent)) {}

  // Each call gets a fresh Env whose parent is the frame captured at creation; surplus arguments
  // are ignored and missing ones stay nil. The body's expressions run in order and the last value
  // is returned.
  Result<Value> Call(Args args) override {
    CallDepth depth;
    if (depth.too_deep()) return TooDeep(*body_->whole);
    auto env = std::make_shared<Env>();
    env->parent = parent_;
    env->slots.resize(body_->params);
    for (int i = 0; i < body_->params && i < static_cast<int>(args.size()); ++i) {
      env->slots[i] = args[i];
    }
    Ctx ctx{Interpreter::Get(), std::move(env), Status()};
    Value out;
    for (auto& node : body_->body) {
      // Errors are tagged with the whole source text, not with the block's own text.
      if (!node->Eval(ctx, &out)) return WithText(ctx.error, *body_->whole);
    }
    return out;
  }
  std::string_view text() const override { return body_->text; }

 private:
  std::shared_ptr<BlockBody> body_;
  std::shared_ptr<Env> parent_;
};

struct BlockLit : Node {
  std::shared_ptr<BlockBody> body;
  // Every evaluation creates a new block that captures the current frame (null at top level).
  bool Eval(Ctx& ctx, Value* out) override {
    *out = Value::FromBlock(std::make_shared<CompiledBlock>(body, ctx.env));
    return true;
  }
};

// ---------------------------------------------------------------------------
// Lexer
// ---------------------------------------------------------------------------

enum class Tok { kEnd, kNumber, kString, kName, kTrue, kFalse, kAnd, kOr, kNot, kOp };

struct Token {
  Tok kind = Tok::kEnd;
  std::string text;  // names upper case; strings raw; operators as written
  double number = 0;
  // Digits after the decimal point: "3.14" gives 2, ".5" gives 1.
  int decimals = 0;
  // Byte offset in the text; Error turns it into a 1-based column.
  size_t pos = 0;
};

// ASCII letters only; other bytes reach the "unexpected character" error in Lex.
bool IsNameStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }
bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  // The whole text is tokenised first, so a lexing error is returned before any parsing happens.
  Status Parse(NodePtr* root) {
    if (!Lex()) return error_;
    pos_ = 0;
    // Text that is empty or only whitespace is rejected.
    if (Peek().kind == Tok::kEnd) return Error(0, "empty expression");
    auto seq = std::make_unique<Sequence>();
    NodePtr first = ParseExpr();
    if (!first) return error_;
    seq->items.push_back(std::move(first));
    // A top-level list "a, b" evaluates like a parenthesised one.
    while (IsOp(",")) {
      Next();
      NodePtr e = ParseExpr();
      if (!e) return error_;
      seq->items.push_back(std::move(e));
    }
    if (Peek().kind != Tok::kEnd) {
      return Error(Peek().pos, "unexpected " + Describe(Peek()));
    }
    // A single expression is returned without a Sequence around it.
    if (seq->items.size() == 1) {
      *root = std::move(seq->items[0]);
    } else {
      *root = std::move(seq);
    }
    return Status();
  }

  // Copied into every BlockBody parsed afterwards, so it must be set before Parse.
  void set_whole(std::shared_ptr<const std::string> whole) { whole_ = whole; }

 private:
  // --- lexing ---
  bool Lex() {
    // On success tokens_ always ends with a kEnd token, which Peek and Next rely on.
    size_t i = 0;
    const size_t n = text_.size();
    while (true) {
      while (i < n && (text_[i] == ' ' || text_[i] == '\t' || text_[i] == '\r' ||
                       text_[i] == '\n')) {
        ++i;
      }
      Token t;
      t.pos = i;
      if (i >= n) {
        t.kind = Tok::kEnd;
        tokens_.push_back(t);
        return true;
      }
      char c = text_[i];
      // A number starts with a digit or with '.' followed by a digit. A trailing '.' with no digit
      // after it is not consumed, so "12." goes on to the dotted-word branch.
      if (IsDigitChar(c) || (c == '.' && i + 1 < n && IsDigitChar(text_[i + 1]))) {
        size_t start = i;
        while (i < n && IsDigitChar(text_[i])) ++i;
        int decimals = 0;
        if (i + 1 < n && text_[i] == '.' && IsDigitChar(text_[i + 1])) {
          ++i;
          while (i < n && IsDigitChar(text_[i])) {
            ++i;
            ++decimals;
          }
        }
        t.kind = Tok::kNumber;
        t.text = std::string(text_.substr(start, i - start));
        // The token text holds only digits and at most one '.', so strtod reads all of it.
        t.number = std::strtod(t.text.c_str(), nullptr);
        t.decimals = decimals;
        tokens_.push_back(t);
        continue;
      }
      if (c == '\'' || c == '"') {
        // No escapes: the literal ends at the next quote of the same kind, so "it's" works inside
        // double quotes. The contents are kept raw.
        size_t close = text_.find(c, i + 1);
        if (close == std::string_view::npos) {
          error_ = Error(i, "text literal not closed");
          return false;
        }
        t.kind = Tok::kString;
        t.text = std::string(text_.substr(i + 1, close - i - 1));
        i = close + 1;
        tokens_.push_back(t);
        continue;
      }
      if (IsNameStart(c)) {
        size_t start = i;
        while (i < n && IsNameChar(text_[i])) ++i;
        t.kind = Tok::kName;
        t.text = base::Upper(text_.substr(start, i - start));
        tokens_.push_back(t);
        continue;
      }
      if (c == '.') {
        size_t j = i + 1;
        while (j < n && IsNameStart(text_[j])) ++j;
        // Needs a nonempty run of letters or '_' closed by '.'. An unknown word such as .X. still
        // fails with "unexpected '.'".
        if (j < n && text_[j] == '.' && j > i + 1) {
          std::string word = base::Upper(text_.substr(i + 1, j - i - 1));
          Tok kind = Tok::kEnd;
          if (word == "T" || word == "Y") kind = Tok::kTrue;
          if (word == "F" || word == "N") kind = Tok::kFalse;
          if (word == "AND") kind = Tok::kAnd;
          if (word == "OR") kind = Tok::kOr;
          if (word == "NOT") kind = Tok::kNot;
          if (kind != Tok::kEnd) {
            t.kind = kind;
            t.text = "." + word + ".";
            i = j + 1;
            tokens_.push_back(t);
            continue;
          }
        }
        error_ = Error(i, "unexpected '.'");
        return false;
      }
      // Two-character operators are tried first, so ":=" is not read as ':' followed by '='.
      static const char* kTwo[] = {":=", "->", "==", "!=", "<>", "<=", ">=", "**"};
      bool matched = false;
      for (const char* op : kTwo) {
        if (text_.substr(i, 2) == op) {
          t.kind = Tok::kOp;
          t.text = op;
          i += 2;
          matched = true;
          break;
        }
      }
      if (!matched) {
        static const std::string_view kOne = "+-*/%^=#<>$!(){}[],|:";
        if (kOne.find(c) == std::string_view::npos) {
          error_ = Error(i, std::string("unexpected character '") + c + "'");
          return false;
        }
        t.kind = Tok::kOp;
        t.text = std::string(1, c);
        ++i;
      }
      tokens_.push_back(t);
    }
  }

  // --- helpers ---
  const Token& Peek(size_t ahead = 0) const {
    size_t k = pos_ + ahead;
    // Past the end it returns the final kEnd token.
    return k < tokens_.size() ? tokens_[k] : tokens_.back();
  }
  const Token& Next() {
    const Token& t = Peek();
    // Never moves past the final kEnd, so calling Next repeatedly at the end is harmless; the
    // reference stays valid because tokens_ no longer changes after Lex.
    if (pos_ < tokens_.size() - 1) ++pos_;
    return t;
  }
  bool IsOp(std::string_view op, size_t ahead = 0) const {
    const Token& t = Peek(ahead);
    return t.kind == Tok::kOp && t.text == op;
  }
  static std::string Describe(const Token& t) {
    switch (t.kind) {
      case Tok::kEnd: return "end of text";
      case Tok::kString: return "text literal";
      default: return "'" + t.text + "'";
    }
  }
  Status Error(size_t pos, const std::string& what) {
    return InvalidArgument("syntax error in \"" + std::string(text_) +
                           "\" at column " + std::to_string(pos + 1) + ": " +
                           what);
  }
  NodePtr Fail(size_t pos, const std::string& what) {
    // Keeps only the first error, so a failure reported deep inside is not replaced by the callers
    // that unwind after it.
    if (error_.ok()) error_ = Error(pos, what);
    return nullptr;
  }
  bool Expect(std::string_view op) {
    if (IsOp(op)) {
      Next();
      return true;
    }
    Fail(Peek().pos, "expected '" + std::string(op) + "', found " + Describe(Peek()));
    return false;
  }

  // --- grammar ---
  // Nesting is bounded so that hostile or broken text cannot exhaust the
  // stack of the recursive descent.
  static constexpr int kMaxDepth = 200;
  struct DepthGuard {
    int& d;
    explicit DepthGuard(int& depth) : d(depth) { ++d; }
    ~DepthGuard() { --d; }
  };

  // The depth check runs before the guard is taken. Assignment recurses on its right side, so a :=
  // b := 1 parses as a := (b := 1), and `at` points errors at the start of the target.
  NodePtr ParseExpr() {
    size_t at = Peek().pos;
    if (depth_ >= kMaxDepth) return Fail(at, "expression nested too deeply");
    DepthGuard guard(depth_);
    NodePtr lhs = ParseOr();
    if (!lhs) return nullptr;
    if (IsOp(":=")) {
      if (!lhs->Assignable()) return Fail(at, "cannot assign to this term");
      Next();
      NodePtr rhs = ParseExpr();
      if (!rhs) return nullptr;
      return std::make_unique<AssignNode>(std::move(lhs), std::move(rhs));
    }
    return lhs;
  }
  // One chain node per run of .OR. (.AND.) operators.
  NodePtr ParseLogicChain(Tok tok, Logic::Kind kind, NodePtr (Parser::*operand)()) {
    NodePtr a = (this->*operand)();
    // A lone operand is returned as it is, without a Logic node.
    if (!a || Peek().kind != tok) return a;
    auto chain = std::make_unique<Logic>(kind, std::move(a));
    while (Peek().kind == tok) {
      Next();
      NodePtr b = (this->*operand)();
      if (!b) return nullptr;
      chain->items.push_back(std::move(b));
    }
    return chain;
  }
  NodePtr ParseOr() { return ParseLogicChain(Tok::kOr, Logic::kOr, &Parser::ParseAnd); }
  NodePtr ParseAnd() { return ParseLogicChain(Tok::kAnd, Logic::kAnd, &Parser::ParseNot); }
  // One chain node per run of operators of a level; `match` reads the
  // current token as an operator of the level.
  template <typename Match>
  NodePtr ParseBinaryChain(NodePtr (Parser::*operand)(), Match match) {
    NodePtr a = (this->*operand)();
    Op op;
    if (!a || !match(&op)) return a;
    auto chain = std::make_unique<Binary>(std::move(a));
    while (match(&op)) {
      Next();
      NodePtr b = (this->*operand)();
      if (!b) return nullptr;
      chain->rest.emplace_back(op, std::move(b));
    }
    return chain;
  }
  NodePtr ParseNot() {
    // At this level .NOT. binds looser than relations, so .NOT. a = b is .NOT.(a = b). It recurses
    // for .NOT. .NOT. x.
    if (Peek().kind == Tok::kNot || IsOp("!")) {
      if (depth_ >= kMaxDepth) return Fail(Peek().pos, "expression nested too deeply");
      DepthGuard guard(depth_);
      Next();
      NodePtr a = ParseNot();
      if (!a) return nullptr;
      return std::make_unique<Logic>(Logic::kNot, std::move(a));
    }
    return ParseRelation();
  }
  bool RelOp(Op* op) {
    const Token& t = Peek();
    if (t.kind != Tok::kOp) return false;
    if (t.text == "=") *op = Op::kEq;
    else if (t.text == "==") *op = Op::kExactEq;
    else if (t.text == "!=" || t.text == "<>" || t.text == "#") *op = Op::kNe;
    else if (t.text == "<") *op = Op::kLt;
    else if (t.text == "<=") *op = Op::kLe;
    else if (t.text == ">") *op = Op::kGt;
    else if (t.text == ">=") *op = Op::kGe;
    else if (t.text == "$") *op = Op::kIn;
    else return false;
    return true;
  }
  NodePtr ParseRelation() {
    // Relations chain left to right as well: a < b < c is (a < b) < c.
    return ParseBinaryChain(&Parser::ParseAdditive, [this](Op* op) { return RelOp(op); });
  }
  NodePtr ParseAdditive() {
    return ParseBinaryChain(&Parser::ParseMultiplicative, [this](Op* op) {
      if (IsOp("+")) *op = Op::kAdd;
      else if (IsOp("-")) *op = Op::kSub;
      else return false;
      return true;
    });
  }
  NodePtr ParseMultiplicative() {
    return ParseBinaryChain(&Parser::ParsePower, [this](Op* op) {
      if (IsOp("*")) *op = Op::kMul;
      else if (IsOp("/")) *op = Op::kDiv;
      else if (IsOp("%")) *op = Op::kMod;
      else return false;
      return true;
    });
  }
  // Powers group left to right (2^3^2 is 64), as the other operators of a
  // level do in xBase.
  NodePtr ParsePower() {
    return ParseBinaryChain(&Parser::ParseUnary, [this](Op* op) {
      if (!IsOp("**") && !IsOp("^")) return false;
      *op = Op::kPow;
      return true;
    });
  }
  NodePtr ParseUnary() {
    if (depth_ >= kMaxDepth) return Fail(Peek().pos, "expression nested too deeply");
    DepthGuard guard(depth_);
    if (IsOp("-")) {
      Next();
      NodePtr a = ParseUnary();
      if (!a) return nullptr;
      // Minus on a numeric literal is folded into the literal, keeping its width and decimals, so
      // -5 costs no Negation node.
      if (auto* lit = dynamic_cast<Literal*>(a.get()); lit && lit->value.is_number()) {
        lit->value = Value::Number(-lit->value.number(), lit->value.width(),
                                   lit->value.decimals());
        return a;
      }
      return std::make_unique<Negation>(std::move(a));
    }
    if (IsOp("+")) {
      Next();
      NodePtr a = ParseUnary();
      if (!a) return nullptr;
      return std::make_unique<UnaryPlus>(std::move(a));
    }
    // Reached when a negation follows an arithmetic or relational operator, as on the right of x =
    // .NOT. y; there it binds to the single term.
    if (Peek().kind == Tok::kNot || IsOp("!")) {
      Next();
      NodePtr a = ParseUnary();
      if (!a) return nullptr;
      return std::make_unique<Logic>(Logic::kNot, std::move(a));
    }
    return ParsePostfix();
  }
  // Each postfix operator nests the term one level deeper: a run of them
  // counts against the nesting limit.
  NodePtr ParsePostfix() {
    NodePtr a = ParsePrimary();
    int nested = 0;
    while (a) {
      // Checked before the operator is consumed. "a:b:c" builds Send(Send(a,B),C) and counts two
      // levels.
      if ((IsOp(":") || IsOp("[")) && depth_ + ++nested >= kMaxDepth) {
        return Fail(Peek().pos, "expression nested too deeply");
      }
      if (IsOp(":")) {
        Next();
        const Token& t = Peek();
        if (t.kind != Tok::kName) return Fail(t.pos, "expected a name after ':'");
        std::string name = Next().text;
        // A name followed by "(" is a method call; otherwise it is a property.
        bool call = IsOp("(");
        auto send = std::make_unique<Send>(std::move(a), name, call);
        if (call && !ParseArgs(&send->args.nodes)) return nullptr;
        a = std::move(send);
      } else if (IsOp("[")) {
        Next();
        NodePtr index = ParseExpr();
        if (!index || !Expect("]")) return nullptr;
        a = std::make_unique<IndexNode>(std::move(a), std::move(index));
      } else {
        break;
      }
    }
    return a;
  }
  // "(" already current; fills `out` (nullptr for omitted arguments).
  bool ParseArgs(std::vector<NodePtr>* out) {
    Next();  // (
    if (IsOp(")")) {
      Next();
      return true;
    }
    while (true) {
      if (IsOp(",") || IsOp(")")) {
        out->push_back(nullptr);
      } else {
        NodePtr e = ParseExpr();
        if (!e) return false;
        out->push_back(std::move(e));
      }
      if (IsOp(",")) {
        Next();
        continue;
      }
      return Expect(")");
    }
  }
  NodePtr ParsePrimary() {
    const Token& t = Peek();
    switch (t.kind) {
      case Tok::kNumber: {
        Token tok = Next();
        return std::make_unique<Literal>(Value::Number(tok.number, tok.decimals));
      }
      case Tok::kString:
        return std::make_unique<Literal>(Value::Text(Next().text));
      case Tok::kTrue:
        Next();
        return std::make_unique<Literal>(Value::Logical(true));
      case Tok::kFalse:
        Next();
        return std::make_unique<Literal>(Value::Logical(false));
      case Tok::kName:
        return ParseName();
      case Tok::kOp:
        // A parenthesised list becomes a Sequence, while a single expression is returned
        // unwrapped.
        if (t.text == "(") {
          Next();
          auto seq = std::make_unique<Sequence>();
          while (true) {
            NodePtr e = ParseExpr();
            if (!e) return nullptr;
            seq->items.push_back(std::move(e));
            if (IsOp(",")) {
              Next();
              continue;
            }
            if (!Expect(")")) return nullptr;
            break;
          }
          if (seq->items.size() == 1) return std::move(seq->items[0]);
          return seq;
        }
        // "{" starts either a code block or an array literal; ParseBrace decides.
        if (t.text == "{") return ParseBrace();
        break;
      default:
        break;
    }
    return Fail(t.pos, "unexpected " + Describe(t));
  }
  NodePtr ParseName() {
    Token name = Next();
    // NIL is a literal only when no "(" or "->" follows, so NIL() is a call and NIL->X uses an
    // alias.
    if (name.text == "NIL" && !IsOp("(") && !IsOp("->")) {
      return std::make_unique<Literal>(Value());
    }
    if (IsOp("(")) {
      auto call = std::make_unique<Call>(name.text);
      if (!ParseArgs(&call->args.nodes)) return nullptr;
      auto& args = call->args.nodes;
      // Any other IIF shape (a different argument count or an omitted condition) stays a plain
      // call looked up in the registry.
      if (name.text == "IIF" && args.size() == 3 && args[0]) {
        auto iif = std::make_unique<Iif>();
        iif->cond = std::move(args[0]);
        iif->yes = std::move(args[1]);
        iif->no = std::move(args[2]);
        return iif;
      }
      return call;
    }
    if (IsOp("->")) {
      Next();
      const std::string& alias = name.text;
      if (IsOp("(")) {
        // M->, MEMVAR-> and FIELD-> cannot take a parenthesised term.
        if (alias == "M" || alias == "MEMVAR" || alias == "FIELD") {
          return Fail(Peek().pos, alias + "->( ) needs a table alias");
        }
        Next();
        NodePtr e = ParseExpr();
        if (!e) return nullptr;
        auto seq = std::make_unique<Sequence>();
        seq->items.push_back(std::move(e));
        while (IsOp(",")) {
          Next();
          NodePtr more = ParseExpr();
          if (!more) return nullptr;
          seq->items.push_back(std::move(more));
        }
        if (!Expect(")")) return nullptr;
        // Even a single term is wrapped in a Sequence here.
        return std::make_unique<AliasExpr>(alias, std::move(seq));
      }
      const Token& f = Peek();
      if (f.kind != Tok::kName) return Fail(f.pos, "expected a field name after '->'");
      std::string field = Next().text;
      if (alias == "M" || alias == "MEMVAR") return std::make_unique<MemvarRef>(field);
      if (alias == "FIELD") return std::make_unique<FieldRef>("", field);
      return std::make_unique<FieldRef>(alias, field);
    }
    // Block parameters shadow fields and variables.
    for (int depth = 0; depth < static_cast<int>(params_.size()); ++depth) {
      const auto& list = params_[params_.size() - 1 - depth];
      for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] == name.text) {
          return std::make_unique<LocalRef>(depth, static_cast<int>(i));
        }
      }
    }
    return std::make_unique<NameRef>(name.text);
  }
  NodePtr ParseBrace() {
    // start is the position of '{'. "{|" begins a code block; anything else is an array literal.
    size_t start = Next().pos;  // {
    if (IsOp("|")) {
      Next();
      std::vector<std::string> params;
      if (!IsOp("|")) {
        while (true) {
          const Token& p = Peek();
          if (p.kind != Tok::kName) return Fail(p.pos, "expected a parameter name");
          params.push_back(Next().text);
          if (IsOp(",")) {
            Next();
            continue;
          }
          break;
        }
      }
      if (!Expect("|")) return nullptr;
      auto body = std::make_shared<BlockBody>();
      body->params = static_cast<int>(params.size());
      // The parameter list is pushed while the body is parsed, so names in the body resolve to
      // LocalRef. The body needs at least one expression, so "{|| }" fails.
      params_.push_back(std::move(params));
      while (true) {
        NodePtr e = ParseExpr();
        if (!e) return nullptr;
        body->body.push_back(std::move(e));
        if (IsOp(",")) {
          Next();
          continue;
        }
        break;
      }
      params_.pop_back();
      if (!IsOp("}")) return Fail(Peek().pos, "expected '}', found " + Describe(Peek()));
      // end is one past '}', so text is exactly the block, for example "{|x| x+1}".
      size_t end = Next().pos + 1;
      body->text = std::string(text_.substr(start, end - start));
      body->whole = whole_;
      auto lit = std::make_unique<BlockLit>();
      lit->body = std::move(body);
      return lit;
    }
    auto arr = std::make_unique<ArrayLit>();
    // {} is an empty array; {,} holds two nils.
    if (IsOp("}")) {
      Next();
      return arr;
    }
    while (true) {
      if (IsOp(",") || IsOp("}")) {
        arr->items.push_back(nullptr);
      } else {
        NodePtr e = ParseExpr();
        if (!e) return nullptr;
        arr->items.push_back(std::move(e));
      }
      if (IsOp(",")) {
        Next();
        continue;
      }
      if (!Expect("}")) return nullptr;
      return arr;
    }
  }

  // A view into the string created by Compile, which outlives the parser.
  std::string_view text_;
  std::shared_ptr<const std::string> whole_;
  std::vector<Token> tokens_;
  size_t pos_ = 0;
  Status error_;
  // Stack of the parameter lists of the blocks being parsed, innermost last.
  std::vector<std::vector<std::string>> params_;
  int depth_ = 0;
};

}  // namespace
}  // namespace internal

Result<Expression> Expression::Compile(std::string_view text) {
  // The text is copied once into a shared string. The parser's view, every BlockBody::whole and
  // the Expression's text_ all refer to it.
  auto whole = std::make_shared<const std::string>(text);
  internal::Parser parser(*whole);
  parser.set_whole(whole);
  internal::NodePtr root;
  VND_RETURN_IF_ERROR(parser.Parse(&root));
  Expression e;
  // Moved into a shared_ptr, so copies of the Expression share one tree and its caches.
  e.root_ = std::shared_ptr<internal::Node>(std::move(root));
  e.text_ = std::move(whole);
  return e;
}

Result<Value> Expression::Evaluate() const {
  // An Expression holding no tree evaluates to nil.
  if (!root_) return Value();
  internal::CallDepth depth;
  if (depth.too_deep()) return internal::TooDeep(*text_);
  // Top-level evaluation has no block frame; it counts against the same nesting limit as block
  // calls.
  internal::Ctx ctx{Interpreter::Get(), nullptr, Status()};
  Value out;
  if (!root_->Eval(ctx, &out)) return internal::WithText(ctx.error, *text_);
  return out;
}

const std::string& Expression::text() const {
  static const std::string kEmpty;
  // An empty string is returned when no text is held.
  return text_ ? *text_ : kEmpty;
}

Result<Value> Evaluate(std::string_view text) {
  // Compiles on every call; nothing is cached between calls.
  VND_ASSIGN_OR_RETURN(Expression e, Expression::Compile(text));
  return e.Evaluate();
}

// Wraps a whole expression text as a parameterless block: "A+1" becomes a block shown as "{||
// A+1}" that evaluates A+1 on each call and ignores its arguments.
Result<Value> CompileBlock(std::string_view text) {
  VND_ASSIGN_OR_RETURN(Expression e, Expression::Compile(text));
  class TextBlock : public Block {
   public:
    // shown_ is initialised after e_ because of declaration order, so e_.text() is already valid
    // here.
    explicit TextBlock(Expression e) : e_(std::move(e)), shown_("{|| " + e_.text() + "}") {}
    Result<Value> Call(Args) override { return e_.Evaluate(); }
    std::string_view text() const override { return shown_; }

   private:
    Expression e_;
    std::string shown_;
  };
  return Value::FromBlock(std::make_shared<TextBlock>(std::move(e)));
}

}  // namespace vendarim::expr
