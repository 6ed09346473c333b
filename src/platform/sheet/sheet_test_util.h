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

#include <nlohmann/json.hpp>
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


namespace vendarim::sheet::testing {

// The first sheet of a workbook as openpyxl reads it, as JSON:
//  {"cells": {"A1": {"v": text (UTF-8), "font": name, "size": n, "b": bool,
//             "i": bool, "wrap": bool, "h": horizontal, "vert": vertical,
//             "border": "LRTB" letters of the drawn edges}, ...},
//   "merged": ["A1:B2", ...], "title_rows": "1:8" or null,
//   "orientation": text, "header": {"left": text, "center": text,
//   "right": text}, "margins": {"left": n, ...}, "widths": {"A": n, ...}}
// On failure {"error": what the reader printed}.
nlohmann::json ReadWorkbook(const std::string& path);

}  // namespace vendarim::sheet::testing
