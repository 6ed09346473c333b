/*
 * Turns values into display text under a picture, and supplies the per-position rules the input
 * side shares. ParsePicture splits an optional '@' function part from the template into a Picture,
 * which TransformText, TransformNumber, TransformDate and TransformLogical then read. Numbers
 * under a template go through NumberThroughMask, and most results pass through ScrollCut last.
 * IsMaskChar, MaskAccepts and MaskApply decide for one template position whether it is editable,
 * what may be typed there and what is stored. StripLiterals and ParseShownNumber read an edited
 * buffer back into a value.
 */
#include "base/picture.h"

#include <charconv>
#include <cmath>

#include "base/cp850.h"
#include "base/number.h"

namespace vendarim::base {
namespace {

// The digit slots of a number template all take digits alike; '$' and '*' differ only later, when
// they fill leading blanks.
bool IsDigitSlot(char t) { return t == '9' || t == '#' || t == '$' || t == '*'; }

// Number formatting under a template. Digit slots (9 # $ *) before the
// template's first '.' take the integer digits from the right; slots after
// it take the decimals; ',' shows only with a digit to its left; the sign
// takes the free position just left of the first digit. Everything else is
// copied as a literal.
std::string NumberThroughMask(double n, const Picture& pic) {
  const std::string& mask = pic.mask;
  const std::size_t point = mask.find('.');
  // Only digit slots after the first '.' count, so a literal such as the '%' in "999.99%" adds no
  // decimals: that template gives 2.
  int decimals = 0;
  if (point != std::string::npos) {
    for (std::size_t i = point + 1; i < mask.size(); ++i) {
      if (IsDigitSlot(mask[i])) ++decimals;
    }
  }
  // Digits of |n| rounded to the template's decimals.
  std::string text = Str(std::fabs(n), 40, decimals);
  // Drop the leading blanks of the padded text so int_digits starts at the first digit, e.g.
  // 1234567.891 with 2 decimals leaves "1234567.89".
  std::size_t first = text.find_first_not_of(' ');
  text.erase(0, first);
  // The sign comes from the rounded value, so a negative number that rounds to zero shows no '-'.
  const bool negative = n < 0 && Round(n, decimals) != 0;
  // When text has no '.', find returns npos and substr keeps the whole text.
  std::string int_digits = text.substr(0, text.find('.'));
  std::string frac_digits =
      decimals > 0 ? text.substr(text.find('.') + 1) : std::string();

  // The integer part ends at the first '.', or covers the whole template when there is none, so
  // "999/99" is all integer slots and 12345 shows as "123/45".
  const std::size_t int_end = point == std::string::npos ? mask.size() : point;
  // out keeps the template's length; every later step overwrites positions in place.
  std::string out(mask.size(), ' ');
  bool overflow = false;

  // Integer part, right to left.
  int int_slots = 0;
  for (std::size_t i = 0; i < int_end; ++i) {
    if (IsDigitSlot(mask[i])) ++int_slots;
  }
  // A lone zero before the point is dropped when the template has no room
  // for it (".99").
  if (int_slots == 0 && int_digits == "0") int_digits.clear();
  // next walks int_digits from its last character: each digit slot, right to left, takes one,
  // other literals are copied, and ',' stays blank for the separator pass.
  int next = static_cast<int>(int_digits.size()) - 1;
  std::size_t leftmost_digit = int_end;
  for (std::size_t i = int_end; i-- > 0;) {
    char t = mask[i];
    if (IsDigitSlot(t)) {
      if (next >= 0) {
        out[i] = int_digits[static_cast<std::size_t>(next--)];
        // Ends at the leftmost filled slot, the anchor for the sign; it stays int_end when no
        // digit was placed.
        leftmost_digit = i;
      }
    } else if (t != ',') {
      out[i] = t;
    }
  }
  // Digits left over mean the integer part is wider than its slots: 12345 under "9999" leaves one
  // and shows "****".
  if (next >= 0) overflow = true;
  // Thousands separators with a digit to their left.
  for (std::size_t i = 0; i < int_end; ++i) {
    if (mask[i] != ',') continue;
    bool digit_left = false;
    for (std::size_t j = i; j-- > 0;) {
      if (IsDigitSlot(mask[j])) {
        // Only the nearest digit slot to the left decides, so -123 under "999,999" keeps that ','
        // blank.
        digit_left = out[j] >= '0' && out[j] <= '9';
        break;
      }
    }
    if (digit_left) out[i] = ',';
  }
  if (negative && !overflow) {
    // Nearest free slot or blank separator left of the first digit.
    bool placed = false;
    // The first digit slot or ',' left of the first digit takes '-': for -123 under "999,999" that
    // is the blank ',' at position 3, giving "   -123".
    for (std::size_t j = leftmost_digit; j-- > 0;) {
      if (IsDigitSlot(mask[j]) || mask[j] == ',') {
        out[j] = '-';
        placed = true;
        break;
      }
    }
    // A sign with no room counts as overflow: -123 under "999" shows "***".
    if (!placed) overflow = true;
  }
  // Decimal part, left to right.
  if (point != std::string::npos) {
    out[point] = '.';
    std::size_t k = 0;
    for (std::size_t i = point + 1; i < mask.size(); ++i) {
      if (IsDigitSlot(mask[i])) {
        // Decimal slots take frac_digits in order and pad with '0' once they run out; literals
        // such as '%' are copied.
        out[i] = k < frac_digits.size() ? frac_digits[k++] : '0';
      } else {
        out[i] = mask[i];
      }
    }
  }
  if (overflow) {
    // Every digit slot, integer or decimal, becomes '*', integer ',' positions are forced to show,
    // and the '.' set above stays: 1e9 under "999,999,999.99" gives "***,***,***.**".
    for (std::size_t i = 0; i < mask.size(); ++i) {
      if (IsDigitSlot(mask[i])) out[i] = '*';
      else if (mask[i] == ',' && i < int_end) out[i] = ',';
    }
  } else {
    // '$' and '*' slots show their character in place of leading blanks.
    for (std::size_t i = 0; i < int_end; ++i) {
      // Only blank positions before the point change, so a '$' or '*' slot already holding a digit
      // or '-' keeps it.
      if ((mask[i] == '$' || mask[i] == '*') && out[i] == ' ') out[i] = mask[i];
    }
  }
  if (pic.european) {
    // Swap the template's separators only; other literals stay.
    if (point != std::string::npos) out[point] = ',';
    // Only a ',' that is showing at a template ',' position becomes '.', including the forced ones
    // of an overflow, which gives "***.***.***,**".
    for (std::size_t i = 0; i < int_end; ++i) {
      if (mask[i] == ',' && out[i] == ',') out[i] = '.';
    }
  }
  return out;
}

// Exchanges '.' and ',' in one pass, so text holding both swaps both ways; here it serves numbers
// shown without a template.
std::string SwapSeparators(std::string s) {
  for (char& c : s) {
    if (c == '.') c = ',';
    else if (c == ',') c = '.';
  }
  return s;
}

// A scroll_width of 0, both when S is absent and when its width was rejected, leaves the text
// whole.
std::string ScrollCut(std::string s, const Picture& pic) {
  if (pic.scroll_width > 0 && s.size() > static_cast<std::size_t>(pic.scroll_width)) {
    s.resize(static_cast<std::size_t>(pic.scroll_width));
  }
  return s;
}

}  // namespace

// '.' and ',' are not editable, so Editable and TransformText treat them as literals.
bool IsMaskChar(char t) {
  switch (t) {
    case '9': case '#': case 'A': case 'N': case 'X': case 'L': case 'Y':
    case '!': case '$': case '*':
      return true;
    default:
      return false;
  }
}

bool Picture::Editable(std::size_t pos) const {
  return pos < mask.size() && IsMaskChar(mask[pos]);
}

bool Picture::HasDecimalPoint() const {
  return mask.find('.') != std::string::npos;
}

// Text not starting with '@' is all template, so "999.99%" has no functions; otherwise the letters
// run up to the first blank and the template is everything after it, and "@E" alone leaves the
// template empty.
Picture ParsePicture(std::string_view text) {
  Picture pic;
  if (text.empty() || text[0] != '@') {
    pic.mask = std::string(text);
    return pic;
  }
  std::size_t i = 1;
  while (i < text.size() && text[i] != ' ') {
    // Letters are upper-cased before being stored and matched, so "@r" sets r like "@R".
    char f = ToUpper(text[i]);
    pic.functions.push_back(f);
    ++i;
    switch (f) {
      case '!': pic.upper = true; break;
      case 'R': pic.r = true; break;
      case 'E': pic.european = true; break;
      case 'Z': pic.zero_blank = true; break;
      case 'K': pic.clear_first = true; break;
      case 'S': {
        // The width is read saturated: a longer digit run cannot overflow.
        int width = 0;
        // The digits follow S directly and are recorded in functions too; "@S25!" reads 25 and
        // then goes on to '!'.
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
          // Once width passes kMaxScrollWidth it stops growing, so it peaks at 99999 and any
          // longer digit run cannot overflow the int.
          if (width <= kMaxScrollWidth) width = width * 10 + (text[i] - '0');
          pic.functions.push_back(text[i]);
          ++i;
        }
        if (width > kMaxScrollWidth) {
          pic.valid = false;
          width = 0;
        }
        pic.scroll_width = width;
        break;
      }
      default: break;  // letters this system does not use
    }
  }
  // i stands on the separating blank; the template starts after it, so a second blank becomes part
  // of the template.
  if (i < text.size()) pic.mask = std::string(text.substr(i + 1));
  return pic;
}

