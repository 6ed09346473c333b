#include "print/viewer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "base/cp850.h"
#include "print/engine.h"
#include "print/front_end_test_util.h"
#include "print/held_note_test_util.h"
#include "print/markup.h"
#include "ui/screen_golden_test_util.h"

namespace vendarim::print {
namespace {

using namespace vendarim::literals;
using expr::Value;
using testing::Handed;
using testing::PrintScreenTest;
using testpeers::ReadFileBytes;
using testpeers::WriteFileBytes;

// ---- Cleaning ----

struct CleanCase {
  const char* name;
  std::string spool;
  std::vector<std::string> shown;  // right-trimmed lines
};

class ViewerCleaningTest : public ::testing::TestWithParam<CleanCase> {};

TEST_P(ViewerCleaningTest, Lines) {
  std::vector<std::string> got;
  for (std::string line : ViewerLines(GetParam().spool)) {
    EXPECT_EQ(line.size(), 500u);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    got.push_back(line);
  }
  EXPECT_EQ(got, GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewerCleaningTest,
    ::testing::Values(
        CleanCase{"SuperscriptTwo", "m[SOB]2[\\SOB]", {"m\xfd"}},
        CleanCase{"OtherSuperscriptIsPlain", "x[SOB]4[\\SOB]", {"x4"}},
        CleanCase{"TokensOnlyInTheTablesLetterCase",
                  "[sob]2[\\sob] [B]b[\\B]",
                  {"[sob]2[\\sob] b"}},
        CleanCase{"ObjectAndAlignmentBeforeAPageNumber",
                  "[*CPI(20)][C]P\xa0gina 1",
                  {"P\xa0gina 1"}},
        CleanCase{"TwoDifferentObjectsKeepTheSecond",
                  "[*CPI(20)]A[*LS(6)]B",
                  {"A[*LS(6)]B"}},
        CleanCase{"LinesEndAtCrOrLf",
                  "um\r\ndois\rtres\nquatro",
                  {"um", "dois", "tres", "quatro"}},
        CleanCase{"ATokenCutAtTheHalfStays",
                  std::string(248, 'x') + "[B]y",
                  {std::string(248, 'x') + "[B]y"}},
        CleanCase{"EachHalfCleanedByItself",
                  std::string(240, 'x') + "[B]" + std::string(7, 'y') + "[I]z",
                  {std::string(240, 'x') + std::string(7, 'y') + "   z"}},
        CleanCase{"DataShowsAsWritten",
                  EscapeData("Empresa [B] Ltda"),
                  {"Empresa [B] Ltda"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The screen ----

class ViewerScreenTest : public PrintScreenTest {
 protected:
  void SetUp() override {
    PrintScreenTest::SetUp();
    expr::Interpreter::Get().registry().Register(
        "IMP_TXT", [this](expr::Args args) -> Result<Value> {
          Handed h;
          h.args.assign(args.begin(), args.end());
          h.bytes = ReadFileBytes(args[0].text());
          printed_.push_back(std::move(h));
          return Value();
        });
    spool_ = temp_ + "TEL12.STM";
  }
  void View() {
    std::vector<Value> list = {
        Value::Text(spool_), Value(), Value(), Value::Text("0"),
        Value::ArrayOf({Value::Number(0), Value::Logical(true)})};
    std::vector<Value> args = {Value::Text(spool_), Value::ArrayOf(list)};
    auto r = LerTexto(expr::Args(args.data(), args.size()));
    EXPECT_TRUE(r.ok()) << r.status().ToString();
  }

  std::string spool_;
  std::vector<Handed> printed_;
};

TEST_F(ViewerScreenTest, LayoutKeyLineAndTextAt43x132) {
  WriteFileBytes(spool_,
                 "[B]Primeira[\\B] linha\r\n  segunda\f\r[20CPI]terceira");
  bool f5_fired = false;
  term::TheKeyboard().SetKey(term::kKeyF5, [&](int) { f5_fired = true; });
  probe_ = [this] {
    ASSERT_EQ(backend_->rows(), 43);
    ASSERT_EQ(backend_->cols(), 132);
    EXPECT_EQ(backend_->Char(2, 0), '\xda');
    EXPECT_EQ(backend_->Char(40, 131), '\xd9');
    // The box and the cleared screen in the viewer's standard colour.
    for (auto [r, c] : {std::pair{2, 0}, {2, 60}, {20, 0}, {40, 0}, {0, 5},
                        {42, 100}})
      EXPECT_EQ(backend_->ColourAt(r, c), "W/B") << r << "," << c;
    EXPECT_EQ(backend_->Char(3, 131), '\x1e');
    EXPECT_EQ(backend_->Char(39, 131), '\x1f');
    EXPECT_EQ(backend_->ColourAt(3, 131), "N/W");
    EXPECT_EQ(backend_->Char(40, 1), '\x11');
    EXPECT_EQ(backend_->Char(40, 130), '\x10');
    EXPECT_EQ(backend_->Text(3, 1, 20), "Primeira linha      ");
    EXPECT_EQ(backend_->Text(4, 1, 10), "  segunda\f");
    EXPECT_EQ(backend_->Text(5, 1, 10), "terceira  ");
    EXPECT_EQ(backend_->Text(41, 1, 3), "F5 ");
    EXPECT_EQ(backend_->ColourAt(41, 1), "W+/B");
    EXPECT_EQ(backend_->Text(41, 4, 18), "Congela/Descongela");
    EXPECT_EQ(backend_->ColourAt(41, 4), "W/B");
    EXPECT_EQ(backend_->Text(41, 25, 25), "Imprimir: (T)exto na LPT1");
    EXPECT_EQ(backend_->Text(41, 120, 5), "[Esc]");
    EXPECT_EQ(backend_->ColourAt(41, 120), "W+/B");
    EXPECT_EQ(backend_->Text(41, 127, 4), "Sair");
    EXPECT_EQ(backend_->ColourAt(41, 0), "W+/B");
    // The current cell (first column of the first line) is highlighted.
    EXPECT_EQ(backend_->ColourAt(3, 1), "N/W");
    EXPECT_EQ(backend_->ColourAt(4, 1), "W/B");
    // Scroll bars and their marks.
    // Record 1 of 3: row 34 / 3 * 1.
    EXPECT_EQ(backend_->Char(11, 131), '\xfe');
    EXPECT_EQ(backend_->ColourAt(11, 131), "W/N*");
    EXPECT_EQ(backend_->Char(20, 131), '\xdb');
    EXPECT_EQ(backend_->ColourAt(20, 131), "N+/W");
    EXPECT_EQ(backend_->Char(40, 2), '\xfe');
    EXPECT_EQ(backend_->Char(40, 50), '\xdb');
  };
  // A letter other than T, L and R does nothing.
  Feed({'x', 'q', kShot, term::kKeyEsc});
  View();
  EXPECT_EQ(shots_, 1);
  EXPECT_TRUE(printed_.empty());
  // Screen size, F5 binding and files come back.
  EXPECT_EQ(backend_->rows(), 25);
  EXPECT_EQ(backend_->cols(), 80);
  Feed({term::kKeyF5});
  term::TheKeyboard().Inkey(0.0);
  EXPECT_TRUE(f5_fired);
  EXPECT_FALSE(std::filesystem::exists(spool_));
}

// While the text is loaded: the progress window at rows 16 to 18, columns
// 15 to 65, its bar of 45 "▒" filled with "█" (45 / lines x line, fraction
// dropped) and the percentage in three digits at column 61, all in "W+/G".
// Every state row 17 takes, from the empty bar until the viewer's screen
// replaces it.
TEST_F(ViewerScreenTest, ProgressWindowWhileTheTextIsLoaded) {
  WriteFileBytes(spool_, "um\r\ndois\r\ntres\r\nquatro");
  const std::string shade(45, '\xb1');
  std::vector<std::string> states;
  bool watching = false, done = false;
  backend_->WatchPresents([&] {
    if (done || backend_->rows() != 43) return;
    const std::string row = backend_->Text(17, 15, 51);
    if (!watching) watching = row.substr(1, 45) == shade;
    if (!watching) return;
    if (row[1] != '\xb1' && row[1] != '\xdb') {
      done = true;
      return;
    }
    std::string state = row;
    for (int c = 15; c <= 65; ++c) {
      if (backend_->ColourAt(17, c) != "W+/G")
        state += " " + std::to_string(c) + ":" + backend_->ColourAt(17, c);
    }
    if (states.empty() || states.back() != state) states.push_back(state);
  });
  Feed({term::kKeyEsc});
  View();
  backend_->WatchPresents(nullptr);
  auto state = [&](int blocks, const std::string& percent) {
    return "\xb3" + std::string(blocks, '\xdb') + shade.substr(blocks) +
           percent + "\xb3";
  };
  const std::vector<std::string> expected = {
      state(0, "    "),  state(0, " 25%"),  state(11, " 25%"),
      state(11, " 50%"), state(22, " 50%"), state(22, " 75%"),
      state(33, " 75%"), state(33, "100%"), state(45, "100%")};
  EXPECT_EQ(states, expected);
}

TEST_F(ViewerScreenTest, F5FreezesUpToTheCurrentColumnAndBack) {
  std::string line;
  for (int i = 0; i < 30; ++i)
    line += std::string(i < 8 ? 11 : 10, static_cast<char>('A' + i));
  WriteFileBytes(spool_, line + "\r\n" + line);
  probe_ = [this] {
    if (shots_ == 1) {
      // Columns 1 and 2 frozen in the second colour.
      EXPECT_EQ(backend_->ColourAt(4, 1), "N/W");
      EXPECT_EQ(backend_->ColourAt(4, 12), "N/W");
      EXPECT_EQ(backend_->ColourAt(4, 23), "W/B");
      EXPECT_EQ(backend_->Text(4, 1, 22),
                std::string(11, 'A') + std::string(11, 'B'));
    } else if (shots_ == 2) {
      // Panned to the end: the frozen columns stay at the left.
      EXPECT_EQ(backend_->Text(4, 1, 22),
                std::string(11, 'A') + std::string(11, 'B'));
      EXPECT_NE(backend_->Text(4).find(std::string(10, '^')),
                std::string::npos);
    } else {
      EXPECT_EQ(backend_->ColourAt(4, 1), "W/B");
      EXPECT_EQ(backend_->Text(4, 1, 11), std::string(11, 'A'));
    }
  };
  Feed({term::kKeyRight, term::kKeyF5, kShot, term::kKeyCtrlEnd, kShot,
        term::kKeyF5, kShot, term::kKeyEsc});
  View();
  EXPECT_EQ(shots_, 3);
}

TEST_F(ViewerScreenTest, CharactersBeyondThe308thAreNotShown) {
  WriteFileBytes(spool_, std::string(308, 'A') + std::string(12, 'B'));
  probe_ = [this] {
    EXPECT_EQ(backend_->Text(3).find('B'), std::string::npos)
        << backend_->Text(3);
    EXPECT_NE(backend_->Text(3).find('A'), std::string::npos);
  };
  Feed({term::kKeyCtrlEnd, kShot, term::kKeyEsc});
  View();
  EXPECT_EQ(shots_, 1);
}

TEST_F(ViewerScreenTest, LPrintsTheCleanedTextOnTheDefaultPrinter) {
  WriteFileBytes(spool_, "[B]um[\\B]\r\ndois");
  Feed({'l'});
  View();
  ASSERT_EQ(printed_.size(), 1u);
  const Handed& h = printed_[0];
  EXPECT_EQ(h.args[0].text(), spool_);
  EXPECT_EQ(h.args[1].text(), "/p");
  EXPECT_EQ(h.args[2].number(), 1);
  EXPECT_TRUE(h.args[3].is_nil());
  EXPECT_TRUE(h.args[4].is_nil());
  EXPECT_EQ(h.args[5].text(), "0");
  EXPECT_TRUE(h.args[6].is_array());
  EXPECT_EQ(h.bytes, "um" + std::string(498, ' ') + "\r\ndois" +
                         std::string(496, ' ') + "\r\n");
  EXPECT_FALSE(std::filesystem::exists(spool_));
}

// A report of many pages through the viewer's keys, every cell and colour
// of the screens the clerk sees: the first page, a page down and another,
// the last page, a page up, the first page again, and a line at a time
// past the lines the viewer has read so far. (The golden was recorded
// when the viewer held the whole text in memory.)
TEST_F(ViewerScreenTest, ManyPagesThroughTheKeys) {
  std::string spool;
  for (int i = 1; i <= 300; ++i) {
    char number[8];
    std::snprintf(number, sizeof number, "%03d", i);
    spool += std::string("[B]Linha ") + number + "[\\B] " +
             std::string(static_cast<size_t>(i % 97), '.') + " fim " + number;
    spool += i % 60 == 0 ? "\f\r" : "\r\n";
  }
  WriteFileBytes(spool_, spool);
  std::string screens;
  probe_ = [&] {
    screens += "---- " + std::to_string(shots_) + "\n" +
               ui::testing::ScreenPictureOf(*backend_);
  };
  std::vector<int> keys = {kShot,
                           term::kKeyPgDn,     kShot,
                           term::kKeyPgDn,     kShot,
                           term::kKeyCtrlPgDn, kShot,
                           term::kKeyPgUp,     kShot,
                           term::kKeyCtrlPgUp, kShot};
  keys.insert(keys.end(), 70, term::kKeyDown);
  keys.insert(keys.end(), {kShot, term::kKeyEsc});
  Feed(keys);
  View();
  EXPECT_EQ(shots_, 7);
  ui::testing::ExpectScreenGolden(
      std::string(VENDARIM_SOURCE_DIR) + "/src/print/goldens/viewer_pages.txt",
      screens);
}

TEST_F(ViewerScreenTest, RLeavesTheModeToThePrinterChoice) {
  WriteFileBytes(spool_, "texto");
  Feed({'R'});
  View();
  ASSERT_EQ(printed_.size(), 1u);
  EXPECT_TRUE(printed_[0].args[2].is_nil());
}

// T on a machine without the first parallel port: the alert says why in
// the clerk's words, never in the system's English, and the viewer ends.
TEST_F(ViewerScreenTest, TOnAMissingPortAlertsInTheClerksWords) {
  if (std::filesystem::exists("/dev/lp0")) GTEST_SKIP() << "this machine has /dev/lp0";
  WriteFileBytes(spool_, "texto");
  std::string alert;
  probe_ = [&] { alert = testing::AlertMessage(backend_->Dump()); };
  Feed({'t', kShot, term::kKeyEnter});
  View();
  EXPECT_EQ(shots_, 1);
  EXPECT_EQ(alert,
            "Impressora LPT1 indisponível: a porta não existe neste "
            "computador."_cp)
      << backend_->DumpUtf8();
  EXPECT_TRUE(printed_.empty());
  EXPECT_FALSE(std::filesystem::exists(spool_));
}

// Why a port could not be written, for each errno a port gives.
TEST(PortFailureWordsTest, Cases) {
  const std::vector<std::pair<int, std::string>> cases = {
      {ENOENT, "a porta não existe neste computador."_cp},
      {ENXIO, "a porta não existe neste computador."_cp},
      {ENODEV, "a porta não existe neste computador."_cp},
      {EACCES, "sem permissão para usar a porta."_cp},
      {EPERM, "sem permissão para usar a porta."_cp},
      {EBUSY, "a porta está em uso por outro programa."_cp},
      {EIO, "a impressora não responde (desligada ou com erro)."_cp},
      {ENOSPC, "a impressora está sem papel."_cp},
      {EAGAIN, "a impressora não respondeu a tempo."_cp},
      {EMFILE, "erro 24 ao escrever na porta."_cp},
  };
  for (const auto& [err, words] : cases) {
    EXPECT_EQ(PortFailureWords(err), words) << err;
  }
}

// DORVA(file, switch, mode, pitch, settings, , , , rows, columns) under its
// name: the screen first takes the rows and columns given (rows alone: 80
// columns), which the viewer gives back when it ends; without a switch the
// file goes to the viewer and is gone after.
TEST_F(ViewerScreenTest, DorvaUnderItsNameViewsTheFileAtTheGivenSize) {
  RegisterPrintEngine(expr::Interpreter::Get().registry());
  struct Case {
    Value rows, cols;
    int want_rows, want_cols;
  };
  const Case cases[] = {{Value::Number(43), Value::Number(132), 43, 132},
                        {Value::Text("43"), Value(), 43, 80},
                        {Value::Number(25), Value::Text("80"), 25, 80}};
  for (const Case& c : cases) {
    WriteFileBytes(spool_, "[B]Primeira[\\B] linha");
    shots_ = 0;
    probe_ = [&] { EXPECT_EQ(backend_->Text(3, 1, 14), "Primeira linha"); };
    Feed({kShot, term::kKeyEsc});
    std::vector<Value> args = {
        Value::Text(spool_), Value::Text(""), Value(), Value::Text("0"),
        Value::ArrayOf({Value::Number(0), Value::Logical(false)}), Value(), Value(), Value(),
        c.rows, c.cols};
    ASSERT_TRUE(expr::Interpreter::Get().registry().Call("DORVA", args).ok());
    EXPECT_EQ(shots_, 1) << c.want_rows << "x" << c.want_cols;
    EXPECT_EQ(term::TheScreen().Rows(), c.want_rows);
    EXPECT_EQ(term::TheScreen().Cols(), c.want_cols);
    EXPECT_FALSE(std::filesystem::exists(spool_));
    EXPECT_TRUE(printed_.empty());
  }
}

// Output 1 goes to the own PDF destination; when the PDF cannot be shown (no
// desktop, or the desktop's opener fails) the clerk sees the report in the
// viewer all the same, and no PDF is left behind.
TEST_F(PrintScreenTest, ScreenOutputThatNoPdfViewerShowsGoesToTheViewer) {
  RegisterPrintEngine(expr::Interpreter::Get().registry());
  const std::string path = getenv("PATH") ? getenv("PATH") : "";
  const std::string no_programs = temp_ + "bin";
  std::filesystem::create_directory(no_programs);
  for (const bool desktop : {false, true}) {
    if (desktop) {
      setenv("DISPLAY", ":0", 1);
      setenv("PATH", no_programs.c_str(), 1);  // no xdg-open to start
    } else {
      unsetenv("DISPLAY");
    }
    unsetenv("WAYLAND_DISPLAY");
    shots_ = 0;
    probe_ = [this] {
      EXPECT_EQ(backend_->rows(), 43);
      EXPECT_EQ(backend_->Text(3, 1, 7), "Linha 1");
    };
    Feed({'1'});
    ASSERT_EQ(Open(), 1);
    WriteReport();
    Feed({kShot, term::kKeyEsc});
    Close();
    setenv("PATH", path.c_str(), 1);
    unsetenv("DISPLAY");
    EXPECT_EQ(shots_, 1) << "desktop " << desktop;
    std::vector<std::string> left = TempFiles();
    EXPECT_EQ(left, std::vector<std::string>{"bin"}) << "desktop " << desktop;
  }
}

}  // namespace
}  // namespace vendarim::print
