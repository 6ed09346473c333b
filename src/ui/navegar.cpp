/*
 * Runs the table browser that scripts start with NAVEGAR and NAVEGAR2. A Browser draws its window
 * and builds a tui::Browse whose columns evaluate compiled column expressions in the browser's
 * work area, then loops reading keys until the script name LEXT turns true. Run declares the names
 * it shares with the action blocks it calls (ACAMPOS, ABROTINA, CPSQ, NTOTAL or NTOTAL2, LEXT and
 * others) in a private frame, so blocks and loop read and change the same values. Each pass
 * refreshes an unstable browse, checks the quick-search text, pins the scroll-bar counter and
 * dispatches one key to moves, insert/edit/delete, filter, order, freeze or quick search.
 * LiveBrowses keeps a stack of running browses so BrowseOf and CurrentBrowse can find a Browse
 * from its script object, and FilterCondition and QuoteText build the FOR conditions that
 * FilterBuilder turns into a temporary order.
 */
#include "ui/navegar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

#include "base/text.h"
#include "base/cp850.h"
#include "base/date.h"
#include "dbf/key_position.h"
#include "dbf/work_areas.h"
#include "expr/compiler.h"
#include "expr/interpreter.h"
#include "term/keys.h"
#include "term/sound.h"
#include "term/terminal.h"
#include "tui/achoice.h"
#include "tui/alert.h"
#include "tui/edit_buffer.h"
#include "tui/read.h"
#include "ui/dbchoice.h"
#include "ui/editing.h"
#include "ui/navegar_context.h"
#include "ui/getcalc.h"
#include "ui/routine_args.h"
#include "ui/tables.h"
#include "ui/window_kit.h"
#include "ui/rights.h"

namespace vendarim::ui {

using namespace vendarim::literals;
using expr::Value;

namespace {

term::Screen& Scr() { return term::TheScreen(); }
// The browser's names live in the interpreter's name table; Run opens a private frame on it for
// each run.
expr::Names& Names() { return expr::Interpreter::Get().names(); }

// Browse objects of the running browsers, innermost last.
struct Live {
  // Used only as an identity: BrowseOf compares it by address and nothing here dereferences it.
  const expr::Object* object;
  // Points at the Browser's browse_, which outlives the LiveScope that pushed this entry.
  tui::Browse* browse;
};
// A function-local static, so the stack exists on first use; LiveScope pushes and pops entries in
// strict nesting order, so a nested browser sits above its caller.
std::vector<Live>& LiveBrowses() {
  static std::vector<Live> live;
  return live;
}

// Ties a browse's entry in LiveBrowses to a scope: Run makes one right after creating browse_, and
// pop_back takes the innermost entry off when Run returns.
class LiveScope {
 public:
  explicit LiveScope(tui::Browse& b) {
    // The object's address is the key; BrowseOf matches a script's value by that same pointer.
    Value v = b.AsObject();
    LiveBrowses().push_back({v.object_ptr().get(), &b});
  }
  ~LiveScope() { LiveBrowses().pop_back(); }
};

// Wraps each string as a text value, in order, for names such as ACAMPOS and for block arguments.
Value TextArray(const std::vector<std::string>& items) {
  std::vector<Value> v;
  v.reserve(items.size());
  for (const auto& s : items) v.push_back(Value::Text(s));
  return Value::ArrayOf(std::move(v));
}

// An index past the end yields an empty string, so short titles, pictures or hints lists act as
// blanks instead of failing.
std::string At(const std::vector<std::string>& v, size_t i) {
  return i < v.size() ? v[i] : std::string();
}

// The background letters of a colour pair ("N/W" -> "W").
std::string Background(const std::string& pair) {
  // Keeps the letters after the slash up to the first comma, dropping blanks, '*' and '+': "W+/B*,
  // N/W" gives "B"; no slash, or nothing left, gives "N".
  size_t slash = pair.find('/');
  std::string bg;
  if (slash == std::string::npos) return "N";
  for (char c : pair.substr(slash + 1)) {
    if (c != ' ' && c != '*' && c != '+' && c != ',') bg += c;
    if (c == ',') break;
  }
  return bg.empty() ? "N" : bg;
}

// Only failures reach the error box; an ok status is ignored, so every dbf call can be wrapped in
// it.
void Report(const Status& s) {
  if (!s.ok()) tui::ReportError(s);
}

// Truncates toward zero before printing, so 12.9 gives "12" and -3.7 gives "-3"; used for numeric
// keys, search text and filter values.
std::string Digits(double n) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.0f", std::trunc(n));
  return buf;
}

// Declared ahead because Insert reads AMESSAGE through it; the definition follows Run.
std::vector<std::string> Texts(const Value& v);

class Browser {
 public:
  // Holds a copy of the arguments, so Run may clear paint_only and footers for the nested form
  // without touching the caller's.
  Browser(const NavegarArgs& a, bool nested) : a_(a), nested_(nested) {}
  bool Run();

 private:
  // Looks the area up by the number Run saved, not by the current selection; callers check for
  // null.
  dbf::WorkArea* Area() { return TheWorkAreas().AreaAt(area_); }
  long SkipRows(long n);
  void CountTotal();
  long Total();
  void PinPosition();
  void DrawWindow();
  void DrawKeyLine();
  void DrawScrollBar();
  void Dispatch(int key);
  void Insert(int key);
  void Enter(int key);
  void Delete(int key);
  void QuickSearch(int key);
  void QuickSearchCheck();
  void Freeze();
  void OrderChooser();
  void FilterBuilder();
  void Marquee();
  Value CallArgs4(int key);
  Value ActionEntry(size_t i);
  size_t ActionCount();
  void CallAction(const Value& block, std::vector<Value> args);
  // Quick search needs the search frame and an active order (an order number above 0).
  bool QuickSearchOn() {
    return !a_.no_search && Area() != nullptr && Area()->OrdNumber() > 0;
  }
  void WriteSearchText();
  char ColumnType(int column);

