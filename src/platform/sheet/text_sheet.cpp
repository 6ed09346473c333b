/*
 * Writes rows of code page 850 text into column A of a one-sheet workbook through libxlsxwriter.
 * WriteTextSheet reserves a beside-file and Write fills it. CommitBeside then syncs it and renames
 * it over the target, or removes it when any step failed.
 */
#include "sheet/text_sheet.h"

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include "sheet/beside_file.h"
#include "sheet/cell_text.h"

namespace vendarim::sheet {
namespace {

Status Write(const std::string& file, const std::vector<std::string>& rows) {
  lxw_workbook* book = workbook_new(file.c_str());
  if (book == nullptr) return IoError(file + ": cannot create the workbook");
  lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
  lxw_error err = LXW_NO_ERROR;
  // A null worksheet skips every write; the book is still closed below to release it, and that
  // failure is then reported first.
  for (size_t r = 0; r < rows.size() && sheet != nullptr; ++r) {
    // An empty row writes nothing, so its cell stays empty while later rows keep their row
    // numbers.
    if (rows[r].empty()) continue;
    std::string utf8 = CellText(rows[r]);
    err = worksheet_write_string(sheet, static_cast<lxw_row_t>(r), 0,
                                 utf8.c_str(), nullptr);
    if (err != LXW_NO_ERROR) break;
  }
  // libxlsxwriter assembles and saves the file when the workbook is closed, so a close error is
  // reported even when every write succeeded. A write error is still reported ahead of it.
  lxw_error closed = workbook_close(book);
  if (sheet == nullptr) return IoError(file + ": cannot add a worksheet");
  if (err != LXW_NO_ERROR) return IoError(file + ": " + lxw_strerror(err));
  if (closed != LXW_NO_ERROR)
    return IoError(file + ": " + lxw_strerror(closed));
  return Status::Ok();
}

}  // namespace

Status WriteTextSheet(const std::string& path,
                      const std::vector<std::string>& rows) {
  auto beside = ReserveBeside(path);
  if (!beside.ok()) return beside.status();
  return CommitBeside(*beside, path, Write(*beside, rows));
}

}  // namespace vendarim::sheet
