/*
 * Keeps each upper-cased name as a stack of declarations: a public entry at the bottom tagged
 * frame 0, then one entry per private frame tagged with that frame's depth. Opening a PrivateFrame
 * raises the shared depth and makes it the innermost frame. Declare pushes entries and records
 * them, so the destructor pops only its own. Reads take the top entry, and Assign writes that
 * entry or declares in the innermost frame. Reset drops every variable and bumps the generation
 * that open frames and cached pointers check.
 */
#include "expr/names.h"

#include "base/cp850.h"
#include "expr/interpreter.h"

namespace vendarim::expr {

Names::PrivateFrame::PrivateFrame(Names& names)
    : names_(names), depth_(++names.depth_), generation_(names.generation_) {
  names_.frames_.push_back(this);
}

Names::PrivateFrame::PrivateFrame()
    : PrivateFrame(Interpreter::Get().names()) {}

Names::PrivateFrame::~PrivateFrame() {
  // A Reset() inside the frame (tests) already dropped every variable.
  if (names_.depth_ >= depth_ && names_.generation_ == generation_) {
    for (Variable* var : declared_) {
      // Inner frames have already popped their entries, so this frame's entry, if still present,
      // is on top.
      if (!var->stack_.empty() && var->stack_.back().frame == depth_) {
        var->stack_.pop_back();
      }
    }
  }
  if (!names_.frames_.empty() && names_.frames_.back() == this) {
    names_.frames_.pop_back();
  }
  names_.depth_ = depth_ - 1;
}

Value& Names::PrivateFrame::Declare(std::string_view name, Value value) {
  Variable* var = names_.Lookup(name);
  // A repeat declaration in the same frame overwrites the value, so declared_ lists each variable
  // once and the destructor pops one entry per variable.
  if (!var->stack_.empty() && var->stack_.back().frame == depth_) {
    var->stack_.back().value = std::move(value);
  } else {
    var->stack_.push_back({std::move(value), depth_});
    declared_.push_back(var);
  }
  return var->stack_.back().value;
}

Names::Variable* Names::LookupUpper(const std::string& upper) {
  auto it = vars_.find(upper);
  if (it != vars_.end()) return it->second.get();
  // A new Variable has an empty stack, so Find reports it undeclared; the unique_ptr keeps its
  // address stable when the map rehashes.
  auto var = std::make_unique<Variable>();
  var->name_ = upper;
  Variable* raw = var.get();
  vars_.emplace(upper, std::move(var));
  return raw;
}

Names::Variable* Names::Lookup(std::string_view name) {
  return LookupUpper(base::Upper(name));
}

Value& Names::DeclarePublic(std::string_view name) {
  Variable* var = Lookup(name);
  // The public sits at the bottom of the stack, under any privates.
  if (var->stack_.empty() || var->stack_.front().frame != 0) {
    // E.g. a frame-1 NPAG private stays on top of the new .F. public.
    var->stack_.insert(var->stack_.begin(), {Value::Logical(false), 0});
  }
  return var->stack_.front().value;
}

void Names::SetPublic(std::string_view name, Value value) {
  DeclarePublic(name) = std::move(value);
}

Value* Names::Find(std::string_view name) {
  auto it = vars_.find(base::Upper(name));
  if (it == vars_.end()) return nullptr;
  return it->second->value();
}

void Names::Assign(std::string_view name, Value value) {
  Variable* var = Lookup(name);
  if (Value* v = var->value()) {
    *v = std::move(value);
  } else if (!frames_.empty()) {
    frames_.back()->Declare(var->name(), std::move(value));
  } else {
    // The stack is empty here, so this frame-0 entry becomes the public at the bottom.
    var->stack_.push_back({std::move(value), 0});
  }
}

Value Names::Get(std::string_view name) {
  Value* v = Find(name);
  return v ? *v : Value();
}

std::string Names::Text(std::string_view name) {
  Value* v = Find(name);
  return v && v->is_text() ? v->text() : std::string();
}

double Names::Number(std::string_view name) {
  Value* v = Find(name);
  return v && v->is_number() ? v->number() : 0.0;
}

bool Names::Logical(std::string_view name) {
  Value* v = Find(name);
  return v && v->is_logical() ? v->logical() : false;
}

base::Date Names::Date(std::string_view name) {
  Value* v = Find(name);
  return v && v->is_date() ? v->date() : base::Date();
}

void Names::Reset() {
  vars_.clear();
  // Frames still open see the new generation in their destructors and skip popping.
  ++generation_;
}

}  // namespace vendarim::expr
