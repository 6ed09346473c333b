/*
 * Shared helpers of the contract screens: field reads that fall back to a default, process and
 * contract-number lookups, the operator code, locked one-field writes and the insert walks of the
 * contract browses. AppendAndWalk and DropRowLeftBeforeAValue both remove a freshly appended
 * record when the walk ends with Esc before it holds a value, and each takes LockReg first. Report
 * sends each failed table status to the error box, and the steps after it still run.
 */
#include "contracts/contract_kit.h"

#include "base/number.h"
#include "base/text.h"
#include "dbf/work_areas.h"
#include "processes/process_key.h"
#include "term/keys.h"
#include "tui/edit_buffer.h"
#include "tui/get.h"
#include "tui/read.h"
#include "ui/editing.h"
#include "ui/navegar_context.h"
#include "ui/record_helpers.h"
#include "ui/tables.h"

namespace vendarim::contracts {

using expr::Value;

bool FieldLogical(dbf::WorkArea* area, const char* field) {
  if (area == nullptr || area->FieldPos(field) < 0) return false;
  auto v = area->GetField(field);
  return v.ok() && v->is_logical() && v->logical();
}

bool BlankField(dbf::WorkArea& area, const std::string& field) {
  auto v = area.GetField(field);
  // A field that cannot be read counts as blank, so an abandoned append with unreadable fields is
  // still removed.
  if (!v.ok() || v->is_nil()) return true;
  // Text or memo made only of spaces is blank; a logical false also counts as blank.
  if (v->is_text() || v->is_memo()) return base::AllTrim(v->text()).empty();
  if (v->is_number()) return v->number() == 0;
  if (v->is_date()) return v->date().empty();
  if (v->is_logical()) return !v->logical();
  return false;
}

void Report(const Status& s) {
  if (!s.ok()) tui::ReportError(s);
}

std::string ProcessKeyOf(dbf::WorkArea* area) {
  return area == nullptr ? processes::ProcessKey("", "", 0, "")
                         : processes::ProcessKeyOf(*area);
}

bool SeekProcess(const std::string& key) {
  dbf::WorkArea* pro = Area("PRO");
  if (pro == nullptr || !pro->SetOrder("PROC").ok()) return false;
  return pro->Seek(Value::Text(key)).ok() && pro->Found();
}

std::string CtrPicture(const std::string& ctr) {
  return tui::EditBuffer::Display(Value::Text(ctr), "@R 999/99");
}

bool ReadContractNumber(std::string* ctr) {
  Value value = Value::Text(std::string(5, ' '));
  tui::SavedGets saved;
  tui::Get get(3, 2, tui::BindValue(&value));
  get.SetPicture("@R 999/99");
  tui::AddGet(std::move(get));
  tui::Read();
  // The key that ended the read decides; on Esc `ctr` is left as it was.
  if (term::TheKeyboard().LastKey() == term::kKeyEsc) return false;
  *ctr = value.is_text() ? value.text() : "";
  return true;
}

std::string Operator() {
  std::string code = Names().Text("XOPERADOR");
  // Pads or cuts to exactly three characters, e.g. "5" becomes "5  ", to match the stored user
  // codes.
  code.resize(3, ' ');
  return code;
}

void UsersBackOnOperator() {
  dbf::WorkArea* us = Area("US");
  if (us == nullptr) return;
  // The previous order is put back even when switching to CODIGO or the seek fails.
  int order = us->OrdNumber();
  if (us->SetOrder("CODIGO").ok()) Report(us->Seek(Value::Text(Operator())));
  Report(us->SetOrder(order));
}

void WriteLocked(const char* alias, const char* field, const Value& value) {
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  dbf::WorkArea* area = areas.Find(alias);
  if (area == nullptr || area->Eof()) return;
  dbf::ScopedSelect sel(areas, area->number());
  // When the lock is given up nothing is written.
  if (ui::LockReg()) {
    Report(area->PutField(field, value));
    Report(area->Unlock());
    Report(area->Commit());
  }
}

void AppendAndWalk(tui::Browse& browse, dbf::WorkArea& area,
                   const std::function<void()>& fill, int column,
                   const std::vector<std::string>& values, bool with_hints) {
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  dbf::ScopedSelect sel(areas, area.number());
  ui::Insere();
  fill();
  Report(area.Unlock());
  Report(area.Commit());
  ui::MarkAppended();
  // Kept so the appended row can be found again after the walk, whatever record it leaves current.
  const uint32_t recno = area.RecNo();
  ui::ShowNewRow(browse);
  const ui::BrowserContext* c = ui::CurrentBrowserContext();
  if (c != nullptr) {
    // A non-numeric AWST is passed to INSERIR as key 0.
    Value key = Names().Get("AWST");
    ui::Inserir(browse, c->columns, column,
                key.is_number() ? static_cast<int>(key.number()) : 0,
                c->pictures, c->validations, c->titles, c->conditions,
                /*no_append=*/true,
                with_hints ? c->hints : std::vector<std::string>{});
  }
  // Read right after the walk, before the reselect and GoTo below.
  const bool escaped = term::TheKeyboard().LastKey() == term::kKeyEsc;
  areas.SelectNumber(area.number());
  Report(area.GoTo(recno));
  if (escaped && !area.Eof()) {
    bool blank = true;
    // Once one field is not blank the rest are not read; with an empty `values` list the row
    // counts as blank and is deleted on Esc.
    for (const std::string& f : values) blank = blank && BlankField(area, f);
    if (blank && ui::LockReg()) {
      Report(area.Delete());
      Report(area.Unlock());
      Report(area.Commit());
      // Moves off the deleted record; if that runs past the end, the last row becomes current
      // instead.
      Report(area.Skip(1));
      if (area.Eof()) Report(area.GoBottom());
    }
  }
  browse.RefreshAll();
  browse.Stabilize();
}

void WalkNewRow(tui::Browse& browse, const ui::NavegarArgs& lists) {
  const ui::BrowserContext* c = ui::CurrentBrowserContext();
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
  if (term::TheKeyboard().LastKey() != term::kKeyEsc) return;
  Report(area->GoTo(appended));
  if (area->Eof()) return;
  for (const char* field : value_fields) {
    // Any nonzero value field means the row holds data and is kept.
    if (FieldNumber(area, field) != 0) return;
  }
  if (!ui::LockReg()) return;
  Report(area->Delete());
  Report(area->Unlock());
  Report(area->Commit());
  // The table and the browse both go back to the first row, not to a neighbour of the deleted one.
  Report(area->GoTop());
  browse.GoTop();
}

Value Unplugged() {
  // The block ignores its arguments.
  return ui::MakeAction([](expr::Args) {});
}

}  // namespace vendarim::contracts
