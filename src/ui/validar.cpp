/*
 * Checks a form field against the keys of another table. The field's buffer becomes a code, which
 * is sought in the chosen order. When the code is empty or not found, the user may open a look-up
 * window that browses the table. Validar declares the private CPSQ, and Fpesq, called back by the
 * browse as its user routine, reads and rewrites it as the quick-search text. KeyValue and KeyText
 * evaluate the current order's key expression, so the seek and the search box follow the key's
 * real type and width. RegisterValidation exposes VALIDAR and FPESQ to evaluated text.
 */
#include "ui/validar.h"

#include <string>

#include "base/text.h"
#include "base/cp850.h"
#include "base/number.h"
#include "expr/compiler.h"
#include "expr/interpreter.h"
#include "term/keys.h"
#include "term/sound.h"
#include "term/terminal.h"
#include "tui/alert.h"
#include "tui/browse.h"
#include "tui/table_browser.h"
#include "ui/cgc.h"
#include "ui/dbchoice.h"
#include "ui/error_dialog.h"
#include "ui/routine_args.h"
#include "ui/tables.h"
#include "ui/window_kit.h"

namespace vendarim::ui {
namespace {

using namespace vendarim::literals;
using expr::Args;
using expr::Value;

// The quick search writes here, inside the "Busca Rápida" box.
constexpr int kSearchRow = 19;
constexpr int kSearchCol = 13;

// A picture that asks for digits only ("9999", "@K 999") holds a code that
// is compared zero-filled; one with separators or functions is taken as
// typed.
bool NumericPicture(const std::string& picture) {
  // Example: "999" gives true. "99/99" contains '/' and "@!" has no '9', so both give false.
  return picture.find('9') != std::string::npos &&
         picture.find_first_of(",.-/@") == std::string::npos;
}

// The key value of the current record, from the order's key expression so
// that past the end it is the blank key of full length.
Value KeyValue(dbf::WorkArea& area) {
  // The key expression is compiled on every call. A compile or evaluation failure gives nil, which
  // KeyText turns into empty text.
  auto key = expr::Expression::Compile(area.OrdKey());
  if (!key.ok()) return Value();
  // Field names in the key resolve against the selected area, so `area` is selected through a
  // guard object while the key is evaluated.
  dbf::ScopedSelect select(TheWorkAreas(), area.number());
  auto v = key->Evaluate();
  return v.ok() ? *v : Value();
}

// Numbers are formatted by base::Str with the value's own width and decimals, so a numeric key
// keeps its column width in the search box and in the chosen code.
std::string KeyText(dbf::WorkArea& area) {
  Value v = KeyValue(area);
  if (v.is_nil()) return "";
  if (v.is_text()) return v.text();
  if (v.is_number()) return base::Str(v.number(), v.width(), v.decimals());
  return v.Describe();
}

// Text "begins with" as the system's = compares: every text begins with
// the empty text.
bool BeginsWith(const std::string& text, const std::string& prefix) {
  // compare(0, n, prefix) looks at most n characters of text, so a text shorter than prefix never
  // matches: "AL" does not begin with "ALFA".
  return text.compare(0, prefix.size(), prefix) == 0;
}

// Pads with blanks to at least `width`, so a short key overwrites the tail of a longer one shown
// before. A longer text is shown whole.
void ShowSearchArea(const std::string& text, size_t width) {
  std::string shown = text;
  shown.resize(std::max(width, text.size()), ' ');
  term::TheScreen().Say(kSearchRow, kSearchCol, shown);
}

// The look-up window over `area`: returns the last key of its browse (Enter
// or Esc). The area is left on the record the browse ended on.
int LookUp(dbf::WorkArea& area, const ValidarOptions& options) {
  // Outer box rows 7 to 21, browse box rows 8 to 17, and search frame rows 18 to 20 with its title
  // at the right (align 3). The browse itself sits at rows 9 to 16, columns 8 to 72.
  term::Screen& s = term::TheScreen();
  Win(7, 5, 21, 75, "PESQUISA BANCO DE DADOS", "B+/B", "N/B", "W/B");
  DeskBoxCor(8, 6, 17, 74, "B+/B", "N/B");
  FrameCor(18, 6, 20, 74, "Busca Rápida"_cp, 3, "B+/B", "N/B", "W/B");
  (void)area.GoTop();
  // The colour in force is kept for restoring after the browse. This pair is also handed to the
  // browse below through SetColourList.
  std::string colour = s.SetColor("W+/B,N/W");

  std::vector<std::string> fields = options.fields;
  // With no fields given, every field of the structure becomes a column, in structure order.
  if (fields.empty()) {
    for (const auto& f : area.structure()) fields.push_back(f.name);
  }
  tui::Browse browse(9, 8, 16, 72);
  for (size_t i = 0; i < fields.size(); ++i) {
    auto compiled = expr::Expression::Compile(fields[i]);
    if (!compiled.ok()) RuntimeErrorDialog(compiled.status().message());
    tui::BrowseColumn column;
    // Headings fall back to the field text when there are fewer titles than fields.
    column.heading = i < options.titles.size() ? options.titles[i] : fields[i];
    // Each column holds its own compiled expression and evaluates it on the selected area's
    // current record whenever the browse paints a cell.
    column.value = [e = *compiled]() -> Value {
      auto v = e.Evaluate();
      if (!v.ok()) RuntimeErrorDialog(v.status().message());
      return *v;
    };
    browse.AddColumn(std::move(column));
  }
  // An empty heading separator draws no line under the headings. Columns and footings are parted
  // by one blank.
  browse.SetHeadingSeparator("");
  browse.SetColumnSeparator(" ");
  browse.SetFootingSeparator(" ");
  browse.SetColourList(s.GetColor());
  browse.SetSkip([&area](long n) {
    long position = 0;
    return SkipTb(area, n, &position);
  });
  browse.SetGoTop([&area] { (void)area.GoTop(); });
  browse.SetGoBottom([&area] { (void)area.GoBottom(); });

  tui::TableBrowserOptions run;
  // Each browse event goes to Fpesq. Its 0 ends the browse, and any other value keeps it running.
  run.routine = [](tui::BrowseMode mode, int column) {
    return Fpesq(static_cast<int>(mode), column) == 0 ? tui::BrowseAction::kEnd
                                                      : tui::BrowseAction::kGoOn;
  };
  // The table counts as empty when its record count cannot be read, is zero, or when the area
  // stands at both Bof and Eof.
  run.empty = [&area] {
    auto count = area.RecCount();
    return !count.ok() || *count == 0 || (area.Bof() && area.Eof());
  };
  tui::RunTableBrowser(browse, run);
  s.SetColor(colour);
  // Validar tells Enter from Esc by this key.
  return term::TheKeyboard().LastKey();
}

}  // namespace

bool Validar(tui::Get& get, const ValidarOptions& options) {
  auto& names = expr::Interpreter::Get().names();
  // CPSQ is declared in a private frame for this call, so Fpesq, called from inside the browse,
  // reads and writes the same quick-search text.
  expr::Names::PrivateFrame frame(names);
  frame.Declare("CPSQ", Value::Text(""));
  dbf::WorkAreas& areas = TheWorkAreas();
  // An alias that cannot be selected gives false at once, before any order or field is touched.
  if (!areas.SelectAlias(options.alias).ok()) return false;
  dbf::WorkArea& area = *areas.Current();

  const std::string buffer = get.Buffer();
  // Example: buffer " 10" with picture "999" gives StrZero(10, 3) = "010". With "@!", the buffer
  // "AL        " gives "AL". The zero-fill applies only to character fields.
  std::string code = (get.Type() == 'C' && NumericPicture(get.picture()))
                         ? base::StrZero(base::Val(buffer), static_cast<int>(buffer.size()))
                         : base::AllTrim(buffer);

  // Every path restores this order, including the look-up path, which restores it both before and
  // after the window.
  const int previous_order = area.OrdNumber();
  (void)area.SetOrder(options.order);
  bool result = false;
  bool assign = true;
  // Codes of numeric keys are looked up by their value.
  const bool numeric_key = KeyValue(area).is_number();
  // Example: with a VAL(CODIGO) key, KeyValue is a number, so the code "010" is sought as 10. An
  // empty code is never sought and goes straight to the question.
  const Value sought = numeric_key ? Value::Number(base::Val(code)) : Value::Text(code);
  if (!code.empty() && area.Seek(sought).ok() && area.Found()) {
    result = true;
  } else if (tui::Alert("Deseja Pesquisar?", {"Sim", "Não"_cp}) == 1) {
    // Reached only when the first button ("Sim") is chosen. Any other answer leaves result false
    // while the code is still assigned below.
    term::Screen& s = term::TheScreen();
    // LookUp draws over rows 7 to 21 and changes the colour, so the screen and the colour are
    // saved around it.
    std::string saved = s.SaveScreen();
    std::string colour = s.GetColor();
    int key = LookUp(area, options);
    // The key is read before the order is restored, because KeyText evaluates the key of the order
    // in force. It is the key of the record the browse ended on.
    std::string chosen = KeyText(area);
    (void)area.SetOrder(previous_order);
    s.SetColor(colour);
    s.RestoreScreen(saved);
    if (key == term::kKeyEsc) {
      // Leaving the window chooses nothing: the field stays as typed and
      // passes exactly when the caller lets a field go without a key.
      result = options.allow_empty;
      assign = false;
    } else {
      // For a numeric key, the chosen text is the formatted number, and Val turns it back into a
      // number when the field is numeric.
      code = base::AllTrim(chosen);
      result = true;
    }
  }
  (void)area.SetOrder(previous_order);
  // The order is restored again for the paths that never opened the window. Assignment is skipped
  // only after Esc in the window.
  if (assign) {
    // A refused code keeps the field's width so it can be typed again.
    std::string value = code;
    // Example: a refused code "ZETA" from a 10-wide buffer "ZETA      " is padded back to ten
    // characters.
    if (!result && value.size() < buffer.size()) value.resize(buffer.size(), ' ');
    // A numeric field gets the code's numeric value. Any other field type gets the text.
    get.VarPut(get.Type() == 'N' ? Value::Number(base::Val(code)) : Value::Text(value));
  }
  // "W/B" is left in force on every return past the selection, whatever colour was set before.
  term::TheScreen().SetColor("W/B");
  return result;
}

int Fpesq(int mode, int /*column*/) {
  auto& names = expr::Interpreter::Get().names();
  // Works on whichever area is selected. With none, it returns 0, which ends the browse.
  dbf::WorkArea* area = TheWorkAreas().Current();
  if (area == nullptr) return 0;
  const int key = term::TheKeyboard().LastKey();
  // record_key has the key's full width, so its length bounds both the search text and the box.
  std::string record_key = KeyText(*area);
  std::string search = names.Text("CPSQ");
  switch (static_cast<tui::BrowseMode>(mode)) {
    case tui::BrowseMode::kIdle:
      // Once the user moves the highlight to a record whose key no longer begins with the search
      // text, the text is dropped and the box is blanked to the key's width.
      if (!BeginsWith(base::AllTrim(record_key), base::AllTrim(search))) {
        names.Assign("CPSQ", Value::Text(""));
        ShowSearchArea("", record_key.size());
      }
      return 1;
    case tui::BrowseMode::kTop:
      term::Tone(1000, 1);
      return 1;
    case tui::BrowseMode::kBottom:
      term::Tone(500, 1);
      return 1;
    case tui::BrowseMode::kEmpty:
      return 1;
    // Only the exception mode reaches the key handling below. Every other mode has returned 1.
    case tui::BrowseMode::kException:
      break;
  }
  if (key == term::kKeyEnter || key == term::kKeyEsc) return 0;
  // Backspace drops the last character, if any, and seeks again with what remains.
  if (key == term::kKeyBackspace) {
    if (!search.empty()) search.pop_back();
    (void)area->Seek(Value::Text(search));
  } else if ((key >= 46 && key <= 57) || (key >= 65 && key <= 122)) {
    // Codes 46 to 57 are '.', '/' and the digits, and 65 to 122 run from 'A' to 'z'. The text
    // grows only while shorter than the key, so a 3-character key takes at most three.
    if (search.size() < record_key.size()) search += static_cast<char>(key);
    (void)area->Seek(Value::Text(search));
  }
  const size_t width = record_key.size();
  // The key is read again where the seek ended. A failed seek leaves the area past the end, and
  // that blank key does not begin with the search, so the search is cleared. Example: "G" finds
  // GAMA, then "Ga" is not found and the box shows blanks.
  record_key = KeyText(*area);
  if (!BeginsWith(base::AllTrim(record_key), search)) search.clear();
  names.Assign("CPSQ", Value::Text(search));
  // The box width is the larger of the widths before and after the seek, so a shorter key still
  // wipes the old text.
  ShowSearchArea(record_key, std::max(width, record_key.size()));
  return 1;
}

void RegisterValidation(expr::Registry& registry) {
  // Arguments: 0 the field object, 1 allow_empty (default true), 2 alias, 3 order (default 1), 4
  // field list, 5 heading list. A list that is not an array is ignored, and items that are not
  // text become empty text.
  registry.Register("VALIDAR", [](Args a) -> Result<Value> {
    tui::Get* get = tui::GetOf(expr::Arg(a, 0));
    if (get == nullptr) return InvalidArgument("VALIDAR: the first argument is not a field");
    ValidarOptions options;
    options.allow_empty = ArgLogical(a, 1, true);
    options.alias = ArgText(a, 2);
    options.order = ArgInt(a, 3, 1);
    for (size_t list = 4; list <= 5; ++list) {
      const Value& v = expr::Arg(a, list);
      if (!v.is_array()) continue;
      for (const Value& item : v.array()) {
        (list == 4 ? options.fields : options.titles).push_back(item.is_text() ? item.text() : "");
      }
    }
    // The alias is checked here, so an area that is not open comes back to the caller as an error
    // rather than a plain false.
    if (TheWorkAreas().Find(options.alias) == nullptr) {
      return InvalidArgument("VALIDAR: work area " + options.alias + " is not open");
    }
    return Value::Logical(Validar(*get, options));
  });
  registry.Register("FPESQ", [](Args a) -> Result<Value> {
    return Value::Number(Fpesq(ArgInt(a, 0), ArgInt(a, 1)));
  });
  // The CGC and DBCHOICE routines are registered along with these two.
  RegisterCgc(registry);
  RegisterDbChoice(registry);
}

}  // namespace vendarim::ui
