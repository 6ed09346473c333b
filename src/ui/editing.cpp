/*
 * Lets the user edit browser cells in place, insert rows and delete records, all on the current
 * work area. Editar edits one cell through a GET bound to the private VVALOR. It then writes the
 * value either through WriteField (lock, assign, unlock, commit) or through the store the browser
 * context supplies for that column. Inserir walks the columns from a start column, appending a
 * blank record first when ABROTINA holds no entries. Each column goes to an ABROTINA code block,
 * to EditarMemo or to Editar. The file-level cell_writes counter is shared by all of these:
 * Inserir compares it before and after to decide whether an appended record that was escaped out
 * of should be deleted again.
 */
#include "ui/editing.h"

#include <algorithm>

#include "base/text.h"
#include "base/cp850.h"
#include "dbf/work_areas.h"
#include "expr/compiler.h"
#include "expr/interpreter.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "tui/alert.h"
#include "tui/edit_buffer.h"
#include "tui/memoedit.h"
#include "tui/read.h"
#include "ui/getcalc.h"
#include "ui/navegar_context.h"
#include "ui/record_helpers.h"
#include "ui/tables.h"
#include "ui/window_kit.h"

namespace vendarim::ui {

using namespace vendarim::literals;
using expr::Value;

namespace {

// Counts writes done by WriteField and stores that return kStored. It is never reset, so callers
// compare snapshots of it.
long cell_writes = 0;

term::Screen& Scr() { return term::TheScreen(); }
expr::Names& Names() { return expr::Interpreter::Get().names(); }

// An out-of-range index gives an empty string, which is how missing pictures, validations,
// conditions and hints count as empty.
std::string At(const std::vector<std::string>& v, int i) {
  return i >= 0 && i < static_cast<int>(v.size()) ? v[i] : std::string();
}

void Report(const Status& s) {
  if (!s.ok()) tui::ReportError(s);
}

// A column's field resolved to its work area and field position.
struct FieldRef {
  // area 0 or a negative field position means the column is not a plain field, and ok() rejects
  // it.
  int area = 0;
  int field = -1;
  bool ok() const { return area > 0 && field >= 0; }
};

FieldRef Resolve(const std::string& column) {
  FieldRef ref;
  std::string name = ColumnField(column);
  if (name.empty()) return ref;
  dbf::WorkAreas& areas = TheWorkAreas();
  dbf::WorkArea* area = areas.Current();
  // "ALIAS->NAME" looks the area up by alias, and anything else uses the current area. An unknown
  // alias leaves the reference unresolved.
  size_t arrow = name.find("->");
  if (arrow != std::string::npos) {
    area = areas.Find(name.substr(0, arrow));
    name = name.substr(arrow + 2);
  }
  if (area == nullptr) return ref;
  ref.area = area->number();
  ref.field = area->FieldPos(name);
  return ref;
}

// A failed read is reported and yields nil.
Value ReadField(const FieldRef& f) {
  dbf::WorkArea* area = TheWorkAreas().AreaAt(f.area);
  if (area == nullptr) return Value();
  auto v = area->GetField(f.field);
  if (!v.ok()) {
    Report(v.status());
    return Value();
  }
  return *v;
}

// Lock (which re-reads the record), assign only this field, unlock, commit.
// A user who gives the lock up loses the edit; nobody needs telling.
void WriteField(const FieldRef& f, const Value& value) {
  dbf::WorkAreas& areas = TheWorkAreas();
  dbf::WorkArea* area = areas.AreaAt(f.area);
  // Nothing is written with no area, at Eof or when LockReg fails, and in those cases cell_writes
  // does not move. Once the lock is held the write is counted even if PutField reports an error.
  if (area == nullptr || area->Eof()) return;
  dbf::ScopedSelect sel(areas, f.area);
  if (!LockReg()) return;
  Report(area->PutField(f.field, value));
  Report(area->Unlock());
  Report(area->Commit());
  ++cell_writes;
}

// Text that trims to nothing, 0, an empty date, .F. and nil count as empty. Any other type is
// never empty.
bool IsEmptyValue(const Value& v) {
  switch (v.type()) {
    case expr::Type::kText:
      return base::AllTrim(v.text()).empty();
    case expr::Type::kNumber:
      return v.number() == 0;
    case expr::Type::kDate:
      return v.date().empty();
    case expr::Type::kLogical:
      return !v.logical();
    case expr::Type::kNil:
      return true;
    default:
      return false;
  }
}

bool SameValue(const Value& a, const Value& b) {
  // Values of different types are never the same. Types not listed are compared with ==.
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case expr::Type::kText:
      return a.text() == b.text();
    case expr::Type::kNumber:
      return a.number() == b.number();
    case expr::Type::kDate:
      return a.date() == b.date();
    case expr::Type::kLogical:
      return a.logical() == b.logical();
    default:
      return a == b;
  }
}

// Evaluates a condition text; errors are reported and count as false.
bool EvalCondition(const std::string& text) {
  // A blank condition is true. A result that is not logical counts as false.
  if (base::AllTrim(text).empty()) return true;
  auto v = expr::Evaluate(text);
  if (!v.ok()) {
    Report(v.status());
    return false;
  }
  return v->is_logical() && v->logical();
}

}  // namespace

