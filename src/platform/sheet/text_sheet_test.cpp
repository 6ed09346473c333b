/*
 * Writes small text sheets and reads them back through openpyxl. The tests check row order and the
 * UTF-8 conversion, that an existing file is replaced whole, and that a failed write leaves the
 * folder empty.
 */
#include "sheet/text_sheet.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/cp850.h"
#include "peers/peer.h"
#include "sheet/sheet_test_util.h"

namespace vendarim::sheet {
namespace {

using testpeers::TempDir;

// Every row of the first sheet's column A as "<row>|<value>" lines (UTF-8),
// then the sheet's column count.
std::string ReadBack(const std::string& path) {
  const testing::ColumnA sheet = testing::ReadColumnA(path);
  if (!sheet.error.empty()) return "ERROR " + sheet.error;
  std::string out;
  for (size_t r = 0; r < sheet.rows.size(); ++r) {
    out += std::to_string(r + 1) + "|" + sheet.rows[r] + "\n";
  }
  return out + "cols " + std::to_string(sheet.columns) + "\n";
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
  // Only REL.XLSX should be there; a beside-file left after the commit would make the count 2.
  EXPECT_EQ(files, 1);
}

TEST(TextSheetTest, ReplacesAnOldFileWhole) {
  TempDir dir;
  std::string path = dir / "REL.XLSX";
  // The old content is not a workbook, so reading back only NOVO shows the rename replaced it
  // rather than adding to it.
  testpeers::WriteFileBytes(path, "old contents, not a workbook");
  ASSERT_TRUE(WriteTextSheet(path, {"NOVO"}).ok());
  EXPECT_EQ(ReadBack(path), "1|NOVO\ncols 1\n");
}

TEST(TextSheetTest, MissingFolderFailsAndLeavesNothing) {
  TempDir dir;
  // ReserveBeside cannot create the temporary in a missing folder, so nothing is written and the
  // directory stays empty.
  Status st = WriteTextSheet(dir / "none/REL.XLSX", {"X"});
  EXPECT_EQ(st.code(), StatusCode::kIoError);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace vendarim::sheet
