#pragma once
// WorkAreas: the numbered work areas of the program, their aliases and the
// current (selected) one. It is the data context of the expression
// evaluator: a bare name in evaluated text is a field of the current work
// area, alias->field and alias->(expr) select the area for the term.
//
// Areas are numbered from 1; Use() takes the lowest free area unless told
// to reuse the current one. An alias is unique among open areas (Use()
// fails with AlreadyExists when another area has it).
//
// Settings shared by every area: whether deleted records are hidden
// (SET DELETED, on by default, as the system runs), the default folder
// where table names without a folder are found, the temporary folder for
// temporary orders, and the index factory (the compound index format when
// it is built in).
//
// Wiring: the program makes one WorkAreas, hands it to the evaluator
// (expr::Interpreter::Get().set_data(&areas)) and registers its functions
// (areas.RegisterFunctions(expr::Interpreter::Get().registry())); index
// keys, FOR conditions, filters and relation keys are evaluated through it.
//
// Ownership: owns its areas; closing an area closes its table, writes its
// pending changes and deletes its temporary orders. Not thread-safe.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "base/status.h"
#include "dbf/order_index.h"
#include "dbf/work_area.h"
#include "expr/data_context.h"
#include "expr/registry.h"

namespace vendarim::dbf {

struct UseOptions {
  bool exclusive = false;
  bool read_only = false;
  bool new_area = true;  // false: close and reuse the current area
};

class WorkAreas : public expr::DataContext {
 public:
  WorkAreas();
  ~WorkAreas() override;
  WorkAreas(const WorkAreas&) = delete;
  WorkAreas& operator=(const WorkAreas&) = delete;

  // ---- settings ----
  void set_hide_deleted(bool hide) { hide_deleted_ = hide; }
  bool hide_deleted() const { return hide_deleted_; }
  void set_default_dir(std::string dir) { default_dir_ = std::move(dir); }
  const std::string& default_dir() const { return default_dir_; }
  void set_temp_dir(std::string dir) { temp_dir_ = std::move(dir); }
  const std::string& temp_dir() const { return temp_dir_; }
  // Not owned; nullptr restores the default factory.
  void set_index_factory(IndexFactory* f);
  IndexFactory& index_factory() { return *factory_; }
  // The file name a table or index name resolves to (default folder added
  // when the name has no folder).
  std::string ResolvePath(const std::string& name) const;

  // ---- USE / SELECT / CLOSE ----
  // Opens `file` (".DBF" added when there is no extension) under `alias`
  // ("" = the file's base name, upper case) and selects its area. On Busy
  // (a conflicting open elsewhere) net_error() becomes true; the area stays
  // free.
  Status Use(const std::string& file, std::string_view alias = "",
             const UseOptions& options = {});
  bool net_error() const { return net_error_; }
  void set_net_error(bool e) { net_error_ = e; }

  // SELECT alias / SELECT n (an unused number is allowed: the area is
  // empty). NotFound for an unknown alias.
  Status SelectAlias(std::string_view alias);
  void SelectNumber(int area);
  int selected() const { return selected_; }
  // SELECT(): the area number of alias ("" = current), 0 when unknown.
  int SelectOf(std::string_view alias) const;
  // The lowest unused area number.
  int FreeArea() const;

  WorkArea* Current() const;                 // nullptr when not USED()
  WorkArea* Find(std::string_view alias) const;  // any case
  WorkArea* AreaAt(int area) const;
  bool Used() const { return Current() != nullptr; }
  std::string Alias(int area = 0) const;     // "" when unused

  Status Close(std::string_view alias = "");  // "" = current area
  Status CloseArea(int area);
  Status CloseAll();
  // For a forked child, whose open tables share their open file
  // descriptions (and so their locks and holds) with the parent: every
  // area is dropped without a write, an unlock or a file removed, as if
  // another station had never opened them. Their files stay open until the
  // child ends.
  void AbandonAll();
  Status CommitAll();

  // Registers the table functions of evaluated text (RECNO, EOF, BOF,
  // DELETED, FOUND, RECCOUNT, LASTREC, USED, ALIAS, SELECT, NETERR,
  // FIELDPOS, DBSTRUCT, ORDKEY, ORDFOR, ORDNAME, ORDCOUNT, ORDKEYCOUNT, ORDKEYNO,
  // ORDKEYVAL) against this set.
  void RegisterFunctions(expr::Registry& registry);

  // ---- expr::DataContext ----
  Area CurrentArea() override;
  Area FindAlias(std::string_view alias) override;
  Area Select(Area area) override;
  uint64_t generation() override { return generation_; }
  int FindField(Area area, std::string_view name) override;
  Status ReadField(Area area, int field, expr::Value* out) override;
  Status WriteField(Area area, int field, const expr::Value& value) override;

 private:
  friend class WorkArea;
  std::map<int, std::unique_ptr<WorkArea>> areas_;
  int selected_ = 1;
  bool hide_deleted_ = true;
  bool net_error_ = false;
  std::string default_dir_;
  std::string temp_dir_;
  IndexFactory* factory_ = nullptr;
  std::unique_ptr<IndexFactory> default_factory_;
  uint64_t generation_ = 1;
};

// Makes `area` current for the lifetime of the object (evaluation of keys,
// filters and relations of an area that is not selected).
class ScopedSelect {
 public:
  ScopedSelect(WorkAreas& set, int area) : set_(set), prev_(set.selected()) {
    set_.SelectNumber(area);
  }
  ~ScopedSelect() { set_.SelectNumber(prev_); }

 private:
  WorkAreas& set_;
  int prev_;
};

}  // namespace vendarim::dbf
