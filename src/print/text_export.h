#pragma once
// Saving a capture as the file the user chose (output 4 of the front end),
// and the line reading that the text export and the screen viewer share.
//
//  - kRaw (".STM" and any other name): the capture as written, markup
//    included.
//  - kText (".TXT"): the text export. Lines end at any CR or LF (CR LF is
//    one end); each keeps its first 500 characters; a line holding an
//    object token ("[*") is left out; every other line is upper-cased and
//    stripped of the markup tokens; data escapes become the characters they
//    stand for; lines are joined by CR LF with no line end after the last.
//    Form feeds of page changes stay in the lines.
//  - kSheet (".XLSX", ".XLS"): the same lines as the text export, one per
//    row, as a real spreadsheet (sheet/text_sheet.h).
//
// Crash safety: the target is written beside its name under a fresh name
// and renamed over it when complete; an old target is kept until then.
// Failures are IoError naming the file; the capture is left alone.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace vendarim::print {

enum class SaveFormat { kRaw, kText, kSheet };

// Chosen by the name's extension, ASCII case ignored.
SaveFormat SaveFormatOf(std::string_view name);

// The lines of a capture as the viewer and the text export read them: a CR,
// a LF or a CR LF ends a line; text after the last end is a last line; each
// line cut to `max_length` characters.
std::vector<std::string> ReaderLines(std::string_view capture,
                                     size_t max_length = 500);

// The same lines from a capture given in pieces of any size (a file read a
// block at a time): Feed hands each line that a piece completes to `line`,
// Finish the text after the last end. One line is held at a time.
class ReaderLineSplitter {
 public:
  using LineFn = std::function<void(std::string_view line)>;
  explicit ReaderLineSplitter(size_t max_length = 500)
      : max_length_(max_length) {}
  void Feed(std::string_view piece, const LineFn& line);
  void Finish(const LineFn& line);

 private:
  size_t max_length_;
  std::string line_;
  bool open_ = false;      // a byte came since the last end
  bool after_cr_ = false;  // the last byte was a CR (a LF now ends nothing)
};

// The text export's kept, cleaned lines.
std::vector<std::string> TextExportLines(std::string_view capture);
std::string TextExport(std::string_view capture);

// Writes `bytes` beside `path` and renames it over `path`.
Status ReplaceFileContents(const std::string& path, std::string_view bytes);

// Reads the capture file and writes `target` in `format`.
Status SaveCapture(const std::string& capture, const std::string& target,
                   SaveFormat format);

}  // namespace vendarim::print
