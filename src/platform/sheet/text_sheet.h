#pragma once
// A spreadsheet of text rows written as an .xlsx workbook (libxlsxwriter).
//
// Contract:
//  - WriteTextSheet writes one worksheet whose rows are `rows`, one text per
//    row in the first column, in order; an empty text leaves its cell empty.
//    Texts arrive in code page 850 and are stored as UTF-8, the format's own
//    encoding (the conversion happens here, at the edge). Control bytes
//    that a workbook cannot hold (all below 32 but tab, CR and LF, such as
//    a report's form feeds) are left out, and a text longer than a cell
//    holds is cut to its first kMaxCellChars characters (sheet/cell_text.h).
//  - Crash safety: the workbook is written beside `path` under a fresh name
//    (reserved with an exclusive create), flushed to disk, and renamed over
//    `path` only when complete. A kill at any instant leaves the old file
//    (or none) and possibly a stray beside-file, never a half workbook
//    under `path`.
//  - Failure: IoError naming the file (the old file is left as it was and
//    the beside-file removed). Success: `path` holds the new workbook.
//  - No state; several processes may write different paths at once.

#include <string>
#include <vector>

#include "base/status.h"

namespace vendarim::sheet {

Status WriteTextSheet(const std::string& path,
                      const std::vector<std::string>& rows);

}  // namespace vendarim::sheet
