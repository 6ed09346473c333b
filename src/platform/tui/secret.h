#pragma once
// Masked secret input (passwords): the prompt at (row, col) in the standard
// colour and, one column after it, a field of `length` characters that
// always starts blank. Every typed character from code 32 to 255 is added
// (up to `length`) and shown as "*"; Backspace removes the last one; Enter
// ends; Esc ends with the blank value. The result is blank-padded to
// `length`. Bound keys fire while it waits. Nothing is ever echoed or kept
// besides the returned text.

#include <string>
#include <string_view>

namespace vendarim::tui {

std::string ReadSecret(int row, int col, std::string_view prompt, int length);

}  // namespace vendarim::tui
