/*
 * Implements form fields and their helpers: '&' hot-letter captions, Bindings over a C++ Value, a
 * named variable or an array element, and Conditions that are compiled on first use. Get loads its
 * variable into an EditBuffer (plain field) or into selected/checked state (controls) on SetFocus.
 * Display then draws from that state while the field is focused and from the variable otherwise.
 * Assign writes back only when something changed. Colours are captured once before the first draw.
 * A GetObject exposes one field to scripts through a weak pointer.
 */
#include "tui/get.h"

#include <algorithm>

#include "base/cp850.h"
#include "expr/interpreter.h"
#include "term/screen.h"
#include "term/terminal.h"
#include "tui/read.h"

namespace vendarim::tui {

using expr::Value;

// --- Captions ---

int CaptionHotIndex(const std::string& caption) {
  // Index in the shown text (with the markers removed) of the letter after the first '&'. Example:
  // "Sa&ve" counts 2 shown characters before the '&', so the result is 2, and CaptionText gives
  // "Save", whose index 2 is 'v'. A '&' in the last position is not a marker.
  int shown = 0;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size()) return shown;
    ++shown;
  }
  return -1;
}

std::string CaptionText(const std::string& caption) {
  std::string out;
  for (size_t i = 0; i < caption.size(); ++i) {
    // Drops each '&' that has a character after it, so a trailing '&' is shown as is.
    if (caption[i] == '&' && i + 1 < caption.size()) continue;
    out.push_back(caption[i]);
  }
  return out;
}

char CaptionHotLetter(const std::string& caption) {
  // 0 stands for no hot letter; otherwise the letter is upper-cased so it can be compared with a
  // key whatever its case.
  int i = CaptionHotIndex(caption);
  if (i < 0) return 0;
  return base::ToUpper(CaptionText(caption)[i]);
}

// --- Bindings ---

Binding BindValue(Value* value) {
  // Only the pointer is captured; the caller keeps the Value alive for as long as the binding is
  // used.
  return {[value] { return *value; },
          [value](const Value& v) { *value = v; }};
}

Binding BindVariable(std::string name) {
  // The name is resolved through the interpreter at every call, so the variable visible at that
  // moment is the one read or written.
  return {[name] { return expr::Interpreter::Get().names().Get(name); },
          [name](const Value& v) {
            expr::Interpreter::Get().names().Assign(name, v);
          }};
}

Binding BindArrayItem(Value array, size_t index) {
  // A non-array or an index out of range reads as nil and ignores writes.
  return {[array, index] {
            if (!array.is_array() || index >= array.array().size()) {
              return Value();
            }
            return array.array()[index];
          },
          [array, index](const Value& v) {
            if (array.is_array() && index < array.array().size()) {
              array.array()[index] = v;
            }
          }};
}

// --- Conditions ---

Condition::Condition(std::string text) : text_(std::move(text)) {}
// A null pointer becomes an empty text, which evaluates as true.
Condition::Condition(const char* text) : text_(text ? text : "") {}
Condition::Condition(std::function<bool(Get&)> fn) : fn_(std::move(fn)) {}

Result<bool> Condition::Eval(Get& get) const {
  // A callable takes precedence over text, and an empty text is true. Compiled code is cached in
  // the mutable compiled_, so a const Eval compiles once. A text that fails to compile leaves
  // compiled_ null and is compiled again at the next call.
  if (fn_) return fn_(get);
  if (text_.empty()) return true;
  if (!compiled_) {
    auto compiled = expr::Expression::Compile(text_);
    if (!compiled.ok()) return compiled.status();
    compiled_ = std::make_shared<expr::Expression>(std::move(*compiled));
  }
  auto v = compiled_->Evaluate();
  if (!v.ok()) return v.status();
  // Only a logical result counts; any other type is reported as an error rather than treated as
  // true or false.
  if (!v->is_logical()) {
    return RuntimeError("condition does not give a logical value: " + text_);
  }
  return v->logical();
}

// --- The GETACTIVE() object ---

namespace {

// Holds the field weakly so a script keeping the object does not keep the field alive; every
// message locks first and fails once the field is gone.
class GetObject : public expr::Object {
 public:
  explicit GetObject(std::weak_ptr<tui::Get> get) : get_(std::move(get)) {}

  std::string_view ClassName() const override { return "GET"; }

  tui::Get* field() const { return get_.lock().get(); }

