#pragma once
// Memo editor (MEMOEDIT): edits or shows a text in a rectangle.
//
// The text's lines end in CR LF (a lone LF is accepted too). With word
// wrap on, a paragraph longer than the line length is wrapped at blanks
// (a word longer than the line is cut) and the returned text marks every
// wrap point with a soft return: byte 141 followed by LF. Soft returns in
// the given text are taken as plain blanks (the text is wrapped anew).
//
// Editing keys: characters 32-255 (inserted or typed over, Ins toggles
// TheSettings().insert), arrows, Home/End (line), PgUp/PgDn, Ctrl+PgUp/
// Ctrl+PgDn (top/bottom of the text), Enter (new line), Backspace, Del,
// Ctrl+Y (delete the line), Tab (blanks to the next tab stop). Ctrl+W (or
// Alt+W) ends keeping the edit; Esc ends with the text unchanged. Read-only
// (editable false): the text only scrolls, Esc or Ctrl+W ends. Bound keys
// fire while it waits.
//
// User routine: called with the mode, the line (1-based) and column
// (0-based) of the cursor in the text as shown:
//   kInit        before the first key, repeatedly until it answers 0
//   kIdle        no key is waiting
//   kKeyUnchanged / kKeyChanged  a key the editor does not handle (Esc,
//                Ctrl+W, Alt+keys, function keys ...), the text unchanged
//                or changed so far; LastKey() tells the key
// It answers 0 for the default action (the editor acts on the key as
// usual), kIgnore to drop the key, or a key code the editor then acts on
// instead (e.g. Alt+W to save and end, Ins to toggle insert in kInit).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vendarim::tui {

enum class MemoMode : int {
  kIdle = 0,
  kKeyUnchanged = 1,
  kKeyChanged = 2,
  kInit = 3,
};
inline constexpr int kMemoDefault = 0;
inline constexpr int kMemoIgnore = 32;

using MemoRoutine = std::function<int(MemoMode mode, int line, int col)>;

struct MemoOptions {
  bool editable = true;
  bool word_wrap = true;
  int line_length = 0;  // 0: the rectangle's width
  int tab_size = 4;
  MemoRoutine routine;
};

struct MemoResult {
  std::string text;    // the edited text, or the original after Esc
  bool saved = false;  // ended with Ctrl+W (or its substitutes)
  // Offsets in `text` of the soft-return bytes the editor put at its wrap
  // points (after a save), so a caller can tell them from a typed byte 141
  // ("ì" in code page 850) without looking at the bytes.
  std::vector<size_t> soft_returns;
};

MemoResult MemoEdit(std::string_view text, int top, int left, int bottom,
                    int right, const MemoOptions& options = {});

// Byte that marks a wrap point in returned texts.
inline constexpr char kSoftReturn = static_cast<char>(141);

}  // namespace vendarim::tui