// Exposes the cell_writes counter to callers.
long CellWrites() { return cell_writes; }

std::string ColumnField(const std::string& column) {
  std::string text = column;
  // Only the text between the last "(" and the next ")" is kept. So "TRIM(UPPER(NOME))" gives
  // "NOME", while "STR(VALOR,10)" gives "VALOR,10", which the comma then rejects.
  size_t open = text.rfind('(');
  if (open != std::string::npos) {
    size_t close = text.find(')', open);
    if (close == std::string::npos) return "";
    text = text.substr(open + 1, close - open - 1);
  }
  text = base::Upper(base::AllTrim(text));
  // Only a name or alias->name is a field.
  std::string check = text;
  size_t arrow = check.find("->");
  // Only the first "->" is removed. A second one leaves "-" and ">" in the text, which fails the
  // check below.
  if (arrow != std::string::npos) check.erase(arrow, 2);
  if (check.empty()) return "";
  for (char c : check) {
    if (!(base::IsAlpha(c) || base::IsDigit(c) || c == '_')) return "";
  }
  return text;
}

// A column that fails to evaluate counts as not memo, and the error is not reported.
bool IsMemoColumn(const std::string& column) {
  if (base::AllTrim(column).empty()) return false;
  auto v = expr::Evaluate(column);
  return v.ok() && v->is_memo();
}

void Editar(tui::Browse& browse, const std::vector<std::string>& columns,
            int column, int /*key*/, const std::vector<std::string>& pictures,
            const std::vector<std::string>& validations,
            const std::vector<std::string>& conditions,
            const std::vector<std::string>& hints) {
  tui::SavedGets saved;
  term::Screen& s = Scr();
  term::CursorShape shape = s.Cursor();
  // The browse is stabilised before the cell's screen row and column are read, so the GET is
  // placed over the highlighted cell.
  browse.Stabilize();
  int row = browse.CurrentRowScreen();
  int col = browse.CurrentCellColumn();
  FieldRef field = Resolve(At(columns, column - 1));
  if (!field.ok()) return;
  Value original = ReadField(field);
  expr::Names::PrivateFrame frame(Names());
  frame.Declare("VVALOR", original);
  s.SetCursor(term::CursorShape::kNormal);
  std::string picture = At(pictures, column - 1);
  std::string valid = base::AllTrim(At(validations, column - 1));
  std::string when = base::AllTrim(At(conditions, column - 1));
  if (valid.empty()) valid = ".T.";
  if (when.empty()) when = ".T.";
  std::string hint = At(hints, column - 1);
  if (!base::AllTrim(hint).empty()) MsgRoda(hint, "W+/BG");
  // The WHEN condition is evaluated once. Every GET in the loop below reuses that result, and a
  // false result ends the loop after the read.
  bool enter = EvalCondition(when);
  const BrowserContext* context = CurrentBrowserContext();
  CellStoreFn store;
  // Stores come from the browser context and are indexed by column, one-based.
  if (context != nullptr && column >= 1 &&
      column <= static_cast<int>(context->stores.size()))
    store = context->stores[column - 1];
  for (;;) {
    tui::Get get(row, col, tui::BindVariable("VVALOR"), "VVALOR");
    get.SetPicture(picture);
    get.SetValid(tui::Condition(valid));
    get.SetWhen([enter](tui::Get&) { return enter; });
    get.SetColours("W/N,W/N");
    if (original.is_number()) get.SetReader(GetCalc);
    tui::AddGet(std::move(get));
    tui::Read();
    bool esc = term::TheKeyboard().LastKey() == term::kKeyEsc;
    Value now = Names().Get("VVALOR");
    // A value left unchanged and empty is not written. An unchanged non-empty value, such as "ABC"
    // kept as it was, is still written.
    if (!enter || esc || (SameValue(now, original) && IsEmptyValue(now))) break;
    if (!store) {
      WriteField(field, now);
      break;
    }
    CellStore stored = store(now);
    if (stored == CellStore::kStored) ++cell_writes;
    // A refused store repeats the GET, which starts from what VVALOR holds now, the value just
    // typed. Any other result ends the edit.
    if (stored != CellStore::kRefused) break;
  }
  s.SetCursor(shape);
}