// '9', '$' and '*' take a sign only in number fields, while '#' always takes one as well as a
// blank; 'X' and '!' accept any byte from 0x20 up, the upper half of the code page included.
bool MaskAccepts(char t, char c, bool numeric) {
  const bool digit = c >= '0' && c <= '9';
  const bool sign = c == '-' || c == '+';
  switch (t) {
    case '9': case '$': case '*':
      return digit || (numeric && sign);
    case '#':
      return digit || sign || c == ' ';
    case 'A':
      return IsAlpha(c);
    case 'N':
      return IsAlpha(c) || digit;
    case 'X': case '!':
      return static_cast<unsigned char>(c) >= 0x20;
    case 'L': {
      char u = ToUpper(c);
      return u == 'T' || u == 'F' || u == 'Y' || u == 'N';
    }
    case 'Y': {
      char u = ToUpper(c);
      return u == 'Y' || u == 'N';
    }
    default:
      return false;
  }
}

char MaskApply(char t, char c, bool upper_function) {
  if (upper_function || t == '!' || t == 'Y' || t == 'L') return ToUpper(c);
  return c;
}

// A zero or negative length gives an empty template.
std::string DefaultTextMask(const Picture& pic, int length) {
  if (length <= 0) return "";
  return std::string(static_cast<std::size_t>(length), pic.upper ? '!' : 'X');
}

