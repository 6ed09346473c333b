/*
 * Helpers the contract-state, amendment, manager and execution screens share. They build a winner
 * row's process key, draw the frame, format a contract number, give the operator's code and put US
 * back on that operator. They also test fields for blankness, perform a locked one-field write and
 * prompt for a contract number. AppendAndWalk appends under INSERE and commits before the user
 * types, then walks the new row with INSERIR. Afterwards it reads the last key to decide whether
 * an untouched row must be deleted again.
 */
#include "contracts/contracts1_common.h"

#include <vector>

#include "base/number.h"
#include "dbf/work_areas.h"
#include "tui/edit_buffer.h"
#include "ui/tables.h"
#include "ui/window_kit.h"

namespace vendarim::contracts::detail {

// Same layout as the key in contract_screens.cpp, but read through TextOf and NumberOf, so a
// missing field gives blanks or zero instead of an error.
std::string ProcessKeyOf(dbf::WorkArea &emp) {
  std::string modality = TextOf(emp, "MODALIDADE");
  modality.resize(20, ' ');
  std::string year = TextOf(emp, "ANO");
  year.resize(4, ' ');
  std::string compl_ = TextOf(emp, "COMPL");
  compl_.resize(1, ' ');
  return modality + year + base::StrZero(NumberOf(emp, "NUMERO"), 3) + compl_;
}

void Frame(const std::string &program) { ui::Desktop(program); }

std::string CtrPicture(const std::string &ctr) {
  return tui::EditBuffer::Display(expr::Value::Text(ctr), "@R 999/99");
}

std::string Operator() {
  std::string code = Names().Text("XOPERADOR");
  // Padded or cut to exactly 3 characters.
  code.resize(3, ' ');
  return code;
}

void UsersBackOnOperator() {
  dbf::WorkArea *us = ui::TheWorkAreas().Find("US");
  if (us == nullptr) return;
  // The current order is saved so that only the record moves; a failed seek is reported and the
  // order is restored anyway.
  int order = us->OrdNumber();
  if (us->SetOrder("CODIGO").ok()) {
    Report(us->Seek(expr::Value::Text(Operator())));
  }
  Report(us->SetOrder(order));
}

}  // namespace vendarim::contracts::detail

#include "term/keys.h"
#include "ui/editing.h"
#include "ui/navegar.h"
#include "ui/navegar_context.h"
#include "ui/record_helpers.h"

namespace vendarim::contracts::detail {

bool BlankField(dbf::WorkArea &area, const std::string &field) {
  auto v = area.GetField(field);
  // A failed read or a nil value counts as blank, so a missing field never keeps a row alive.
  if (!v.ok() || v->is_nil()) return true;
  if (v->is_text() || v->is_memo()) return base::AllTrim(v->text()).empty();
  if (v->is_number()) return v->number() == 0;
  if (v->is_date()) return v->date().empty();
  if (v->is_logical()) return !v->logical();
  // Any other value type counts as filled.
  return false;
}

void AppendAndWalk(tui::Browse &browse, dbf::WorkArea &area,
                   const std::function<void()> &fill, int column,
                   const std::vector<std::string> &values, bool with_hints) {
  dbf::WorkAreas &areas = ui::TheWorkAreas();
  dbf::ScopedSelect sel(areas, area.number());
  ui::Insere();
  fill();
  // The lock is released and the row committed before the walk, so no lock is held while the user
  // types.
  Report(area.Unlock());
  Report(area.Commit());
  ui::MarkAppended();
  // The record number is kept because the walk can move the area or select another one.
  const uint32_t recno = area.RecNo();
  ui::ShowNewRow(browse);
  const ui::BrowserContext *c = ui::CurrentBrowserContext();
  // Without a running browser there is no walk, and the Esc test below sees whatever key came
  // last.
  if (c != nullptr) {
    expr::Value key = Names().Get("AWST");
    ui::Inserir(browse, c->columns, column,
                key.is_number() ? static_cast<int>(key.number()) : 0,
                c->pictures, c->validations, c->titles, c->conditions,
                /*no_append=*/true,
                with_hints ? c->hints : std::vector<std::string>{});
  }
  // Read straight after the walk, before anything else can change the last key.
  const bool escaped = term::TheKeyboard().LastKey() == term::kKeyEsc;
  // Reselects the area, since the walk may leave another one selected.
  areas.SelectNumber(area.number());
  Report(area.GoTo(recno));
  if (escaped && !area.Eof()) {
    bool blank = true;
    // The row is dropped only when every listed field is blank; an empty list counts as all blank.
    for (const std::string &f : values) blank = blank && BlankField(area, f);
    if (blank && ui::LockReg()) {
      Report(area.Delete());
      Report(area.Unlock());
      Report(area.Commit());
      // After the delete the area moves to the next record, or to the last one when the deleted
      // record was at the end.
      Report(area.Skip(1));
      if (area.Eof()) Report(area.GoBottom());
    }
  }
  browse.RefreshAll();
  browse.Stabilize();
}

}  // namespace vendarim::contracts::detail

#include "tui/get.h"

namespace vendarim::contracts::detail {

void WriteLocked(const char *alias, const char *field,
                 const expr::Value &value) {
  dbf::WorkAreas &areas = ui::TheWorkAreas();
  dbf::WorkArea *area = areas.Find(alias);
  // With a missing area, or at end of file, nothing is locked or written.
  if (area == nullptr || area->Eof()) return;
  dbf::ScopedSelect sel(areas, area->number());
  if (ui::LockReg()) {
    Report(area->PutField(field, value));
    Report(area->Unlock());
    Report(area->Commit());
  }
}

bool ReadContractNumber(std::string *ctr) {
  // Five spaces match the five digits of the "@R 999/99" template.
  expr::Value value = expr::Value::Text(std::string(5, ' '));
  tui::SavedGets saved;
  tui::Get get(3, 2, tui::BindValue(&value));
  get.SetPicture("@R 999/99");
  tui::AddGet(std::move(get));
  tui::Read();
  // On Esc the prompt returns false and leaves *ctr untouched.
  if (term::TheKeyboard().LastKey() == term::kKeyEsc) return false;
  *ctr = value.is_text() ? value.text() : "";
  return true;
}

}  // namespace vendarim::contracts::detail
