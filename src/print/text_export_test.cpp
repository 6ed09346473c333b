/*
 * Checks how captures become lines, text and saved files. The line tests feed each case whole and
 * split at every offset, so the result cannot depend on piece boundaries. The export cases pin the
 * exact bytes, the format test checks the choice by extension, and the save tests write real files
 * in a temporary folder, one in a forked process whose file size limit makes the write fail
 * halfway.
 */
#include "print/text_export.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "base/cp850.h"
#include "peers/child.h"
#include "peers/peer.h"
#include "print/markup.h"
#include "sheet/sheet_test_util.h"

namespace vendarim::print {
namespace {

using namespace vendarim::literals;
using testpeers::ReadFileBytes;
using testpeers::TempDir;
using testpeers::WriteFileBytes;

// The lines of a capture: what ReaderLines gives, and the same whatever
// pieces a file is read in (a CR in one piece and its LF in the next).
TEST(ReaderLinesTest, LinesWholeAndInPieces) {
  struct Case {
    std::string capture;
    std::vector<std::string> lines;
  };
  // Every case runs with a limit of 4, so "quatro" becomes "quat". In "um\r\r\n" the second CR
  // ends an empty line of its own before its LF is absorbed, which gives two lines.
  const std::vector<Case> cases = {
      {"", {}},
      {"um", {"um"}},
      {"um\r\ndois\rtres\nquatro", {"um", "dois", "tres", "quat"}},
      {"um\r\n", {"um"}},
      {"um\r\r\n", {"um", ""}},
      {"\n\r", {"", ""}},
      {"\r\n\r\n", {"", ""}},
      {"abcdef\r\nxy", {"abcd", "xy"}},
      {"abcdef", {"abcd"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capture);
    EXPECT_EQ(ReaderLines(c.capture, 4), c.lines);
    // cut runs from 0 to the full size, so an empty first piece and an empty second piece are both
    // covered, and every CR LF is split between pieces at least once.
    for (size_t cut = 0; cut <= c.capture.size(); ++cut) {
      std::vector<std::string> got;
      const auto keep = [&got](std::string_view l) { got.emplace_back(l); };
      ReaderLineSplitter split(4);
      split.Feed(std::string_view(c.capture).substr(0, cut), keep);
      split.Feed(std::string_view(c.capture).substr(cut), keep);
      split.Finish(keep);
      EXPECT_EQ(got, c.lines) << "cut at " << cut;
    }
  }
}

struct ExportCase {
  const char* name;
  std::string capture;
  std::string text;
};

class TextExportTest : public ::testing::TestWithParam<ExportCase> {};

TEST_P(TextExportTest, GivesTheseBytes) {
  EXPECT_EQ(TextExport(GetParam().capture), GetParam().text);
}

// Each case's name becomes its test name, so the names must be unique valid identifiers.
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

// Lower-case names match because only the tail is upper-cased before comparing; a name with no
// extension falls to kRaw.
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
  // The first line holds only an object and is left out, so the sheet starts with the bold title
  // line; the escaped data comes out as literal brackets, upper-cased.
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
  // The old target is longer than the new contents, so leftover bytes would show if the file were
  // overwritten in place instead of replaced.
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
  // Three files means the capture and the two targets; a leftover sibling ".tmp" would make four.
  EXPECT_EQ(files, 3);  // nothing left beside
}

TEST(SaveCaptureTest, AMissingFolderFailsAndKeepsNothing) {
  TempDir dir;
  WriteFileBytes(dir / "TEL3.STM", "x");
  // The sibling cannot be created in a missing folder, so the first open fails with an error other
  // than EEXIST and returns IoError.
  EXPECT_EQ(
      SaveCapture(dir / "TEL3.STM", dir / "none/REL.TXT", SaveFormat::kText)
          .code(),
      StatusCode::kIoError);
}

// A disk that refuses the bytes half way (here a file size limit in a
// process of its own): the reason names the file being written, the old
// file stays whole and nothing is left beside it.
TEST(SaveCaptureTest, AFailedWriteNamesTheFileAndKeepsTheOldOne) {
  TempDir dir;
  WriteFileBytes(dir / "TEL4.STM", std::string(5000, 'a'));
  WriteFileBytes(dir / "REL.STM", "antigo");
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  testpeers::Child child;
  const pid_t pid = child.Fork();
  ASSERT_GE(pid, 0);
  // Only the child gets the limit, so the test process keeps writing files normally.
  if (pid == 0) {
    close(fds[0]);
    // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG instead of killing the
    // process.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1024, 1024};
    // A 1024-byte limit against 5000 bytes of capture stops the raw write partway through the
    // sibling file.
    setrlimit(RLIMIT_FSIZE, &limit);
    const Status st =
        SaveCapture(dir / "TEL4.STM", dir / "REL.STM", SaveFormat::kRaw);
    const std::string m = st.message();
    const bool sent = write(fds[1], m.data(), m.size()) ==
                      static_cast<ssize_t>(m.size());
    _exit(sent && st.code() == StatusCode::kIoError ? 0 : 1);
  }
  close(fds[1]);
  std::string message;
  char buf[512];
  // Reading until end of file works because the parent closed its own write end and the child's
  // write end closes when it exits.
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
    message.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << message;
  // "<target>.<8 capitals>.tmp: <the system's reason>"
  const std::string head = dir / "REL.STM.";
  const std::string tail = std::string(".tmp: ") + strerror(EFBIG);
  ASSERT_EQ(message.size(), head.size() + 8 + tail.size()) << message;
  EXPECT_EQ(message.substr(0, head.size()), head);
  EXPECT_EQ(message.substr(head.size() + 8), tail);
  for (char c : message.substr(head.size(), 8)) EXPECT_TRUE(isupper(c)) << c;
  EXPECT_EQ(ReadFileBytes(dir / "REL.STM"), "antigo");
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path()))
    files += e.is_regular_file();
  // Two files, the capture and the old target, show that the partial sibling was unlinked.
  EXPECT_EQ(files, 2);
}

}  // namespace
}  // namespace vendarim::print