  NavegarArgs a_;
  bool nested_;
  // The work area selected when Run started; column evaluations, moves and the scroll bar all go
  // through it.
  int area_ = 0;
  // Order put back on exit, and when the outer browser clears its filter.
  int start_order_ = 0;
  int t_ = 0, l_ = 0, b_ = 0, r_ = 0;
  // Rows the footings take: the most ';'-separated lines in any footer; the window's frame stops
  // this many rows above the bottom.
  int footer_lines_ = 0;
  // The sunken pair derives from dark_'s background and draws the search and filter frames.
  std::string light_, dark_, sunken_light_, sunken_dark_;
  std::unique_ptr<tui::Browse> browse_;
  // One compiled expression per column; a column that fails to compile keeps its default entry.
  std::vector<expr::Expression> compiled_;
  // One flag per column, so a failing column shows its error once rather than on every redraw.
  std::vector<bool> reported_;
  // Runs from 1 up to Total(); SkipRows, the page callback and QuickSearch move it, and
  // PinPosition corrects it each pass.
  long pos_ = 1;  // scroll-bar position counter
  // Set by the first CountTotal; only the nested browser uses it, to skip later counts.
  bool counted_ = false;
  // Replaced in Run by the row under the window, capped at the screen's last row.
  int key_row_ = 24;
};

// The browse's skip callback: moves the record pointer by up to n rows, returns how many it really
// moved and adds the same to pos_.
long Browser::SkipRows(long n) {
  dbf::WorkArea* area = Area();
  if (area == nullptr) return 0;
  long done = 0;
  // A skip of 0 rereads the current record in place (unless at Eof), so the browse sees fresh
  // field values.
  if (n == 0) {
    if (!area->Eof()) Report(area->GoTo(area->RecNo()));
    return 0;
  }
  // A skip that runs into an end stands on that end: the counter says so.
  bool end = false;
  if (n > 0) {
    // At Eof there is no row to move from, so nothing moves and the counter stays.
    if (area->Eof()) return 0;
    while (done < n) {
      Report(area->Skip(1));
      // Stepping past the last record lands on Eof; stepping back keeps the pointer on the last
      // real record and that step is not counted, e.g. n=3 from the second-to-last record returns
      // 1.
      if (area->Eof()) {
        Report(area->Skip(-1));
        end = true;
        break;
      }
      ++done;
    }
  } else {
    while (done > n) {
      Report(area->Skip(-1));
      // The step that met Bof is not counted and the loop stops there.
      if (area->Bof()) {
        end = true;
        break;
      }
      --done;
    }
  }
  pos_ += done;
  // With pos_ 7 and n=-10 from the third record of the order, two steps move, the third meets Bof,
  // and pos_ becomes 1, not 5.
  if (end) pos_ = n > 0 ? Total() : 1;
  return done;
}

// NTOTAL is what the scroll bar needs, at a cost that does not grow with the
// table: the exact count of a small order, an estimate from the index pages
// of a large one (dbf::WorkArea::OrdKeyCountEstimate).
void Browser::CountTotal() {
  // The nested browser counts its keys once, when it starts.
  if (nested_ && counted_) return;
  // Set before the area check, so a nested browser with no area also counts only once.
  counted_ = true;
  dbf::WorkArea* area = Area();
  long total = 0;
  if (area != nullptr) {
    // An estimate failure leaves the total at 0 instead of stopping the browser.
    auto n = area->OrdKeyCountEstimate();
    if (n.ok()) total = static_cast<long>(*n);
  }
  // Stored in a script name, not a field, so action blocks can read or replace it; nested and
  // outer browsers keep separate totals.
  Names().Assign(nested_ ? "NTOTAL2" : "NTOTAL", Value::Number(total));
}

// Reads the name as it is now, so a block that reassigns NTOTAL changes the scroll bar and the end
// checks.
long Browser::Total() {
  return static_cast<long>(Names().Number(nested_ ? "NTOTAL2" : "NTOTAL"));
}

// The counter moved by the records skipped; an estimated NTOTAL may not
// match those moves, so the first and the last record pin it to 1 and
// NTOTAL, and a record in between stays inside.
void Browser::PinPosition() {
  dbf::WorkArea* area = Area();
  if (area == nullptr) return;
  auto ends = area->OrdKeyEnds();
  // Without the order's first and last keys nothing is pinned and the counter stays as moved.
  if (!ends.ok()) return;
  pos_ = dbf::PinnedPosition(pos_, Total(), ends->first, ends->last);
}

// Draws a blank line ending in "Esc Saída ", then plain labels, then the key names over their
// first letters in the bright colour; labels sit at fixed columns except Esc, which follows the
// right edge.
void Browser::DrawKeyLine() {
  if (a_.no_key_line) return;
  term::Screen& s = Scr();
  int row = key_row_;
  int cols = s.Cols();
  std::string tail = "Esc Saída "_cp;
  // Padding to the screen's width puts the tail at the last column; max(0, ...) covers a screen
  // narrower than the tail.
  std::string line(std::max(0, cols - static_cast<int>(tail.size())), ' ');
  line += tail;
  s.SayColour(row, 0, line, "N/N*");
  // The labels come first so that "Ins" and "Del" written after them overwrite the first letters
  // of "Insere" and "Deleta"; this order of calls is needed.
  s.SayColour(row, 1, "Insere Deleta       Edita", "N/N*");
  s.SayColour(row, 19, "<┘"_cp, "W+/N*");
  s.SayColour(row, 1, "Ins", "W+/N*");
  s.SayColour(row, 8, "Del", "W+/N*");
  s.SayColour(row, s.MaxCol() - 9, "Esc", "W+/N*");
  s.SayColour(row, 37, "F3", "W+/N*");
  s.SayColour(row, 46, "F4", "W+/N*");
  s.SayColour(row, 54, "F5", "W+/N*");
  s.SayColour(row, 39, "Filtro", "N/N*");
  s.SayColour(row, 48, "Ordem", "N/N*");
  s.SayColour(row, 56, "Congela/Desc.", "N/N*");
  // The nested browser shows F2 when BPRN holds anything but nil or blank text; the outer one only
  // when its print routine is a block.
  bool print = nested_ ? !Names().Get("BPRN").is_nil() &&
                             !(Names().Get("BPRN").is_text() &&
                               base::AllTrim(Names().Get("BPRN").text()).empty())
                       : a_.print_routine.is_block();
  if (print) {
    s.SayColour(row, 27, "F2", "W+/N*");
    s.SayColour(row, 29, "Imprime", "N/N*");
  }
}

void Browser::DrawWindow() {
  // The frame stops above the footing rows; with search on, the browse area and the "Busca Rápida"
  // frame are drawn as sunken boxes inside it.
  Win(t_, l_, b_ - footer_lines_, r_, a_.title, light_, dark_);
  Scr().SetColor(dark_ + "," + light_);
  if (!a_.no_search) {
    DeskBoxCor(t_ + 1, l_ + 1, b_ - 4, r_ - 1, sunken_light_, sunken_dark_);
    FrameCor(b_ - 3, l_ + 1, b_ - 1, r_ - 1, "Busca Rápida"_cp, 3,
             sunken_light_, sunken_dark_);
  }
}

void Browser::DrawScrollBar() {
  // The bar runs in the column inside the right border, between the browse's first and last rows;
  // they go into NROLL1/NROLL2 and NROLC1/NROLC2 where scripts can read them.
  int top = a_.no_search ? t_ + 1 : t_ + 2;
  int bottom = a_.no_search ? b_ - 1 : b_ - 5;
  int col = r_ - 1;
  Names().Assign("NROLL1", Value::Number(top));
  Names().Assign("NROLC1", Value::Number(col));
  Names().Assign("NROLL2", Value::Number(bottom));
  Names().Assign("NROLC2", Value::Number(col));
  // Rolagem runs with the browser's area selected.
  dbf::ScopedSelect sel(TheWorkAreas(), area_);
  Rolagem(top, bottom, col, pos_, Total());
}

size_t Browser::ActionCount() {
  // ABROTINA holds the action blocks as Insert, Enter and Delete index it: 0 insert, 1 edit, 2
  // delete, 3 memo edit; it is read from the name each time, so a block may replace the list.
  Value list = Names().Get("ABROTINA");
  return list.is_array() ? list.array().size() : 0;
}

Value Browser::ActionEntry(size_t i) {
  Value list = Names().Get("ABROTINA");
  // A non-array or a missing entry yields nil, which callers treat as "no block".
  if (!list.is_array() || i >= list.array().size()) return Value();
  return list.array()[i];
}

void Browser::CallAction(const Value& block, std::vector<Value> args) {
  // An entry that is not a block is skipped without a word; a block's failure goes to the error
  // box and its result is dropped.
  if (!block.is_block()) return;
  auto r = expr::CallBlock(block, std::move(args));
  if (!r.ok()) Report(r.status());
}

// Ins: with no action list the default Inserir runs (the nested browser only with the insert
// right); a first entry that is not a block runs Inserir behind the right for both forms; a block
// is called with the browse object, ACAMPOS or ACAMPOS2, column and key.
void Browser::Insert(int key) {
  int col = browse_->col_pos();
  Value entry = ActionEntry(0);
  Value obj = browse_->AsObject();
  Value cols = Names().Get(nested_ ? "ACAMPOS2" : "ACAMPOS");
  if (ActionCount() == 0) {
    if (!nested_ || ui::BrowseAllows(ui::BrowseRight::kInsert)) {
      // The nested row entry shows the calling screen's hints (AMESSAGE).
      Inserir(*browse_, a_.columns, col, key, a_.pictures, a_.validations,
              a_.titles, a_.conditions, false,
              nested_ ? Texts(Names().Get("AMESSAGE")) : a_.hints);
    }
  } else if (!entry.is_block()) {
    if (ui::BrowseAllows(ui::BrowseRight::kInsert)) {
      Inserir(*browse_, a_.columns, col, key, a_.pictures, a_.validations,
              a_.titles, a_.conditions, false,
              nested_ ? Texts(Names().Get("AMESSAGE")) : a_.hints);
    }
  } else if (!nested_ || ui::BrowseAllows(ui::BrowseRight::kInsert)) {
    CallAction(entry, {obj, cols, Value::Number(col), Value::Number(key)});
  }
  // Whichever branch ran, a record may have been added, so the layout and rows are refreshed and
  // the total recounted (the nested browser skips recounts after its first).
  browse_->Configure();
  browse_->RefreshAll();
  CountTotal();
}

void Browser::Enter(int key) {
  int col = browse_->col_pos();
  Value obj = browse_->AsObject();
  Value cols = Names().Get(nested_ ? "ACAMPOS2" : "ACAMPOS");
  std::string column = At(a_.columns, col - 1);
  bool memo = IsMemoColumn(column);
  // Memo columns use entry 3 of ABROTINA and other columns entry 1; with a list of two entries a
  // memo column gets nil and falls to the last branch.
  size_t index = memo ? 3 : 1;
  Value entry = ActionEntry(index);
  bool list_empty = ActionCount() == 0;
  bool has_entry = ActionCount() > index;
  auto run_default = [&] {
    if (memo) {
      EditarMemo(*browse_, a_.columns, a_.titles, col, key, a_.pictures,
                 a_.hints);
    } else {
      Editar(*browse_, a_.columns, col, key, a_.pictures, a_.validations,
             a_.conditions, a_.hints);
    }
  };
  if (list_empty) {
    run_default();
  } else if (entry.is_block()) {
    // A memo block gets titles before column and key, and in the nested browser also the pictures
    // last; a plain block gets the pictures last.
    if (memo) {
      std::vector<Value> args = {obj, cols, TextArray(a_.titles),
                                 Value::Number(col), Value::Number(key)};
      if (nested_) args.push_back(TextArray(a_.pictures));
      CallAction(entry, std::move(args));
    } else {
      CallAction(entry, {obj, cols, Value::Number(col), Value::Number(key),
                         TextArray(a_.pictures)});
    }
  } else if (!(nested_ && has_entry)) {
    if (ui::BrowseAllows(ui::BrowseRight::kEdit)) run_default();
  }
  // Only the current row is refreshed and nothing is recounted.
  browse_->RefreshCurrent();
}

// Same three branches as Insert, with ABROTINA entry 2, Apagar and the delete right.
void Browser::Delete(int key) {
  int col = browse_->col_pos();
  Value entry = ActionEntry(2);
  Value obj = browse_->AsObject();
  Value cols = Names().Get(nested_ ? "ACAMPOS2" : "ACAMPOS");
  if (ActionCount() == 0) {
    if (!nested_ || ui::BrowseAllows(ui::BrowseRight::kDelete)) {
      Apagar(*browse_, a_.columns, col, key);
    }
  } else if (!entry.is_block()) {
    if (ui::BrowseAllows(ui::BrowseRight::kDelete)) {
      Apagar(*browse_, a_.columns, col, key);
    }
  } else if (!nested_ || ui::BrowseAllows(ui::BrowseRight::kDelete)) {
    CallAction(entry, {obj, cols, Value::Number(col), Value::Number(key)});
  }
  // The whole page is refreshed and stabilized at once, so a removed row leaves no gap, and then
  // the total is recounted.
  browse_->RefreshAll();
  browse_->Stabilize();
  CountTotal();
}

// Blanks a field as wide as the current key plus one (10 plus one when the key is not text), then
// writes CPSQ there; a numeric CPSQ of 0 shows as blank.
void Browser::WriteSearchText() {
  if (a_.no_search) return;
  dbf::WorkArea* area = Area();
  int width = 10;
  if (area != nullptr) {
    auto key = area->OrdKeyVal();
    if (key.ok() && key->is_text())
      width = static_cast<int>(key->text().size());
  }
  term::Screen& s = Scr();
  s.SayColour(b_ - 2, l_ + 3, std::string(width + 1, ' '), sunken_light_);
  Value cpsq = Names().Get("CPSQ");
  std::string text = cpsq.is_number()
                         ? (cpsq.number() == 0 ? "" : Digits(cpsq.number()))
                         : (cpsq.is_text() ? cpsq.text() : "");
  s.SayColour(b_ - 2, l_ + 3, text, sunken_light_);
}

// Step 2 of every pass: the search text is kept only while the current key
// still begins with it.
void Browser::QuickSearchCheck() {
  if (!QuickSearchOn()) return;
  auto key = Area()->OrdKeyVal();
  if (!key.ok() || !key->is_text()) return;
  Value cpsq = Names().Get("CPSQ");
  // A numeric CPSQ is not checked here; QuickSearch keeps it in step itself.
  if (!cpsq.is_text()) return;
  // The trimmed key is compared with the text as a prefix: CPSQ "AB" stays on key " ABC ", but
  // once the pointer moves to "ACME" it is cleared and the field redrawn.
  std::string k = base::AllTrim(key->text());
  if (k.compare(0, cpsq.text().size(), cpsq.text()) != 0) {
    Names().Assign("CPSQ", Value::Text(""));
    WriteSearchText();
  }
}

// Any key not handled elsewhere edits the search text CPSQ, soft-seeks it in the current order and
// keeps it only while the found key still begins with it.
void Browser::QuickSearch(int key) {
  if (!QuickSearchOn()) return;
  dbf::WorkArea* area = Area();
  auto current = area->OrdKeyVal();
  if (!current.ok()) return;
  if (!current->is_text() && !current->is_number()) return;
  bool numeric = current->is_number();
  // Text keys cap the search at the key's width; numeric keys at the digits of the current key
  // value, e.g. 2 characters while standing on key 57.
  int key_len =
      current->is_text() ? static_cast<int>(current->text().size()) : 0;
  if (numeric) key_len = static_cast<int>(Digits(current->number()).size());
  Value cpsq_value = Names().Get("CPSQ");
  std::string cpsq;
  // CPSQ is handled as text whatever its type; a number 0 stands for empty.
  if (cpsq_value.is_number()) {
    cpsq = cpsq_value.number() == 0 ? "" : Digits(cpsq_value.number());
  } else if (cpsq_value.is_text()) {
    cpsq = cpsq_value.text();
  }
  if (key == term::kKeyBackspace) {
    if (!cpsq.empty()) cpsq.pop_back();
  } else if ((key >= 46 && key <= 57) || (key >= 65 && key <= 122)) {
    if (static_cast<int>(cpsq.size()) < key_len) {
      cpsq += base::ToUpper(static_cast<char>(key));
    }
  }
  // Numeric orders seek atof of the text, which stops at the first non-digit: "12/3" seeks 12.
  Value seek =
      numeric ? Value::Number(std::atof(cpsq.c_str())) : Value::Text(cpsq);
  // Empty text goes to the top; a soft seek past every key lands at Eof, so the pointer goes to
  // the last record instead.
  if (cpsq.empty()) {
    Report(area->GoTop());
  } else {
    Report(area->Seek(seek, /*soft=*/true));
    if (area->Eof()) Report(area->GoBottom());
  }
  // The counter takes the found key's estimated number, given the current total; a failure or 0
  // gives 1.
  auto no = area->OrdKeyNoEstimate(static_cast<uint32_t>(std::max(0L, Total())));
  pos_ = no.ok() && *no > 0 ? static_cast<long>(*no) : 1;
  browse_->RefreshAll();
  browse_->Stabilize();
  auto now = area->OrdKeyVal();
  std::string shown;
  if (now.ok()) {
    if (now->is_text()) shown = base::AllTrim(now->text());
    if (now->is_number()) shown = Digits(now->number());
  }
  // If the found key does not begin with the text, the text is dropped whole: typing "ZZ" when the
  // last key is "YAK" leaves CPSQ empty with the pointer on "YAK".
  if (shown.compare(0, cpsq.size(), cpsq) != 0) cpsq.clear();
  // CPSQ keeps the order's type: a number for numeric orders, where 0 means empty, and text
  // otherwise.
  if (numeric) {
    Names().Assign("CPSQ",
                   Value::Number(cpsq.empty() ? 0 : std::atof(cpsq.c_str())));
  } else {
    Names().Assign("CPSQ", Value::Text(cpsq));
  }
  WriteSearchText();
}

// F5 toggles: with no frozen columns it steps right, colours column n's cells with pair {2,1} and
// freezes through n, the column that was current; pressing again unfreezes and pans home.
void Browser::Freeze() {
  if (browse_->freeze() == 0) {
    int n = browse_->col_pos();
    browse_->Right();
    browse_->Stabilize();
    browse_->ColourRect(1, n, browse_->RowCount(), n, {2, 1});
    browse_->SetFreeze(n);
  } else {
    browse_->SetFreeze(0);
    browse_->PanHome();
    browse_->RefreshAll();
  }
}

// F4 lists each order as its name and key; in the outer browser, field names inside the key are
// replaced by their column titles.
void Browser::OrderChooser() {
  dbf::WorkArea* area = Area();
  if (area == nullptr) return;
  // A nested browser without search offers no order choice.
  if (nested_ && a_.no_search) return;
  if (area->OrdCount() < 2) {
    MsgBox("Não há outras chaves/ordens de pesquisa para este arquivo"_cp);
    return;
  }
  std::vector<std::string> entries;
  size_t longest = 0;
  for (int i = 1; i <= area->OrdCount(); ++i) {
    std::string key = area->OrdKey(i);
    if (!nested_) {
      for (size_t c = 0; c < a_.columns.size(); ++c) {
        const std::string& from = a_.columns[c];
        if (from.empty()) continue;
        std::string to = At(a_.titles, c);
        // The search resumes after the inserted title, so a title containing the field name is not
        // replaced again: column COD titled "COD.CLI" turns key "COD+NOME" into "COD.CLI+NOME".
        for (size_t p = key.find(from); p != std::string::npos;
             p = key.find(from, p + to.size())) {
          key.replace(p, from.size(), to);
        }
      }
      entries.push_back(area->OrdName(i) + ":" + " " + key + " ");
    } else {
      entries.push_back(" " + area->OrdName(i) + ": " + key + " ");
    }
    longest = std::max(longest, entries.back().size());
  }
  term::Screen& s = Scr();
  std::string saved = s.SaveScreen();
  std::string colour = s.GetColor();
  // The box grows with the list and its longest entry but stops at row 22 and column 78: 3 orders
  // with a longest entry of 20 give rows 10 to 14 and columns 25 to 67.
  int bottom = std::min(22, 11 + static_cast<int>(entries.size()));
  int right = std::min(78, 47 + static_cast<int>(longest));
  TrJanela(10, 25, bottom, right, "W+/G", "Classificação"_cp, true);
  s.SetColor("W+/G, GR+/R");
  tui::ChoiceOptions options;
  // Starts on the current order; an order of 0 starts on the first line.
  options.initial = std::max(1, area->OrdNumber());
  int chosen = tui::AChoice(11, 26, bottom - 1, right - 1, entries, options);
  s.RestoreScreen(saved);
  s.SetColor(colour);
  // Esc (0) or the order already in force changes nothing here, but the pointer still goes to the
  // top below.
  if (chosen > 0 && chosen != area->OrdNumber()) {
    Report(area->SetOrder(chosen));
    // The outer browser then creates a temporary additive TEMP order from the chosen order's key
    // and FOR condition.
    if (!nested_) {
      dbf::OrderSpec spec;
      spec.tag = "TEMP";
      spec.key = area->OrdKey();
      spec.for_cond = area->OrdFor();
      spec.temporary = true;
      spec.additive = true;
      Report(area->OrdCreate(spec));
    }
    CountTotal();
  }
  // Always back to the top with the counter at 1, since positions counted in the old order no
  // longer hold.
  Report(area->GoTop());
  pos_ = 1;
  browse_->RefreshAll();
}

// Types a column by evaluating it on the current record in the browser's area: 'N' for a number,
// 'D' for a date, and 'C' for text, any other type, a bad index or a failed evaluation.
char Browser::ColumnType(int column) {
  if (column < 1 || column > static_cast<int>(compiled_.size())) return 'C';
  dbf::ScopedSelect sel(TheWorkAreas(), area_);
  auto v = compiled_[column - 1].Evaluate();
  if (!v.ok()) return 'C';
  if (v->is_number()) return 'N';
  if (v->is_date()) return 'D';
  return 'C';
}

// Reads one drop-down list at (row, col) of `width` columns; 0 for none or
// Esc (*esc tells which).
int DropDown(int row, int col, int width, const std::vector<std::string>& items,
             bool* esc) {
  // The list box writes the chosen item's number into this value; callers take it as 1-based.
  Value choice = Value::Number(0);
  tui::SavedGets saved;
  tui::ListBoxDef def;
  def.items = items;
  int last = Scr().MaxRow();
  // The list drops below the field, one row per item, but never past the screen's last row.
  def.bottom = std::min(last, row + 1 + static_cast<int>(items.size()));
  def.right = col + width - 1;
  def.colours = "R/W, N/W, W+/W, W/N, W+/W, W+/W, GR+/W, N/W+";
  tui::Get get(row, col, tui::BindValue(&choice));
  get.SetListBox(def);
  tui::AddGet(std::move(get));
  tui::Read();
  *esc = term::TheKeyboard().LastKey() == term::kKeyEsc;
  if (*esc) return 0;
  return choice.is_number() ? static_cast<int>(choice.number()) : 0;
}

// Reads one value at (row, col); false after Esc.
bool ReadValue(int row, int col, Value* value, const std::string& picture) {
  tui::SavedGets saved;
  tui::Get get(row, col, tui::BindValue(value));
  get.SetPicture(picture);
  tui::AddGet(std::move(get));
  tui::Read();
  // Any key but Esc that ends the read counts as accepting the value written through the binding.
  return term::TheKeyboard().LastKey() != term::kKeyEsc;
}

// F3: shrinks the browse to make room for a filter frame, asks for a column, an operator and one
// or two values, and turns them into a FOR condition on a temporary TEMP order.
void Browser::FilterBuilder() {
  dbf::WorkArea* area = Area();
  if (area == nullptr) return;
  term::Screen& s = Scr();
  std::string colour = s.GetColor();
  s.SetColor("W+/W, W+/N,,,W/N");
  // The key line is saved here and put back when the filter is cleared and after the loop.
  std::string key_line = s.SaveRegion(key_row_, 0, key_row_, s.MaxCol());
  int b = b_;
  int l = l_;
  if (!a_.no_search)
    DeskBoxCor(t_ + 1, l_ + 1, b - 5, r_ - 1, sunken_light_, sunken_dark_);
  FrameCor(b - 4, l + 1, b - 1, r_ - 1, "Filtragem de dados", 3, sunken_light_,
           sunken_dark_);
  browse_->SetBottom(b - 6);  // lays the browse out anew and redraws it all
  browse_->Stabilize();
  s.SayColour(b - 3, l + 2, "Campo filtrado", sunken_light_);
  s.SayColour(b - 3, l + 22, "Condição#1"_cp, sunken_light_);
  s.SayColour(b - 3, l + 35, "Valor#1", sunken_light_);
  s.SayColour(b - 3, l + 46, "Condição#2"_cp, sunken_light_);
  s.SayColour(b - 3, l + 58, "Valor#2", sunken_light_);

  std::string condition;
  int column = 0;
  char type = 'C';
  Value value1;
  while (true) {
    bool esc = false;
    MsgM("Escolha o campo que deseja filtrar");
    column = DropDown(b - 2, l + 2, 19, a_.titles, &esc);
    // No column chosen clears the filter: back to the start order (order 1 for the nested
    // browser), window and key line redrawn, the browse at its normal height, then top, counter 1
    // and a recount.
    if (column == 0) {
      tui::Alert("FILTRO SERÁ LIMPO!"_cp);
      Report(nested_ ? area->SetOrder(1) : area->SetOrder(start_order_));
      DrawWindow();
      browse_->SetBottom(a_.no_search ? b_ : b_ - 4);
      browse_->Configure();
      s.RestoreRegion(key_row_, 0, key_row_, s.MaxCol(), key_line);
      Report(area->GoTop());
      pos_ = 1;
      CountTotal();
      browse_->RefreshAll();
      s.SetColor(colour);
      return;
    }
    std::string title = At(a_.titles, column - 1);
    std::string expression = At(a_.columns, column - 1);
    type = ColumnType(column);
    std::string op1;
    if (type == 'C') {
      // Text columns: the nested browser offers only "contains"; the outer one also "empty" and
      // "not empty".
      if (nested_) {
        op1 = "CONTEM";
        s.SayColour(b - 2, l + 22, "contenha", sunken_light_);
        MsgM("Campo " + title + " contenha a palavra...");
      } else {
        MsgM(
            "Escolha: campo contém determinada palavra; é vazio ou não vazio"_cp);
        int c = DropDown(b - 2, l + 22, 11,
                         {"Contém   "_cp, "Vazio    ", "Não vazio"_cp}, &esc);
        // Esc on the operator goes back to choosing a column; no choice ends the loop with no
        // condition, so no order is made.
        if (esc) continue;
        if (c == 0) break;
        op1 = c == 1 ? "CONTEM" : c == 2 ? "VAZIO" : "NAOVAZIO";
      }
    } else {
      // Numbers and dates share six operators; the chosen position picks the operator, with '#'
      // standing for "diferente".
      static const char* kOps[] = {"=", ">", ">=", "<", "<=", "#"};
      MsgM("ESCOLHA: Campo " + title + " seja =, >, >=, <, <= ou diferente de");
      int c = DropDown(b - 2, l + 22, 11,
                       {"=        ", ">        ", ">=       ", "<        ",
                        "<=       ", "diferente"},
                       &esc);
      if (esc) continue;
      if (c == 0) break;
      op1 = kOps[c - 1];
    }
    if (op1 == "CONTEM") {
      // A 25-blank text gives the get its width; the value scrolls in 10 columns unless the outer
      // browser's column has its own picture.
      value1 = Value::Text(std::string(25, ' '));
      // The nested browser always scrolls the value in 10 columns.
      std::string pic = nested_ ? "" : At(a_.pictures, column - 1);
      if (pic.empty()) pic = "@S10";
      if (!ReadValue(b - 2, l + 35, &value1, pic)) {
        // Esc on the word ends a nested browser altogether through LEXT and returns at once; the
        // outer one goes back to choosing a column.
        if (nested_) {
          Names().Assign("LEXT", Value::Logical(true));
          s.SetColor(colour);
          return;
        }
        continue;
      }
      MsgM("FILTRO: Campo " + title + " contenha a palavra " +
           base::AllTrim(value1.text()));
    } else if (type == 'D') {
      // Dates start from an empty Date; numbers as a whole number read through a 10-digit picture.
      value1 = Value::FromDate(base::Date());
      if (!ReadValue(b - 2, l + 35, &value1, "")) continue;
    } else if (type == 'N') {
      value1 = Value::Number(0, 10, 0);
      if (!ReadValue(b - 2, l + 35, &value1, "@R 9999999999")) continue;
    }
    std::string op2;
    Value value2;
    // Only numbers and dates get an optional second comparison; Esc or no choice there, or Esc on
    // its value, leaves just the first.
    if (type == 'D' || type == 'N') {
      std::string line = "FILTRO: " + title + " " + op1 + " " +
                         (type == 'D' ? tui::EditBuffer::Display(value1, "")
                                      : Digits(value1.number()));
      MsgM(line + " e... insira um valor ou tecle [ESC]");
      static const char* kOps[] = {"=", ">", ">=", "<", "<=", "#"};
      int c = DropDown(b - 2, l + 46, 11,
                       {"=        ", ">        ", ">=       ", "<        ",
                        "<=       ", "diferente"},
                       &esc);
      if (!esc && c > 0) {
        op2 = kOps[c - 1];
        value2 = type == 'D' ? Value::FromDate(base::Date())
                             : Value::Number(0, 10, 0);
        if (!ReadValue(b - 2, l + 58, &value2,
                       type == 'N' ? "@R 9999999999" : "")) {
          op2.clear();
        }
      }
    }
    // FilterCondition gives empty text for input it cannot express, and the loop ends either way.
    condition = FilterCondition(expression, type, op1, value1, op2, value2);
    break;
  }
  s.RestoreRegion(key_row_, 0, key_row_, s.MaxCol(), key_line);
  if (!condition.empty() && column > 0) {
    std::string previous = area->OrdFor();
    // The nested browser joins the current FOR condition before the length check and the outer one
    // after it: a new 200-character condition over an old 100-character one is dropped when nested
    // and kept when outer.
    if (nested_ && !previous.empty()) condition += " .AND. " + previous;
    if (condition.size() <= 250) {
      if (!nested_ && !previous.empty()) condition += " .AND. " + previous;
      std::string expression = At(a_.columns, column - 1);
      dbf::OrderSpec spec;
      spec.tag = "TEMP";
      if (type == 'C') {
        // Text keys are upper-cased; a typed value of 200 or more characters keys on the field's
        // first 200 characters only.
        bool long_value = value1.is_text() && value1.text().size() >= 200;
        spec.key = long_value ? "UPPER(LEFT(" + expression + ", 200))"
                              : "UPPER(" + expression + ")";
      } else if (type == 'D') {
        // Dates are keyed as DTOS text, so the TEMP order sorts by date.
        spec.key = "DTOS(" + expression + ")";
      } else {
        spec.key = expression;
      }
      spec.for_cond = condition;
      spec.temporary = true;
      spec.additive = true;
      Report(area->OrdCreate(spec));
      // The new order starts at the top with the counter at 1 and a fresh total.
      Report(area->GoTop());
      pos_ = 1;
      CountTotal();
      browse_->RefreshAll();
    }
  }
  s.SetColor(colour);
}

// A key of 0: when a picture shows the current text cell shorter than its trimmed value, the whole
// value scrolls through the cell with MoveStr, then screen and cursor are put back.
void Browser::Marquee() {
  int col = browse_->col_pos();
  if (col < 1 || col > static_cast<int>(compiled_.size())) return;
  Value v;
  {
    // The ScopedSelect ends with this block, so the value is read in the browser's area before any
    // drawing.
    dbf::ScopedSelect sel(TheWorkAreas(), area_);
    auto r = compiled_[col - 1].Evaluate();
    if (!r.ok()) return;
    v = *r;
  }
  if (!v.is_text()) return;
  std::string trimmed = base::AllTrim(v.text());
  std::string picture = At(a_.pictures, col - 1);
  // Without a picture, shown is the text itself (trimmed for the outer browser), never shorter
  // than the trimmed value, so the check below returns.
  std::string shown = picture.empty() ? (nested_ ? v.text() : trimmed)
                                      : tui::EditBuffer::Display(v, picture);
  if (trimmed.size() <= shown.size()) return;
  term::Screen& s = Scr();
  std::string saved = s.SaveScreen();
  int row = browse_->CurrentRowScreen();
  int cell = browse_->CurrentCellColumn();
  int cur_row = s.Row(), cur_col = s.Col();
  // The cell as drawn: a column wider than the browse is cut at its edge.
  int width = std::min(static_cast<int>(shown.size()), browse_->CurrentCellWidth());
  MoveStr(trimmed, row, cell, width, 0.2);
  s.RestoreScreen(saved);
  s.SetPos(cur_row, cur_col);
}

// Cursor keys move the browse; F2 to F5, Esc, Ins, Enter and Del go to their handlers; 0 runs the
// marquee and every other code goes to quick search.
void Browser::Dispatch(int key) {
  tui::Browse& b = *browse_;
  switch (key) {
    case term::kKeyDown:
      b.Down();
      return;
    case term::kKeyUp:
      b.Up();
      return;
    case term::kKeyPgDn:
      b.PageDown();
      return;
    case term::kKeyPgUp:
      b.PageUp();
      return;
    case term::kKeyCtrlPgDn:
      b.GoBottom();
      return;
    case term::kKeyCtrlPgUp:
      b.GoTop();
      return;
    case term::kKeyRight:
      b.Right();
      return;
    case term::kKeyLeft:
      b.Left();
      return;
    case term::kKeyHome:
      b.Home();
      return;
    case term::kKeyEnd:
      b.End();
      return;
    case term::kKeyCtrlLeft:
      b.PanLeft();
      return;
    case term::kKeyCtrlRight:
      b.PanRight();
      return;
    case term::kKeyCtrlHome:
      b.PanHome();
      return;
    case term::kKeyCtrlEnd:
      b.PanEnd();
      return;
    case term::kKeyF2: {
      Value routine = a_.print_routine;
      // The nested browser's print routine is taken from BPRN at the moment of the key.
      if (nested_) routine = Names().Get("BPRN");
      if (routine.is_block()) {
        CallAction(routine,
                   {b.AsObject(), Names().Get(nested_ ? "ACAMPOS2" : "ACAMPOS"),
                    Value::Number(b.col_pos()), Value::Number(key)});
      }
      return;
    }
    case term::kKeyF5:
      Freeze();
      return;
    case term::kKeyF4:
      OrderChooser();
      return;
    case term::kKeyF3:
      FilterBuilder();
      return;
    case term::kKeyEsc:
      // Esc only sets LEXT; the loop ends at its next test, and an action block can end the
      // browser the same way.
      Names().Assign("LEXT", Value::Logical(true));
      return;
    case term::kKeyIns:
      Insert(key);
      return;
    case term::kKeyEnter:
      Enter(key);
      return;
    case term::kKeyDel:
      Delete(key);
      return;
    case 0:
      Marquee();
      return;
    default:
      QuickSearch(key);
      return;
  }
}

// Sets up names, window and browse, then loops until LEXT; returns true on every path, including
// the no-area and paint-only ones.
bool Browser::Run() {
  dbf::WorkAreas& areas = TheWorkAreas();
  expr::Names::PrivateFrame frame(Names());
  tui::SavedGets saved_gets;
  term::Screen& s = Scr();
  std::string start_colour = s.GetColor();
  // The area selected at the start is the browser's for the whole run.
  area_ = areas.selected();

  t_ = a_.top;
  l_ = a_.left;
  b_ = a_.bottom;
  r_ = a_.right;
  light_ = a_.light.empty() ? "W+/W" : a_.light;
  dark_ = a_.dark.empty() ? "N/W" : a_.dark;
  // A dark pair "N/W" gives background "W", so the sunken pair is "N/W" for light and "W+/W" for
  // dark.
  std::string bg = Background(dark_);
  sunken_light_ = "N/" + bg;
  sunken_dark_ = bg + "+/" + bg;
  std::string browse_colour =
      a_.browse_colour.empty() ? "W+/W, N/W+*,,,W/N" : a_.browse_colour;
  // A nested browser is never paint-only and shows no footings.
  if (nested_) {
    a_.paint_only = false;
    a_.footers.clear();
  }
  // The key line goes right under the window, or on the last row if the window reaches it: a
  // bottom of 23 or 24 on a 25-row screen both give row 24.
  key_row_ = std::min(b_ + 1, s.MaxRow());

  // The browser context.
  if (nested_) {
    // Each form declares the names it alone uses; OTBRX2, which the nested browser sets to its own
    // object, is declared only by the outer one.
    frame.Declare("OTBRX", Value());
    frame.Declare("ACAMPOS2", TextArray(a_.columns));
    frame.Declare("NTOTAL2", Value::Number(0));
  } else {
    frame.Declare("OTBRX", Value());
    frame.Declare("OTBRX2", Value());
    frame.Declare("NTOTAL", Value::Number(0));
  }
  frame.Declare("ACAMPOS", TextArray(a_.columns));
  // ABROTINA copies the action list; Insert, Enter and Delete read the name, not a_.actions, so a
  // block's change takes effect.
  frame.Declare("ABROTINA", Value::ArrayOf(a_.actions));
  // AWST holds the last key read, set before each dispatch.
  frame.Declare("AWST", Value::Number(0));
  frame.Declare("LEXT", Value::Logical(false));
  frame.Declare("CPSQ", Value::Text(""));
  frame.Declare("AJANELA",
                Value::ArrayOf({Value::Number(t_), Value::Number(l_),
                                Value::Number(b_), Value::Number(r_)}));
  // NST tells scripts the key line's row.
  frame.Declare("NST", Value::Number(key_row_));
  frame.Declare("YPOS", Value::Number(0));
  frame.Declare("NROLL1", Value::Number(0));
  frame.Declare("NROLC1", Value::Number(0));
  frame.Declare("NROLL2", Value::Number(0));
  frame.Declare("NROLC2", Value::Number(0));
  BrowserContextScope context({.titles = a_.titles,
                               .columns = a_.columns,
                               .pictures = a_.pictures,
                               .validations = a_.validations,
                               .conditions = a_.conditions,
                               .hints = a_.hints,
                               .nested = nested_,
                               .stores = a_.stores});

  dbf::WorkArea* area = Area();
  // With no area selected nothing is drawn and the run ends at once, still returning true.
  if (area == nullptr) return true;
  start_order_ = area->OrdNumber();

  // A footer "Total;R$" takes 2 rows; the largest count over all footers is kept.
  for (const auto& f : a_.footers) {
    footer_lines_ =
        std::max(footer_lines_,
                 1 + static_cast<int>(std::count(f.begin(), f.end(), ';')));
  }
  DrawWindow();
  DrawKeyLine();
  if (!a_.hints.empty()) {
    MsgRoda("OBSERVE AS DICAS DE PREENCHIMENTO DOS CAMPOS AQUI NESTA LINHA",
            "W+/BG");
  }

  // The browse rectangle lies inside the border; with search on it moves in one more row and
  // column and ends 4 rows above the bottom to leave room for the search frame.
  int bt = a_.no_search ? t_ + 1 : t_ + 2;
  int bb = a_.no_search ? b_ : b_ - 4;
  int bl = a_.no_search ? l_ + 1 : l_ + 2;
  int br = a_.no_search ? r_ - 1 : r_ - 2;
  if (nested_) --br;
  browse_ = std::make_unique<tui::Browse>(bt, bl, bb, br);
  tui::Browse& browse = *browse_;
  // Registered only once browse_ exists; the entry comes off when Run returns, before the Browser
  // and its browse are destroyed.
  LiveScope live(browse);
  Names().Assign(nested_ ? "OTBRX2" : "OTBRX", browse.AsObject());
  // These callbacks keep pos_ in step with the moves the browse asks for: top sets 1, bottom sets
  // Total().
  browse.SetSkip([this](long n) { return SkipRows(n); });
  browse.SetGoTop([this] {
    if (Area() != nullptr) Report(Area()->GoTop());
    pos_ = 1;
  });
  browse.SetGoBottom([this] {
    if (Area() != nullptr) Report(Area()->GoBottom());
    pos_ = Total();
  });
  // An order with no record (or whose last one was just taken out) shows
  // no row at all, not the blank record past its end.
  browse.SetEmpty([this] { return Area() == nullptr || Area()->Eof(); });
  // Pages move from the record shown at the screen's edge: a record others
  // add or delete among the shown ones never pushes a page past records
  // not yet shown.
  browse.SetPlaces(
      [this] { return Area() != nullptr ? static_cast<long>(Area()->RecNo()) : 0L; },
      [this](long place, long rows) {
        dbf::WorkArea* area = Area();
        // Fails when the place is 0, cannot be reached or lands at Eof; otherwise the counter
        // moves by the rows paged.
        if (area == nullptr || place <= 0 || !area->GoTo(static_cast<uint32_t>(place)).ok() ||
            area->Eof()) {
          return false;
        }
        pos_ += rows;
        return true;
      });
  compiled_.resize(a_.columns.size());
  reported_.assign(a_.columns.size(), false);
  for (size_t i = 0; i < a_.columns.size(); ++i) {
    // A column that fails to compile is reported here and flagged, so its value function does not
    // report it again.
    auto c = expr::Expression::Compile(a_.columns[i]);
    if (c.ok()) {
      compiled_[i] = *c;
    } else {
      Report(c.status());
      reported_[i] = true;
    }
    tui::BrowseColumn col;
    col.heading = At(a_.titles, i);
    col.picture = At(a_.pictures, i);
    col.footing = At(a_.footers, i);
    // Evaluates with the browser's area selected, whatever a script selected meanwhile; an error
    // shows once per column and the cell shows empty text.
    col.value = [this, i]() -> Value {
      dbf::ScopedSelect sel(TheWorkAreas(), area_);
      auto v = compiled_[i].Evaluate();
      if (v.ok()) return *v;
      if (!reported_[i]) {
        reported_[i] = true;
        Report(v.status());
      }
      return Value::Text("");
    };
    browse.AddColumn(std::move(col));
  }
  browse.SetHeadingSeparator("─┼─"_cp);
  browse.SetColumnSeparator(" │ "_cp);
  browse.SetFootingSeparator(!a_.footers.empty() && !nested_ ? "─┼─"_cp
                                                             : "─┴─"_cp);
  browse.SetColourList(dark_ + "," + light_);
  if (!nested_) s.SayColour(t_ + 2, r_, "┤"_cp, dark_);
  CountTotal();
  pos_ = 1;
  // Only the nested browser starts at the top; the outer one leaves the record pointer where the
  // caller left it.
  if (nested_) {
    Report(area->GoTop());
    browse.GoTop();
  }
  browse.Stabilize();
  // Paint-only: the browse is drawn once and the run ends with the start order and area put back.
  if (a_.paint_only) {
    Report(area->SetOrder(start_order_));
    areas.SelectNumber(area_);
    return true;
  }

  while (!Names().Logical("LEXT")) {
    s.SetColor(browse_colour);
    // With an active order every row is refreshed; with order 0 only the current one.
    if (!browse.stable()) {
      if (Area() != nullptr && Area()->OrdNumber() > 0) {
        browse.RefreshAll();
      } else {
        browse.RefreshCurrent();
      }
      browse.Stabilize();
    }
    QuickSearchCheck();
    long total = Total();
    // Tones 1000 at the top and 500 at the bottom; the outer browser also resets the counter at
    // the top and stays silent when the total is 0 or 1.
    if (browse.hit_top() && (nested_ || total > 1)) {
      if (!nested_) pos_ = 1;
      term::Tone(1000, 1);
    } else if (browse.hit_bottom() && (nested_ || total > 1)) {
      term::Tone(500, 1);
    }
    PinPosition();
    DrawScrollBar();
    int key = WaitKey(3);
    // AWST gets the key before dispatch, so the handlers' blocks can read it.
    Names().Assign("AWST", Value::Number(key));
    // The browser's area is selected again before each key, so every handler starts in it.
    areas.SelectNumber(area_);
    Dispatch(key);
    int col = browse.col_pos();
    // After each key, the current column's hint, if any, goes on the hint line and the cursor is
    // put back.
    if (!a_.hints.empty() && !At(a_.hints, col - 1).empty()) {
      int row = s.Row(), c = s.Col();
      MsgRoda(At(a_.hints, col - 1), "W+/BG");
      s.SetPos(row, c);
    }
  }
  // On leaving, the start order and area come back; only the outer browser restores the start
  // colour.
  if (Area() != nullptr) Report(Area()->SetOrder(start_order_));
  areas.SelectNumber(area_);
  if (!nested_) s.SetColor(start_colour);
  return true;
}

// Lists of texts from an array argument.
std::vector<std::string> Texts(const Value& v) {
  std::vector<std::string> out;
  // A non-array gives an empty list; non-text items become empty strings, so positions stay
  // aligned with the other lists.
  if (!v.is_array()) return out;
  for (const auto& item : v.array())
    out.push_back(item.is_text() ? item.text() : "");
  return out;
}

// Maps the script's positional arguments 0 to 19 onto the fields; the action list is kept only
// when argument 10 is an array.
NavegarArgs FromArgs(expr::Args a) {
  NavegarArgs n;
  n.top = ArgInt(a, 0);
  n.left = ArgInt(a, 1);
  n.bottom = ArgInt(a, 2);
  n.right = ArgInt(a, 3);
  n.title = ArgText(a, 4);
  n.light = ArgText(a, 5);
  n.dark = ArgText(a, 6);
  n.titles = Texts(expr::Arg(a, 7));
  n.columns = Texts(expr::Arg(a, 8));
  n.pictures = Texts(expr::Arg(a, 9));
  if (expr::Arg(a, 10).is_array()) n.actions = expr::Arg(a, 10).array();
  n.validations = Texts(expr::Arg(a, 11));
  n.conditions = Texts(expr::Arg(a, 12));
  n.browse_colour = ArgText(a, 13);
  n.print_routine = expr::Arg(a, 14);
  n.no_search = ArgLogical(a, 15);
  n.hints = Texts(expr::Arg(a, 16));
  n.no_key_line = ArgLogical(a, 17);
  n.paint_only = ArgLogical(a, 18);
  n.footers = Texts(expr::Arg(a, 19));
  return n;
}

}  // namespace

