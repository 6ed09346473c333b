/*
 * Helpers the contract screens share. They build a fixed-width process key from the current record
 * and seek that key in PRO. They walk the columns of a freshly appended browse row, and remove
 * that row when the walk is left with Esc before any value field is set. KeepPlace records an
 * area's order and record number when it is built and restores both when it is destroyed, ignoring
 * any failure.
 */
#include "contracts/contract_screens.h"

#include <vector>

#include "base/number.h"
#include "expr/interpreter.h"
#include "reports/report_fields.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "tui/read.h"
#include "ui/editing.h"
#include "ui/navegar.h"
#include "ui/navegar_context.h"
#include "ui/record_helpers.h"
#include "ui/tables.h"

namespace vendarim::contracts {

using expr::Value;

// Each piece is cut or padded to its width with resize: MODALIDADE to 20, ANO to 4 and COMPL to 1,
// with NUMERO zero-filled to 3 digits. For example, DISPENSA, 2026, 20 and a blank COMPL give
// "DISPENSA" plus 12 spaces, then "2026020 ".
std::string ProcessKeyOf(dbf::WorkArea* area) {
  std::string m = reports::FieldText(area, "MODALIDADE");
  m.resize(20, ' ');
  std::string y = reports::FieldText(area, "ANO");
  y.resize(4, ' ');
  std::string c = reports::FieldText(area, "COMPL");
  c.resize(1, ' ');
  return m + y + base::StrZero(reports::FieldNumber(area, "NUMERO"), 3) + c;
}

bool SeekProcess(const std::string& key) {
  dbf::WorkArea* pro = ui::TheWorkAreas().Find("PRO");
  // Returns false without seeking when PRO is not open or its PROC tag cannot be set.
  if (pro == nullptr || !pro->SetOrder("PROC").ok()) return false;
  return pro->Seek(Value::Text(key)).ok() && pro->Found();
}

void WalkNewRow(tui::Browse& browse, const ui::NavegarArgs& lists) {
  const ui::BrowserContext* c = ui::CurrentBrowserContext();
  // AWST is passed as the starting key only when it holds a number; any other value gives 0.
  Value key = Names().Get("AWST");
  ui::Inserir(browse, c ? c->columns : lists.columns, 1,
              key.is_number() ? static_cast<int>(key.number()) : 0,
              c ? c->pictures : lists.pictures,
              c ? c->validations : lists.validations,
              c ? c->titles : lists.titles, {}, /*no_append=*/true,
              c ? c->hints : lists.hints);
}

void DropRowLeftBeforeAValue(tui::Browse& browse, dbf::WorkArea* area,
                             uint32_t appended,
                             std::initializer_list<const char*> value_fields) {
  // Only a walk ended by Esc can leave an empty row, so any other last key keeps it.
  if (term::TheKeyboard().LastKey() != term::kKeyEsc) return;
  Report(area->GoTo(appended));
  if (area->Eof()) return;
  for (const char* field : value_fields) {
    // A single nonzero value field means the row counts, and it stays.
    if (reports::FieldNumber(area, field) != 0) return;
  }
  // When the lock is refused, the row stays as it is.
  if (!ui::LockReg()) return;
  Report(area->Delete());
  Report(area->Unlock());
  Report(area->Commit());
  // The deleted record may be the one on screen, so both the area and the browse go back to the
  // top.
  Report(area->GoTop());
  browse.GoTop();
}

Value Unplugged() {
  return ui::MakeAction([](expr::Args) {});
}

void Report(const Status& s) {
  if (!s.ok()) tui::ReportError(s);
}

KeepPlace::KeepPlace(dbf::WorkArea* area)
    : area_(area),
      order_(area ? area->OrdNumber() : 0),
      recno_(area ? area->RecNo() : 0) {}

KeepPlace::~KeepPlace() {
  // A null area has nothing to restore, and the destructor discards the statuses because it cannot
  // report them.
  if (area_ == nullptr) return;
  (void)area_->SetOrder(order_);
  (void)area_->GoTo(recno_);
}

}  // namespace vendarim::contracts
