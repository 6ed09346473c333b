/*
 * Holds a field's value as a fixed-length string laid over a mask: positions whose mask character
 * passes IsMaskChar are editable slots, and the others hold literal characters copied from the
 * mask. The constructor builds the mask and buffer from the value's type and keeps a copy for
 * Undo. For numbers and clear-first pictures it also arms clear_pending_, so the first typed key
 * blanks every slot; any cursor or delete key disarms it. Moves keep pos_ on editable slots, and
 * set_pos keeps scroll_ so the cursor stays inside the display width. Value() turns the buffer
 * back into a value of the original type.
 */
#include "tui/edit_buffer.h"

#include <algorithm>

#include "base/cp850.h"
#include "base/date.h"

namespace vendarim::tui {

EditBuffer::EditBuffer(const expr::Value& value, std::string_view picture)
    : pic_(base::ParsePicture(picture)) {
  // Build must run first, since original_ is a copy of the buffer it fills.
  Build(value);
  original_ = buffer_;
  pos_ = FirstEditable();
  clear_pending_ = type_ == FieldType::kNumber || pic_.clear_first;
}

void EditBuffer::Build(const expr::Value& value) {
  if (value.is_number()) {
    type_ = FieldType::kNumber;
    width_ = value.width();
    decimals_ = value.decimals();
    mask_ = pic_.has_mask() ? pic_.mask
                            : base::DefaultNumberMask(width_, decimals_);
    // The formatted number is padded or cut to the mask's length, so buffer_ and mask_ always line
    // up position for position.
    buffer_ = base::TransformNumber(value.number(), pic_, width_, decimals_);
    buffer_.resize(mask_.size(), ' ');
    return;
  }
  if (value.is_date()) {
    type_ = FieldType::kDate;
    mask_ = std::string(base::kDateMask);
    buffer_ = base::Dtoc(value.date());
    buffer_.resize(mask_.size(), ' ');
    return;
  }
  if (value.is_logical()) {
    type_ = FieldType::kLogical;
    // A picture starting with Y or y gives a one-slot "Y" mask shown as Y/N; any other picture
    // shows T/F.
    mask_ = pic_.has_mask() && (pic_.mask[0] == 'Y' || pic_.mask[0] == 'y')
                ? std::string("Y")
                : std::string(base::kLogicalMask);
    bool b = value.logical();
    buffer_ = mask_ == "Y" ? (b ? "Y" : "N") : (b ? "T" : "F");
    return;
  }
  type_ = FieldType::kText;
  std::string s = value.is_text() ? value.text() : std::string();
  value_length_ = static_cast<int>(s.size());
  mask_ = pic_.has_mask() ? pic_.mask
                          : base::DefaultTextMask(pic_, value_length_);
  buffer_.assign(mask_.size(), ' ');
  size_t k = 0;  // next value character under "@R"
  for (size_t i = 0; i < mask_.size(); ++i) {
    char t = mask_[i];
    if (!base::IsMaskChar(t)) {
      buffer_[i] = t;
      continue;
    }
    // Under "@R", value characters fill only the slots, in order, so literals are inserted between
    // them: mask "99-99" with "1234" gives "12-34". Without it, character i goes to position i,
    // and a value character under a literal is hidden: the same value gives "12-4 ".
    size_t from = pic_.r ? k++ : i;
    char c = from < s.size() ? s[from] : ' ';
    if (pic_.upper || t == '!') c = base::ToUpper(c);
    buffer_[i] = c;
  }
  size_t used = pic_.r ? k : mask_.size();
  // Value characters beyond what the mask consumed go to tail_, which Value() appends back so they
  // are kept.
  tail_ = used < s.size() ? s.substr(used) : std::string();
}

char EditBuffer::TypeLetter() const {
  switch (type_) {
    case FieldType::kNumber: return 'N';
    case FieldType::kDate: return 'D';
    case FieldType::kLogical: return 'L';
    default: return 'C';
  }
}

bool EditBuffer::Editable(int pos) const {
  return pos >= 0 && pos < static_cast<int>(mask_.size()) &&
         base::IsMaskChar(mask_[pos]);
}

int EditBuffer::NextEditable(int from) const {
  for (int p = std::max(from, 0); p < length(); ++p) {
    if (Editable(p)) return p;
  }
  // Returns length() when no slot follows, and PrevEditable returns -1 when none precedes; callers
  // test for these values.
  return length();
}

int EditBuffer::PrevEditable(int from) const {
  for (int p = std::min(from, length() - 1); p >= 0; --p) {
    if (Editable(p)) return p;
  }
  return -1;
}

int EditBuffer::FirstEditable() const {
  int p = NextEditable(0);
  return p < length() ? p : 0;
}

int EditBuffer::LastEditable() const {
  int p = PrevEditable(length() - 1);
  return p >= 0 ? p : 0;
}

void EditBuffer::set_buffer(std::string_view text) {
  buffer_.assign(text.substr(0, mask_.size()));
  buffer_.resize(mask_.size(), ' ');
}

void EditBuffer::set_pos(int pos) {
  // pos_ may equal length(), just past the last slot. The scroll uses the last real position
  // instead: with a width of 10, a length of 20, pos 15 and scroll 0, shown is 15 and scroll
  // becomes 6.
  pos_ = std::clamp(pos, 0, length());
  int width = DisplayWidth();
  int shown = std::min(pos_, std::max(length() - 1, 0));
  if (shown < scroll_) scroll_ = shown;
  if (width > 0 && shown >= scroll_ + width) scroll_ = shown - width + 1;
}

int EditBuffer::DisplayWidth() const {
  if (pic_.scroll_width > 0) return std::min(pic_.scroll_width, length());
  return length();
}

std::string EditBuffer::Visible() const {
  std::string v = buffer_.substr(std::min<size_t>(scroll_, buffer_.size()),
                                 DisplayWidth());
  v.resize(DisplayWidth(), ' ');
  return v;
}

int EditBuffer::CursorColumn() const {
  int shown = std::min(pos_, std::max(length() - 1, 0));
  return shown - scroll_;
}

char EditBuffer::DecimalChar() const { return pic_.european ? ',' : '.'; }

int EditBuffer::DecimalPos() const {
  if (type_ != FieldType::kNumber) return -1;
  size_t p = mask_.find('.');
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

void EditBuffer::ClearText() {
  for (int p = 0; p < length(); ++p) {
    if (Editable(p)) buffer_[p] = ' ';
  }
  set_pos(FirstEditable());
}

// Right-justifies the non-blank characters typed before the decimal point into the integer slots,
// then moves to the first decimal slot. The integer slots "12   " become "   12"; inner blanks are
// squeezed out, so "1 2" also ends as "12".
void EditBuffer::NumberDecimalKey() {
  int dot = DecimalPos();
  if (dot < 0) return;
  std::string digits;
  std::vector<int> slots;
  for (int p = 0; p < dot; ++p) {
    if (!Editable(p)) continue;
    slots.push_back(p);
    if (buffer_[p] != ' ') digits.push_back(buffer_[p]);
  }
  size_t blanks = slots.size() - std::min(slots.size(), digits.size());
  for (size_t i = 0; i < slots.size(); ++i) {
    buffer_[slots[i]] = i < blanks ? ' ' : digits[i - blanks];
  }
  set_pos(NextEditable(dot + 1));
}

bool EditBuffer::Type(char c, bool insert_mode) {
  past_end_ = false;
  if (length() == 0) return false;
  // Checked before ClearText, so the decimal-point key still works as the first key of a number.
  bool decimal_key = type_ == FieldType::kNumber && DecimalPos() >= 0 &&
                     (c == '.' || c == DecimalChar());
  if (clear_pending_) {
    clear_pending_ = false;
    ClearText();
  }
  if (decimal_key) {
    NumberDecimalKey();
    return true;
  }
  // A cursor left on a literal or past the end is moved forward to the next slot; the key is
  // refused when none remains.
  if (pos_ >= length() || !Editable(pos_)) {
    int p = NextEditable(pos_);
    if (p >= length()) return false;
    pos_ = p;
  }
  char t = mask_[pos_];
  bool numeric = type_ == FieldType::kNumber;
  if (!base::MaskAccepts(t, c, numeric)) return false;
  char stored = base::MaskApply(t, c, pic_.upper);
  // In insert mode, text slots from the cursor onward shift right by one and the last slot's
  // character is dropped; other types always overwrite.
  if (insert_mode && type_ == FieldType::kText) {
    std::vector<int> chain;
    for (int p = pos_; p < length(); ++p) {
      if (Editable(p)) chain.push_back(p);
    }
    for (size_t j = chain.size() - 1; j > 0; --j) {
      buffer_[chain[j]] = buffer_[chain[j - 1]];
    }
  }
  buffer_[pos_] = stored;
  int next = NextEditable(pos_ + 1);
  // Tells the caller that typing filled the last slot.
  if (next >= length()) past_end_ = true;
  set_pos(next);
  return true;
}

void EditBuffer::Left() {
  clear_pending_ = false;
  int p = PrevEditable(pos_ - 1);
  if (p >= 0) set_pos(p);
}

void EditBuffer::Right() {
  clear_pending_ = false;
  int p = NextEditable(pos_ + 1);
  if (p < length()) set_pos(p);
}

void EditBuffer::Home() {
  clear_pending_ = false;
  set_pos(FirstEditable());
}

void EditBuffer::End() {
  clear_pending_ = false;
  int last = -1;
  for (int p = 0; p < length(); ++p) {
    if (Editable(p) && buffer_[p] != ' ') last = p;
  }
  // Goes to the slot after the last non-blank one. When that is past the end, it uses the last
  // slot, and with all slots blank the first one.
  int p = last < 0 ? FirstEditable() : NextEditable(last + 1);
  set_pos(p < length() ? p : LastEditable());
}

void EditBuffer::WordLeft() {
  clear_pending_ = false;
  int p = std::min(pos_, length()) - 1;
  while (p > 0 && buffer_[p] == ' ') --p;
  while (p > 0 && buffer_[p - 1] != ' ') --p;
  p = NextEditable(std::max(p, 0));
  set_pos(p < length() ? p : FirstEditable());
}

void EditBuffer::WordRight() {
  clear_pending_ = false;
  int p = pos_;
  while (p < length() && buffer_[p] != ' ') ++p;
  while (p < length() && buffer_[p] == ' ') ++p;
  p = NextEditable(p);
  if (p < length()) set_pos(p);
}

void EditBuffer::Delete() {
  clear_pending_ = false;
  // Shifts the following slots left and blanks the last, leaving literals in place.
  if (pos_ >= length() || !Editable(pos_)) return;
  std::vector<int> chain;
  for (int p = pos_; p < length(); ++p) {
    if (Editable(p)) chain.push_back(p);
  }
  for (size_t j = 0; j + 1 < chain.size(); ++j) {
    buffer_[chain[j]] = buffer_[chain[j + 1]];
  }
  buffer_[chain.back()] = ' ';
}

void EditBuffer::Backspace() {
  clear_pending_ = false;
  int p = PrevEditable(pos_ - 1);
  if (p < 0) return;
  set_pos(p);
  Delete();
}

void EditBuffer::DeleteToEnd() {
  clear_pending_ = false;
  for (int p = pos_; p < length(); ++p) {
    if (Editable(p)) buffer_[p] = ' ';
  }
}

void EditBuffer::Undo() {
  buffer_ = original_;
  past_end_ = false;
  set_pos(FirstEditable());
  // Re-arms the first-key clear, as after construction.
  clear_pending_ = type_ == FieldType::kNumber || pic_.clear_first;
}

Result<expr::Value> EditBuffer::Value() const {
  switch (type_) {
    case FieldType::kNumber: {
      double n = base::ParseShownNumber(buffer_, pic_);
      // Keeps the width and decimals of the value the buffer was built from.
      return expr::Value::Number(n, width_, decimals_);
    }
    case FieldType::kDate: {
      bool blank = true;
      for (int p = 0; p < length(); ++p) {
        if (Editable(p) && buffer_[p] != ' ') blank = false;
      }
      // All slots blank gives an empty date rather than an error; an unparsable date returns an
      // error.
      if (blank) return expr::Value::FromDate(base::Date());
      base::Date d = base::Ctod(buffer_);
      if (d.empty()) return InvalidArgument("invalid date " + buffer_);
      return expr::Value::FromDate(d);
    }
    case FieldType::kLogical: {
      char c = buffer_.empty() ? 'F' : buffer_[0];
      // Only T, t, Y and y are true; any other character is false.
      return expr::Value::Logical(c == 'T' || c == 't' || c == 'Y' ||
                                  c == 'y');
    }
    case FieldType::kText:
      break;
  }
  std::string s = pic_.r ? base::StripLiterals(buffer_, pic_) : buffer_;
  s += tail_;
  // Padded to the original value's length so that editing never shortens the value.
  if (static_cast<int>(s.size()) < value_length_) s.resize(value_length_, ' ');
  return expr::Value::Text(std::move(s));
}

std::string EditBuffer::Display(const expr::Value& value,
                                std::string_view picture) {
  // Builds a throwaway buffer only to show a value in its picture at the initial scroll.
  EditBuffer b(value, picture);
  return b.Visible();
}

}  // namespace vendarim::tui