void Inserir(tui::Browse& browse, const std::vector<std::string>& columns,
             int column, int /*key*/, const std::vector<std::string>& pictures,
             const std::vector<std::string>& validations,
             const std::vector<std::string>& titles,
             const std::vector<std::string>& conditions, bool no_append,
             const std::vector<std::string>& hints) {
  tui::SavedGets saved;
  dbf::WorkAreas& areas = TheWorkAreas();
  int area_number = areas.selected();
  Value actions = Names().Get("ABROTINA");
  // ABROTINA entry 1 is a block that edits an ordinary column. Entry 3 edits a memo column, and is
  // only looked at when there are at least 4 entries. When there are at least 4 entries but entry
  // 3 is not a block, a memo column is left unedited.
  size_t action_count = actions.is_array() ? actions.array().size() : 0;
  auto entry = [&](size_t i) {
    return i < action_count ? actions.array()[i] : Value();
  };
  int start = std::max(1, column);
  bool appended = false;
  long writes_before = cell_writes;
  // A blank record is appended only when ABROTINA has no entries and no_append is false. In that
  // case the walk restarts at column 1.
  if (action_count == 0 && !no_append) {
    Insere();
    appended = true;
    MarkAppended();
    start = 1;
  }
  browse.RefreshAll();
  browse.Stabilize();
  Value key = Names().Get("AWST");
  int key_code = key.is_number() ? static_cast<int>(key.number()) : 0;
  bool escaped = false;
  for (int c = start; c <= static_cast<int>(columns.size()); ++c) {
    browse.SetColPos(c);
    browse.Stabilize();
    std::string cond = At(conditions, c - 1);
    // A column whose condition is false is not edited. Its current value is only redrawn with its
    // picture, and the walk moves on.
    if (!conditions.empty() && !base::AllTrim(cond).empty() && !EvalCondition(cond)) {
      auto v = expr::Evaluate(columns[c - 1]);
      if (v.ok()) {
        Scr().Say(browse.CurrentRowScreen(), browse.CurrentCellColumn(),
                  tui::EditBuffer::Display(*v, At(pictures, c - 1)));
      }
      continue;
    }
    Value obj = browse.AsObject();
    Value cols = Names().Get("ACAMPOS");
    if (IsMemoColumn(columns[c - 1])) {
      if (action_count >= 4) {
        Value routine = entry(3);
        if (routine.is_block()) {
          std::vector<Value> t;
          for (const auto& s : titles) t.push_back(Value::Text(s));
          std::vector<Value> p;
          for (const auto& s : pictures) p.push_back(Value::Text(s));
          auto r = expr::CallBlock(
              routine, {obj, cols, Value::ArrayOf(t), Value::Number(c),
                        Value::Number(key_code), Value::ArrayOf(p)});
          if (!r.ok()) Report(r.status());
        }
      } else {
        EditarMemo(browse, columns, titles, c, key_code, pictures, hints);
      }
    } else if (entry(1).is_block()) {
      auto r = expr::CallBlock(
          entry(1), {obj, cols, Value::Number(c), Value::Number(key_code)});
      if (!r.ok()) Report(r.status());
    } else {
      Editar(browse, columns, c, key_code, pictures, validations, conditions,
             hints);
    }
    if (term::TheKeyboard().LastKey() == term::kKeyEsc) {
      escaped = true;
      break;
    }
    // The row's cells are cached from before the edit: read it again so the
    // cell just left shows what was written when the highlight moves on.
    browse.RefreshCurrent();
  }
  // The appended record is deleted only if Esc ended the walk and no write was counted since it
  // was added. An existing record lock is reused before LockReg is tried.
  if (escaped && appended && cell_writes == writes_before) {
    // Nothing was typed into the new record: take the blank record out again.
    dbf::WorkArea* area = areas.AreaAt(area_number);
    if (area != nullptr && !area->Eof()) {
      dbf::ScopedSelect sel(areas, area_number);
      bool locked = area->table().HoldsRecordLock(area->RecNo()) || LockReg();
      if (locked) {
        Report(area->Delete());
        Report(area->Unlock());
        Report(area->Commit());
        // Moving on after the delete keeps the area off the deleted record, and it falls back to
        // the last record when that runs past the end.
        Report(area->Skip(1));
        if (area->Eof()) Report(area->GoBottom());
      }
    }
  }
  browse.SetColPos(1);
  browse.RefreshAll();
  browse.Stabilize();
}