// Each call builds a fresh Browser; the nested form serves NAVEGAR2.
bool Navegar(const NavegarArgs& args) { return Browser(args, false).Run(); }
bool Navegar2(const NavegarArgs& args) { return Browser(args, true).Run(); }

// Wraps a C++ callback as a script function value whose result is always nil.
expr::Value MakeAction(std::function<void(expr::Args)> fn) {
  return Value::FromFunction(
      [fn = std::move(fn)](expr::Args a) -> Result<Value> {
        fn(a);
        return Value();
      });
}

// Finds the running browse whose script object has this address; a browse whose Run has ended is
// no longer found.
tui::Browse* BrowseOf(const expr::Value& object) {
  if (!object.is_object()) return nullptr;
  for (const auto& l : LiveBrowses()) {
    if (l.object == object.object_ptr().get()) return l.browse;
  }
  return nullptr;
}

// The innermost running browse, or null when none runs.
tui::Browse* CurrentBrowse() {
  return LiveBrowses().empty() ? nullptr : LiveBrowses().back().browse;
}

// Quotes text as a script literal: single quotes if it has none, else double quotes if it has
// none, else a sum with CHR(39) for each single quote, e.g. a'b"c gives ('a'+CHR(39)+'b"c').
std::string QuoteText(const std::string& text) {
  if (text.find('\'') == std::string::npos) return "'" + text + "'";
  if (text.find('"') == std::string::npos) return "\"" + text + "\"";
  std::string out = "(";
  size_t start = 0;
  while (true) {
    size_t q = text.find('\'', start);
    out += "'" +
           text.substr(start,
                       q == std::string::npos ? std::string::npos : q - start) +
           "'";
    if (q == std::string::npos) break;
    out += "+CHR(39)+";
    start = q + 1;
  }
  return out + ")";
}

