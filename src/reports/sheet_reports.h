#pragma once
// What the two spreadsheet reports share: the page set-up and the
// institution rows of the sheet, and handing the finished workbook to the
// user: written into the temporary folder under a fresh "TEL" + number +
// ".XLSX" name created exclusively (a file that exists is never written
// over), then opened by the desktop's opener, or, without a desktop, named
// on the message bar until a key or a few seconds; a failure shows
// "ERRO! Excel não disponível. [reason]" and leaves no file behind.

#include <string>

#include "sheet/workbook.h"

namespace vendarim::reports {

// A sheet of "Arial Narrow" 9, landscape, rows 1 to 8 repeated, the page
// number code on the right of the header and, when the settings record has
// a logo, its picture in the `logo_section` ("&L" or "&C") of the header;
// the report margins.
sheet::Sheet ReportSheet(const std::string& logo_section);
// Rows 1 to 5 of the institution (from UG) in column `col` (0-based), and
// the emission stamp in G4.
void InstitutionRows(sheet::Sheet& sheet, int col);
// Writes the workbook into the temporary folder and shows it; false when
// it could not be written (the error box was shown). The path written goes
// to `path` when given.
bool ShowWorkbook(const sheet::Sheet& sheet, std::string* path = nullptr);

// The text styles of the sheets.
void Font(sheet::CellStyle& s, const char* name, double size, bool bold,
          bool italic = false);

}  // namespace vendarim::reports
