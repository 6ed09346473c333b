#include "sheet/text_sheet.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/cp850.h"
#include "peers/peer.h"

namespace vendarim::sheet {
namespace {

using testpeers::RunProgram;
using testpeers::TempDir;

// Every row of the first sheet's column A as "<row>|<value>" lines (UTF-8),
// read by openpyxl from a file object (it would refuse some extensions).
std::string ReadBack(const std::string& path) {
  std::string script =
      "import sys, openpyxl\n"
      "with open(sys.argv[1], 'rb') as f:\n"
      "  ws = openpyxl.load_workbook(f).worksheets[0]\n"
      "  for r in range(1, ws.max_row + 1):\n"
      "    v = ws.cell(row=r, column=1).value\n"
      "    print(str(r) + '|' + ('' if v is None else v))\n"
      "  print('cols', ws.max_column)\n";
  std::string out;
  int rc = RunProgram({"/usr/bin/python3", "-c", script, path}, &out);
  return rc == 0 ? out : "ERROR " + out;
}

TEST(TextSheetTest, RowsGoToColumnAInOrderAsUtf8) {
  TempDir dir;
  std::string path = dir / "REL.XLSX";
  std::vector<std::string> rows = {
      "PROCESSO 001/26", "", "Licita\x87\xC6o [B]em data[\\B]", "   recuo"};
  ASSERT_TRUE(WriteTextSheet(path, rows).ok());
  EXPECT_EQ(ReadBack(path),
            "1|PROCESSO 001/26\n2|\n3|Licitação [B]em "
            "data[\\B]\n4|   recuo\ncols 1\n");
  // Nothing is left beside the workbook.
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 1);
}

TEST(TextSheetTest, ReplacesAnOldFileWhole) {
  TempDir dir;
  std::string path = dir / "REL.XLSX";
  testpeers::WriteFileBytes(path, "old contents, not a workbook");
  ASSERT_TRUE(WriteTextSheet(path, {"NOVO"}).ok());
  EXPECT_EQ(ReadBack(path), "1|NOVO\ncols 1\n");
}

TEST(TextSheetTest, MissingFolderFailsAndLeavesNothing) {
  TempDir dir;
  Status st = WriteTextSheet(dir / "none/REL.XLSX", {"X"});
  EXPECT_EQ(st.code(), StatusCode::kIoError);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace vendarim::sheet