namespace {

// Builds one comparison; an unknown operator or a value of the wrong type gives empty text. Dates
// compare as DTOS text and numbers as whole digits: NUM, ">=", 12.7 gives "NUM>=12".
std::string Comparison(const std::string& expression, char type,
                       const std::string& op, const Value& value) {
  static const char* kOps[] = {"=", ">", ">=", "<", "<=", "#"};
  if (std::find(std::begin(kOps), std::end(kOps), op) == std::end(kOps))
    return "";
  if (type == 'D') {
    if (!value.is_date()) return "";
    std::string ymd = base::Dtos(value.date());
    return "DTOS(" + expression + ")" + op + "'" + ymd + "'";
  }
  if (!value.is_number()) return "";
  return expression + op + Digits(value.number());
}

}  // namespace

// Text columns: CONTEM gives 'WORD'$FIELD with the word trimmed and upper-cased, and VAZIO and
// NAOVAZIO test EMPTY. Numbers and dates: PRECO, 'N', ">", 10, "<=", 50 gives "PRECO>10 .AND.
// PRECO<=50".
std::string FilterCondition(const std::string& expression, char type,
                            const std::string& op1, const Value& value1,
                            const std::string& op2, const Value& value2) {
  if (expression.empty()) return "";
  if (type == 'C') {
    if (op1 == "VAZIO") return "EMPTY(" + expression + ")";
    if (op1 == "NAOVAZIO") return "!EMPTY(" + expression + ")";
    if (op1 != "CONTEM" || !value1.is_text()) return "";
    return QuoteText(base::Upper(base::AllTrim(value1.text()))) + "$" + expression;
  }
  std::string first = Comparison(expression, type, op1, value1);
  if (first.empty()) return "";
  if (op2.empty()) return first;
  // A missing or empty second date keeps just the first comparison instead of failing.
  if (type == 'D' && (!value2.is_date() || value2.date().empty())) return first;
  std::string second = Comparison(expression, type, op2, value2);
  return second.empty() ? first : first + " .AND. " + second;
}

