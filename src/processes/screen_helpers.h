#pragma once
// Small helpers shared by the process screens built on the browser: field
// texts of work areas, text arrays of the vocabulary lists, clearing rows,
// reporting table errors to the read's error handler, and the modality
// drop-down of the process key forms. Not thread-safe (one thread).

#include <string>
#include <vector>

#include "base/cp850.h"
#include "base/number.h"
#include "dbf/work_area.h"
#include "expr/interpreter.h"
#include "term/terminal.h"
#include "tui/get.h"
#include "tui/read.h"

namespace vendarim::processes::screen {

inline expr::Names &Names() { return expr::Interpreter::Get().names(); }
inline term::Screen &Scr() { return term::TheScreen(); }

inline void Report(const Status &s) {
  if (!s.ok()) tui::ReportError(s);
}

inline std::string Trim(const std::string &s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// The text of a field ("" for a missing area, field or non-text value).
inline std::string TextOf(dbf::WorkArea *area, const char *field) {
  if (area == nullptr) return "";
  auto v = area->GetField(field);
  return v.ok() && v->is_text() ? v->text() : "";
}

inline std::vector<std::string> Texts(const expr::Value &v) {
  std::vector<std::string> out;
  if (!v.is_array()) return out;
  for (const auto &item : v.array())
    out.push_back(item.is_text() ? item.text() : "");
  return out;
}

inline void ClearRows(int top, int bottom) {
  term::Screen &s = Scr();
  for (int r = top; r <= bottom; ++r)
    s.Say(r, 0, std::string(s.MaxCol() + 1, ' '));
}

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

// The modality list box of a key form at (3, 12), its box down to row 14
// and column 39, over the entries of AMODAL.
inline void AddModalityGet(expr::Value *modality) {
  using namespace vendarim::literals;
  tui::ListBoxDef list;
  list.items = Texts(Names().Get("AMODAL"));
  list.bottom = 14;
  list.right = 39;
  list.caption = "&Modalidade";
  list.colours = "R/W, N/W, W+/W, W/N, W+/W, W+/W, GR+/W, N/W+";
  tui::Get get(3, 12, tui::BindValue(modality));
  get.SetListBox(list);
  get.SetHint("USE O CURSOR CIMA/BAIXO E <ENTER>. <ESPAÇO> ABRE LISTA"_cp);
  tui::AddGet(std::move(get));
}

// Hints of a key form on the last row in "W+/BG".
inline tui::ReadOptions HintOptions() {
  tui::ReadOptions options;
  options.hint_row = Scr().MaxRow();
  options.hint_colour = "W+/BG";
  return options;
}

}  // namespace vendarim::processes::screen
