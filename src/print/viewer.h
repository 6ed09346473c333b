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
// Files: the spool file is replaced (written beside it under a fresh
// "TEL" name of its folder, which the start-up's clean-up removes when a
// kill leaves it, and renamed over it) by the cleaned text, 500 characters
// and CR LF per line, which the print keys hand to the engine; it is
// deleted when the viewer ends.
//
// Memory: the text is never held whole. The spool is read a block at a
// time, cleaned line by line into the rewritten file, and the screen reads
// its lines from that file as it shows them (ViewerText: line i stands at
// i x 502 bytes, so the lines need no index; a few blocks of lines are
// kept). What the viewer used is handed back to the system when it ends
// (malloc_trim), whatever the report's length.
//
// LERTEXTO(file, print list) restores the screen size, the screen, the
// colours, the cursor and the F5 binding. Not thread-safe: one thread.

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "expr/registry.h"

namespace vendarim::print {

inline constexpr int kViewerColumns = 30;
inline constexpr size_t kViewerWidth = 308;
// Width of viewer column `i` (1-based).
inline int ViewerColumnWidth(int i) { return i <= 8 ? 11 : 10; }

// One spool line cleaned as the viewer shows it: its first 500
// characters in two halves of 250, each cleaned by itself and padded.
std::string ViewerLine(std::string_view spool_line);
// Cleaned lines of a spool text, each padded to 500 characters.
std::vector<std::string> ViewerLines(std::string_view spool);

// The viewer's text, read from the rewritten spool as it is shown.
class ViewerText {
 public:
  static constexpr size_t kLineWidth = 500;
  static constexpr size_t kStoredLine = kLineWidth + 2;  // with CR LF
  static constexpr size_t kBlockLines = 64;

  using ProgressFn = std::function<void(size_t done, size_t all)>;
  // Rewrites the spool at `path` as the cleaned text (see Files above),
  // calling `progress` after each line, and opens it for reading.
  // Failure: IoError when the rewritten file cannot be written or opened
  // (the spool is then left as it was).
  static Result<ViewerText> Load(const std::string& path,
                                 const ProgressFn& progress);

  ViewerText() = default;  // an empty text: one blank line
  ViewerText(ViewerText&& other) noexcept;
  ViewerText& operator=(ViewerText&&) = delete;
  ViewerText(const ViewerText&) = delete;
  ~ViewerText();

  // Lines shown: those of the text, or one blank line for an empty text.
  size_t size() const { return lines_ == 0 ? 1 : lines_; }
  // Line i (500 characters) until the next call; blank past the end.
  const std::string& Line(size_t i);

 private:
  // Lines first .. first + kBlockLines - 1 (fewer at the end), read
  // together; `used` orders the blocks by their last use.
  struct Block {
    size_t first = 0;
    unsigned long used = 0;
    std::vector<std::string> lines;
  };
  const std::string& Blank();

  int fd_ = -1;
  size_t lines_ = 0;
  unsigned long uses_ = 0;
  std::array<Block, 4> blocks_;
  std::string blank_;
};

Result<expr::Value> LerTexto(expr::Args args);

}  // namespace vendarim::print
