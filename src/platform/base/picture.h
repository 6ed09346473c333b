#pragma once
// Pictures: the display formats of the system ("@!", "@R 99.999-999",
// "@E 999,999,999.99", "@S25", "@Z 999", "9.9.9.9.9.99.99" ...), parsed
// once and shared by TRANSFORM (display, here) and the forms library (input).
//
// A picture is an optional function part and an optional template:
//   "@<functions>[ <template>]"  or  "<template>".
// Functions (letters after '@', up to the first blank, any order, any case):
//   !     text in upper case
//   R     template literals are inserted into the display and are not part
//         of the value (without R a literal replaces the value's character
//         at that position; the value is then expected to hold it)
//   E     European numbers: ',' for decimals, '.' for thousands (the
//         template is still written the English way, "999,999.99")
//   S<n>  the field scrolls horizontally in a window n columns wide; n
//         above kMaxScrollWidth makes the picture invalid (`valid` false,
//         scroll_width 0): TRANSFORM refuses it, the editor ignores it
//   Z     a zero number displays as blanks
//   K     input: the first typed key clears the field
// Other function letters are accepted and ignored.
// Template characters:
//   9 digit (a number's sign too)   # digit, sign or blank   A letter
//   N letter or digit   X any   L T/F/Y/N   Y Y/N   ! any, upper-cased
//   $ * leading blanks of a number shown as '$' / '*'
//   . decimal point of a number     , thousands separator of a number
//   anything else is a literal.
//
// Display rules:
//  - A number that does not fit its template shows as asterisks in the
//    template's digit positions (the literal '.'/',' stay where they are).
//  - A number without a template shows as Str(n, width, decimals) (the
//    hints; without them 0 decimals for a whole number, else 2, and
//    DefaultWidth of the decimals), with E swapping separators.
//  - S<n> cuts the displayed text to n characters.
//  - The empty date is "  /  /  ".
//
// All functions are pure and thread-safe. Texts are CP850 bytes.

#include <cstddef>
#include <string>
#include <string_view>

#include "base/date.h"

namespace vendarim::base {

// The widest @S window: wider than any screen and any field.
constexpr int kMaxScrollWidth = 9999;

struct Picture {
  bool valid = true;         // false: an @S width above kMaxScrollWidth
  bool upper = false;        // '!'
  bool r = false;            // 'R'
  bool european = false;     // 'E'
  bool zero_blank = false;   // 'Z'
  bool clear_first = false;  // 'K'
  int scroll_width = 0;      // 'S<n>'; 0 when absent
  std::string functions;     // the letters after '@' as written, upper case
  std::string mask;          // the template, "" when none

  bool has_mask() const { return !mask.empty(); }

  // Whether position pos of the template takes a typed character (false
  // for literals and for positions past the end of the template).
  bool Editable(std::size_t pos) const;
  // Whether the template holds a decimal point (a number with decimals).
  bool HasDecimalPoint() const;
};

Picture ParsePicture(std::string_view text);

// --- Template characters (shared with input) ---

// Whether t is an editable template character (9 # A N X L Y ! $ *).
bool IsMaskChar(char t);

// Whether c may be typed at a position whose template character is t.
// `numeric` is true for number fields (9 and # then take signs; '.' is
// handled by the editor, not here).
bool MaskAccepts(char t, char c, bool numeric);

// The character stored when c is typed at a position with template t:
// upper-cased for '!' (and for any position when the '!' function is on),
// for 'Y' and 'L'. Use after MaskAccepts.
char MaskApply(char t, char c, bool upper_function);

// The template the input side edits with when the picture has none:
//   text   -> 'X' x length ('!' x length with the '!' function)
//   number -> '9' x integer positions [+ '.' + '9' x decimals]
//   date   -> "99/99/99"
//   logical-> "L"
std::string DefaultTextMask(const Picture& pic, int length);
std::string DefaultNumberMask(int width, int decimals);
inline constexpr std::string_view kDateMask = "99/99/99";
inline constexpr std::string_view kLogicalMask = "L";

// The value behind a text edited under an R picture: the characters at
// editable positions only (the literals removed). Without R the text is the
// value and comes back unchanged.
std::string StripLiterals(std::string_view shown, const Picture& pic);

// The number shown in an edited numeric buffer: thousands separators
// dropped, ',' read as the decimal point under E, blanks ignored, a '-'
// anywhere makes it negative. *decimals_out gets the decimals written.
double ParseShownNumber(std::string_view shown, const Picture& pic,
                        int* decimals_out = nullptr);

// --- TRANSFORM ---

std::string TransformText(std::string_view text, const Picture& pic);
// width_hint/dec_hint: the number's own width and decimals when known
// (field definition); -1 = unknown.
std::string TransformNumber(double n, const Picture& pic, int width_hint = -1,
                            int dec_hint = -1);
std::string TransformDate(Date d, const Picture& pic);
std::string TransformLogical(bool b, const Picture& pic);  // "T"/"F"; Y: "Y"/"N"

}  // namespace vendarim::base
