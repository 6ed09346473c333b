/*
 * Builds a styled one-sheet workbook in memory and writes it with libxlsxwriter. Sheet keeps cells
 * in a map keyed by (row, column), plus column styles and a base style. A new cell starts from its
 * column's style or the base, and Columns and Range apply an edit to styles. On Write, WriteBook
 * turns each distinct CellStyle into one format through Formats, then writes the columns, cells
 * and page setup. The file goes through the beside-file commit.
 */
#include "sheet/workbook.h"

#include <xlsxwriter.h>

#include <cstdio>
#include <tuple>
#include <vector>

#include "sheet/beside_file.h"
#include "sheet/cell_text.h"

namespace vendarim::sheet {

// Compares every style field in turn, so CellStyle can key a std::map; styles equal in all these
// fields share one format.
bool CellStyle::operator<(const CellStyle& o) const {
  auto key = [](const CellStyle& s) {
    return std::tie(s.font, s.size, s.bold, s.italic, s.wrap, s.h, s.v, s.left,
                    s.right, s.top, s.bottom);
  };
  return key(*this) < key(o);
}

// A new cell copies its column's style as it is now. A later Columns edit reaches it only because
// Columns also walks the existing cells.
Sheet::Cell& Sheet::At(int row, int col) {
  auto it = cells_.find({row, col});
  if (it != cells_.end()) return it->second;
  auto column = columns_.find(col);
  Cell cell{"", column != columns_.end() ? column->second : base_};
  return cells_.emplace(std::make_pair(row, col), std::move(cell))
      .first->second;
}

// The range is inclusive. Missing column styles are created from the base style before the edit,
// and existing cells in those columns get the same edit, so earlier and later cells end up alike.
void Sheet::Columns(int first, int last, const Edit& edit) {
  for (int c = first; c <= last; ++c) {
    auto it = columns_.find(c);
    if (it == columns_.end()) it = columns_.emplace(c, base_).first;
    edit(it->second);
  }
  for (auto& [pos, cell] : cells_)
    if (pos.second >= first && pos.second <= last) edit(cell.style);
}

// Creates any missing cell in the inclusive rectangle, so styling an area also makes empty cells;
// WriteBook writes those as blanks carrying the style.
void Sheet::Range(int row1, int col1, int row2, int col2, const Edit& edit) {
  for (int r = row1; r <= row2; ++r)
    for (int c = col1; c <= col2; ++c) edit(At(r, c).style);
}

void Sheet::Text(int row, int col, const std::string& cp850) {
  At(row, col).text = cp850;
}

namespace {

class Formats {
 public:
  explicit Formats(lxw_workbook* book) : book_(book) {}
  // Each distinct style becomes one workbook format, cached in made_. kGeneral and kBottom set
  // nothing and leave the library's default alignment.
  lxw_format* Of(const CellStyle& s) {
    auto it = made_.find(s);
    if (it != made_.end()) return it->second;
    lxw_format* f = workbook_add_format(book_);
    format_set_font_name(f, s.font.c_str());
    format_set_font_size(f, s.size);
    if (s.bold) format_set_bold(f);
    if (s.italic) format_set_italic(f);
    if (s.wrap) format_set_text_wrap(f);
    switch (s.h) {
      case HAlign::kGeneral:
        break;
      case HAlign::kLeft:
        format_set_align(f, LXW_ALIGN_LEFT);
        break;
      case HAlign::kCenter:
        format_set_align(f, LXW_ALIGN_CENTER);
        break;
      case HAlign::kRight:
        format_set_align(f, LXW_ALIGN_RIGHT);
        break;
      case HAlign::kJustify:
        format_set_align(f, LXW_ALIGN_JUSTIFY);
        break;
    }
    switch (s.v) {
      case VAlign::kBottom:
        break;
      case VAlign::kTop:
        format_set_align(f, LXW_ALIGN_VERTICAL_TOP);
        break;
      case VAlign::kCenter:
        format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        break;
    }
    if (s.left) format_set_left(f, LXW_BORDER_THIN);
    if (s.right) format_set_right(f, LXW_BORDER_THIN);
    if (s.top) format_set_top(f, LXW_BORDER_THIN);
    if (s.bottom) format_set_bottom(f, LXW_BORDER_THIN);
    made_.emplace(s, f);
    return f;
  }

