#pragma once
// LERTEXTO: the screen viewer of a report (output 1 when no PDF printer is
// installed, or when the PDF cannot be shown). It removes the markup, shows
// the text on a 43 by 132 screen as a scrollable page cut into 30 columns
// (8 of 11 characters, 22 of 10: 308 characters of each line), with frozen
// columns on demand (F5), and prints it from there: T on the first parallel
// port, L on the default printer through the engine (IMP_TXT), R through
// the printer choice.
//
// Cleaning (ViewerLines): a spool line ends at any CR or LF and keeps 500
// characters, cleaned in its two halves of 250 separately
// (print/markup.h CleanViewerField), then data escapes become the
// characters they stand for.
//
// Files: the spool file is replaced (written beside and renamed) by the
// cleaned text, 500 characters and CR LF per line, which the print keys
// hand to the engine; it is deleted when the viewer ends. The lines are
// held in memory (one report's text), no work table is made.
//
// LERTEXTO(file, print list) restores the screen size, the screen, the
// colours, the cursor and the F5 binding. Not thread-safe: one thread.

#include <string>
#include <string_view>
#include <vector>

#include "expr/registry.h"

namespace vendarim::print {

inline constexpr int kViewerColumns = 30;
inline constexpr size_t kViewerWidth = 308;
// Width of viewer column `i` (1-based).
inline int ViewerColumnWidth(int i) { return i <= 8 ? 11 : 10; }

// Cleaned lines of a spool text, each padded to 500 characters.
std::vector<std::string> ViewerLines(std::string_view spool);

Result<expr::Value> LerTexto(expr::Args args);

}  // namespace vendarim::print