  // Message names are matched exactly in upper case; any other name gives UnknownMember. UNDO
  // redraws so the restored text is seen at once.
  Result<Value> Send(std::string_view name, expr::Args args) override {
    auto g = get_.lock();
    if (!g) return RuntimeError("GET: the field is gone");
    if (name == "VARGET") return g->VarGet();
    if (name == "VARPUT") {
      Value v = expr::Arg(args, 0);
      g->VarPut(v);
      return v;
    }
    if (name == "UNDO") {
      g->Undo();
      g->Display();
      return Value();
    }
    if (name == "BUFFER") return Value::Text(g->Buffer());
    if (name == "NAME") return Value::Text(g->name());
    if (name == "TYPE") return Value::Text(std::string(1, g->Type()));
    if (name == "EXITSTATE") {
      return Value::Number(static_cast<int>(g->exit_state()));
    }
    if (name == "PICTURE") return Value::Text(g->picture());
    if (name == "ROW") return Value::Number(g->row());
    if (name == "COL") return Value::Number(g->col());
    if (name == "CHANGED") return Value::Logical(g->Changed());
    if (name == "HASFOCUS") return Value::Logical(g->has_focus());
    return UnknownMember(name);
  }

  // Only BUFFER with a text and EXITSTATE with a number can be set; SetBuffer has an effect only
  // on a focused plain field.
  Status Set(std::string_view name, const Value& value) override {
    auto g = get_.lock();
    if (!g) return RuntimeError("GET: the field is gone");
    if (name == "BUFFER" && value.is_text()) {
      g->SetBuffer(value.text());
      g->Display();
      return Status::Ok();
    }
    if (name == "EXITSTATE" && value.is_number()) {
      g->set_exit_state(static_cast<ExitState>(static_cast<int>(value.number())));
      return Status::Ok();
    }
    return UnknownMember(name);
  }

 private:
  std::weak_ptr<tui::Get> get_;
};

term::Screen& Scr() { return term::TheScreen(); }

}  // namespace

// dynamic_cast makes any other object class give nullptr; field() is null once the Get has been
// destroyed.
Get* GetOf(const Value& value) {
  if (!value.is_object()) return nullptr;
  auto* obj = dynamic_cast<GetObject*>(value.object_ptr().get());
  return obj ? obj->field() : nullptr;
}

// --- Get ---

Get::Get(int row, int col, Binding binding, std::string name)
    : row_(row), col_(col), binding_(std::move(binding)),
      name_(std::move(name)) {}

Get& Get::SetPicture(std::string picture) {
  picture_ = std::move(picture);
  return *this;
}
Get& Get::SetValid(Condition valid) {
  valid_ = std::move(valid);
  return *this;
}
Get& Get::SetWhen(Condition when) {
  when_ = std::move(when);
  return *this;
}
Get& Get::SetHint(std::string hint) {
  hint_ = std::move(hint);
  return *this;
}
Get& Get::SetColours(std::string colours) {
  colours_ = std::move(colours);
  return *this;
}
Get& Get::SetReader(Reader reader) {
  reader_ = std::move(reader);
  return *this;
}
// The description's colours replace colours_ only when it gives some, so a later SetColours still
// wins.
Get& Get::SetListBox(ListBoxDef def) {
  kind_ = GetKind::kListBox;
  list_ = std::move(def);
  if (!list_.colours.empty()) colours_ = list_.colours;
  return *this;
}
Get& Get::SetCheckBox(CheckBoxDef def) {
  kind_ = GetKind::kCheckBox;
  check_ = std::move(def);
  // The style needs four characters: opener, checked mark, unchecked mark, closer (see
  // DisplayCheckBox); anything shorter gets the default.
  if (check_.style.size() < 4) check_.style = "[X ]";
  if (!check_.colours.empty()) colours_ = check_.colours;
  return *this;
}
Get& Get::SetRadioGroup(RadioGroupDef def) {
  kind_ = GetKind::kRadioGroup;
  radio_ = std::move(def);
  // Same four-character layout for the radio marks.
  if (radio_.style.size() < 4) radio_.style = "(* )";
  if (!radio_.group_colours.empty()) colours_ = radio_.group_colours;
  return *this;
}

char Get::HotLetter() const {
  switch (kind_) {
    case GetKind::kListBox: return CaptionHotLetter(list_.caption);
    case GetKind::kCheckBox: return CaptionHotLetter(check_.caption);
    case GetKind::kRadioGroup: return CaptionHotLetter(radio_.caption);
    default: return 0;
  }
}