void ShowNewRow(tui::Browse& browse) {
  // Puts the highlight on the last row the browse shows.
  browse.SetRowPos(browse.RowCount());
  browse.Stabilize();
}

void Apagar(tui::Browse& browse, const std::vector<std::string>& /*columns*/,
            int /*column*/, int /*key*/) {
  dbf::WorkArea* area = TheWorkAreas().Current();
  if (area == nullptr) return;
  // Choice 1 is "Sim". The skip below runs whether or not the record was deleted.
  int choice = tui::Alert("Confirma remover este registro do arquivo?",
                          {"Sim", "Não"_cp});
  if (choice == 1 && !area->Eof() && LockReg()) {
    Report(area->Delete());
    Report(area->Unlock());
    Report(area->Commit());
  }
  Report(area->Skip(1));
  if (area->Eof()) Report(area->GoBottom());
  browse.RefreshAll();
}

void EditarMemo(tui::Browse& browse, const std::vector<std::string>& columns,
                const std::vector<std::string>& titles, int column, int /*key*/,
                const std::vector<std::string>& pictures,
                const std::vector<std::string>& hints) {
  tui::SavedGets saved;
  term::Screen& s = Scr();
  FieldRef field = Resolve(At(columns, column - 1));
  if (!field.ok()) return;
  Value window = Names().Get("AJANELA");
  // When AJANELA is not an array of at least 4 entries, the window is derived from the browse
  // bounds. Entries that are not numbers count as 0.
  int t = browse.top() - 2, l = browse.left() - 2, b = browse.bottom() + 4,
      r = browse.right() + 2;
  if (window.is_array() && window.array().size() >= 4) {
    auto n = [&](int i) {
      const Value& v = window.array()[i];
      return v.is_number() ? static_cast<int>(v.number()) : 0;
    };
    t = n(0), l = n(1), b = n(2), r = n(3);
  }
  std::string saved_screen = s.SaveScreen();
  std::string colour = s.GetColor();
  term::CursorShape shape = s.Cursor();
  s.Clear(t + 1, l + 1, b - 1, r - 1,
          term::ParseColourPair("N/W").value_or(0x70));
  // The upper box shows the first column's value under title 0. The lower box frames the memo
  // editor under the edited column's title, and the editor sits one cell inside that box.
  DeskBoxCor(t + 1, l + 1, t + 3, r - 1, "N/W", "W+/W");
  s.SayColour(t + 1, l + 3, " " + At(titles, 0) + " ", "W+/W");
  std::string first;
  if (!columns.empty()) {
    auto v = expr::Evaluate(columns[0]);
    if (v.ok()) {
      first = pictures.empty() ? tui::EditBuffer::Display(*v, "")
                               : tui::EditBuffer::Display(*v, At(pictures, 0));
    }
  }
  s.SayColour(t + 2, l + 2, first, "N/W");
  DeskBoxCor(t + 4, l + 1, b - 1, r - 1, "N/W", "W+/W");
  s.SayColour(t + 4, l + 3, " " + At(titles, column - 1) + " ", "W+/W");
  s.SayColour(b - 1, r - 29, "Ctrl+W=Grava", "w+/w");
  s.SayColour(b - 1, r - 15, "Esc=Sai", "w+/w");
  s.SayColour(b, l + 1, std::string(std::max(0, r - l - 1), '\xC4'), "N/W");
  std::string hint = At(hints, column - 1);
  if (!base::AllTrim(hint).empty()) MsgRoda(hint, "W+/BG");
  s.SetCursor(term::CursorShape::kNormal);
  Value old = ReadField(field);
  // A memo that is not text starts the editor empty.
  std::string text = old.is_text() ? old.text() : "";
  tui::MemoResult result = tui::MemoEdit(text, t + 5, l + 2, b - 2, r - 2);
  s.SetCursor(shape);
  // The result goes through WriteField, so the same lock and Eof rules apply. The screen and
  // colour are put back after the write.
  WriteField(field, Value::Memo(result.text));
  s.SetColor(colour);
  s.RestoreScreen(saved_screen);
}

}  // namespace vendarim::ui