std::string DefaultNumberMask(int width, int decimals) {
  if (decimals < 0) decimals = 0;
  // width counts the point and the decimals, so (10, 2) leaves 7 integer slots, "9999999.99"; a
  // width too small for them gives no integer slots rather than a negative count.
  int int_slots = width - (decimals > 0 ? decimals + 1 : 0);
  if (int_slots < 0) int_slots = 0;
  std::string mask(static_cast<std::size_t>(int_slots), '9');
  if (decimals > 0) {
    mask.push_back('.');
    mask.append(static_cast<std::size_t>(decimals), '9');
  }
  return mask;
}

std::string StripLiterals(std::string_view shown, const Picture& pic) {
  if (!pic.r || !pic.has_mask()) return std::string(shown);
  std::string out;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (pic.Editable(i)) out.push_back(shown[i]);
  }
  return out;
}

// Keeps digits and the first decimal point, read as ',' under E and rewritten to '.' for
// from_chars; any other character, thousands separators and '*' included, is skipped. For "
// 1.234,56" under E the text becomes "1234.56" with 2 decimals.
double ParseShownNumber(std::string_view shown, const Picture& pic,
                        int* decimals_out) {
  const char point = pic.european ? ',' : '.';
  std::string text;
  bool negative = false;
  bool seen_point = false;
  int decimals = 0;
  for (char c : shown) {
    if (c >= '0' && c <= '9') {
      text.push_back(c);
      if (seen_point) ++decimals;
    } else if (c == point && !seen_point) {
      text.push_back('.');
      seen_point = true;
    } else if (c == '-') {
      negative = true;
    }
  }
  if (decimals_out) *decimals_out = decimals;
  double value = 0;
  // An empty buffer or a lone point reads as 0, as does text from_chars cannot parse, since it
  // then leaves value unchanged.
  if (!text.empty() && text != ".") {
    std::from_chars(text.data(), text.data() + text.size(), value);
  }
  // The sign is applied after parsing and not to zero, so "-0" reads as 0.
  if (negative && value != 0) value = -value;
  return value;
}

