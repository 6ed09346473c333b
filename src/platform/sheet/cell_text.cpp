/*
 * Removes the control bytes a workbook cannot hold, then converts code page 850 to UTF-8; CellText
 * also cuts the text to the cell limit.
 */
#include "sheet/cell_text.h"

#include "base/cp850.h"

namespace vendarim::sheet {
namespace {

// Code page 850 without the control bytes a workbook cannot hold.
std::string Holdable(const std::string& cp850) {
  std::string text;
  text.reserve(cp850.size());
  for (char c : cp850) {
    unsigned char u = static_cast<unsigned char>(c);
    // Bytes 0x80 and up are kept, as code page 850 characters.
    if (u >= 0x20 || c == '\t' || c == '\n' || c == '\r') text += c;
  }
  return text;
}

}  // namespace

std::string WorkbookText(const std::string& cp850) {
  return base::Cp850ToUtf8(Holdable(cp850));
}

std::string CellText(const std::string& cp850) {
  std::string text = Holdable(cp850);
  // The cut is made on code page 850 bytes after control bytes are removed, so 40,000 0x87 bytes
  // become 32767 "ç", which is 65534 UTF-8 bytes, and no sequence is ever split.
  if (text.size() > kMaxCellChars) text.resize(kMaxCellChars);
  return base::Cp850ToUtf8(text);
}

}  // namespace vendarim::sheet
