// The output window's entry fields and its waiting box on a 43 x 132
// screen, where everything the window shows moves down 11 rows and right
// 33 columns.

#include <gtest/gtest.h>

#include "base/cp850.h"
#include "print/front_end.h"
#include "print/front_end_test_util.h"

namespace vendarim::print {
namespace {

using namespace vendarim::literals;
using expr::Value;
using testing::PrintScreenTest;
using testpeers::ReadFileBytes;

class MovedOutputWindowTest : public PrintScreenTest {
 protected:
  void SetUp() override {
    PrintScreenTest::SetUp();
    ASSERT_TRUE(term::TheScreen().SetMode(43, 132).ok());
  }
  // The whole row from column `col` to the right edge of the window.
  std::string Row(int row, int col = 48) const { return backend_->Text(row, col, 99 - col); }
};

// The copies field at row 10 + 11, column 41 + 33; the file name field at
// row 9 + 11, column 52 + 33.
TEST_F(MovedOutputWindowTest, CopiesAndFileNameFieldsMoveWithTheWindow) {
  std::vector<std::string> seen;
  probe_ = [&] { seen.push_back(Row(20) + "|" + Row(21)); };
  Feed({term::kKeyDown, term::kKeyDown, term::kKeyDown, term::kKeyDown,
        term::kKeyEnter, kShot});
  Type("03");
  Feed({'4', kShot});
  Type("RELAT   ");
  Feed({'S'});
  EXPECT_EQ(Open(), 4);
  WriteReport();
  Close();
  EXPECT_EQ(ReadFileBytes("RELAT.STM"), kReportBytes);
  ASSERT_EQ(seen.size(), 2u);
  const std::string side = "\xb3";  // the window's sides, columns 48 and 98
  // The copies field holds the number as its picture "99" shows it.
  EXPECT_EQ(seen[0], side + "            " + " 4. GRAVA EM ARQUIVO  " + "               " +
                         side + "|" + side + "            " + " -> CóPIAS (  1 )     "_cp +
                         "               " + side);
  EXPECT_EQ(seen[1], side + "            " + " 4. GRAVA EM ARQUIVO  " + "  " + "ARQUIVO1" +
                         "     " + side + "|" + side + "            " +
                         " -> CóPIAS ( 03 )     "_cp + "               " + side);
  EXPECT_EQ(names().Number("NCOPIAS"), 3);
}

// The waiting box of outputs 1 to 3 stands over the restored screen at rows
// 14 to 16 + 11, columns 15 to 65 + 33; a message shown while it stands
// (here: the spool cannot be made) shows it.
TEST_F(MovedOutputWindowTest, WaitingBoxMovesWithTheWindow) {
  names().SetPublic("XTEMP", Value::Text("/dev/null/"));
  std::vector<std::string> seen;
  std::string colours;
  probe_ = [&] {
    for (int row = 15; row <= 28; ++row) seen.push_back(Row(row, 40));
    colours = backend_->ColourAt(25, 48) + " " + backend_->ColourAt(27, 98) + " " +
              backend_->ColourAt(26, 58);
  };
  Feed({'2', kShot});
  Open();
  Close();
  ASSERT_EQ(seen.size(), 14u);
  const std::string blank(59, ' ');
  for (int row = 15; row <= 24; ++row) EXPECT_EQ(seen[row - 15], blank) << row;
  EXPECT_EQ(seen[25 - 15], std::string(8, ' ') + "\xda" + std::string(49, '\xc4') + "\xbf");
  EXPECT_EQ(seen[26 - 15], std::string(8, ' ') + "\xb3" + std::string(9, ' ') +
                               "AGUARDE! Gerando relatório..."_cp + std::string(11, ' ') +
                               "\xb3");
  EXPECT_EQ(seen[27 - 15], std::string(8, ' ') + "\xc0" + std::string(49, '\xc4') + "\xd9");
  EXPECT_EQ(colours, "GR+/R GR+/R GR+/R");
}

}  // namespace
}  // namespace vendarim::print
