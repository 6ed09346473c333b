#pragma once
// Small helpers shared by the process screens built on the browser: field
// reads of work areas that never fail, text arrays of the vocabulary lists,
// clearing rows, reporting table errors to the read's error handler, an
// area put back on its order and record, and the modality drop-down of the
// process key forms. Not thread-safe (one thread).

#include <string>
#include <vector>

#include "base/text.h"
#include "base/cp850.h"
#include "base/date.h"
#include "base/number.h"
#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "term/terminal.h"
#include "tui/get.h"
#include "tui/read.h"
#include "ui/field_values.h"
#include "ui/keep_place.h"
#include "ui/navegar.h"
#include "ui/tables.h"
#include "ui/window_kit.h"

namespace vendarim::processes::screen {

inline expr::Names &Names() { return expr::Interpreter::Get().names(); }
inline term::Screen &Scr() { return term::TheScreen(); }
inline dbf::WorkAreas &Areas() { return ui::TheWorkAreas(); }

inline void Report(const Status &s) {
  if (!s.ok()) tui::ReportError(s);
}

// The text of a field ("" for a missing area, field or non-text value).
inline std::string TextOf(dbf::WorkArea *area, const char *field) {
  if (area == nullptr) return "";
  auto v = area->GetField(field);
  return v.ok() && v->is_text() ? v->text() : "";
}

// Field values of the current record; a missing field, a value of
// another type, or the phantom record reads blank.
inline std::string TextOf(dbf::WorkArea &area, const char *field) {
  return TextOf(&area, field);
}
using ui::DateOf;
using ui::NumberOf;

// `s` cut or filled with blanks to `n` characters.
inline std::string Pad(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

inline std::vector<std::string> Texts(const expr::Value &v) {
  std::vector<std::string> out;
  if (!v.is_array()) return out;
  for (const auto &item : v.array())
    out.push_back(item.is_text() ? item.text() : "");
  return out;
}

// The texts of the array variable `name` (empty when it is not an array).
inline std::vector<std::string> ListOf(const char *name) {
  return Texts(Names().Get(name));
}

// Private variables of the running screen by name.
inline void Set(const char *name, expr::Value v) {
  Names().Assign(name, std::move(v));
}
inline std::string Text(const char *name) { return Names().Text(name); }

using ui::ClearRows;

// Puts an area's order and record back when it goes out of scope.
using ui::KeepPlace;

// The process key of a key form: modality (20 characters) + year + number
// as 3 digits + complement (1 character), the processes' key order.
struct ProcessKey {
  expr::Value modality, number, complement, year;
  std::string Text() const {
    std::string m = modality.is_text() ? modality.text() : "";
    m.resize(20, ' ');
    std::string c = complement.is_text() ? complement.text() : " ";
    c.resize(1, ' ');
    std::string y = year.is_text() ? year.text() : "";
    return m + y + base::StrZero(number.is_number() ? number.number() : 0, 3) +
           c;
  }
};

// The colours of the process forms' list boxes.
inline constexpr char kListColours[] =
    "R/W, N/W, W+/W, W/N, W+/W, W+/W, GR+/W, N/W+";

// The modality list box of a key form at (3, 12), its box down to row 14
// and column 39, over the entries of AMODAL, in `colours`.
inline void AddModalityGet(expr::Value *modality,
                           const std::string &colours = kListColours) {
  using namespace vendarim::literals;
  tui::ListBoxDef list;
  list.items = Texts(Names().Get("AMODAL"));
  list.bottom = 14;
  list.right = 39;
  list.caption = "&Modalidade";
  list.colours = colours;
  tui::Get get(3, 12, tui::BindValue(modality));
  get.SetListBox(list);
  get.SetHint("USE O CURSOR CIMA/BAIXO E <ENTER>. <ESPAÇO> ABRE LISTA"_cp);
  tui::AddGet(std::move(get));
}

// The rest of a key form on row 4: "Nº" at column 1, the number ("999") at
// 4, the complement ("@!") at 7, the slash at `slash_col` and the year
// ("9999") at 10.
inline void AddNumberGets(expr::Value *number, expr::Value *complement,
                          expr::Value *year, int slash_col) {
  using namespace vendarim::literals;
  term::Screen &s = Scr();
  s.Say(4, 1, "Nº"_cp);
  tui::AddGet(tui::Get(4, 4, tui::BindValue(number)).SetPicture("999"));
  tui::AddGet(tui::Get(4, 7, tui::BindValue(complement)).SetPicture("@!"));
  s.Say(4, slash_col, "/");
  tui::AddGet(tui::Get(4, 10, tui::BindValue(year)).SetPicture("9999"));
}

// A check box at (row, 2) on the private variable `var`, in the process
// forms' colours and with their hint.
inline tui::Get *AddCheckBox(int row, const char *var,
                             const std::string &caption) {
  tui::CheckBoxDef def;
  def.caption = caption;
  def.style = "[X ]";
  def.colours = "W+/W, W+/BG, W+/W, W+/W";
  return &tui::AddGet(
      tui::Get(row, 2, tui::BindVariable(var), var)
          .SetCheckBox(std::move(def))
          .SetHint("Marque/Desmarque com a <barra de espaco>, use o cursor."));
}

// The read-only audit columns the supervisor group sees at the right of a
// browse: who changed the row (user and name), on which computer, as which
// network user, and when.
inline void AddAuditColumns(ui::NavegarArgs &a) {
  using namespace vendarim::literals;
  a.titles.insert(a.titles.end(), {"USUÁRIO/SISTEMA"_cp, "COMPUTADOR",
                                   "USUÁRIO/REDE"_cp, "MUDANÇA"_cp});
  a.columns.insert(a.columns.end(), {"LAST_USER+' '+USER(LAST_USER)", "REDECOM",
                                     "REDEUSU", "MUDANCA"});
  a.pictures.insert(a.pictures.end(), {"", "", "", ""});
  a.conditions.insert(a.conditions.end(), {".F.", ".F.", ".F.", ".F."});
}

// Hints of a key form on the last row in "W+/BG".
inline tui::ReadOptions HintOptions() {
  tui::ReadOptions options;
  options.hint_row = Scr().MaxRow();
  options.hint_colour = "W+/BG";
  return options;
}

}  // namespace vendarim::processes::screen