// A binding without a getter reads as nil; one without a setter ignores VarPut.
Value Get::VarGet() const { return binding_.get ? binding_.get() : Value(); }

void Get::VarPut(const Value& value) {
  if (binding_.set) binding_.set(value);
}

char Get::Type() const {
  // A focused plain field reports the buffer's type, so a nil variable edited as text gives 'C';
  // otherwise the type follows the variable's current value.
  if (focus_ && kind_ == GetKind::kField) return edit_.TypeLetter();
  Value v = VarGet();
  if (v.is_number()) return 'N';
  if (v.is_date()) return 'D';
  if (v.is_logical()) return 'L';
  return 'C';
}

void Get::CaptureColours() {
  const term::Screen& s = Scr();
  // Set first so later Display calls skip recapturing. Plain fields take slots 1 and 2 of their
  // list over the screen's colours; controls keep the screen's and choose a slot for each part
  // when drawn.
  captured_ = true;
  colour_list_ = term::ParseColourList(colours_);
  unselected_ = s.Colour(term::kUnselected);
  enhanced_ = s.Colour(term::kEnhanced);
  if (kind_ == GetKind::kField) {
    unselected_ = ColourOf(1, unselected_);
    enhanced_ = ColourOf(2, enhanced_);
  }
}

term::Attr Get::ColourOf(int slot, term::Attr fallback) const {
  // Slots are 1-based; a slot past the list or left empty in the list falls back.
  if (slot >= 1 && slot <= static_cast<int>(colour_list_.size()) &&
      colour_list_[slot - 1]) {
    return *colour_list_[slot - 1];
  }
  return fallback;
}

// List box: a number in 1..items selects that item, a text selects the first item equal to it, and
// anything else selects none (0). Radio group: numbers only, and the cursor goes to the selected
// button, or 1 when there is none.
void Get::SyncControlFromVar() {
  Value v = VarGet();
  switch (kind_) {
    case GetKind::kListBox: {
      selected_ = 0;
      if (v.is_number()) {
        int n = static_cast<int>(v.number());
        if (n >= 1 && n <= static_cast<int>(list_.items.size())) selected_ = n;
      } else if (v.is_text()) {
        for (size_t i = 0; i < list_.items.size(); ++i) {
          if (list_.items[i] == v.text()) {
            selected_ = static_cast<int>(i) + 1;
            break;
          }
        }
      }
      break;
    }
    case GetKind::kCheckBox:
      checked_ = v.is_logical() && v.logical();
      break;
    case GetKind::kRadioGroup: {
      selected_ = 0;
      int n = v.is_number() ? static_cast<int>(v.number()) : 0;
      if (n >= 1 && n <= static_cast<int>(radio_.buttons.size())) selected_ = n;
      cursor_button_ = selected_ > 0 ? selected_ : 1;
      break;
    }
    default:
      break;
  }
}

void Get::SetFocus() {
  if (!captured_) CaptureColours();
  focus_ = true;
  // Clearing the exit state lets the reader tell when this visit has ended.
  exit_ = ExitState::kNone;
  if (kind_ == GetKind::kField) {
    edit_ = EditBuffer(VarGet(), picture_);
  } else {
    SyncControlFromVar();
    // Snapshots taken here are what Changed, Undo and Assign compare against for controls.
    original_selected_ = selected_;
    original_checked_ = checked_;
  }
  Scr().SetCursor(TheSettings().insert ? term::CursorShape::kInsert
                                       : term::CursorShape::kNormal);
  Display();
}

void Get::KillFocus() {
  focus_ = false;
  // Closing the list box here means a later focus starts with it closed.
  open_ = false;
  Display();
}

void Get::Reset() {
  // Without focus there is no buffer to reload. The new buffer's cursor is moved back to where the
  // old one was, unless that was already the first editable position.
  if (!focus_) return;
  if (kind_ == GetKind::kField) {
    int pos = edit_.pos();
    edit_ = EditBuffer(VarGet(), picture_);
    if (pos != edit_.FirstEditable()) edit_.set_pos(pos);
  } else {
    SyncControlFromVar();
  }
}

std::string Get::Buffer() const {
  switch (kind_) {
    case GetKind::kField:
      // An unfocused field builds a throwaway buffer from the variable, so the text is the
      // picture-formatted value.
      return focus_ ? edit_.buffer() : EditBuffer(VarGet(), picture_).buffer();
    case GetKind::kListBox:
      return selected_ > 0 ? list_.items[selected_ - 1] : std::string();
    case GetKind::kCheckBox:
      return checked_ ? "T" : "F";
    case GetKind::kRadioGroup:
      // Radio group gives the selected number as text, "0" for none.
      return std::to_string(selected_);
  }
  return {};
}

