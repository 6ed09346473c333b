/*
 * Test helpers that run a python3 openpyxl script on a workbook and parse what it prints.
 * ReadColumnA reads a column-count line and then one hex line per row of column A. ReadWorkbook
 * returns the JSON the script prints as a parsed object. A failed run is reported through the
 * result's error text.
 */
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
  // On a non-zero exit the error holds what the run printed, or a fixed message when it printed
  // nothing.
  if (testpeers::RunProgram({"/usr/bin/python3", "-c", script, path}, &out) !=
      0) {
    sheet.error = out.empty() ? "openpyxl failed" : out;
    return sheet;
  }
  std::istringstream lines(out);
  std::string line;
  // No output at all means not even the column count came back.
  if (!std::getline(lines, line)) {
    sheet.error = "no output";
    return sheet;
  }
  // The first line is ws.max_column; every further line is one row, starting at row 1.
  sheet.columns = std::stoi(line);
  while (std::getline(lines, line)) {
    std::string cell;
    // Two hex digits make one byte; for example, "c3a7" gives the two UTF-8 bytes of "ç". An empty
    // line, meaning an empty cell, gives an empty string, and an unpaired last digit is ignored.
    for (size_t i = 0; i + 1 < line.size(); i += 2) {
      cell += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
    }
    sheet.rows.push_back(cell);
  }
  return sheet;
}

}  // namespace vendarim::sheet::testing

namespace vendarim::sheet::testing {

nlohmann::json ReadWorkbook(const std::string& path) {
  // The script skips cells with neither a value nor a style. A cell's borders become a string of
  // L, R, T and B letters, one for each edge whose style is set.
  const std::string script = R"PY(
import sys, json, openpyxl
with open(sys.argv[1], 'rb') as f:
  ws = openpyxl.load_workbook(f).worksheets[0]
cells = {}
for row in ws.iter_rows():
  for c in row:
    if c.value is None and not c.has_style:
      continue
    b = c.border
    edges = ''.join(k for k, s in (('L', b.left), ('R', b.right), ('T', b.top), ('B', b.bottom)) if s is not None and s.style)
    cells[c.coordinate] = {'v': c.value, 'font': c.font.name, 'size': float(c.font.sz or 0),
      'b': bool(c.font.b), 'i': bool(c.font.i), 'wrap': bool(c.alignment.wrap_text),
      'h': c.alignment.horizontal, 'vert': c.alignment.vertical, 'border': edges}
m = ws.page_margins
out = {'cells': cells, 'merged': [str(r) for r in ws.merged_cells.ranges],
  'title_rows': ws.print_title_rows, 'orientation': ws.page_setup.orientation,
  'header': {'left': ws.oddHeader.left.text, 'center': ws.oddHeader.center.text,
             'right': ws.oddHeader.right.text},
  'margins': {'left': m.left, 'right': m.right, 'top': m.top, 'bottom': m.bottom,
              'header': m.header, 'footer': m.footer},
  'widths': {k: d.width for k, d in ws.column_dimensions.items()}}
print(json.dumps(out))
)PY";
  std::string out;
  if (testpeers::RunProgram({"/usr/bin/python3", "-c", script, path}, &out) !=
      0)
    return {{"error", out.empty() ? "openpyxl failed" : out}};
  // Parsing without exceptions means unreadable output comes back as an error object holding the
  // raw text rather than throwing.
  auto parsed = nlohmann::json::parse(out, nullptr, false);
  if (parsed.is_discarded()) return {{"error", out}};
  return parsed;
}

}  // namespace vendarim::sheet::testing
