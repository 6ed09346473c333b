#pragma once
// Test doubles for the expression library's tests and benchmark: work areas
// held in memory (a fake table engine) and two platform-like objects.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "expr/data_context.h"
#include "expr/value.h"

namespace vendarim::expr::testing {

// Work areas with one record each; field values are kept as Values.
class FakeData : public DataContext {
 public:
  struct Field {
    std::string name;
    Value value;
  };
  struct AreaData {
    std::string alias;
    std::vector<Field> fields;
  };

  // Opens a new area (the next number) and returns it.
  Area Open(std::string alias, std::vector<Field> fields) {
    areas_.push_back({std::move(alias), std::move(fields)});
    ++generation_;
    return static_cast<Area>(areas_.size());
  }
  // Adds a field to an open area (a structure change).
  void AddField(Area area, Field field) {
    areas_[area - 1].fields.push_back(std::move(field));
    ++generation_;
  }
  Value& field(Area area, const std::string& name) {
    for (auto& f : areas_[area - 1].fields) {
      if (f.name == name) return f.value;
    }
    static Value none;
    return none;
  }

  Area CurrentArea() override { return current_; }
  Area FindAlias(std::string_view alias) override {
    ++alias_lookups;
    for (size_t i = 0; i < areas_.size(); ++i) {
      if (areas_[i].alias == alias) return static_cast<Area>(i + 1);
    }
    return kNoArea;
  }
  Area Select(Area area) override {
    Area previous = current_;
    current_ = area;
    return previous;
  }
  uint64_t generation() override { return generation_; }
  int FindField(Area area, std::string_view name) override {
    ++field_lookups;
    if (area < 1 || area > static_cast<Area>(areas_.size())) return -1;
    const auto& fields = areas_[area - 1].fields;
    for (size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].name == name) return static_cast<int>(i);
    }
    return -1;
  }
  Status ReadField(Area area, int field, Value* out) override {
    *out = areas_[area - 1].fields[field].value;
    return Status();
  }
  Status WriteField(Area area, int field, const Value& value) override {
    Value& v = areas_[area - 1].fields[field].value;
    if (v.type() != value.type()) {
      return RuntimeError("type mismatch writing field " +
                          areas_[area - 1].fields[field].name);
    }
    v = value;
    return Status();
  }

  int field_lookups = 0;
  int alias_lookups = 0;

 private:
  std::vector<AreaData> areas_;
  Area current_ = kNoArea;
  uint64_t generation_ = 1;
};

// The active form field as the forms library exposes it: BUFFER (text,
// assignable), VARGET() (the field's value), NAME (read-only).
class FakeGet : public Object {
 public:
  std::string_view ClassName() const override { return "GET"; }
  Result<Value> Send(std::string_view name, Args args) override {
    if (name == "VARGET") return var;
    if (name == "VARPUT" && !args.empty()) {
      var = args[0];
      return var;
    }
    return Get(name);
  }
  Result<Value> Get(std::string_view name) override {
    if (name == "BUFFER") return Value::Text(buffer);
    if (name == "NAME") return Value::Text("VALOR");
    return UnknownMember(name);
  }
  Status Set(std::string_view name, const Value& value) override {
    if (name == "BUFFER" && value.is_text()) {
      buffer = value.text();
      return Status();
    }
    return Object::Set(name, value);
  }

  std::string buffer = "12/03/24";
  Value var = Value::Number(50, 9, 2);
};

// A browse object: REFRESHALL() counts, ROWPOS is a number property.
class FakeBrowse : public Object {
 public:
  std::string_view ClassName() const override { return "TBROWSE"; }
  Result<Value> Send(std::string_view name, Args) override {
    if (name == "REFRESHALL") {
      ++refreshes;
      return Value();
    }
    if (name == "ROWPOS") return Value::Number(rowpos);
    return UnknownMember(name);
  }
  Status Set(std::string_view name, const Value& value) override {
    if (name == "ROWPOS" && value.is_number()) {
      rowpos = value.number();
      return Status();
    }
    return Object::Set(name, value);
  }

  int refreshes = 0;
  double rowpos = 1;
};

}  // namespace vendarim::expr::testing