void Get::SetBuffer(std::string_view text) {
  if (kind_ == GetKind::kField && focus_) edit_.set_buffer(text);
}

bool Get::Changed() const {
  switch (kind_) {
    // An unfocused plain field never counts as changed; controls compare with the snapshot from
    // SetFocus.
    case GetKind::kField: return focus_ && edit_.changed();
    case GetKind::kCheckBox: return checked_ != original_checked_;
    default: return selected_ != original_selected_;
  }
}

void Get::Undo() {
  switch (kind_) {
    case GetKind::kField:
      if (focus_) edit_.Undo();
      break;
    case GetKind::kCheckBox:
      checked_ = original_checked_;
      break;
    default:
      selected_ = original_selected_;
      cursor_button_ = selected_ > 0 ? selected_ : 1;
      // The radio cursor follows the restored selection, or button 1 when there is none.
      break;
  }
}

void Get::Select(int position) {
  int n = static_cast<int>(kind_ == GetKind::kRadioGroup
                               ? radio_.buttons.size()
                               : list_.items.size());
  // 0 clears the selection; values outside 0..count are ignored.
  if (position < 0 || position > n) return;
  selected_ = position;
  if (kind_ == GetKind::kRadioGroup && position > 0) cursor_button_ = position;
}

void Get::SetChecked(bool on) { checked_ = on; }

void Get::set_cursor_button(int button) {
  int n = static_cast<int>(radio_.buttons.size());
  if (button >= 1 && button <= n) cursor_button_ = button;
}

bool Get::Assign(bool* changed) {
  if (changed) *changed = false;
  // Without focus there is nothing edited, so it succeeds without writing.
  if (!focus_) return true;
  switch (kind_) {
    case GetKind::kField: {
      auto v = edit_.Value();
      // An invalid buffer (impossible date) returns false before anything is written, so the
      // variable keeps its old value.
      if (!v.ok()) return false;
      if (!edit_.changed()) return true;
      VarPut(*v);
      break;
    }
    case GetKind::kListBox: {
      if (selected_ == original_selected_) return true;
      Value old = VarGet();
      // A numeric variable gets the item number; any other variable gets the item text.
      if (old.is_number()) {
        VarPut(Value::Number(selected_));
      } else if (selected_ > 0) {
        VarPut(Value::Text(list_.items[selected_ - 1]));
      }
      // Controls move their snapshot forward, so a second Assign with no new change writes
      // nothing.
      original_selected_ = selected_;
      break;
    }
    case GetKind::kCheckBox:
      if (checked_ == original_checked_) return true;
      VarPut(Value::Logical(checked_));
      original_checked_ = checked_;
      break;
    case GetKind::kRadioGroup:
      if (selected_ == original_selected_) return true;
      VarPut(Value::Number(selected_));
      original_selected_ = selected_;
      break;
  }
  if (changed) *changed = true;
  return true;
}

void Get::DrawCaption(int row, int col, const std::string& caption,
                      term::Attr attr, term::Attr hot_attr) {
  // The whole caption is written first, then the hot letter is redrawn in hot_attr at the same
  // index in the stripped text.
  std::string text = CaptionText(caption);
  Scr().Say(row, col, text, attr);
  int hot = CaptionHotIndex(caption);
  if (hot >= 0) Scr().Say(row, col + hot, text.substr(hot, 1), hot_attr);
}

void Get::Display() {
  // Colours are captured lazily, so a field displayed before it was added to a read still has
  // colours.
  if (!captured_) CaptureColours();
  switch (kind_) {
    case GetKind::kField: DisplayField(); break;
    case GetKind::kListBox: DisplayListBox(); break;
    case GetKind::kCheckBox: DisplayCheckBox(); break;
    case GetKind::kRadioGroup: DisplayRadioGroup(); break;
  }
}

void Get::DisplayField() {
  term::Screen& s = Scr();
  if (focus_) {
    // Focused: the "@S" window of the buffer is shown and the terminal cursor is placed at the
    // edit cursor.
    s.Say(row_, col_, edit_.Visible(), enhanced_);
    s.SetPos(row_, col_ + edit_.CursorColumn());
  } else {
    s.Say(row_, col_, EditBuffer::Display(VarGet(), picture_), unselected_);
  }
}