std::string TransformText(std::string_view text, const Picture& pic) {
  std::string out;
  if (!pic.has_mask()) {
    out = std::string(text);
    if (pic.upper) out = Upper(out);
    return ScrollCut(std::move(out), pic);
  }
  const std::string& mask = pic.mask;
  out.reserve(mask.size());
  std::size_t k = 0;  // next character of the value
  for (std::size_t i = 0; i < mask.size(); ++i) {
    char t = mask[i];
    if (IsMaskChar(t)) {
      // Under R the value has its own cursor k that skips template literals; without R the value
      // is indexed by template position, so its character under a literal is replaced. Missing
      // characters show as blanks.
      char c = pic.r ? (k < text.size() ? text[k++] : ' ')
                     : (i < text.size() ? text[i] : ' ');
      out.push_back(MaskApply(t, c, pic.upper));
    } else {
      // Under R the literal is inserted; without R it stands in for the
      // value's character at that position.
      out.push_back(t);
    }
  }
  return ScrollCut(std::move(out), pic);
}

std::string TransformNumber(double n, const Picture& pic, int width_hint,
                            int dec_hint) {
  if (pic.has_mask()) {
    // Z blanks a zero at the template's width.
    if (pic.zero_blank && n == 0) return std::string(pic.mask.size(), ' ');
    return ScrollCut(NumberThroughMask(n, pic), pic);
  }
  int decimals = dec_hint;
  // With unknown decimals a whole number gets 0 and any other 2; 42 with no hints shows
  // right-aligned in DefaultWidth(0) columns.
  if (decimals < 0) decimals = n == std::trunc(n) ? 0 : 2;
  int width = width_hint >= 0 ? width_hint : DefaultWidth(decimals);
  if (pic.zero_blank && n == 0) return std::string(static_cast<std::size_t>(width), ' ');
  std::string s = Str(n, width, decimals);
  if (pic.european) s = SwapSeparators(std::move(s));
  return ScrollCut(std::move(s), pic);
}

std::string TransformDate(Date d, const Picture& pic) {
  // Only S applies to dates; the template is not used.
  return ScrollCut(Dtoc(d), pic);
}

std::string TransformLogical(bool b, const Picture& pic) {
  // Any 'Y' in the template, not only a lone one, selects "Y"/"N"; S does not cut this
  // one-character result.
  if (pic.mask.find('Y') != std::string::npos) return b ? "Y" : "N";
  return b ? "T" : "F";
}

}  // namespace vendarim::base
