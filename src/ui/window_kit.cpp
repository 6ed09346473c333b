/*
 * Draws the program's boxes and message windows on the shared screen and supplies small helpers
 * for keys, status lines, a spinner, a pseudo-random number and a stack of routine names.
 * TrJanela, DeskBoxCor, Win and FrameCor clear a region and draw its frame, with TrSombra adding a
 * shadow. Most drawing is bracketed by DispBegin and DispEnd. The message boxes save the screen,
 * colour and cursor, draw, wait for a key and then restore. Several helpers read or write
 * interpreter variables (NST, NCENA, CMAINTITLE, CPROGRAMA), and DESKTOP is called only when
 * registered.
 */
#include "ui/window_kit.h"

#include <algorithm>
#include <cmath>

#include "base/clock.h"
#include "base/cp850.h"
#include "expr/interpreter.h"
#include "term/terminal.h"

namespace vendarim::ui {
namespace {

using namespace vendarim::literals;
using term::Attr;

term::Screen& Scr() { return term::TheScreen(); }

// A colour text that does not parse gives the fallback attribute.
Attr ColourOr(std::string_view colour, Attr fallback) {
  return term::ParseColourPair(colour).value_or(fallback);
}

// PADC: the smaller half of the spare columns goes to the left; a text
// longer than the field is cut.
std::string PadCentre(std::string_view text, int width, char fill = ' ') {
  if (width <= 0) return {};
  if (static_cast<int>(text.size()) >= width) return std::string(text.substr(0, width));
  int spare = width - static_cast<int>(text.size());
  // Example: "AB" in width 7 leaves 5 spare, so 2 go left and 3 go right, giving "  AB   ".
  int left = spare / 2;
  return std::string(left, fill) + std::string(text) + std::string(spare - left, fill);
}

// A function-local static gives one stack per process, created on first use. RoutineScope pushes
// and pops it.
std::vector<std::string>& RoutineStack() {
  static std::vector<std::string> stack;
  return stack;
}

// Ran's seed, carried from call to call and set back to 1 by ResetRanSeed.
double ran_seed = 1;

// Shadow table: bright colours lose their brightness; the dark ones become
// black or dark grey.
constexpr int kShadow[16] = {0, 0, 8, 8, 0, 8, 0, 8, 0, 1, 2, 3, 4, 5, 6, 7};

// Cells off the screen are skipped, so a shadow at the screen's edge is simply cut. Foreground and
// background each pass through kShadow, and the character stays.
void ShadeCell(term::Screen& s, int row, int col) {
  if (row < 0 || col < 0 || row > s.MaxRow() || col > s.MaxCol()) return;
  Attr a = s.At(row, col).attr;
  s.SetAttr(row, col, term::MakeAttr(kShadow[term::Foreground(a)],
                                     kShadow[term::Background(a)]));
}

}  // namespace

std::string WindowFrame() { return "┌─┐│┘─└│ "_cp; }
std::string TitleBarFrame() { return "▀▀▀ ▄▄▄  "_cp; }

// The mask keeps the low four bits, so any int indexes the 16 entries.
int ShadowColour(int colour) { return kShadow[colour & 0x0F]; }

bool TrJanela(int t, int l, int b, int r, std::string_view colour,
              std::string_view title, bool shadow, std::string_view frame,
              bool title_bar, std::string_view title_colour) {
  term::Screen& s = Scr();
  s.SetBlink(false);
  // An empty colour means "W+/BG". A title bar replaces any given frame with the title-bar frame.
  std::string col = colour.empty() ? "W+/BG" : std::string(colour);
  std::string frm = title_bar ? TitleBarFrame()
                              : frame.empty() ? WindowFrame() : std::string(frame);
  s.SetColor(col);
  // Colour() gives the attribute of the colour just set, which is used to clear the box and to
  // draw its frame.
  Attr attr = s.Colour();
  s.DispBegin();
  s.Clear(t, l, b, r, attr);
  s.Box(t, l, b, r, frm, attr);
  // The shadow comes after the box because it shades cells outside it.
  if (shadow) TrSombra(t, l, b, r);
  if (!title.empty() && !title_bar) {
    int width = r - l - 1;
    // The title is placed between junction characters and centred along the top edge, with the
    // rest filled by horizontal line characters. The field spans the r - l - 1 inner columns.
    std::string label = "┤ "_cp + std::string(title) + " ├"_cp;
    std::string field = PadCentre(label, width, "─"_cp[0]);
    s.Say(t, l + 1, field, attr);
    // A distinct title colour repaints only " title " inside the label and leaves the junction
    // characters in the box colour.
    if (!title_colour.empty() && ColourOr(title_colour, attr) != attr) {
      // Over the blank, the title and the blank that the label placed.
      int spare = width - static_cast<int>(label.size());
      // Example: width 69 with a 12-character label leaves 57 spare. The label starts at l + 1 +
      // 28, and start lands one cell later, on the blank after the left junction.
      int start = l + 1 + (spare > 0 ? spare / 2 : 0) + 1;
      std::string text = " " + std::string(title) + " ";
      // room keeps the repainted text within the top edge when the label was cut to width.
      int room = std::max(0, l + width - start + 1);
      s.Say(t, start, text.substr(0, std::min<size_t>(text.size(), room)),
            ColourOr(title_colour, attr));
    }
  } else if (!title.empty()) {
    // In title-bar mode the title goes on the row below the top, centred in bright white on the
    // box's background, with a line across the full width under it.
    Attr bright = term::MakeAttr(term::kWhite + term::kBright, term::Background(attr));
    s.Say(t + 1, l + 1, PadCentre(title, r - l - 2), bright);
    s.Say(t + 2, l, std::string(std::max(0, r - l + 1), "─"_cp[0]), attr);
  }
  s.DispEnd();
  return true;
}

void TrSombra(int t, int l, int b, int r, bool inside) {
  term::Screen& s = Scr();
  s.DispBegin();
  // With inside set, every cell of the rectangle is shaded.
  if (inside) {
    for (int row = t; row <= b; ++row)
      for (int col = l; col <= r; ++col) ShadeCell(s, row, col);
  } else {
    // The outside shadow takes two columns to the right, from the row below the top to the row
    // below the bottom, then the row under the box from l + 2.
    for (int row = t + 1; row <= b + 1; ++row) {
      ShadeCell(s, row, r + 1);
      ShadeCell(s, row, r + 2);
    }
    // The corner cells r+1, r+2 of row b+1 are already shaded.
    for (int col = l + 2; col <= r; ++col) ShadeCell(s, b + 1, col);
  }
  s.DispEnd();
}

void DeskBoxCor(int t, int l, int b, int r, std::string_view light,
                std::string_view dark) {
  term::Screen& s = Scr();
  std::string lt = light.empty() ? "W+/W" : std::string(light);
  // With no light colour, the box uses "W+/W" and "N+/W" whatever dark says. With light but no
  // dark, the whole box is one colour.
  std::string dk = light.empty() ? "N+/W" : dark.empty() ? lt : std::string(dark);
  std::string saved = s.SetColor(lt);
  Attr la = s.Colour();
  Attr da = ColourOr(dk, la);
  const char h = "─"_cp[0];
  const char v = "│"_cp[0];
  s.DispBegin();
  s.Clear(t, l, b, r, la);
  // Top and left edges take the light attribute, bottom and right the dark. The top-right and
  // bottom-left corners stay light, and only the bottom-right corner is dark.
  for (int col = l + 1; col < r; ++col) {
    s.Put(t, col, {h, la});
    s.Put(b, col, {h, da});
  }
  for (int row = t + 1; row < b; ++row) {
    s.Put(row, l, {v, la});
    s.Put(row, r, {v, da});
  }
  s.Put(t, l, {"┌"_cp[0], la});
  s.Put(b, l, {"└"_cp[0], la});
  s.Put(t, r, {"┐"_cp[0], la});
  s.Put(b, r, {"┘"_cp[0], da});
  s.DispEnd();
  s.SetColor(saved);
}

void Win(int t, int l, int b, int r, std::string_view title,
         std::string_view light, std::string_view dark,
         std::string_view title_colour) {
  DeskBoxCor(t, l, b, r, light, dark);
  if (title.empty()) return;
  // The title goes on the top edge two columns in. Its colour is title_colour, else the light
  // colour, else "W+/W".
  std::string tc = !title_colour.empty() ? std::string(title_colour)
                   : !light.empty()      ? std::string(light)
                                         : "W+/W";
  Scr().SayColour(t, l + 2, title, tc);
}

void FrameCor(int t, int l, int b, int r, std::string_view title, int align,
              std::string_view light, std::string_view dark,
              std::string_view title_colour) {
  DeskBoxCor(t, l, b, r, light, dark);
  if (title.empty()) return;
  // The title colour defaults to the dark colour, with the same fallbacks as DeskBoxCor.
  std::string dk = light.empty() ? "N+/W" : dark.empty() ? std::string(light)
                                                         : std::string(dark);
  std::string tc = title_colour.empty() ? dk : std::string(title_colour);
  int len = static_cast<int>(title.size());
  // align 2 centres the title, 3 ends it three columns before the right edge, and any other value
  // starts it three columns in. Example: l = 6, r = 74 and a 12-character title give col 59, and
  // with its blanks it fills columns 59 to 72.
  int col = align == 2 ? l + (r - l - len) / 2 : align == 3 ? r - 3 - len : l + 3;
  Scr().SayColour(t, col, " " + std::string(title) + " ", tc);
}

int MsgBox(const std::vector<std::string>& lines, std::string_view title,
           std::string_view box_colour, std::string_view title_colour,
           double seconds, bool keep) {
  term::Screen& s = Scr();
  std::string saved_screen = s.SaveScreen();
  std::string saved_colour = s.GetColor();
  int saved_row = s.Row();
  int saved_col = s.Col();
  std::string colour =
      box_colour.empty() ? term::ColourPairText(s.Colour()) : std::string(box_colour);

  int k = static_cast<int>(lines.size());
  size_t m = 0;
  for (const auto& line : lines) m = std::max(m, line.size());
  int w = static_cast<int>(m) + 4;
  // Halves are truncated, as the rows of an odd number of lines need.
  int first = static_cast<int>(std::trunc(12 - k / 2.0));
  // Example: three lines give first = trunc(10.5) = 10, top 9 and bottom trunc(13.5) = 13, so the
  // lines take rows 10 to 12 and row 13 is the frame.
  int top = first - 1;
  int bottom = static_cast<int>(std::trunc(12 + k / 2.0));
  // Lines of 10 characters give w = 14, c = 32 and right = 48. The title field is w + 1 columns
  // wide, starting at c + 1.
  int c = (78 - w) / 2;
  int right = c + w + 2;
  int title_width = w + 1;
  s.DispBegin();
  TrJanela(top, c, bottom, right, colour, "", true);
  for (int i = 0; i < k; ++i) s.Say(first + i, c + 1, lines[i]);
  if (!title.empty()) {
    s.SetBlink(true);
    s.SayColour(top, c + 1, PadCentre(title, title_width),
                title_colour.empty() ? colour : std::string(title_colour));
  }
  s.DispEnd();
  // The cursor is parked at the bottom-right corner while the box waits.
  s.SetPos(s.MaxRow(), s.MaxCol());
  // Zero or fewer seconds calls the untimed WaitKey.
  int key = seconds > 0 ? WaitKey(seconds) : WaitKey();
  // With keep set, the box stays on screen. Colour and cursor position are restored either way.
  if (!keep) s.RestoreScreen(saved_screen);
  s.SetColor(saved_colour);
  s.SetPos(saved_row, saved_col);
  return key;
}

int MsgBox(std::string_view text, std::string_view title,
           std::string_view box_colour, std::string_view title_colour,
           double seconds, bool keep) {
  term::Screen& s = Scr();
  std::string saved_screen = s.SaveScreen();
  std::string saved_colour = s.GetColor();
  int saved_row = s.Row();
  int saved_col = s.Col();
  std::string colour =
      box_colour.empty() ? term::ColourPairText(s.Colour()) : std::string(box_colour);
  // One-line box on rows 11 to 13. It is the text's width plus two frame columns, centred for 80
  // columns, with the text at row 12.
  int n = static_cast<int>(text.size());
  int c = (80 - n) / 2;
  s.DispBegin();
  TrJanela(11, c, 13, c + n + 2, colour, "", true);
  s.Say(12, c + 1, text);
  if (!title.empty()) {
    s.SetBlink(true);
    s.SayColour(11, c + 1, PadCentre(title, n + 1),
                title_colour.empty() ? colour : std::string(title_colour));
  }
  s.DispEnd();
  s.SetPos(s.MaxRow(), s.MaxCol());
  int key = seconds > 0 ? WaitKey(seconds) : WaitKey();
  if (!keep) s.RestoreScreen(saved_screen);
  s.SetColor(saved_colour);
  s.SetPos(saved_row, saved_col);
  return key;
}

std::string Msg(std::string_view text, std::string_view colour) {
  term::Screen& s = Scr();
  int row = s.Row(), col = s.Col();
  // The message fills the message row: centred when the screen asks for centring, otherwise cut to
  // the screen width. Then it is padded with blanks and the cursor goes back.
  std::string line = s.MessageCentre()
                         ? PadCentre(text, s.Cols())
                         : std::string(text.substr(0, std::min<size_t>(text.size(), s.Cols())));
  line.resize(s.Cols(), ' ');
  s.SayColour(s.MessageRow(), 0, line, colour.empty() ? "W+/BG" : colour);
  s.SetPos(row, col);
  return {};
}

bool MsgRoda(std::string_view text, std::string_view colour) {
  term::Screen& s = Scr();
  int row = s.Row(), col = s.Col();
  // Writes the centred text across the last row and puts the cursor back.
  s.SayColour(s.MaxRow(), 0, PadCentre(text, s.Cols()), colour);
  s.SetPos(row, col);
  return true;
}

void MsgM(std::string_view text) {
  auto& names = expr::Interpreter::Get().names();
  expr::Value* nst = names.Find("NST");
  // Without a numeric NST there is no row to write to, and nothing is shown.
  if (nst == nullptr || !nst->is_number()) return;
  term::Screen& s = Scr();
  int row = s.Row(), col = s.Col();
  s.SayColour(static_cast<int>(nst->number()), 0, PadCentre(text, 80), "R*/W");
  s.SetPos(row, col);
}

// The frame counter turns at every call; the cell is drawn only when the
// clock has moved on by a quarter of a second since the last drawing (or went
// back, as at midnight), so a loop that turns the spinner for every record
// costs a counter and a clock read, not a terminal write.
void Rodando() {
  static const char kFrames[8] = {'/', '-', '\\', '|', '/', '-', '\\', '|'};
  constexpr double kRedrawSeconds = 0.25;
  static bool drawn = false;
  static double drawn_at = 0;
  auto& names = expr::Interpreter::Get().names();
  // Example: NCENA 3 shows frame 4 and stores 4. NCENA 7 shows frame 8 and stores 1. A value
  // outside 1 to 8 starts over at frame 1.
  int frame = static_cast<int>(names.Number("NCENA")) + 1;
  if (frame < 1 || frame > 8) frame = 1;
  names.SetPublic("NCENA", expr::Value::Number(frame >= 8 ? 1 : frame));
  const double now = base::Clock::Seconds();
  if (drawn && now >= drawn_at && now - drawn_at < kRedrawSeconds) return;
  drawn = true;
  drawn_at = now;
  term::Screen& s = Scr();
  int row = s.Row(), col = s.Col();
  s.DispBegin();
  // The cursor is hidden while the corner cell is written and then set to normal, whatever shape
  // it had before.
  s.SetCursor(term::CursorShape::kNone);
  s.SayColour(s.MaxRow(), s.MaxCol(), std::string(1, kFrames[frame - 1]), "GR+/R");
  s.SetCursor(term::CursorShape::kNormal);
  s.SetPos(row, col);
  s.DispEnd();
}

void MoveStr(std::string_view text, int row, int col, int width, double seconds) {
  term::Screen& s = Scr();
  term::CursorShape shape = s.SetCursor(term::CursorShape::kNone);
  // A blank is appended and the text scrolls through `width` cells, one column per step. Example:
  // "ABCDE" in width 3 makes t 6 long with 3 steps, showing ABC, BCD, CDE.
  std::string t = std::string(text) + " ";
  int steps = static_cast<int>(t.size()) - width;
  for (int start = 1; start <= steps; ++start) {
    // Each step waits up to `seconds` for a key, then paints. A key stops the scroll and is put
    // back for the caller.
    int key = term::TheKeyboard().Inkey(seconds);
    s.Say(row, col, t.substr(start - 1, width));
    if (key != 0) {
      term::TheKeyboard().PutKey(key);
      s.SetCursor(shape);
      return;
    }
  }
  // After a full scroll it waits up to 3 seconds for a key.
  term::TheKeyboard().Inkey(3.0);
  s.SetCursor(shape);
}

int PollKey() { return term::TheKeyboard().Inkey(); }
int WaitKey() { return term::TheKeyboard().Inkey(0); }
int WaitKey(double seconds) { return seconds > 0 ? term::TheKeyboard().Inkey(seconds) : WaitKey(); }
int PeekKey(double seconds) { return term::TheKeyboard().WaitNextKey(seconds); }

// Shows the text on the bottom row and then waits up to `seconds` through PeekKey.
void HoldMessage(std::string_view text, double seconds, std::string_view colour) {
  MsgRoda(text, colour);
  (void)PeekKey(seconds);
}

int Ran(double max) {
  // A max below 1, or NaN, becomes 100.
  if (!(max >= 1)) max = 100;
  double t = base::Clock::Seconds();
  // At midnight the clock reads 0 and multiplying would never pass max.
  if (t < 1) t = 1;
  while (max > t) t = t * 100 + base::Clock::Seconds();
  // t is multiplied by 100 and added to until it reaches max. fmod then gives r in [1, max + 1),
  // truncated on return. The seed takes (seed + t) / r for the next call.
  double r = std::fmod(ran_seed * t, max) + 1;
  ran_seed = (ran_seed + t) / r;
  return static_cast<int>(r);
}

void ResetRanSeed() { ran_seed = 1; }

// Blanks columns 69 to 78 of the bottom row, then writes the last ten characters at most of the
// current routine name so that it ends at column 78.
std::string Prg() {
  term::Screen& s = Scr();
  std::string name = RoutineScope::Current();
  int row = s.Row(), col = s.Col();
  s.SayColour(s.MaxRow(), 69, std::string(10, ' '), "B/BG");
  int len = static_cast<int>(std::min<size_t>(name.size(), 10));
  s.SayColour(s.MaxRow(), 79 - len, name.substr(name.size() - len), "B/BG");
  s.SetPos(row, col);
  return name;
}

void ClearRows(int top, int bottom, int left, int right) {
  term::Screen& s = Scr();
  // A negative right means the last column.
  if (right < 0) right = s.MaxCol();
  for (int r = top; r <= bottom; ++r)
    s.Say(r, left, std::string(right - left + 1, ' '));
}

void CallDesktop(const std::string& title) {
  auto& interpreter = expr::Interpreter::Get();
  // Nothing happens without a registered DESKTOP. Its result is ignored.
  if (!interpreter.registry().Contains("DESKTOP")) return;
  std::vector<expr::Value> args = {interpreter.names().Get("CMAINTITLE"),
                                   expr::Value::Text(title)};
  (void)interpreter.registry().Call("DESKTOP", expr::Args(args));
}

void Desktop(const std::string& program) {
  // CPROGRAMA is assigned before DESKTOP runs, so the routine can read it.
  expr::Interpreter::Get().names().Assign("CPROGRAMA",
                                          expr::Value::Text(program));
  CallDesktop(program);
}

// Construction pushes and destruction pops, so scopes must nest. Current gives empty text when no
// scope is open.
RoutineScope::RoutineScope(std::string name) {
  RoutineStack().push_back(std::move(name));
}
RoutineScope::~RoutineScope() { RoutineStack().pop_back(); }
std::string RoutineScope::Current() {
  return RoutineStack().empty() ? std::string() : RoutineStack().back();
}

}  // namespace vendarim::ui
