/*
 * Selects UG, goes to its top record and, when Eof shows no live record, may append one through
 * ui::Insere; the year is then written only if LockReg succeeds, and the saved work-area number is
 * reselected before either return.
 */
#include "runtime/working_year.h"

#include "dbf/work_areas.h"
#include "expr/value.h"
#include "ui/error_dialog.h"
#include "ui/record_helpers.h"
#include "ui/tables.h"

namespace vendarim::runtime {

bool StoreWorkingYear(const std::string& year, const ui::GroupRights& rights) {
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  dbf::WorkArea* ug = areas.Find("UG");
  if (ug == nullptr) return false;
  // Saved before SelectAlias changes the current area.
  const int selected = areas.selected();
  ui::EndOnFailure(areas.SelectAlias("UG"));
  ui::EndOnFailure(ug->GoTop());
  if (ug->Eof() && rights.inserir) {
    ui::Insere();
    ui::EndOnFailure(ug->Unlock());
    ui::EndOnFailure(ug->Commit());
  }
  bool stored = false;
  if (!ug->Eof() && (rights.consultar || rights.alterar) && ui::LockReg()) {
    ui::EndOnFailure(ug->PutField("ANO", expr::Value::Text(year)));
    ui::EndOnFailure(ug->Unlock());
    ui::EndOnFailure(ug->Commit());
    stored = true;
  }
  areas.SelectNumber(selected);
  return stored;
}

}  // namespace vendarim::runtime