 private:
  lxw_workbook* book_;
  std::map<CellStyle, lxw_format*> made_;
};

// libxlsxwriter frees a header picture it could not open twice when the
// workbook is closed after that failure, so the pictures are checked first.
Status CheckPictures(const PageSetup& page) {
  // Only the left and center pictures are checked, the two WriteBook passes to the header.
  for (const std::string* p :
       {&page.header_image_left, &page.header_image_center}) {
    if (p->empty()) continue;
    FILE* f = std::fopen(p->c_str(), "rb");
    if (f == nullptr)
      return IoError(*p + ": the header picture cannot be opened");
    std::fclose(f);
  }
  return Status::Ok();
}

Status WriteBook(const std::string& file, const Sheet& sheet) {
  Status pictures = CheckPictures(sheet.page_setup());
  if (!pictures.ok()) return pictures;
  lxw_workbook* book = workbook_new(file.c_str());
  if (book == nullptr) return IoError(file + ": cannot create the workbook");
  lxw_worksheet* ws = workbook_add_worksheet(book, nullptr);
  // The book is closed so it is released; its close result is dropped since the worksheet failure
  // is what gets reported.
  if (ws == nullptr) {
    (void)workbook_close(book);
    return IoError(file + ": cannot add a worksheet");
  }
  Formats formats(book);
  lxw_error err = LXW_NO_ERROR;
  // Only the first failing call's error is kept. Later calls still run, so the book is always
  // closed below.
  auto keep = [&err](lxw_error e) {
    if (err == LXW_NO_ERROR && e != LXW_NO_ERROR) err = e;
  };
  // Columns: width and style together (a styled column without a width
  // keeps the default width).
  std::map<int, std::pair<double, lxw_format*>> cols;
  // A width-only column gets a null format; a styled column without a width gets
  // LXW_DEF_COL_WIDTH. For example, a width of 30 for column 2 and a style for column 3 give (30,
  // null) and (default width, format).
  for (const auto& [c, w] : sheet.widths()) cols[c].first = w;
  for (const auto& [c, style] : sheet.column_styles()) {
    if (!cols.count(c)) cols[c].first = LXW_DEF_COL_WIDTH;
    cols[c].second = formats.Of(style);
  }
  for (const auto& [c, spec] : cols)
    keep(worksheet_set_column(ws, c, c, spec.first, spec.second));
  for (const auto& [pos, cell] : sheet.cells()) {
    lxw_format* f = formats.Of(cell.style);
    // Empty cells are still written, as blanks, so their format, such as borders and alignment,
    // shows.
    if (cell.text.empty()) {
      keep(worksheet_write_blank(ws, pos.first, pos.second, f));
    } else {
      // The temporary from CellText lives to the end of this statement, so its c_str() stays valid
      // during the call; the text is also cut to kMaxCellChars here.
      keep(worksheet_write_string(ws, pos.first, pos.second,
                                  CellText(cell.text).c_str(), f));
    }
  }
  const PageSetup& page = sheet.page_setup();
  if (page.landscape) worksheet_set_landscape(ws);
  // A negative repeat_first means no title rows are repeated.
  if (page.repeat_first >= 0)
    keep(worksheet_repeat_rows(ws, page.repeat_first, page.repeat_last));
  worksheet_set_margins(ws, page.left, page.right, page.top, page.bottom);
  // The header is converted and stripped of control bytes but not cut to the cell limit. An empty
  // result sets no header, so the pictures placed in `options` are then not used.
  std::string header = WorkbookText(page.header);
  lxw_header_footer_options options = {};
  options.margin = page.header_margin;
  if (!page.header_image_left.empty())
    options.image_left = const_cast<char*>(page.header_image_left.c_str());
  if (!page.header_image_center.empty())
    options.image_center = const_cast<char*>(page.header_image_center.c_str());
  if (!header.empty())
    keep(worksheet_set_header_opt(ws, header.c_str(), &options));
  lxw_header_footer_options footer = {};
  footer.margin = page.footer_margin;
  // A footer with empty text is set only to carry footer_margin.
  keep(worksheet_set_footer_opt(ws, "", &footer));
  lxw_error closed = workbook_close(book);
  // A kept write error is reported ahead of an error from closing.
  if (err != LXW_NO_ERROR) return IoError(file + ": " + lxw_strerror(err));
  if (closed != LXW_NO_ERROR)
    return IoError(file + ": " + lxw_strerror(closed));
  return Status::Ok();
}

}  // namespace

// The beside-file is reserved first. WriteBook's status then decides, in CommitBeside, whether the
// file is synced and renamed or removed.
Status Sheet::Write(const std::string& path) const {
  auto beside = ReserveBeside(path);
  if (!beside.ok()) return beside.status();
  return CommitBeside(*beside, path, WriteBook(*beside, *this));
}

}  // namespace vendarim::sheet
