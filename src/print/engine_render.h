#pragma once
// The engine's print loop: print lines (after the pipeline) drawn on a
// graphic page (PageDocument) or turned into a dot-matrix printer's bytes.
//
// Both back ends share the loop: blank lines advance, a line opening with
// "[*]" takes no space, a form feed ends the page and holds back what follows
// it, tokens act as the token table says, and text between tokens is placed
// by the alignment in force. Fonts, pitch, styles, colour, line height and
// alignment carry over from line to line and across pages.
//
// Text that reaches a page or a printer never carries markup machinery: the
// line-start marker is zero-width and data escapes are turned back into the
// characters they stand for.
//
// Failures inside a job never stop it: a bitmap that cannot be loaded
// prints "<img>", an unknown barcode type is reported through `alert` and
// the page goes on.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "page/page_document.h"
#include "print/markup.h"

namespace vendarim::print {

// Values of an object token's argument list.
struct ObjectArg {
  enum Kind { kEmpty, kNumber, kText, kLogical, kList } kind = kEmpty;
  double number = 0;
  std::string text;
  bool logical = false;
  std::vector<ObjectArg> list;
};
struct ObjectToken {
  std::string name;  // upper-case, without "[*": "BMP", "CB", "LS" ...
  std::vector<ObjectArg> args;
};
// Parses "[*NAME(arg, ...)]"; a token without parentheses has no arguments.
ObjectToken ParseObjectToken(std::string_view token);

// Settings a job starts with (from the settings line and the call).
struct JobSetup {
  double pitch = 10;
  int top_lines = 0;  // NCAB
  Margins margins;    // bottom/left/right in character cells
  int quality = 1;    // 1..4
};

// Print lines handed out one at a time (a spool read line by line, or a
// list in memory).
class LineSource {
 public:
  virtual ~LineSource() = default;
  // Lines in all (for the progress).
  virtual size_t count() const = 0;
  // The next line; false after the last.
  virtual bool Next(std::string* line) = 0;
};

// Reports a message to the user (alerts of the page objects).
using AlertFn = std::function<void(const std::string&)>;
// Called before each print line: (lines started, lines in all).
using ProgressFn = std::function<void(size_t, size_t)>;

// Graphic back end.
struct GraphicResult {
  int pages = 0;
  int sides = 1;  // the duplex type asked for last (1 one-sided)
};
GraphicResult RenderGraphic(LineSource& lines, const JobSetup& setup,
                            bool landscape, page::PageDocument& doc,
                            const AlertFn& alert,
                            const ProgressFn& progress = {});
GraphicResult RenderGraphic(const std::vector<std::string>& lines,
                            const JobSetup& setup, bool landscape,
                            page::PageDocument& doc, const AlertFn& alert,
                            const ProgressFn& progress = {});

// Dot-matrix back end: the escape fields of the printer's PRINTER.DBF row
// (field name upper-case -> value, trimmed by the caller or not: values
// are trimmed of blanks here).
using EscapeRow = std::map<std::string, std::string>;
std::string RenderDotMatrix(LineSource& lines, const JobSetup& setup,
                            const EscapeRow& escapes,
                            const ProgressFn& progress = {});
std::string RenderDotMatrix(const std::vector<std::string>& lines,
                            const JobSetup& setup, const EscapeRow& escapes,
                            const ProgressFn& progress = {});

// The last row of a page with that height (device pixels) and line height.
int LastRow(int height, int line_height);

}  // namespace vendarim::print
