/*
 * Runs a READ over a list of Gets. AddGet displays each Get and queues it in PendingGets. Read
 * takes that queue and visits one Get at a time through its own reader or StandardReader, then
 * moves on according to the exit state the reader left. The shared ReadState records the active
 * list, options and Get, whether any value changed, and whether EndRead asked to stop. Read saves
 * this state and restores it at the end, so a READ started while another runs leaves the outer one
 * intact. StandardReader checks the when condition, sends keys to the Apply*Key function for the
 * Get's kind, and checks valid before letting the Get go.
 */
#include "tui/read.h"

#include <algorithm>
#include <iostream>

#include "base/cp850.h"
#include "term/keys.h"
#include "term/screen.h"
#include "term/terminal.h"

namespace vendarim::tui {

using expr::Value;

namespace {

// list is null outside a Read. A shortcut of -1 means no shortcut target has been chosen.
struct ReadState {
  GetList* list = nullptr;
  const ReadOptions* options = nullptr;
  Get* active = nullptr;
  bool updated = false;
  bool kill = false;
  int shortcut = -1;
};

ReadState& State() {
  static ReadState state;
  return state;
}

// Holds the updated flag of the last finished Read, which Updated reports once no Read is running.
bool& LastUpdated() {
  static bool updated = false;
  return updated;
}

std::function<void(const Status&)>& Handler() {
  static std::function<void(const Status&)> handler;
  return handler;
}

// Letter of an Alt+letter key, 0 for other keys.
char AltLetter(int key) {
  for (char c = 'A'; c <= 'Z'; ++c) {
    if (term::AltKey(c) == key) return c;
  }
  return 0;
}

// Alt+letter moves to the field whose caption has that hot letter.
bool TryShortcut(Get& get, int key) {
  // The first field with that hot letter wins. Read then jumps to st.shortcut when it sees
  // kShortcut.
  char letter = AltLetter(key);
  ReadState& st = State();
  if (!letter || !st.list) return false;
  for (size_t i = 0; i < st.list->size(); ++i) {
    if ((*st.list)[i]->HotLetter() == letter) {
      st.shortcut = static_cast<int>(i);
      get.set_exit_state(ExitState::kShortcut);
      return true;
    }
  }
  return false;
}

// Keys that leave a field of any kind. Returns true when the key was one.
bool NavigationKey(Get& get, int key) {
  // PgUp, PgDn and Ctrl+W all end the read keeping the values (kWrite).
  switch (key) {
    case term::kKeyShiftTab:
      get.set_exit_state(ExitState::kUp);
      return true;
    case term::kKeyTab:
      get.set_exit_state(ExitState::kDown);
      return true;
    case term::kKeyEnter:
      get.set_exit_state(ExitState::kEnter);
      return true;
    case term::kKeyPgUp:
    case term::kKeyPgDn:
    case term::kKeyCtrlW:
      get.set_exit_state(ExitState::kWrite);
      return true;
    case term::kKeyCtrlHome:
      get.set_exit_state(ExitState::kTop);
      return true;
    // Esc is consumed even when the escape setting is off. In that case no exit state is set and
    // the field keeps the cursor.
    case term::kKeyEsc:
      if (TheSettings().escape) {
        get.Undo();
        get.set_exit_state(ExitState::kEscape);
      }
      return true;
    default:
      return TryShortcut(get, key);
  }
}

// The buffer keys are checked first, so within a field Home, End and the arrows edit in place.
// Only Up and Down leave the field. Other keys fall through to NavigationKey and then to typing.
void ApplyFieldKey(Get& get, int key) {
  EditBuffer& e = get.edit();
  switch (key) {
    case term::kKeyUp:
      get.set_exit_state(ExitState::kUp);
      return;
    case term::kKeyDown:
      get.set_exit_state(ExitState::kDown);
      return;
    case term::kKeyIns:
      TheSettings().insert = !TheSettings().insert;
      term::TheScreen().SetCursor(TheSettings().insert
                                      ? term::CursorShape::kInsert
                                      : term::CursorShape::kNormal);
      return;
    case term::kKeyCtrlU:
      get.Undo();
      return;
    case term::kKeyHome: e.Home(); return;
    case term::kKeyEnd: e.End(); return;
    case term::kKeyLeft: e.Left(); return;
    case term::kKeyRight: e.Right(); return;
    case term::kKeyCtrlLeft: e.WordLeft(); return;
    case term::kKeyCtrlRight: e.WordRight(); return;
    case term::kKeyBackspace: e.Backspace(); return;
    case term::kKeyDel: e.Delete(); return;
    case term::kKeyCtrlY: e.DeleteToEnd(); return;
    default:
      break;
  }
  if (NavigationKey(get, key)) return;
  if (key >= 32 && key <= 255) {
    bool typed = e.Type(static_cast<char>(key), TheSettings().insert);
    // Typing past the end of the field moves on to the next one, unless the confirm setting is on.
    if (typed && e.typed_past_end() && !TheSettings().confirm) {
      get.set_exit_state(ExitState::kEnter);
    }
  }
}

// Next item (after `from`, wrapping) whose text begins with `c`; 0 if none.
int ItemByLetter(const std::vector<std::string>& items, int from, char c) {
  int n = static_cast<int>(items.size());
  char want = base::ToUpper(c);
  for (int k = 1; k <= n; ++k) {
    int i = (from - 1 + k) % n;
    std::string_view t = items[i];
    size_t p = t.find_first_not_of(' ');
    if (p != std::string_view::npos && base::ToUpper(t[p]) == want) {
      return i + 1;
    }
  }
  return 0;
}

// The opened list of a drop-down list box; returns after Enter, Esc or
// Space.
void OpenList(Get& get) {
  term::Screen& s = term::TheScreen();
  const ListBoxDef& def = get.list_box();
  // The list opens below the field, or above it when its bottom row lies
  // above the field (a field near the last screen row).
  int top = get.row() + 1;
  int bottom = def.bottom;
  if (bottom < get.row()) {
    top = std::max(bottom, 0);
    bottom = get.row() - 1;
  }
  // The list keeps at least three rows (frame plus one item) and its bottom within MaxRow; top is
  // moved up when needed.
  bottom = std::min(std::max(bottom, top + 2), s.MaxRow());
  top = std::min(top, bottom - 2);
  int left = get.col();
  int right = std::max(def.right, left + 3);
  // The covered screen area is saved before the box is drawn and restored when the list closes.
  std::string saved = s.SaveRegion(top, left, bottom, right);
  term::Attr standard = s.Colour(term::kStandard);
  s.Box(top, left, bottom, right, term::SingleFrame(),
        get.ColourOf(5, standard));
  int n = static_cast<int>(def.items.size());
  int rows = bottom - top - 1;
  int width = right - left - 1;
  // A selection of 0 opens the list on the first item.
  int current = std::max(get.selected(), 1);
  int first = 1;
  get.set_open(true);
  bool done = false;
  while (!done) {
    if (current < first) first = current;
    if (current >= first + rows) first = current - rows + 1;
    for (int r = 0; r < rows; ++r) {
      int item = first + r;
      std::string text = item <= n ? def.items[item - 1] : "";
      text.resize(width, ' ');
      term::Attr attr = item == current ? get.ColourOf(4, s.Colour(term::kEnhanced))
                                        : get.ColourOf(3, standard);
      s.Say(top + 1 + r, left + 1, text, attr);
    }
    // A scroll bar is drawn only when the items outnumber the rows. The thumb cell is placed in
    // proportion: with a track of 3 cells, 11 items and item 6 current, k = 5*2/10 = 1.
    if (n > rows && rows >= 2) {
      term::Attr bar = get.ColourOf(5, standard);
      s.Say(top + 1, right, std::string(1, '\x1E'), bar);
      s.Say(bottom - 1, right, std::string(1, '\x1F'), bar);
      for (int r = top + 2; r < bottom - 1; ++r) {
        s.Say(r, right, std::string(1, '\xB0'), bar);
      }
      int track = bottom - top - 4;
      if (track > 0) {
        int k = n > 1 ? (current - 1) * (track - 1) / (n - 1) : 0;
        s.Say(top + 2 + k, right, std::string(1, '\xDB'), bar);
      }
    }
    s.SetPos(top + 1 + current - first, left + 1);
    int key = term::TheKeyboard().Inkey(0.0);
    switch (key) {
      case term::kKeyUp: current = std::max(current - 1, 1); break;
      case term::kKeyDown: current = std::min(current + 1, n); break;
      case term::kKeyPgUp: current = std::max(current - rows, 1); break;
      case term::kKeyPgDn: current = std::min(current + rows, n); break;
      case term::kKeyHome:
      case term::kKeyCtrlPgUp: current = 1; break;
      case term::kKeyEnd:
      case term::kKeyCtrlPgDn: current = n; break;
      // Only Enter changes the selection. Esc and Space close the list and keep the previous
      // choice.
      case term::kKeyEnter:
        get.Select(current);
        get.set_exit_state(ExitState::kEnter);
        done = true;
        break;
      case term::kKeyEsc:
      case term::kKeySpace:
        done = true;
        break;
      default:
        if (key > 32 && key <= 255) {
          int found = ItemByLetter(def.items, current, static_cast<char>(key));
          if (found) current = found;
        }
        break;
    }
    // With no items the list closes after one drawing.
    if (n == 0) done = true;
  }
  get.set_open(false);
  s.RestoreRegion(top, left, bottom, right, saved);
}

// While the list is closed, Up and Down step the selection in place and Space opens the list. A
// letter selects the next item that begins with it.
void ApplyListBoxKey(Get& get, int key) {
  const auto& items = get.list_box().items;
  int n = static_cast<int>(items.size());
  switch (key) {
    case term::kKeyUp:
      if (get.selected() > 1) get.Select(get.selected() - 1);
      return;
    case term::kKeyDown:
      if (get.selected() < n) get.Select(get.selected() + 1);
      return;
    case term::kKeySpace:
      OpenList(get);
      return;
    default:
      break;
  }
  if (NavigationKey(get, key)) return;
  if (key > 32 && key <= 255) {
    int found = ItemByLetter(items, get.selected(), static_cast<char>(key));
    if (found) get.Select(found);
  }
}

void ApplyCheckBoxKey(Get& get, int key) {
  switch (key) {
    case term::kKeyUp:
      get.set_exit_state(ExitState::kUp);
      return;
    case term::kKeyDown:
      get.set_exit_state(ExitState::kDown);
      return;
    case term::kKeySpace:
      get.SetChecked(!get.checked());
      return;
    default:
      NavigationKey(get, key);
  }
}

// The arrow keys select the neighbour of the cursor button, Space selects the button under the
// cursor, and a letter selects the first button whose caption has that hot letter.
void ApplyRadioKey(Get& get, int key) {
  const auto& buttons = get.radio_group().buttons;
  int n = static_cast<int>(buttons.size());
  switch (key) {
    case term::kKeyUp:
    case term::kKeyLeft:
      if (get.cursor_button() > 1) get.Select(get.cursor_button() - 1);
      return;
    case term::kKeyDown:
    case term::kKeyRight:
      if (get.cursor_button() < n) get.Select(get.cursor_button() + 1);
      return;
    case term::kKeySpace:
      get.Select(get.cursor_button());
      return;
    default:
      break;
  }
  if (NavigationKey(get, key)) return;
  if (key > 32 && key <= 255) {
    char want = base::ToUpper(static_cast<char>(key));
    for (int i = 0; i < n; ++i) {
      if (CaptionHotLetter(buttons[i].caption) == want) {
        get.Select(i + 1);
        return;
      }
    }
  }
}

// Nothing is written outside a Read or when hint_row is negative. A negative hint_right means the
// last screen column. The cursor position is saved and put back, because writing the hint moves
// it.
void ShowHint(const Get& get) {
  ReadState& st = State();
  if (!st.options || st.options->hint_row < 0) return;
  term::Screen& s = term::TheScreen();
  const ReadOptions& o = *st.options;
  int right = o.hint_right < 0 ? s.MaxCol() : o.hint_right;
  int width = right - o.hint_left + 1;
  if (width <= 0) return;
  std::string text = get.hint().substr(0, width);
  if (o.hint_centre) {
    text = std::string((width - text.size()) / 2, ' ') + text;
  }
  text.resize(width, ' ');
  int row = s.Row(), col = s.Col();
  s.SayColour(o.hint_row, o.hint_left, text, o.hint_colour);
  s.SetPos(row, col);
}

}  // namespace

Settings& TheSettings() {
  static Settings settings;
  return settings;
}

GetList& PendingGets() {
  static GetList list;
  return list;
}

// Colours are captured and the Get is drawn when it is added. The shared pointer keeps the
// returned reference valid while the list holds the Get.
Get& AddGet(Get get) {
  auto p = std::make_shared<Get>(std::move(get));
  p->CaptureColours();
  p->Display();
  PendingGets().push_back(p);
  return *p;
}

// Moves the pending Gets aside for the object's lifetime. The queue is cleared after the move
// because a moved-from vector has no guaranteed contents.
SavedGets::SavedGets() : saved_(std::move(PendingGets())) {
  PendingGets().clear();
}

// Restoring replaces whatever was queued in the meantime.
SavedGets::~SavedGets() { PendingGets() = std::move(saved_); }

// Inside a Read this is the live flag; otherwise it is the result of the last finished Read.
bool Updated() {
  return State().list ? State().updated : LastUpdated();
}

std::string ReadVar() {
  Get* g = State().active;
  return g ? base::Upper(g->name()) : std::string();
}

Get* ActiveGet() { return State().active; }

// Has no effect outside a Read. Inside one, the reader loop and Read's loop stop at their next
// check.
void EndRead() {
  if (State().list) State().kill = true;
}

void SetErrorHandler(std::function<void(const Status&)> handler) {
  Handler() = std::move(handler);
}

void ReportError(const Status& status) {
  if (Handler()) {
    Handler()(status);
  } else {
    std::cerr << "tui: " << status.ToString() << "\n";
  }
}

// The Get is made active while its condition is evaluated, so GETACTIVE and READVAR inside it see
// this Get. Afterwards the previous active Get is restored, or this one stays active if there was
// none. An evaluation error counts as false and is reported. A false result sets kWhen, which
// makes Read skip the Get.
bool PreValidate(Get& get) {
  if (get.when().empty()) return true;
  Get* before = State().active;
  State().active = &get;
  auto r = get.when().Eval(get);
  State().active = before ? before : &get;
  bool ok = r.ok() && *r;
  if (!r.ok()) ReportError(r.status());
  if (!ok) get.set_exit_state(ExitState::kWhen);
  return ok;
}

// Escape skips assignment and checking. If Assign fails, the bell rings and the Get keeps the
// cursor. A changed value marks the read as updated even when valid then fails.
bool PostValidate(Get& get) {
  if (get.exit_state() == ExitState::kEscape) return true;
  bool changed = false;
  if (!get.Assign(&changed)) {
    term::TheScreen().backend().Bell();
    return false;
  }
  if (changed) State().updated = true;
  if (get.valid().empty()) return true;
  Get* before = State().active;
  State().active = &get;
  auto r = get.valid().Eval(get);
  State().active = before ? before : &get;
  if (!r.ok()) ReportError(r.status());
  // The routine may have changed the variable: show what it holds now.
  get.Reset();
  get.Display();
  return r.ok() && *r;
}

// For a bound key, the edit so far is assigned first so the binding sees the current value.
// Afterwards the Get is reloaded from its variable if it still has focus. Returning 0 tells the
// caller there is no key to apply.
int ReadFieldKey(Get& get) {
  term::Keyboard& kb = term::TheKeyboard();
  int key = kb.Inkey(0.0, term::Hotkeys::kIgnore);
  if (key != 0 && kb.IsBound(key)) {
    bool changed = false;
    if (get.Assign(&changed) && changed) State().updated = true;
    kb.RunBinding(key);
    if (get.has_focus()) {
      get.Reset();
      get.Display();
    }
    return 0;
  }
  return key;
}

void ApplyKey(Get& get, int key) {
  switch (get.kind()) {
    case GetKind::kField: ApplyFieldKey(get, key); break;
    case GetKind::kListBox: ApplyListBoxKey(get, key); break;
    case GetKind::kCheckBox: ApplyCheckBoxKey(get, key); break;
    case GetKind::kRadioGroup: ApplyRadioKey(get, key); break;
  }
  if (get.has_focus()) get.Display();
}

// The loop runs until an exit state stays set or EndRead is called. A failed PostValidate clears
// the exit state so the user stays in the field, and Escape leaves without validation.
void StandardReader(Get& get) {
  if (!PreValidate(get)) return;
  get.SetFocus();
  while (get.exit_state() == ExitState::kNone && !State().kill) {
    int key = ReadFieldKey(get);
    if (key != 0) ApplyKey(get, key);
    ExitState e = get.exit_state();
    if (e != ExitState::kNone && e != ExitState::kEscape &&
        !PostValidate(get)) {
      get.set_exit_state(ExitState::kNone);
    }
  }
  get.KillFocus();
}

bool Read(const ReadOptions& options) {
  GetList list = std::move(PendingGets());
  PendingGets().clear();
  ReadState saved = State();
  // A fresh state for this list; the outer state is saved above and put back at the end.
  State() = ReadState{&list, &options, nullptr, false, false, -1};
  term::Screen& s = term::TheScreen();
  term::CursorShape shape = s.Cursor();

  int n = static_cast<int>(list.size());
  for (auto& g : list) g->Display();
  int pos = 0;
  int direction = 1;
  // The read ends when pos leaves the list in either direction.
  while (pos >= 0 && pos < n && !State().kill) {
    Get& g = *list[pos];
    State().active = &g;
    g.set_exit_state(ExitState::kNone);
    ShowHint(g);
    if (g.reader()) {
      g.reader()(g);
    } else {
      StandardReader(g);
    }
    if (State().kill) break;
    switch (g.exit_state()) {
      // A Get skipped by its when condition continues the last move. Falling off the top turns the
      // direction downward, so a skipped first field moving up leads to field 2.
      case ExitState::kWhen:
        pos += direction;
        if (pos < 0) {
          pos = 0;
          direction = 1;
        }
        break;
      case ExitState::kUp:
        direction = -1;
        // Up on the first field and Down on the last stay put, but Enter on the last field passes
        // the end and ends the read.
        if (pos > 0) --pos;
        break;
      case ExitState::kDown:
        direction = 1;
        if (pos < n - 1) ++pos;
        break;
      case ExitState::kTop:
        direction = 1;
        pos = 0;
        break;
      case ExitState::kBottom:
        direction = -1;
        pos = n - 1;
        break;
      case ExitState::kShortcut:
        direction = 1;
        if (State().shortcut >= 0) pos = State().shortcut;
        break;
      case ExitState::kWrite:
      case ExitState::kEscape:
        // Write and Escape both end the read by moving pos past the list.
        pos = n;
        break;
      case ExitState::kEnter:
      case ExitState::kNone:
        direction = 1;
        ++pos;
        break;
    }
  }
  // The flag is read before the outer state is restored, and kept for Updated.
  bool updated = State().updated;
  State() = saved;
  LastUpdated() = updated;
  s.SetCursor(shape);
  return updated;
}

// Registers GETACTIVE, READVAR and UPDATED for expressions. GETACTIVE gives an empty value when no
// Get is active.
void RegisterReadRoutines(expr::Registry& registry) {
  registry.Register("GETACTIVE", [](expr::Args) -> Result<Value> {
    Get* g = ActiveGet();
    return g ? g->AsObject() : Value();
  });
  registry.Register("READVAR", [](expr::Args) -> Result<Value> {
    return Value::Text(ReadVar());
  });
  registry.Register("UPDATED", [](expr::Args) -> Result<Value> {
    return Value::Logical(Updated());
  });
}

}  // namespace vendarim::tui
