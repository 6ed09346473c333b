/*
 * A cash-register style field reader. GetCalc focuses the field, puts the cursor at its last
 * editable position and feeds keys to GetCalcApplyKey until an exit state is set and
 * post-validation accepts. Numbers are handled as whole units of their last decimal (Units), grow
 * or lose one digit, and are redrawn through a fresh EditBuffer built from the same picture
 * (ShowNumber). Text fields shift their buffer by one character (ShiftText). Exit keys only set
 * the Get's exit state. Bound keys run their routine between Assign and Reset.
 */
#include "ui/getcalc.h"

#include <cmath>

#include "base/cp850.h"
#include "expr/value.h"
#include "term/keys.h"
#include "term/sound.h"
#include "term/terminal.h"
#include "tui/edit_buffer.h"
#include "tui/read.h"
#include "ui/window_kit.h"

namespace vendarim::ui {

namespace {

using namespace vendarim::literals;

// A minus typed into a number is refused aloud: the value never turns
// negative, and the clerk who meant a negative amount is told so instead of
// finding the positive one stored.
void TellNoNegative() {
  term::Tone(440, 1);
  MsgRoda("Valor negativo não é aceito."_cp);
}

// The number the field holds now, in units of its last digit.
double Units(tui::Get& get, int decimals) {
  // Scales by 10^decimals and rounds, so 1.23 with 2 decimals gives 123. A value that fails or is
  // not a number counts as 0.
  auto v = get.edit().Value();
  double n = v.ok() && v->is_number() ? v->number() : 0;
  return std::llround(n * std::pow(10.0, decimals));
}

void ShowNumber(tui::Get& get, double units, int width, int decimals) {
  // Converts units back, so 123 with 2 decimals gives 1.23. Formatting goes through a temporary
  // EditBuffer so the picture's separators and width apply, and only its text is copied into the
  // field.
  double n = units / std::pow(10.0, decimals);
  tui::EditBuffer fresh(expr::Value::Number(n, width, decimals), get.picture());
  get.edit().set_buffer(fresh.buffer());
  get.edit().set_clear_pending(false);
  get.edit().set_pos(get.edit().LastEditable());
}

void ShiftText(tui::Get& get, char c) {
  std::string text = get.edit().buffer();
  if (text.empty()) return;
  // A c of 0 drops the last character and pads on the left: "   123" becomes "    12". Any other c
  // drops the first character and appends c: "   123" with '4' becomes "  1234".
  if (c == 0) {
    text = " " + text.substr(0, text.size() - 1);
  } else {
    text = text.substr(1) + c;
  }
  get.edit().set_buffer(text);
  get.edit().set_clear_pending(false);
  get.edit().set_pos(get.edit().LastEditable());
}

}  // namespace

void GetCalcApplyKey(tui::Get& get, int key) {
  term::Keyboard& keyboard = term::TheKeyboard();
  // Key 0 never counts as bound. Assign comes first so the routine sees the value typed so far;
  // Reset and Display then reload the field from the variable, which the routine may have changed.
  if (key != 0 && keyboard.IsBound(key)) {
    get.Assign();
    keyboard.RunBinding(key);
    get.Reset();
    get.Display();
    return;
  }
  expr::Value var = get.VarGet();
  bool number = get.Type() == 'N';
  // Width and decimals come from the bound variable, or 10 and 0 when it is not a number.
  int width = var.is_number() ? var.width() : 10;
  int decimals = var.is_number() ? var.decimals() : 0;
  switch (key) {
    case term::kKeyUp:
    case term::kKeyShiftTab:
      get.set_exit_state(tui::ExitState::kUp);
      return;
    case term::kKeyDown:
    case term::kKeyTab:
      get.set_exit_state(tui::ExitState::kDown);
      return;
    case term::kKeyEnter:
      get.set_exit_state(tui::ExitState::kEnter);
      return;
    case term::kKeyEsc:
      // With the Esc setting off, Esc is swallowed and editing goes on.
      if (tui::TheSettings().escape) {
        get.Undo();
        get.set_exit_state(tui::ExitState::kEscape);
      }
      return;
    case term::kKeyPgUp:
    case term::kKeyPgDn:
    case term::kKeyCtrlW:
      get.set_exit_state(tui::ExitState::kWrite);
      return;
    case term::kKeyCtrlHome:
      get.set_exit_state(tui::ExitState::kTop);
      return;
    case term::kKeyCtrlU:
      get.Undo();
      get.Display();
      return;
    case term::kKeyBackspace:
    case term::kKeyDel:
      if (number) {
        // Drops the last digit: 1234 units become trunc(123.4) = 123, shown as 1,23 with two
        // decimals.
        double units = Units(get, decimals);
        ShowNumber(get, std::trunc(units / 10), width, decimals);
      } else {
        ShiftText(get, 0);
      }
      get.Display();
      return;
    default:
      break;
  }
  // Checked after the switch, so only number fields refuse '-'. In a text field it fails the digit
  // test below and is ignored.
  if (key == '-' && number) {
    TellNoNegative();
    return;
  }
  bool digit = key >= '0' && key <= '9';
  // A text field takes one '.'; a second one is ignored, as is any '.' in a number field.
  if (!digit && key == '.' && !number &&
      get.edit().buffer().find('.') == std::string::npos) {
    digit = true;
  }
  if (!digit) return;
  if (number) {
    double units = Units(get, decimals);
    // Appending 5 to 123456789 units gives 1234567895, shown as 12.345.678,95 under the money
    // picture.
    double next = units * 10 + (key - '0');
    // A number wider than the field cannot be shown: the key is ignored.
    tui::EditBuffer probe(
        expr::Value::Number(next / std::pow(10.0, decimals), width, decimals),
        get.picture());
    // An overflow is detected by the '*' the picture puts into the formatted probe.
    if (probe.buffer().find('*') != std::string::npos) return;
    ShowNumber(get, next, width, decimals);
  } else {
    ShiftText(get, static_cast<char>(key));
  }
  get.Display();
}

void GetCalc(tui::Get& get) {
  // A failed entry condition leaves the field without focus or any editing.
  if (!tui::PreValidate(get)) return;
  get.SetFocus();
  get.edit().set_pos(get.edit().LastEditable());
  get.edit().set_clear_pending(false);
  term::CursorShape shape =
      term::TheScreen().SetCursor(term::CursorShape::kNormal);
  get.Display();
  while (get.exit_state() == tui::ExitState::kNone) {
    while (get.exit_state() == tui::ExitState::kNone) {
      int key = term::TheKeyboard().Inkey(0.0, term::Hotkeys::kIgnore);
      GetCalcApplyKey(get, key);
    }
    // A refused validation resets the exit state to kNone, so the inner key loop runs again on the
    // same field.
    if (!tui::PostValidate(get)) get.set_exit_state(tui::ExitState::kNone);
  }
  get.KillFocus();
  term::TheScreen().SetCursor(shape);
}

}  // namespace vendarim::ui
