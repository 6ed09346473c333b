/*
 * Builds sheets through the public Sheet calls, writes them with Write, and checks the result as
 * read back by testing::ReadWorkbook as JSON: cell texts and styles, column widths, page setup,
 * and that no temporary file is left beside the target. The first test checks edit order and a
 * successful write. The second checks that a header picture that cannot be read fails the write
 * and leaves the earlier file byte for byte.
 */
#include "sheet/workbook.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/cp850.h"
#include "peers/peer.h"
#include "sheet/sheet_test_util.h"

namespace vendarim::sheet {
namespace {

using testpeers::TempDir;

TEST(WorkbookTest, RangeEditsApplyInOrderAndCellsKeepTheirFinalStyle) {
  TempDir dir;
  std::string path = dir / "BOOK.XLSX";
  CellStyle base;
  base.font = "Arial Narrow";
  base.size = 9;
  Sheet sheet(base);
  sheet.Columns(1, 2, [](CellStyle& s) { s.h = HAlign::kCenter; });
  sheet.Width(0, 17);
  sheet.Width(2, 6.5);
  // The text goes in as code page 850 and is checked at A1 as UTF-8, so the conversion on writing
  // is exercised.
  sheet.Text(0, 0, base::Utf8ToCp850("Licitação"));
  sheet.Range(0, 0, 0, 0, [](CellStyle& s) {
    s.font = "Arial";
    s.size = 14;
    s.bold = true;
  });
  sheet.Text(7, 0, "Modalidade");
  sheet.Text(7, 1, "B");
  // Row 8 centred, then A and B of it left-aligned: the later edit wins.
  sheet.Range(7, 0, 7, 2, [](CellStyle& s) {
    s.h = HAlign::kCenter;
    s.wrap = true;
    s.left = s.right = s.top = s.bottom = true;
  });
  sheet.Range(7, 0, 7, 1, [](CellStyle& s) { s.h = HAlign::kLeft; });
  // Written after the column edit: takes the column's centring.
  sheet.Text(9, 2, "C10");
  sheet.page().landscape = true;
  sheet.page().repeat_first = 0;
  sheet.page().repeat_last = 7;
  sheet.page().header = base::Utf8ToCp850("&R Pág.:&P/&N");
  sheet.page().left = 0.5;
  sheet.page().header_margin = 0.5;
  ASSERT_TRUE(sheet.Write(path).ok());

  nlohmann::json book = testing::ReadWorkbook(path);
  ASSERT_FALSE(book.contains("error")) << book.dump();
  const auto& cells = book["cells"];
  EXPECT_EQ(cells["A1"]["v"], "Licitação");
  EXPECT_EQ(cells["A1"]["font"], "Arial");
  EXPECT_EQ(cells["A1"]["size"], 14.0);
  EXPECT_TRUE(cells["A1"]["b"]);
  EXPECT_EQ(cells["A8"]["h"], "left");
  EXPECT_EQ(cells["B8"]["h"], "left");
  EXPECT_EQ(cells["C8"]["h"], "center");
  EXPECT_TRUE(cells["C8"]["wrap"]);
  EXPECT_EQ(cells["A8"]["border"], "LRTB");
  // C10 is not in any Range. Its centring comes from the Columns edit made before any text, and
  // its font and size come from the base style given to the constructor.
  EXPECT_EQ(cells["C10"]["h"], "center");
  EXPECT_EQ(cells["C10"]["font"], "Arial Narrow");
  EXPECT_EQ(cells["C10"]["size"], 9.0);
  EXPECT_EQ(book["title_rows"], "$1:$8");
  EXPECT_EQ(book["orientation"], "landscape");
  // The "&R" code selects the right section and is not kept. The blank after it stays, and "&P/&N"
  // are kept as codes.
  EXPECT_EQ(book["header"]["right"], " Pág.:&P/&N");
  EXPECT_EQ(book["margins"]["left"], 0.5);
  EXPECT_EQ(book["margins"]["header"], 0.5);
  // Stored as Excel stores a width typed as 17 characters (with the
  // cell padding).
  EXPECT_NEAR(book["widths"]["A"].get<double>(), 17.71, 0.01);
  EXPECT_TRUE(book["merged"].empty());
  // Exactly one entry in the directory means the file written beside BOOK.XLSX was renamed over it
  // and nothing else remains.
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 1);
}

TEST(WorkbookTest, AMissingHeaderPictureFailsAndLeavesTheOldFile) {
  TempDir dir;
  std::string path = dir / "BOOK.XLSX";
  testpeers::WriteFileBytes(path, "old");
  Sheet sheet;
  sheet.Text(0, 0, "x");
  sheet.page().header = "&L&G";
  sheet.page().header_image_left = dir / "NOLOGO.PNG";
  Status st = sheet.Write(path);
  EXPECT_FALSE(st.ok());
  // The failure reason has to name the missing picture so the user can find it.
  EXPECT_NE(st.ToString().find("NOLOGO.PNG"), std::string::npos);
  // The earlier contents "old" must survive the failed write, and the count below shows no partial
  // file was left behind.
  EXPECT_EQ(testpeers::ReadFileBytes(path), "old");
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 1);
}

}  // namespace
}  // namespace vendarim::sheet
