#include "print/text_export.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/cp850.h"
#include "peers/peer.h"
#include "print/markup.h"
#include "sheet/sheet_test_util.h"

namespace vendarim::print {
namespace {

using namespace vendarim::literals;
using testpeers::ReadFileBytes;
using testpeers::TempDir;
using testpeers::WriteFileBytes;

struct ExportCase {
  const char* name;
  std::string capture;
  std::string text;
};

class TextExportTest : public ::testing::TestWithParam<ExportCase> {};

TEST_P(TextExportTest, GivesTheseBytes) {
  EXPECT_EQ(TextExport(GetParam().capture), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextExportTest,
    ::testing::Values(
        ExportCase{"TokensGoLinesAreUpperCased",
                   "[20CPI][B]Relat\xa2rio[\\B] de teste  ",
                   "RELAT\xe0RIO DE TESTE"},
        ExportCase{"TokensInAnyLetterCase", "a[sob]2[\\sob] [i]b[\\I]", "A2 B"},
        ExportCase{"ObjectLinesAreLeftOut",
                   "[*BMP('LOGO.BMP',{,,40,30},7)]INSTITUTO\r\nLINHA 2",
                   "LINHA 2"},
        ExportCase{"UnknownBracketsStay", "[XYZ] e [B]x", "[XYZ] E X"},
        ExportCase{"EmptyLinesKeptNoEndAfterTheLast", "A\r\n\r\nB",
                   "A\r\n\r\nB"},
        ExportCase{"PageChangeKeepsItsFormFeed", "FIM\f\r[20CPI]INICIO",
                   "FIM\f\r\nINICIO"},
        ExportCase{"BareCarriageReturnEndsALine", "ABCD\r    EFG",
                   "ABCD\r\n    EFG"},
        ExportCase{"LinesKeep500Characters", std::string(600, 'x'),
                   std::string(500, 'X')},
        ExportCase{"DataNeverActsAsMarkup",
                   "NOME: " + EscapeData("Empresa [B] \\ [*BMP('x')]"),
                   "NOME: EMPRESA [B] \\ [*BMP('X')]"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SaveFormatTest, ByExtensionInAnyCase) {
  EXPECT_EQ(SaveFormatOf("REL.TXT"), SaveFormat::kText);
  EXPECT_EQ(SaveFormatOf("rel.txt"), SaveFormat::kText);
  EXPECT_EQ(SaveFormatOf("REL.XLSX"), SaveFormat::kSheet);
  EXPECT_EQ(SaveFormatOf("rel.xls"), SaveFormat::kSheet);
  EXPECT_EQ(SaveFormatOf("REL.STM"), SaveFormat::kRaw);
  EXPECT_EQ(SaveFormatOf("REL"), SaveFormat::kRaw);
}

TEST(SaveCaptureTest, SpreadsheetHoldsTheCleanedLinesOnePerRow) {
  TempDir dir;
  WriteFileBytes(dir / "TEL1.STM",
                 "[*BMP('LOGO.BMP')]\r\n[B]Licita\x87\xc6o[\\B] 001/26\r\n\r\n"
                 "[20CPI]P\xa0gina 1\f\r" +
                     EscapeData("[U]dado[\\U]"));
  ASSERT_TRUE(
      SaveCapture(dir / "TEL1.STM", dir / "REL.XLSX", SaveFormat::kSheet).ok());
  const sheet::testing::ColumnA book =
      sheet::testing::ReadColumnA(dir / "REL.XLSX");
  ASSERT_EQ(book.error, "");
  EXPECT_EQ(book.rows, (std::vector<std::string>{"LICITAÇÃO 001/26", "",
                                                 "PÁGINA 1", "[U]DADO[\\U]"}));
  // The capture is left for the caller.
  EXPECT_TRUE(std::filesystem::exists(dir / "TEL1.STM"));
}

TEST(SaveCaptureTest, RawAndTextReplaceAnOldFileWhole) {
  TempDir dir;
  WriteFileBytes(dir / "TEL2.STM", "[B]um[\\B]\r\ndois");
  WriteFileBytes(dir / "REL.STM", std::string(5000, 'o'));
  ASSERT_TRUE(
      SaveCapture(dir / "TEL2.STM", dir / "REL.STM", SaveFormat::kRaw).ok());
  EXPECT_EQ(ReadFileBytes(dir / "REL.STM"), "[B]um[\\B]\r\ndois");
  ASSERT_TRUE(
      SaveCapture(dir / "TEL2.STM", dir / "REL.TXT", SaveFormat::kText).ok());
  EXPECT_EQ(ReadFileBytes(dir / "REL.TXT"), "UM\r\nDOIS");
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path()))
    files += e.is_regular_file();
  EXPECT_EQ(files, 3);  // nothing left beside
}

TEST(SaveCaptureTest, AMissingFolderFailsAndKeepsNothing) {
  TempDir dir;
  WriteFileBytes(dir / "TEL3.STM", "x");
  EXPECT_EQ(
      SaveCapture(dir / "TEL3.STM", dir / "none/REL.TXT", SaveFormat::kText)
          .code(),
      StatusCode::kIoError);
}

}  // namespace
}  // namespace vendarim::print
