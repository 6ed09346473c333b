#pragma once
// Small helpers shared by the process screens built on the browser: field
// reads of work areas that never fail, text arrays of the vocabulary lists,
// clearing rows, reporting table errors to the read's error handler, an
// area put back on its order and record, the fields of the process key
// forms, and the pieces the opening and edit forms share (list fields,
// S/N answers, their windows, the responsible's CPF check). Not
// thread-safe (one thread).

#include <string>
#include <vector>

#include "base/text.h"
#include "base/cp850.h"
#include "base/date.h"
#include "base/number.h"
#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "processes/process_key.h"
#include "term/terminal.h"
#include "tui/get.h"
#include "tui/read.h"
#include "ui/audit_columns.h"
#include "ui/cgc.h"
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

// The fields of a process key form; Text() is their process key.
struct KeyFields {
  expr::Value modality, number, complement, year;
  std::string Text() const {
    return ProcessKey(modality.is_text() ? modality.text() : "",
                      year.is_text() ? year.text() : "",
                      number.is_number() ? static_cast<int>(number.number()) : 0,
                      complement.is_text() ? complement.text() : " ");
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

// The scope list of the process forms.
inline const std::vector<std::string> &ScopeTexts() {
  static const std::vector<std::string> texts = {"NACIONAL     ",
                                                 "INTERNACIONAL"};
  return texts;
}

// A drop-down list on the private variable `var` over `items`, its box
// down to (`bottom`, `right`), in the process forms' list colours.
inline tui::Get &ListField(int row, int col, const char *var,
                           std::vector<std::string> items, int bottom,
                           int right, const std::string &caption,
                           const std::string &hint) {
  tui::ListBoxDef def;
  def.items = std::move(items);
  def.bottom = bottom;
  def.right = right;
  def.caption = caption;
  def.colours = kListColours;
  return tui::AddGet(tui::Get(row, col, tui::BindVariable(var), var)
                         .SetListBox(std::move(def))
                         .SetHint(hint));
}

// A one-letter answer of the process forms: upper-cased, then accepted
// only as S or N.
inline bool YesNo(tui::Get &g) {
  expr::Value v = g.VarGet();
  std::string s = base::Upper(v.is_text() ? v.text() : "");
  g.VarPut(expr::Value::Text(s));
  g.Reset();
  return s == "S" || s == "N";
}

// The windows of the opening and edit forms below the key window; for
// direct contracting also the legal basis window.
inline void DrawFormWindows(bool direct) {
  using namespace vendarim::literals;
  ui::Win(6, 0, 8, 79, "PROCESSO ADMINISTRATIVO");
  ui::Win(9, 0, 11, 79, "DOTAÇÃO ORÇAMENTÁRIA"_cp);
  ui::Win(12, 0, 22, 79, "OBJETO");
  ui::Win(23, 0, 26, 79, "ESPECIALIDADE");
  ui::Win(27, 0, 30, 79, "EXIGÊNCIA DE GARANTIA"_cp);
  if (direct) {
    ui::Win(31, 0, 34, 79,
            "FUNDAMENTAÇÃO DA "_cp + base::AllTrim(Text("CLICITA")));
  }
}

// The responsible's CPF of the process forms: blank (nobody held the post
// on that date) or right check digits; wrong ones get the CPF alert.
inline bool ResponsibleCpfValid(tui::Get &g) {
  expr::Value v = g.VarGet();
  std::string cpf = v.is_text() ? v.text() : "";
  return base::AllTrim(cpf).empty() || ui::Cgc(cpf);
}

// Esc after a refused CPF leaves the refused text in CRESPC: after the
// read, such a text goes back to `before`, so only a CPF that passes its
// check digits reaches the record.
inline void DropRefusedCpf(const expr::Value &before) {
  std::string cpf = Text("CRESPC");
  if (!base::AllTrim(cpf).empty() && !ui::CgcDigitsOk(cpf))
    Names().Assign("CRESPC", before);
}

// Hints of a key form on the last row in "W+/BG".
inline tui::ReadOptions HintOptions() {
  tui::ReadOptions options;
  options.hint_row = Scr().MaxRow();
  options.hint_colour = "W+/BG";
  return options;
}

}  // namespace vendarim::processes::screen
