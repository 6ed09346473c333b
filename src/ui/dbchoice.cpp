/*
 * Runs a pick list over the current work area and provides the scroll bar and counted skip that go
 * with it, plus their registration for evaluated text. DbChoice builds a tui::Browse whose skip,
 * go-top and go-bottom callbacks all move one position counter through SkipTb. Before each key it
 * pins that counter against the order's first and last keys and hands it to Rolagem, which draws
 * the thumb and stores its row in YPOS. The private variables DbChoice declares go away when it
 * returns, while the drawn window stays on screen.
 */
#include "ui/dbchoice.h"

#include <cmath>

#include "dbf/key_position.h"
#include "expr/compiler.h"
#include "expr/interpreter.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "tui/browse.h"
#include "ui/error_dialog.h"
#include "ui/routine_args.h"
#include "ui/tables.h"
#include "ui/window_kit.h"

namespace vendarim::ui {
namespace {

using expr::Args;
using expr::Value;

// A RecCount that fails counts as 0, which SkipTb treats as an empty table and Rolagem as too few
// records to need a bar.
long RecordCount(dbf::WorkArea& area) {
  auto count = area.RecCount();
  return count.ok() ? static_cast<long>(*count) : 0;
}

// A non-array gives an empty list, and non-text items become empty strings so the list stays
// parallel to the columns.
std::vector<std::string> TextList(const Value& v) {
  std::vector<std::string> out;
  if (!v.is_array()) return out;
  for (const Value& item : v.array()) out.push_back(item.is_text() ? item.text() : "");
  return out;
}

// F5: freeze the columns up to the current one and show them reversed, or
// unfreeze and go back to the first column.
void FreezeToggle(tui::Browse& browse) {
  if (browse.freeze() == 0) {
    // n is taken before the move right, so the frozen count includes the column that was current
    // when F5 was pressed.
    int n = browse.col_pos();
    browse.Right();
    browse.Stabilize();
    browse.ColourRect(1, n, browse.RowCount(), n, {2, 1});
    browse.SetFreeze(n);
  } else {
    browse.SetFreeze(0);
    browse.PanHome();
    browse.RefreshAll();
  }
}

}  // namespace

void Rolagem(int t, int b, int c, long position, long total) {
  // Example: with t = 11 and b = 17, b - t is 6, so a table of 6 records or fewer gets no bar.
  if (total <= b - t) return;
  term::Screen& s = term::TheScreen();
  // The cursor is saved here and restored at the end, so drawing the bar never moves the caller's
  // cursor.
  const int row = s.Row(), col = s.Col();
  s.DispBegin();
  for (int r = t + 1; r <= b - 1; ++r) s.SayColour(r, c, " ", "W*/N");
  s.SayColour(t, c, std::string(1, kArrowUp), "N*/W");
  s.SayColour(b, c, std::string(1, kArrowDown), "N*/W");
  // h is the number of steps on the track, so the thumb row runs from t + 1 to b - 1. Example: t =
  // 5, b = 15 gives h = 8; position 50 of 100 gives k = round(4.0) = 4, which puts the thumb on
  // row 10.
  const int h = (b - 1) - (t + 1);
  long k = std::lround(static_cast<double>(position) * h / total);
  dbf::WorkArea* area = TheWorkAreas().Current();
  // The ends override the rounding. For example, position 1 of 11 rounds to 1 but is forced to 0.
  // The start test runs first, so a position of 1 or less, or Bof, wins over Eof. With no current
  // area only the position decides.
  if (position - 1 <= 0 || (area != nullptr && area->Bof())) {
    k = 0;
  } else if (position >= total || (area != nullptr && area->Eof())) {
    k = h;
  }
  const int thumb = t + 1 + static_cast<int>(k);
  s.SayColour(thumb, c, std::string(1, kThumb), "N+*/W");
  expr::Interpreter::Get().names().Assign("YPOS", Value::Number(thumb));
  s.DispEnd();
  s.SetPos(row, col);
}

long SkipTb(long n, long* position) {
  dbf::WorkArea* area = TheWorkAreas().Current();
  if (area == nullptr) return 0;
  return SkipTb(*area, n, position);
}

long SkipTb(dbf::WorkArea& area, long n, long* position) {
  // When nothing moves, *position is left unchanged.
  if (RecordCount(area) == 0 || (area.Bof() && area.Eof())) return 0;
  long moved = 0;
  if (n == 0) {
    (void)area.Skip(0);
  } else if (n > 0) {
    // When Skip(1) lands on Eof, the code steps back and does not count that step, so the area
    // stays on the last visible record. Example: 4 visible records starting from the first, with n
    // = 10, moves 3.
    if (area.Eof()) return 0;
    while (moved < n) {
      (void)area.Skip(1);
      if (area.Eof()) {
        (void)area.Skip(-1);
        break;
      }
      ++moved;
    }
  } else {
    // Going back, landing on Bof ends the loop without counting the step, and no step back is
    // taken.
    while (moved > n) {
      (void)area.Skip(-1);
      if (area.Bof()) break;
      --moved;
    }
  }
  if (position != nullptr) *position += moved;
  return moved;
}

int DbChoice(int top, int left, int bottom, int right, std::string_view title,
             const std::vector<std::string>& titles, const std::vector<std::string>& columns,
             const std::vector<std::string>& pictures, const expr::Value& actions) {
  auto& names = expr::Interpreter::Get().names();
  expr::Names::PrivateFrame frame(names);
  // The frame is declared before the work-area check, so these privates also exist, briefly, on
  // the early Esc return.
  frame.Declare("CPSQ", Value::Text(""));
  frame.Declare("YPOS", Value());
  frame.Declare("AJANELA",
                Value::ArrayOf({Value::Number(top), Value::Number(left), Value::Number(bottom),
                                Value::Number(right), Value::Text(std::string(title))}));
  frame.Declare("ABROTINA", actions);
  std::vector<Value> column_values;
  for (const auto& c : columns) column_values.push_back(Value::Text(c));
  frame.Declare("ACAMPOS", Value::ArrayOf(std::move(column_values)));

  dbf::WorkArea* area = TheWorkAreas().Current();
  if (area == nullptr) return term::kKeyEsc;
  term::Screen& s = term::TheScreen();
  TrJanela(top, left, bottom, right, "GR+/R", title, false);

  tui::Browse browse(top + 1, left + 2, bottom - 1, right - 2);
  for (size_t i = 0; i < columns.size(); ++i) {
    // Each column is compiled once. The lambda keeps its own copy of the compiled expression and
    // evaluates it every time the cell is drawn.
    auto compiled = expr::Expression::Compile(columns[i]);
    if (!compiled.ok()) RuntimeErrorDialog(compiled.status().message());
    tui::BrowseColumn column;
    column.heading = i < titles.size() ? titles[i] : "";
    column.picture = i < pictures.size() ? pictures[i] : "";
    column.value = [e = *compiled]() -> Value {
      auto v = e.Evaluate();
      if (!v.ok()) RuntimeErrorDialog(v.status().message());
      return *v;
    };
    browse.AddColumn(std::move(column));
  }
  browse.SetColumnSeparator(" \xB3 ");
  browse.SetColourList(s.GetColor());
  // The callbacks share counter by reference: skips shift it by the records moved, go-top sets it
  // to 1 and go-bottom sets it to RECCOUNT.
  long counter = 1;
  browse.SetSkip([area, &counter](long n) { return SkipTb(*area, n, &counter); });
  browse.SetGoTop([area, &counter] {
    (void)area->GoTop();
    counter = 1;
  });
  browse.SetGoBottom([area, &counter] {
    (void)area->GoBottom();
    counter = RecordCount(*area);
  });

  int key = 0;
  // Only Enter and Esc end the loop, and the key that ended it is returned. Keys not listed in the
  // switch are read and ignored.
  while (key != term::kKeyEnter && key != term::kKeyEsc) {
    if (!browse.stable()) {
      browse.RefreshAll();
      browse.Stabilize();
    }
    const long total = RecordCount(*area);
    // The counter moves by the records skipped, and hidden records are
    // counted in the total: the first and the last record pin it.
    if (auto ends = area->OrdKeyEnds(); ends.ok()) {
      counter = dbf::PinnedPosition(counter, total, ends->first, ends->last);
    }
    // The bar uses the window's inner rows and the column just inside its right edge.
    Rolagem(top + 1, bottom - 1, right - 1, counter, total);
    key = WaitKey();
    switch (key) {
      case term::kKeyDown:
        browse.Down();
        break;
      case term::kKeyUp:
        browse.Up();
        break;
      case term::kKeyPgDn:
        browse.PageDown();
        break;
      case term::kKeyPgUp:
        browse.PageUp();
        break;
      case term::kKeyCtrlPgUp:
        browse.GoTop();
        break;
      case term::kKeyCtrlPgDn:
        browse.GoBottom();
        break;
      case term::kKeyHome:
        browse.Home();
        break;
      case term::kKeyEnd:
        browse.End();
        break;
      case term::kKeyCtrlHome:
        browse.PanHome();
        break;
      case term::kKeyCtrlEnd:
        browse.PanEnd();
        break;
      case term::kKeyF5:
        FreezeToggle(browse);
        break;
      default:
        break;
    }
  }
  return key;
}

void RegisterDbChoice(expr::Registry& registry) {
  // Argument slots 5, 6 and 11 are never read. Slots 7 to 9 are text arrays and slot 10 is passed
  // through unchanged.
  registry.Register("DBCHOICE", [](Args a) -> Result<Value> {
    return Value::Number(DbChoice(ArgInt(a, 0), ArgInt(a, 1), ArgInt(a, 2), ArgInt(a, 3),
                                  ArgText(a, 4), TextList(expr::Arg(a, 7)),
                                  TextList(expr::Arg(a, 8)), TextList(expr::Arg(a, 9)),
                                  expr::Arg(a, 10)));
  });
  registry.Register("ROLAGEM", [](Args a) -> Result<Value> {
    // ROLAGEM reads only slots 0, 2, 3, 5 and 6. The position and total are truncated to whole
    // numbers.
    Rolagem(ArgInt(a, 0), ArgInt(a, 2), ArgInt(a, 3), static_cast<long>(ArgNumber(a, 5)),
            static_cast<long>(ArgNumber(a, 6)));
    return Value();
  });
  registry.Register("SKIPTB", [](Args a) -> Result<Value> {
    // The position comes as a one-element array so the caller sees it move.
    const Value& pos = expr::Arg(a, 1);
    long position = 0;
    if (pos.is_array() && !pos.array().empty() && pos.array()[0].is_number()) {
      position = static_cast<long>(pos.array()[0].number());
    } else if (pos.is_number()) {
      position = static_cast<long>(pos.number());
    }
    long moved = SkipTb(static_cast<long>(ArgNumber(a, 0)), &position);
    // A plain-number position is accepted, but only the array form is written back.
    if (pos.is_array() && !pos.array().empty()) pos.array()[0] = Value::Number(position);
    return Value::Number(moved);
  });
}

}  // namespace vendarim::ui
