#pragma once
// Names: the table of public and private variables.
//
// Publics live for the whole run (until Reset). A private is declared by a
// routine inside a PrivateFrame; it hides any outer variable of the same
// name (public or an outer private) and is visible to everything called
// while the frame lives; the frame's destructor drops it and the hidden
// variable shows again. Frames must nest (RAII guarantees it).
//
// Names are case-insensitive: they are stored and matched in upper case.
//
// Typed accessors (Text, Number, Logical, Date) give the empty value of the
// type when the variable is missing or holds another type, so C++ code can
// read the named run-time state (XANO, XPATH, CCOR ...) directly.
//
// Lookup() returns a Variable* that stays valid until Reset(): the evaluator
// caches it per compiled name and compares generation() to know whether the
// cache still holds.
//
// Not thread-safe; the main thread alone calls it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/date.h"
#include "expr/value.h"

namespace vendarim::expr {

class Names {
 public:
  // One name with its stack of declarations (public at the bottom, then one
  // entry per private frame that declared it).
  class Variable {
   public:
    const std::string& name() const { return name_; }
    // The visible value, nullptr when the name is not declared now.
    Value* value() { return stack_.empty() ? nullptr : &stack_.back().value; }
    bool is_public() const {
      return !stack_.empty() && stack_.back().frame == 0;
    }

   private:
    friend class Names;
    struct Entry {
      Value value;
      int frame;  // 0: public; else the depth of the declaring frame
    };
    std::string name_;
    std::vector<Entry> stack_;
  };

  // RAII scope of a routine's private variables.
  class PrivateFrame {
   public:
    explicit PrivateFrame(Names& names);
    PrivateFrame();  // on the interpreter's names
    ~PrivateFrame();
    PrivateFrame(const PrivateFrame&) = delete;
    PrivateFrame& operator=(const PrivateFrame&) = delete;

    // PRIVATE name [:= value]: declared in this frame (nil by default). A
    // second declaration of the same name in the frame just assigns it.
    // The reference is valid until the name is declared again anywhere;
    // read the variable by name (or through Lookup()) after that.
    Value& Declare(std::string_view name, Value value = Value());

   private:
    Names& names_;
    int depth_;
    uint64_t generation_;
    std::vector<Variable*> declared_;
  };

  Names() = default;
  Names(const Names&) = delete;
  Names& operator=(const Names&) = delete;

  // PUBLIC name: declared with .F. when it is not already public; an
  // existing public keeps its value. Returns the public's value (valid
  // until the name is declared again).
  Value& DeclarePublic(std::string_view name);
  // Declares the public when missing and sets it.
  void SetPublic(std::string_view name, Value value);

  // The visible variable, nullptr when the name is not declared.
  Value* Find(std::string_view name);
  bool Exists(std::string_view name) { return Find(name) != nullptr; }
  // Assigns the visible variable; an undeclared name becomes a private of
  // the innermost frame (a public when no frame is open), as an assignment
  // in evaluated text does.
  void Assign(std::string_view name, Value value);

  // Nil when missing.
  Value Get(std::string_view name);
  std::string Text(std::string_view name);
  double Number(std::string_view name);
  bool Logical(std::string_view name);
  base::Date Date(std::string_view name);

  // Stable handle for `name` (created undeclared when new).
  Variable* Lookup(std::string_view name);
  // Changes on Reset(); Variable pointers of an older generation are gone.
  uint64_t generation() const { return generation_; }
  int frame_depth() const { return depth_; }

  // Drops every variable (tests).
  void Reset();

 private:
  Variable* LookupUpper(const std::string& upper);

  std::unordered_map<std::string, std::unique_ptr<Variable>> vars_;
  std::vector<PrivateFrame*> frames_;  // innermost last
  int depth_ = 0;
  uint64_t generation_ = 1;
};

}  // namespace vendarim::expr
