#pragma once
// Get: one form field (@ row, col GET ... PICTURE ... VALID ... WHEN).
//
// A field edits a Value reached through a Binding (a getter/setter pair), so
// it can stand on a private or public variable, an array element, a field
// of a table (the application adapts it) or a C++ variable. The value is
// read when the field gets the focus and written back (Assign) when it is
// left; a field never holds a table lock.
//
// Entry (WHEN) and validation (VALID) conditions are Conditions: evaluated
// text, compiled at first use (so it may call routines registered later),
// or a C++ callable. While either runs, the field is the active field
// (GETACTIVE() in text).
//
// A field is a plain typed field (EditBuffer rules) or, when given a description of
// controls.h, a list box, a check box or a radio group.
//
// Fields are drawn on term::TheScreen(): not focused in their first colour
// (default: the unselected colour of the list in force when the field was
// added to a read), focused in the second (default: the enhanced colour).
//
// Errors in condition texts go to the read's error handler (read.h) and
// count as false. Not thread-safe (one thread).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "base/status.h"
#include "expr/compiler.h"
#include "expr/value.h"
#include "term/colour.h"
#include "tui/controls.h"
#include "tui/edit_buffer.h"

namespace vendarim::tui {

class Get;

// Where a field's value lives.
struct Binding {
  std::function<expr::Value()> get;
  std::function<void(const expr::Value&)> set;
};
// A C++ value owned by the caller (must outlive the read).
Binding BindValue(expr::Value* value);
// A public or private variable, looked up by name at every access (the
// variable visible at that moment).
Binding BindVariable(std::string name);
// Element `index` (0-based) of an array value (arrays are references).
Binding BindArrayItem(expr::Value array, size_t index);

// A WHEN or VALID condition. Empty: always true.
class Condition {
 public:
  Condition() = default;
  Condition(std::string text);  // NOLINT: conditions are written as text
  Condition(const char* text);  // NOLINT
  Condition(std::function<bool(Get&)> fn);  // NOLINT

  bool empty() const { return text_.empty() && !fn_; }
  const std::string& text() const { return text_; }

  // The condition's result with `get` as the active field. A text that does
  // not compile, fails at run time or gives no logical value is an error.
  Result<bool> Eval(Get& get) const;

 private:
  std::string text_;
  mutable std::shared_ptr<expr::Expression> compiled_;
  std::function<bool(Get&)> fn_;
};

// How a field was left; the numbers are the classic exit-state codes that
// text sees in :EXITSTATE.
enum class ExitState : int {
  kNone = 0,
  kUp = 1,
  kDown = 2,
  kTop = 3,
  kBottom = 4,
  kEnter = 5,
  kWrite = 6,     // PgUp, PgDn, Ctrl+W: end the read keeping the values
  kEscape = 7,
  kWhen = 8,      // entry condition false: the field was skipped
  kShortcut = 9,  // Alt+hot letter of another field
};

enum class GetKind { kField, kListBox, kCheckBox, kRadioGroup };

// A field's own reader (replaces the standard one, e.g. right-to-left
// numeric entry). It must leave an exit state other than kNone, or call
// EndRead(). StandardReader and ApplyKey (read.h) are its building blocks.
using Reader = std::function<void(Get& get)>;

class Get : public std::enable_shared_from_this<Get> {
 public:
  Get(int row, int col, Binding binding, std::string name = {});

  // --- Building (chainable) ---
  Get& SetPicture(std::string picture);
  Get& SetValid(Condition valid);
  Get& SetWhen(Condition when);
  // C++ conditions written as lambdas.
  template <typename F>
    requires std::is_invocable_r_v<bool, F, Get&>
  Get& SetValid(F fn) {
    return SetValid(Condition(std::function<bool(Get&)>(std::move(fn))));
  }
  template <typename F>
    requires std::is_invocable_r_v<bool, F, Get&>
  Get& SetWhen(F fn) {
    return SetWhen(Condition(std::function<bool(Get&)>(std::move(fn))));
  }
  Get& SetHint(std::string hint);
  // "unselected,enhanced" pairs. Controls take their lists from their description
  // (controls.h); a later SetColours replaces it.
  Get& SetColours(std::string colours);
  Get& SetReader(Reader reader);
  Get& SetListBox(ListBoxDef def);
  Get& SetCheckBox(CheckBoxDef def);
  Get& SetRadioGroup(RadioGroupDef def);