// Binds the script names to these functions; NAVEGAR2 also clears paint-only and footers before
// running.
void RegisterBrowser(expr::Registry& registry) {
  registry.Register("NAVEGAR", [](expr::Args a) -> Result<Value> {
    return Value::Logical(Navegar(FromArgs(a)));
  });
  registry.Register("NAVEGAR2", [](expr::Args a) -> Result<Value> {
    NavegarArgs n = FromArgs(a);
    n.paint_only = false;
    n.footers.clear();
    return Value::Logical(Navegar2(n));
  });
  registry.Register("EDITAR", [](expr::Args a) -> Result<Value> {
    // When BrowseArg finds no browse in the arguments, the call does nothing and returns nil; the
    // column argument defaults to 1.
    tui::Browse* b = BrowseArg(a);
    if (b == nullptr) return Value();
    Editar(*b, Texts(expr::Arg(a, 1)), ArgInt(a, 2, 1), ArgInt(a, 3),
           Texts(expr::Arg(a, 4)), Texts(expr::Arg(a, 5)),
           Texts(expr::Arg(a, 6)), Texts(expr::Arg(a, 7)));
    return Value();
  });
  registry.Register("INSERIR", [](expr::Args a) -> Result<Value> {
    tui::Browse* b = BrowseArg(a);
    if (b == nullptr) return Value();
    Inserir(*b, Texts(expr::Arg(a, 1)), ArgInt(a, 2, 1), ArgInt(a, 3),
            Texts(expr::Arg(a, 4)), Texts(expr::Arg(a, 5)),
            Texts(expr::Arg(a, 6)), Texts(expr::Arg(a, 7)), ArgLogical(a, 8),
            Texts(expr::Arg(a, 9)));
    return Value();
  });
  registry.Register("APAGAR", [](expr::Args a) -> Result<Value> {
    tui::Browse* b = BrowseArg(a);
    if (b == nullptr) return Value();
    Apagar(*b, Texts(expr::Arg(a, 1)), ArgInt(a, 2, 1), ArgInt(a, 3));
    return Value();
  });
  registry.Register("EDITARMEMO", [](expr::Args a) -> Result<Value> {
    tui::Browse* b = BrowseArg(a);
    if (b == nullptr) return Value();
    EditarMemo(*b, Texts(expr::Arg(a, 1)), Texts(expr::Arg(a, 2)),
               ArgInt(a, 3, 1), ArgInt(a, 4), Texts(expr::Arg(a, 5)),
               Texts(expr::Arg(a, 6)));
    return Value();
  });
  registry.Register("GETCALC", [](expr::Args a) -> Result<Value> {
    // GETCALC and GETCALCAPPLYKEY act only when argument 0 is a get that GetOf recognises.
    if (tui::Get* g = tui::GetOf(expr::Arg(a, 0))) GetCalc(*g);
    return Value();
  });
  registry.Register("GETCALCAPPLYKEY", [](expr::Args a) -> Result<Value> {
    if (tui::Get* g = tui::GetOf(expr::Arg(a, 0)))
      GetCalcApplyKey(*g, ArgInt(a, 1));
    return Value();
  });
}

}  // namespace vendarim::ui
