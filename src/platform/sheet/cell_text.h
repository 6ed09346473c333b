#pragma once
// Texts as a workbook holds them, for the workbook writers.
//
// Contract:
//  - WorkbookText: code page 850 in, UTF-8 out (the format's own encoding),
//    without the control bytes a workbook cannot hold (all below 32 but tab,
//    CR and LF, such as a report's form feeds).
//  - CellText: the same for a cell, cut to the first kMaxCellChars
//    characters the cell keeps, since a longer text makes the writer refuse
//    the whole workbook. The cut falls between characters (it is made on
//    code page 850 bytes, one character each), never inside one.
//  - Pure functions.

#include <cstddef>
#include <string>

namespace vendarim::sheet {

// The most characters a spreadsheet cell holds.
inline constexpr size_t kMaxCellChars = 32767;

std::string WorkbookText(const std::string& cp850);
std::string CellText(const std::string& cp850);

}  // namespace vendarim::sheet