void Get::DisplayListBox() {
  term::Screen& s = Scr();
  // Unfocused controls resync from the variable so they show its current value.
  if (!focus_) SyncControlFromVar();
  term::Attr standard = s.Colour(term::kStandard);
  if (!list_.caption.empty()) {
    int len = static_cast<int>(CaptionText(list_.caption).size());
    // The caption goes to the left so that it ends just before the box.
    DrawCaption(row_, col_ - len, list_.caption, ColourOf(6, standard),
                ColourOf(7, standard));
  }
  // Example: col 10, right 19 gives width 10. The item text fills columns 10-18 and the marker
  // character goes in column 19. The minimum of 2 keeps one text column and the marker.
  int width = std::max(list_.right - col_ + 1, 2);
  std::string text = selected_ > 0 ? list_.items[selected_ - 1] : "";
  text.resize(width - 1, ' ');
  term::Attr attr = focus_ ? ColourOf(4, enhanced_) : ColourOf(2, unselected_);
  s.Say(row_, col_, text, attr);
  s.Say(row_, col_ + width - 1, std::string(1, '\x1F'),
        ColourOf(8, standard));
  if (focus_) s.SetPos(row_, col_);
}

void Get::DisplayCheckBox() {
  term::Screen& s = Scr();
  if (!focus_) SyncControlFromVar();
  term::Attr standard = s.Colour(term::kStandard);
  const std::string& st = check_.style;
  // Three characters: opener, checked or unchecked mark, closer. The caption starts at col_ + 4,
  // leaving one blank after the box.
  std::string box{st[0], checked_ ? st[1] : st[2], st[3]};
  s.Say(row_, col_, box, focus_ ? ColourOf(2, enhanced_)
                                : ColourOf(1, unselected_));
  if (!check_.caption.empty()) {
    DrawCaption(row_, col_ + 4, check_.caption, ColourOf(3, standard),
                ColourOf(4, standard));
  }
  if (focus_) s.SetPos(row_, col_ + 1);
}

void Get::DisplayRadioGroup() {
  term::Screen& s = Scr();
  if (!focus_) SyncControlFromVar();
  term::Attr standard = s.Colour(term::kStandard);
  // The frame spans from the field's corner to the description's bottom-right, and the caption
  // sits on the top edge two columns in.
  s.Box(row_, col_, radio_.bottom, radio_.right, term::SingleFrame(),
        ColourOf(1, standard));
  if (!radio_.caption.empty()) {
    DrawCaption(row_, col_ + 2, radio_.caption, ColourOf(2, standard),
                ColourOf(3, standard));
  }
  // Button colour list, parsed again at each lookup, with the same fallback rule as ColourOf.
  auto button_colour = [&](int slot, term::Attr fallback) {
    auto list = term::ParseColourList(radio_.button_colours);
    if (slot >= 1 && slot <= static_cast<int>(list.size()) && list[slot - 1]) {
      return *list[slot - 1];
    }
    return fallback;
  };
  const std::string& st = radio_.style;
  for (size_t i = 0; i < radio_.buttons.size(); ++i) {
    const RadioButton& b = radio_.buttons[i];
    int n = static_cast<int>(i) + 1;
    bool on = n == selected_;
    bool under = focus_ && n == cursor_button_;
    // Slot 1 is off and 2 is on, plus 2 under the cursor; a selected button under the cursor uses
    // slot 4.
    int slot = (on ? 2 : 1) + (under ? 2 : 0);
    std::string mark{st[0], on ? st[1] : st[2], st[3]};
    s.Say(b.row, b.col, mark, button_colour(slot, under ? enhanced_ : standard));
    DrawCaption(b.row, b.col + 4, b.caption,
                button_colour(under ? 6 : 5, standard),
                button_colour(7, standard));
  }
  // Places the terminal cursor on the mark of the button under the cursor, after a range check.
  if (focus_ && cursor_button_ >= 1 &&
      cursor_button_ <= static_cast<int>(radio_.buttons.size())) {
    const RadioButton& b = radio_.buttons[cursor_button_ - 1];
    s.SetPos(b.row, b.col + 1);
  }
}

Value Get::AsObject() {
  // Made once and cached so every GETACTIVE() call for this field returns the same object.
  // weak_from_this is empty unless the Get is owned by a shared_ptr.
  if (object_.is_nil()) {
    object_ = Value::FromObject(std::make_shared<GetObject>(weak_from_this()));
  }
  return object_;
}

}  // namespace vendarim::tui
