#pragma once
// Reads a workbook back as a user's spreadsheet program would: openpyxl
// (python3-openpyxl) opens it from a file object, so that any file-name
// extension is accepted. For tests only; the file is left as it was.
//
// Success: `error` empty, `rows` holds column A of the first sheet from
// row 1 to the sheet's last row (UTF-8, "" for an empty cell), `columns`
// the sheet's last column. Failure (openpyxl missing, the file unreadable,
// a cell of column A that holds something other than text): `error` holds
// what the reader printed.

#include <string>
#include <vector>

namespace vendarim::sheet::testing {

struct ColumnA {
  std::vector<std::string> rows;
  int columns = 0;
  std::string error;
};

ColumnA ReadColumnA(const std::string& path);

}  // namespace vendarim::sheet::testing
