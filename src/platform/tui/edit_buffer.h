#pragma once
// EditBuffer: the text of one form field while it is edited, and the rules
// that turn typed keys into that text and the text back into a value.
//
// A field edits a text, a number, a date or a logical under a picture
// (base/picture.h). The buffer is what the field shows: the template applied
// to the value, literals included. Rules per type:
//  - Text: one buffer position per template position. Typed characters go
//    to editable positions only; literals are skipped by the cursor. With
//    "@R" the literals are shown but are not part of the value; without it
//    they are (the value holds them at their positions). "@!" and "!"
//    positions upper-case the letter, accented letters included. A text
//    longer than the template keeps its tail; a shorter result is padded
//    with blanks to the length the value had.
//  - Number: the template's digit positions; the first typed character
//    clears the buffer (as "@K" does for text), digits fill the integer part
//    from the left and the decimal key ('.' or, under "@E", ',') right-aligns
//    them and moves to the decimals. The value is read back from the shown
//    text (thousands separators ignored, '-' makes it negative).
//  - Date: "dd/mm/yy"; an impossible date is refused by Value() (the field
//    stays in edit), a blank one is the empty date.
//  - Logical: one position taking T/F/Y/N.
// "@S<n>" shows the buffer through a window n columns wide that scrolls
// with the cursor.
//
// Pure logic: no screen, no keyboard. Not thread-safe (one field, one user).

#include <string>
#include <string_view>

#include "base/picture.h"
#include "base/status.h"
#include "expr/value.h"

namespace vendarim::tui {

enum class FieldType { kText, kNumber, kDate, kLogical };

class EditBuffer {
 public:
  EditBuffer() = default;
  // Prepares editing `value` (text, memo, number, date or logical; nil is
  // edited as an empty text) under `picture`.
  EditBuffer(const expr::Value& value, std::string_view picture);

  FieldType type() const { return type_; }
  // 'C', 'N', 'D' or 'L'.
  char TypeLetter() const;
  const base::Picture& picture() const { return pic_; }
  const std::string& mask() const { return mask_; }

  // The whole text as shown, and its length.
  const std::string& buffer() const { return buffer_; }
  int length() const { return static_cast<int>(buffer_.size()); }
  // Replaces the text (custom readers); cut or blank-padded to the length.
  void set_buffer(std::string_view text);

  // Cursor position in the buffer (0-based). A position past the last
  // editable one means the field was typed full.
  int pos() const { return pos_; }
  void set_pos(int pos);
  bool Editable(int pos) const;
  int FirstEditable() const;
  int LastEditable() const;

  // Columns the field takes on the screen ("@S" width or the length), the
  // text seen through them and the cursor's column inside them.
  int DisplayWidth() const;
  std::string Visible() const;
  int CursorColumn() const;

  // Typing. Returns false when the character is not accepted at the cursor
  // (the field stays as it was). After the last editable position is
  // filled, typed_past_end() is true.
  bool Type(char c, bool insert_mode);
  bool typed_past_end() const { return past_end_; }

  // Cursor and deletion keys.
  void Left();
  void Right();
  void Home();
  void End();
  void WordLeft();
  void WordRight();
  void Backspace();
  void Delete();
  void DeleteToEnd();  // Ctrl+Y: blank from the cursor on
  // Ctrl+U: back to the text the edit started with.
  void Undo();

  // Whether the next typed character clears the field first ("@K", and
  // numbers). Cursor keys cancel it.
  bool clear_pending() const { return clear_pending_; }
  void set_clear_pending(bool on) { clear_pending_ = on; }

  // The buffer differs from the text the edit started with.
  bool changed() const { return buffer_ != original_; }

  // The value the buffer holds. InvalidArgument for an impossible date.
  Result<expr::Value> Value() const;

  // The text a field shows for `value` when it is not being edited.
  static std::string Display(const expr::Value& value,
                             std::string_view picture);

 private:
  void Build(const expr::Value& value);
  int NextEditable(int from) const;  // from itself on; length() when none
  int PrevEditable(int from) const;  // from itself back; -1 when none
  char DecimalChar() const;
  int DecimalPos() const;  // position of the decimal point, -1 when none
  void NumberDecimalKey();
  void ClearText();

  FieldType type_ = FieldType::kText;
  base::Picture pic_;
  std::string mask_;
  std::string buffer_;
  std::string original_;
  std::string tail_;   // text beyond the template, kept as it was
  int value_length_ = 0;
  int width_ = 0;      // number display width
  int decimals_ = 0;   // number decimals
  int pos_ = 0;
  int scroll_ = 0;     // first buffer position seen through "@S"
  bool past_end_ = false;
  bool clear_pending_ = false;
};

}  // namespace vendarim::tui
