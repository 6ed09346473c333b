#pragma once
// Key codes: the classic inkey values that the whole program compares keys
// with. Printable keys are their code page 850 byte (32..255). Ctrl+letter
// is 1..26 and so coincides with some movement keys (Ctrl+W is Ctrl+End,
// Ctrl+S is Left ...): the codes are one and the same key for every reader.
// 0 means "no key" (a time-out).

namespace vendarim::term {

inline constexpr int kKeyNone = 0;

// Movement and editing.
inline constexpr int kKeyUp = 5;
inline constexpr int kKeyDown = 24;
inline constexpr int kKeyLeft = 19;
inline constexpr int kKeyRight = 4;
inline constexpr int kKeyHome = 1;
inline constexpr int kKeyEnd = 6;
inline constexpr int kKeyPgUp = 18;
inline constexpr int kKeyPgDn = 3;
inline constexpr int kKeyIns = 22;
inline constexpr int kKeyDel = 7;
inline constexpr int kKeyBackspace = 8;
inline constexpr int kKeyTab = 9;
inline constexpr int kKeyShiftTab = 271;
inline constexpr int kKeyEnter = 13;
inline constexpr int kKeyCtrlEnter = 10;
inline constexpr int kKeyEsc = 27;
inline constexpr int kKeySpace = 32;
inline constexpr int kKeyCtrlBackspace = 127;

inline constexpr int kKeyCtrlLeft = 26;
inline constexpr int kKeyCtrlRight = 2;
inline constexpr int kKeyCtrlHome = 29;
inline constexpr int kKeyCtrlEnd = 23;
inline constexpr int kKeyCtrlPgUp = 31;
inline constexpr int kKeyCtrlPgDn = 30;

// Ctrl+letter: 'A' or 'a' -> 1 ... 'Z' -> 26.
constexpr int CtrlKey(char letter) {
  return (letter >= 'a' && letter <= 'z') ? letter - 'a' + 1
                                          : letter - 'A' + 1;
}
inline constexpr int kKeyCtrlU = 21;
inline constexpr int kKeyCtrlW = 23;  // same code as kKeyCtrlEnd
inline constexpr int kKeyCtrlY = 25;

// Alt+letter: 256 + the keyboard scan code of the letter; 0 for a character
// that is not a letter.
constexpr int AltKey(char letter) {
  // Scan codes of A..Z.
  constexpr int kScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                             49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  if (letter >= 'a' && letter <= 'z') return 256 + kScan[letter - 'a'];
  if (letter >= 'A' && letter <= 'Z') return 256 + kScan[letter - 'A'];
  return 0;
}
inline constexpr int kKeyAltS = 287;
inline constexpr int kKeyAltW = 273;

// Function keys F1..F12, plain and with Shift, Ctrl or Alt; 0 outside 1..12.
constexpr int FunctionKey(int n) {
  return n == 1 ? 28 : (n >= 2 && n <= 10) ? 1 - n : n == 11 ? -40 : n == 12 ? -41 : 0;
}
constexpr int ShiftFunctionKey(int n) {
  return (n >= 1 && n <= 10) ? -9 - n : n == 11 ? -42 : n == 12 ? -43 : 0;
}
constexpr int CtrlFunctionKey(int n) {
  return (n >= 1 && n <= 10) ? -19 - n : n == 11 ? -44 : n == 12 ? -45 : 0;
}
constexpr int AltFunctionKey(int n) {
  return (n >= 1 && n <= 10) ? -29 - n : n == 11 ? -46 : n == 12 ? -47 : 0;
}

inline constexpr int kKeyF1 = 28;
inline constexpr int kKeyF2 = -1;
inline constexpr int kKeyF3 = -2;
inline constexpr int kKeyF4 = -3;
inline constexpr int kKeyF5 = -4;
inline constexpr int kKeyF6 = -5;
inline constexpr int kKeyF7 = -6;
inline constexpr int kKeyF8 = -7;
inline constexpr int kKeyF9 = -8;
inline constexpr int kKeyF10 = -9;
inline constexpr int kKeyF11 = -40;
inline constexpr int kKeyF12 = -41;
inline constexpr int kKeyCtrlF2 = -21;

}  // namespace vendarim::term