  // --- Description ---
  int row() const { return row_; }
  int col() const { return col_; }
  const std::string& name() const { return name_; }
  const std::string& picture() const { return picture_; }
  const std::string& hint() const { return hint_; }
  const std::string& colours() const { return colours_; }
  const Condition& valid() const { return valid_; }
  const Condition& when() const { return when_; }
  const Reader& reader() const { return reader_; }
  GetKind kind() const { return kind_; }
  const ListBoxDef& list_box() const { return list_; }
  const CheckBoxDef& check_box() const { return check_; }
  const RadioGroupDef& radio_group() const { return radio_; }
  // Hot letter of the caption (list box, check box, radio group), 0 if none.
  char HotLetter() const;

  // --- The variable ---
  expr::Value VarGet() const;
  void VarPut(const expr::Value& value);
  // 'C', 'N', 'D', 'L' (memo edits as 'C').
  char Type() const;

  // --- Editing state ---
  bool has_focus() const { return focus_; }
  // Takes the variable into the buffer, draws focused, cursor on.
  void SetFocus();
  // Draws unfocused from the variable.
  void KillFocus();
  // Reloads the buffer from the variable (keeps the focus).
  void Reset();
  EditBuffer& edit() { return edit_; }
  const EditBuffer& edit() const { return edit_; }
  // The buffer as shown (from the variable when not focused).
  std::string Buffer() const;
  void SetBuffer(std::string_view text);
  bool Changed() const;
  // Back to the value the field had when it got the focus.
  void Undo();
  ExitState exit_state() const { return exit_; }
  void set_exit_state(ExitState e) { exit_ = e; }

  // Control state: current item / button (1-based, 0 none), check mark.
  int selected() const { return selected_; }
  void Select(int position);
  bool checked() const { return checked_; }
  void SetChecked(bool on);
  // The list box's list is open.
  bool is_open() const { return open_; }
  void set_open(bool open) { open_ = open; }
  // Radio button under the cursor (1-based).
  int cursor_button() const { return cursor_button_; }
  void set_cursor_button(int button);

  // Writes the buffer (or control state) into the variable when it changed.
  // Returns false, leaving the variable alone, when the buffer holds no
  // valid value (an impossible date). *changed tells whether it wrote.
  bool Assign(bool* changed = nullptr);

  // Draws the field as it stands (and its caption / frame for controls).
  void Display();

  // The field's GETACTIVE() object (made once, refers to this field weakly).
  expr::Value AsObject();

  // Colour pair `slot` (1-based) of the field's list, or `fallback`.
  term::Attr ColourOf(int slot, term::Attr fallback) const;
  // Fills in the colours from the list in force (done when the field is
  // added to a read, unless SetColours was called).
  void CaptureColours();

 private:
  void DisplayField();
  void DisplayListBox();
  void DisplayCheckBox();
  void DisplayRadioGroup();
  void SyncControlFromVar();
  void DrawCaption(int row, int col, const std::string& caption,
                   term::Attr attr, term::Attr hot_attr);

  int row_;
  int col_;
  Binding binding_;
  std::string name_;
  std::string picture_;
  std::string hint_;
  std::string colours_;
  std::vector<std::optional<term::Attr>> colour_list_;
  Condition valid_;
  Condition when_;
  Reader reader_;
  GetKind kind_ = GetKind::kField;
  ListBoxDef list_;
  CheckBoxDef check_;
  RadioGroupDef radio_;

  bool focus_ = false;
  EditBuffer edit_;
  ExitState exit_ = ExitState::kNone;
  int selected_ = 0;
  int original_selected_ = 0;
  bool checked_ = false;
  bool original_checked_ = false;
  bool open_ = false;
  int cursor_button_ = 1;  // radio button under the cursor
  bool captured_ = false;
  term::Attr unselected_ = 0;
  term::Attr enhanced_ = 0;
  expr::Value object_;
};

// The Get behind a GETACTIVE() object value, nullptr for any other value or
// when the field is gone.
Get* GetOf(const expr::Value& value);

}  // namespace vendarim::tui
