/*
 * Keeps the program's open tables in work areas keyed by area number, tracks the selected area,
 * and serves the expression evaluator's lookups of areas, fields and table functions. Use opens a
 * table into the lowest free area or into the current one, then selects it and moves to its top.
 * CloseArea commits the area, unlocks it, closes its orders and drops other areas' relations into
 * it. The counter returned by generation() rises on every successful open and on every close. The
 * registered functions find their area again at each call through Current, AreaAt or Find, so they
 * follow later selections.
 */
#include "dbf/work_areas.h"

#include <limits>

#include "base/cp850.h"
#include "base/number.h"
#include "dbf/memory_index.h"
#include "dbf/structure_value.h"
#include "expr/registry.h"

#ifdef VENDARIM_HAVE_CDX
#include "dbf/cdx_index.h"
// Defined only when the compound index is built in; set_index_factory uses it to pick its default.
#define VND_DBF_CDX 1
#endif

namespace vendarim::dbf {

// Installs the default factory so that factory_ is never null once the object exists.
WorkAreas::WorkAreas() { set_index_factory(nullptr); }

// Closing commits every area's pending writes; a destructor cannot report failures, so the status
// is dropped.
WorkAreas::~WorkAreas() { (void)CloseAll(); }

// A factory that is passed in is used but not owned. With nullptr the default is built on the
// first call and reused on later resets.
void WorkAreas::set_index_factory(IndexFactory* f) {
  if (f != nullptr) {
    factory_ = f;
    return;
  }
  if (!default_factory_) {
#ifdef VND_DBF_CDX
    default_factory_ = MakeCdxIndexFactory();
#else
    default_factory_ = std::make_unique<MemoryIndexFactory>();
#endif
  }
  factory_ = default_factory_.get();
}

// A name holding '/' is kept as given. Example: default_dir_ "data" turns "CLI.DBF" into
// "data/CLI.DBF", while "x/CLI.DBF" stays as it is.
std::string WorkAreas::ResolvePath(const std::string& name) const {
  if (name.find('/') != std::string::npos || default_dir_.empty()) return name;
  return default_dir_ + "/" + name;
}

Status WorkAreas::Use(const std::string& file, std::string_view alias_in,
                      const UseOptions& options) {
  // Cleared first, so NETERR() reflects only this open.
  net_error_ = false;
  std::string path = ResolvePath(file);
  std::string alias = base::Upper(alias_in);
  // Without an alias, the base name up to its first dot gives it, upper-cased: "data/cli.dbf"
  // becomes "CLI".
  if (alias.empty()) {
    size_t slash = path.rfind('/');
    alias = base::Upper(slash == std::string::npos ? path : path.substr(slash + 1));
    size_t dot = alias.find('.');
    if (dot != std::string::npos) alias.resize(dot);
  }
  int area = options.new_area ? FreeArea() : selected_;
  // The current area is closed before the open is tried, so it stays closed even when the open
  // fails.
  if (!options.new_area) VND_RETURN_IF_ERROR(CloseArea(area));
  // The check runs after the close, so reopening into the current area under that area's own alias
  // is not refused.
  WorkArea* other = Find(alias);
  if (other != nullptr) return AlreadyExists("alias already in use: " + alias);
  Result<std::unique_ptr<Table>> t = Table::Open(
      path, {.exclusive = options.exclusive, .read_only = options.read_only});
  if (!t.ok()) {
    // Only Busy sets the flag; any other failure leaves it false.
    if (t.status().code() == StatusCode::kBusy) net_error_ = true;
    return t.status();
  }
  // Nobody else has the table open: what a killed index writer left beside
  // it goes now. What cannot be removed (a folder we may not write) stays
  // for the next exclusive open and harms nothing meanwhile.
  if (options.exclusive) (void)index_factory().RemoveLeftovers((*t)->path());
  auto wa = std::unique_ptr<WorkArea>(
      new WorkArea(this, area, alias, std::move(*t)));
  WorkArea* raw = wa.get();
  areas_[area] = std::move(wa);
  // Bumped only after the area is stored; the early failures above leave the counter unchanged.
  ++generation_;
  selected_ = area;
  // Use reports GoTop's status; if GoTop fails, the table still stays open and selected.
  return raw->GoTop();
}

Status WorkAreas::SelectAlias(std::string_view alias) {
  WorkArea* a = Find(alias);
  if (a == nullptr) return NotFound("alias not found: " + std::string(alias));
  selected_ = a->number();
  return {};
}

void WorkAreas::SelectNumber(int area) {
  // Zero or a negative number selects the lowest free area. With areas 1 and 2 open, that is area
  // 3.
  selected_ = area > 0 ? area : FreeArea();
}

int WorkAreas::SelectOf(std::string_view alias) const {
  if (alias.empty()) return selected_;
  WorkArea* a = Find(alias);
  return a ? a->number() : 0;
}

int WorkAreas::FreeArea() const {
  int n = 1;
  while (areas_.count(n)) ++n;
  return n;
}

WorkArea* WorkAreas::Current() const { return AreaAt(selected_); }

WorkArea* WorkAreas::Find(std::string_view alias) const {
  // Aliases are stored upper-cased by Use, so upper-casing the wanted alias makes the search
  // case-blind.
  std::string want = base::Upper(alias);
  for (const auto& [n, a] : areas_) {
    if (a->alias() == want) return a.get();
  }
  return nullptr;
}

WorkArea* WorkAreas::AreaAt(int area) const {
  auto it = areas_.find(area);
  return it == areas_.end() ? nullptr : it->second.get();
}

std::string WorkAreas::Alias(int area) const {
  // Area 0 means the selected area.
  WorkArea* a = AreaAt(area == 0 ? selected_ : area);
  return a ? a->alias() : "";
}

Status WorkAreas::Close(std::string_view alias) {
  if (alias.empty()) return CloseArea(selected_);
  WorkArea* a = Find(alias);
  // An unknown alias is not an error; nothing is closed.
  if (a == nullptr) return {};
  return CloseArea(a->number());
}

Status WorkAreas::CloseArea(int area) {
  auto it = areas_.find(area);
  if (it == areas_.end()) return {};
  WorkArea* a = it->second.get();
  // All three steps run even when an earlier one fails. The first failure, in the order commit,
  // unlock, close orders, is the one reported.
  Status s = a->Commit();
  Status u = a->table().UnlockAll();
  Status o = a->CloseOrders();
  // Relations of other areas into this one end with it.
  for (auto& [n, other] : areas_) {
    auto& rel = other->relations_;
    for (size_t i = 0; i < rel.size();) {
      // Compared while `a` is still alive; the erase further down destroys it.
      if (rel[i].child == a->alias()) {
        rel.erase(rel.begin() + i);
      } else {
        ++i;
      }
    }
  }
  // The area is removed whatever the three statuses were.
  areas_.erase(it);
  ++generation_;
  if (!s.ok()) return s;
  return u.ok() ? o : u;
}

Status WorkAreas::CloseAll() {
  Status result;
  while (!areas_.empty()) {
    // Each call erases one entry, so the loop ends. Only the first failure is kept.
    Status s = CloseArea(areas_.begin()->first);
    if (result.ok()) result = s;
  }
  // Back to area 1, as in a fresh object.
  selected_ = 1;
  return result;
}

void WorkAreas::AbandonAll() {
  // Never destroyed: a destructor would flush what the parent left pending.
  auto* kept = new std::map<int, std::unique_ptr<WorkArea>>(std::move(areas_));
  (void)kept;
  areas_.clear();
  selected_ = 1;
}

Status WorkAreas::CommitAll() {
  Status result;
  // Every area is committed even after a failure; the first failure is returned.
  for (auto& [n, a] : areas_) {
    Status s = a->Commit();
    if (result.ok()) result = s;
  }
  return result;
}

// ------------------------------------------------------------ DataContext

expr::DataContext::Area WorkAreas::CurrentArea() {
  // kNoArea when the selected number holds no open table.
  return Current() ? selected_ : kNoArea;
}

expr::DataContext::Area WorkAreas::FindAlias(std::string_view alias) {
  WorkArea* a = Find(alias);
  return a ? a->number() : kNoArea;
}

expr::DataContext::Area WorkAreas::Select(Area area) {
  int prev = selected_;
  // The number is not checked; the previous one is returned so the caller can restore it.
  selected_ = area;
  return prev;
}

int WorkAreas::FindField(Area area, std::string_view name) {
  WorkArea* a = AreaAt(area);
  return a ? a->FieldPos(name) : -1;
}

Status WorkAreas::ReadField(Area area, int field, expr::Value* out) {
  WorkArea* a = AreaAt(area);
  if (a == nullptr) return NotFound("work area not in use");
  if (field < 0 || field >= a->FieldCount()) {
    return InvalidArgument("no such field");
  }
  // While an evaluation record is set, fields are read from it instead of the current record.
  const Record& rec = a->eval_rec_ ? *a->eval_rec_ : a->rec_;
  return a->ReadFieldValue(rec, field, out);
}

Status WorkAreas::WriteField(Area area, int field, const expr::Value& value) {
  WorkArea* a = AreaAt(area);
  if (a == nullptr) return NotFound("work area not in use");
  return a->PutField(field, value);
}

// --------------------------------------------------------- text functions

namespace {

using expr::Arg;
using expr::Args;
using expr::Value;

// An area or order number from a number argument: past the range of int it
// names no area or order, as the bound does.
int IntOf(double n) {
  // Out-of-range numbers clamp to the int bounds, which name no area or order. For example, 1e12
  // becomes INT_MAX.
  return static_cast<int>(base::WholeWithin(n, std::numeric_limits<int>::min(),
                                            std::numeric_limits<int>::max()));
}

}  // namespace

void WorkAreas::RegisterFunctions(expr::Registry& r) {
  // The area a function argument names: nil = current, number = area,
  // text = alias.
  auto area_of = [this](Args args, size_t i) -> WorkArea* {
    const Value& v = Arg(args, i);
    if (v.is_number()) return AreaAt(IntOf(v.number()));
    if (v.is_text()) return Find(v.text());
    return Current();
  };
  r.Register("RECNO", [this](Args) -> Result<Value> {
    WorkArea* a = Current();
    // With no table in use, RECNO is 0, and EOF and BOF below report true.
    return Value::Number(a ? a->RecNo() : 0, base::kRecnoWidth, 0);
  });
  r.Register("EOF", [this](Args) -> Result<Value> {
    WorkArea* a = Current();
    return Value::Logical(a ? a->Eof() : true);
  });
  r.Register("BOF", [this](Args) -> Result<Value> {
    WorkArea* a = Current();
    return Value::Logical(a ? a->Bof() : true);
  });
  r.Register("DELETED", [this](Args) -> Result<Value> {
    WorkArea* a = Current();
    return Value::Logical(a ? a->Deleted() : false);
  });
  r.Register("FOUND", [this](Args) -> Result<Value> {
    WorkArea* a = Current();
    return Value::Logical(a ? a->Found() : false);
  });
  auto reccount = [this](Args) -> Result<Value> {
    WorkArea* a = Current();
    if (a == nullptr) return Value::Number(0, base::kRecnoWidth, 0);
    // A failure from RecCount becomes the function's error.
    VND_ASSIGN_OR_RETURN(uint32_t n, a->RecCount());
    return Value::Number(n, base::kRecnoWidth, 0);
  };
  r.Register("RECCOUNT", reccount);
  r.Register("LASTREC", reccount);
  r.Register("USED", [area_of](Args args) -> Result<Value> {
    return Value::Logical(area_of(args, 0) != nullptr);
  });
  r.Register("ALIAS", [this](Args args) -> Result<Value> {
    const Value& v = Arg(args, 0);
    // A non-numeric argument reads as 0, the current area.
    return Value::Text(Alias(v.is_number() ? IntOf(v.number()) : 0));
  });
  r.Register("SELECT", [this](Args args) -> Result<Value> {
    const Value& v = Arg(args, 0);
    // A non-text argument gives the current area's number, even when that area is unused.
    return Value::Number(SelectOf(v.is_text() ? v.text() : ""), 0);
  });
  r.Register("NETERR", [this](Args) -> Result<Value> {
    return Value::Logical(net_error_);
  });
  r.Register("FIELDPOS", [this](Args args) -> Result<Value> {
    WorkArea* a = Current();
    const Value& v = Arg(args, 0);
    if (a == nullptr || !v.is_text()) return Value::Number(0, 0);
    // Adds one to FieldPos's result, turning the zero-based position that ReadField checks into
    // the language's one-based one.
    return Value::Number(a->FieldPos(v.text()) + 1, 0);
  });
  // A number is taken as the order number. A text is searched among orders 1 to OrdCount by name,
  // case-blind, giving -1 when none matches. Anything else gives 0.
  auto order_no = [](WorkArea* a, const Value& v) -> int {
    if (v.is_number()) return IntOf(v.number());
    if (v.is_text()) {
      std::string want = base::Upper(v.text());
      for (int i = 1; i <= a->OrdCount(); ++i) {
        if (a->OrdName(i) == want) return i;
      }
      return -1;
    }
    return 0;
  };
  r.Register("DBSTRUCT", [this](Args) -> Result<Value> {
    WorkArea* a = Current();
    // An unused area gives an empty structure.
    return StructureToValue(a ? a->structure() : Structure());
  });
  r.Register("ORDKEY", [this, order_no](Args args) -> Result<Value> {
    WorkArea* a = Current();
    return Value::Text(a ? a->OrdKey(order_no(a, Arg(args, 0))) : "");
  });
  r.Register("ORDFOR", [this, order_no](Args args) -> Result<Value> {
    WorkArea* a = Current();
    return Value::Text(a ? a->OrdFor(order_no(a, Arg(args, 0))) : "");
  });
  r.Register("ORDNAME", [this, order_no](Args args) -> Result<Value> {
    WorkArea* a = Current();
    return Value::Text(a ? a->OrdName(order_no(a, Arg(args, 0))) : "");
  });
  r.Register("ORDCOUNT", [this](Args) -> Result<Value> {
    WorkArea* a = Current();
    return Value::Number(a ? a->OrdCount() : 0, 0);
  });
  r.Register("ORDKEYCOUNT", [this](Args) -> Result<Value> {
    WorkArea* a = Current();
    if (a == nullptr) return Value::Number(0, 0);
    VND_ASSIGN_OR_RETURN(uint32_t n, a->OrdKeyCount());
    return Value::Number(n, 0);
  });
  r.Register("ORDKEYNO", [this](Args) -> Result<Value> {
    WorkArea* a = Current();
    if (a == nullptr) return Value::Number(0, 0);
    VND_ASSIGN_OR_RETURN(uint32_t n, a->OrdKeyNo());
    return Value::Number(n, 0);
  });
  r.Register("ORDKEYVAL", [this](Args) -> Result<Value> {
    WorkArea* a = Current();
    // With no area in use, ORDKEYVAL gives nil.
    if (a == nullptr) return Value();
    return a->OrdKeyVal();
  });
}

}  // namespace vendarim::dbf
