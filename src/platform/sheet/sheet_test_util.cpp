#include "sheet/sheet_test_util.h"

#include <sstream>

#include "peers/peer.h"

namespace vendarim::sheet::testing {

ColumnA ReadColumnA(const std::string& path) {
  // Each cell travels as the hex of its UTF-8 bytes: a line per row even
  // for a cell that holds a line break. A cell that holds no text (a
  // number, a date) has no encode(): the read fails.
  const std::string script =
      "import sys, openpyxl\n"
      "with open(sys.argv[1], 'rb') as f:\n"
      "  ws = openpyxl.load_workbook(f).worksheets[0]\n"
      "  print(ws.max_column)\n"
      "  for r in range(1, ws.max_row + 1):\n"
      "    v = ws.cell(row=r, column=1).value\n"
      "    print(('' if v is None else v).encode('utf-8').hex())\n";
  std::string out;
  ColumnA sheet;
  if (testpeers::RunProgram({"/usr/bin/python3", "-c", script, path}, &out) !=
      0) {
    sheet.error = out.empty() ? "openpyxl failed" : out;
    return sheet;
  }
  std::istringstream lines(out);
  std::string line;
  if (!std::getline(lines, line)) {
    sheet.error = "no output";
    return sheet;
  }
  sheet.columns = std::stoi(line);
  while (std::getline(lines, line)) {
    std::string cell;
    for (size_t i = 0; i + 1 < line.size(); i += 2) {
      cell += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
    }
    sheet.rows.push_back(cell);
  }
  return sheet;
}

}  // namespace vendarim::sheet::testing
