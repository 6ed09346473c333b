#pragma once
// A formatted one-sheet workbook built as a model and written as .xlsx
// (libxlsxwriter).
//
// Contract:
//  - Formatting follows a spreadsheet user's order of work: Columns() and
//    Range() edit the style of whole columns or of a block of cells, in the
//    order they are called; a later edit changes only what it sets, so it
//    refines the earlier ones. A cell takes, when first written or
//    formatted, the style its column has at that moment (the sheet's base
//    style when the column has none), and a column edit reaches the cells
//    already in that column. Each cell is written once, with its final
//    style.
//  - Texts arrive in code page 850 (cell texts, the page header) and are
//    stored as UTF-8, the format's own encoding; a cell text longer than a
//    cell holds is cut to its first kMaxCellChars characters
//    (sheet/cell_text.h) rather than failing the workbook.
//  - Write(path): the workbook is written beside `path` and renamed over it
//    when complete and flushed; a kill leaves the old file or none, never a
//    half workbook. Failure: IoError with the library's reason (a header
//    picture that cannot be read included); `path` is left as it was.
//  - One thread; no shared state.

#include <functional>
#include <map>
#include <string>
#include <utility>

#include "base/status.h"

namespace vendarim::sheet {

enum class HAlign { kGeneral, kLeft, kCenter, kRight, kJustify };
enum class VAlign { kBottom, kTop, kCenter };

struct CellStyle {
  std::string font = "Calibri";
  double size = 11;
  bool bold = false;
  bool italic = false;
  bool wrap = false;
  HAlign h = HAlign::kGeneral;
  VAlign v = VAlign::kBottom;
  // Each of the four edges drawn as a continuous thin line.
  bool left = false, right = false, top = false, bottom = false;

  bool operator<(const CellStyle& o) const;
};

struct PageSetup {
  bool landscape = false;
  // Rows repeated at the top of every printed page (0-based, -1: none).
  int repeat_first = -1, repeat_last = -1;
  // Header text with its codes ("&L", "&C", "&R", "&P", "&N", "&G").
  std::string header;
  // Pictures of the "&G" codes of the left and centre sections.
  std::string header_image_left, header_image_center;
  // Margins in inches.
  double left = 0.7, right = 0.7, top = 0.75, bottom = 0.75;
  double header_margin = 0.3, footer_margin = 0.3;
};

class Sheet {
 public:
  using Edit = std::function<void(CellStyle&)>;

  explicit Sheet(CellStyle base = {}) : base_(std::move(base)) {}

  // Rows and columns are 0-based; ranges include both ends.
  void Columns(int first, int last, const Edit& edit);
  void Range(int row1, int col1, int row2, int col2, const Edit& edit);
  void Text(int row, int col, const std::string& cp850);
  void Width(int col, double width) { widths_[col] = width; }
  PageSetup& page() { return page_; }

  // The final state, for the writer and for tests.
  struct Cell {
    std::string text;  // code page 850
    CellStyle style;
  };
  const std::map<std::pair<int, int>, Cell>& cells() const { return cells_; }
  const std::map<int, CellStyle>& column_styles() const { return columns_; }
  const std::map<int, double>& widths() const { return widths_; }
  const PageSetup& page_setup() const { return page_; }
  const CellStyle& base() const { return base_; }

  Status Write(const std::string& path) const;

 private:
  Cell& At(int row, int col);

  CellStyle base_;
  std::map<int, CellStyle> columns_;
  std::map<int, double> widths_;
  std::map<std::pair<int, int>, Cell> cells_;
  PageSetup page_;
};

}  // namespace vendarim::sheet
