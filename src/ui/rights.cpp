/*
 * Answers rights questions by reading the users and groups tables from their files at each call.
 * CurrentRights finds the operator's user record, then its group record, and reads five logical
 * flags from it. The supervisor tests compare the group or the operator code with "001".
 * BrowseAllows combines these tests, and while any BrowseRightsGrant object lives, a file-level
 * counter makes it allow everything.
 */
#include "ui/rights.h"

#include <memory>

#include "dbf/record.h"
#include "dbf/table.h"
#include "expr/interpreter.h"
#include "ui/tables.h"

namespace vendarim::ui {
namespace {

// Reads the first live record of `table` whose field `key_field` equals
// `key` into *out; false when there is none or the table cannot be read.
// The file is opened on its own descriptor, shared, so the work areas'
// positions, buffers and locks are not touched.
bool FindRecord(const std::string& table, const std::string& key_field,
                const std::string& key, std::unique_ptr<dbf::Table>* holder,
                dbf::Record* out) {
  // Each call opens its own read-only handle. The record built below points at this table's
  // layout, so the table is handed out through holder to outlive the copied record.
  auto opened = dbf::Table::Open(ui::TheWorkAreas().ResolvePath(table),
                                 {.exclusive = false, .read_only = true});
  if (!opened.ok()) return false;
  *holder = std::move(*opened);
  dbf::Table& t = **holder;
  int field = -1;
  // If several fields share the name, the last one wins; no match means the search fails.
  for (size_t i = 0; i < t.structure().size(); ++i) {
    if (t.structure()[i].name == key_field) field = static_cast<int>(i);
  }
  if (field < 0) return false;
  // The record count is taken afresh, and records 1 to count are scanned in file order, skipping
  // deleted ones.
  auto count = t.RefreshCount();
  if (!count.ok()) return false;
  dbf::Record rec(&t.layout());
  for (uint32_t n = 1; n <= *count; ++n) {
    // A read error ends the search as not found, so an unreadable table gives no rights.
    if (!t.ReadRecord(n, &rec).ok()) return false;
    if (rec.deleted()) continue;
    if (rec.Text(field) == key) {
      *out = rec;
      return true;
    }
  }
  return false;
}

int FieldIndex(const dbf::Record& rec, const char* name) {
  for (size_t i = 0; i < rec.fields().size(); ++i) {
    if (rec.fields()[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

std::string Operator() {
  std::string code = expr::Interpreter::Get().names().Text("XOPERADOR");
  // Padded or cut to three characters, so "1" compares as "1  " and only exactly "001" passes the
  // user test.
  code.resize(3, ' ');
  return code;
}

}  // namespace

GroupRights CurrentRights() {
  GroupRights r;
  std::unique_ptr<dbf::Table> users, groups;
  dbf::Record user, group;
  if (!FindRecord("USUARIOS", "CODIGO", Operator(),
                  &users, &user)) {
    return r;
  }
  int g = FieldIndex(user, "GRUPO");
  // Without a GRUPO field, found stays false and group stays empty.
  if (g < 0) return r;
  r.group = user.Text(g);
  // The group is set before its record is sought. A user whose group record is missing still
  // reports the group, with found false, so group "001" still passes the group test.
  if (!FindRecord("GRUPOUS", "CODGRUPO", r.group, &groups, &group)) return r;
  r.found = true;
  auto flag = [&](const char* name) {
    int i = FieldIndex(group, name);
    // A flag field the group table lacks counts as false.
    return i >= 0 && group.Logical(i);
  };
  r.consultar = flag("CONSULTAR");
  r.inserir = flag("INSERIR");
  r.alterar = flag("ALTERAR");
  r.excluir = flag("EXCLUIR");
  r.imprimir = flag("IMPRIMIR");
  return r;
}

bool SupervisorGroup() { return CurrentRights().group == "001"; }

bool SupervisorUser() { return Operator() == "001"; }

namespace {
// The number of live BrowseRightsGrant objects; nested grants only raise it.
int grants = 0;
}  // namespace

BrowseRightsGrant::BrowseRightsGrant() { ++grants; }
BrowseRightsGrant::~BrowseRightsGrant() { --grants; }

bool BrowseAllows(BrowseRight right) {
  if (grants > 0) return true;
  switch (right) {
    case BrowseRight::kInsert:
      return SupervisorUser() || CurrentRights().inserir;
    case BrowseRight::kEdit:
      return SupervisorUser() || CurrentRights().alterar;
    // Delete uses the group test instead of the user test, and reads the rights once for both
    // checks.
    case BrowseRight::kDelete: {
      GroupRights r = CurrentRights();
      return r.excluir || r.group == "001";
    }
  }
  return false;
}

}  // namespace vendarim::ui
