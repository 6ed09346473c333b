// The standard frame on the headless screen.

#include "runtime/frame.h"

#include <gtest/gtest.h>

#include "base/cp850.h"
#include "expr/interpreter.h"
#include "term/terminal.h"

namespace vendarim::runtime {
namespace {

using namespace vendarim::literals;

struct FrameCase {
  int rows;
  int cols;
  const char* nome;  // XNOME as login leaves it (first name and its blank)
  const char* status;
};

class FrameTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FrameTest, RowsTextsAndColours) {
  const FrameCase& c = GetParam();
  auto& b = term::InstallHeadless();
  auto& names = expr::Interpreter::Get().names();
  names.Reset();
  names.SetPublic("XANO", expr::Value::Text("2026"));
  names.SetPublic("XNOME", expr::Value::Text(base::Utf8ToCp850(c.nome)));
  ASSERT_TRUE(term::TheScreen().SetMode(c.rows, c.cols).ok());
  std::string title = "Vendarim - CONTROLE DE PROCESSOS LICITATÓRIOS v1.59"_cp;
  Desktop(title, "LOGIN DO SISTEMA");

  int R = c.rows, C = c.cols;
  auto centred = [](const std::string& text, int width) {
    int left = (width - static_cast<int>(text.size())) / 2;
    return std::string(left, ' ') + text +
           std::string(width - left - text.size(), ' ');
  };
  EXPECT_EQ(b.Text(0), centred(title, C));
  EXPECT_EQ(b.ColourAt(0, 0), "W+/BG");
  EXPECT_EQ(b.Text(1), centred("LOGIN DO SISTEMA", C));
  EXPECT_EQ(b.ColourAt(1, C - 1), "N+/W*");  // "+" anywhere brightens the foreground
  std::string status = base::Utf8ToCp850(c.status);
  const std::string legend = "[F1]=Help [F6]=CEIS [ESC]=Sair  ";
  EXPECT_EQ(b.Text(R - 2), status + std::string(C - status.size() - legend.size(), ' ') + legend);
  EXPECT_EQ(b.ColourAt(R - 2, 0), b.ColourAt(1, 0));
  std::string bar = "BARRA DE COMUNICAÇÃO DO SISTEMA: Informações, dicas, status etc."_cp;
  EXPECT_EQ(b.Text(R - 1), centred(bar, C - 1) + " ");
  EXPECT_EQ(b.ColourAt(R - 1, C - 1), "W+/BG");
  // The screen's own area is cleared in the colour left in force.
  EXPECT_EQ(b.Text(2), std::string(C, ' '));
  EXPECT_EQ(b.ColourAt(R - 3, 5), "W+/W");
  EXPECT_EQ(term::ColourPairText(term::TheScreen().Colour()), "W+/W");
  // Every cell's colour: the bars across the whole width, the screen's own
  // area in the colour left in force.
  const std::string bar_colour = b.ColourAt(1, 0);
  for (int r = 0; r < R; ++r) {
    const std::string want = r == 0 || r == R - 1 ? "W+/BG"
                             : r == 1 || r == R - 2 ? bar_colour
                                                    : "W+/W";
    for (int col = 0; col < C; ++col) {
      ASSERT_EQ(b.ColourAt(r, col), want) << "row " << r << ", column " << col;
    }
  }
  EXPECT_EQ(term::TheScreen().Row(), 0);
  EXPECT_EQ(term::TheScreen().Col(), 0);
  names.Reset();
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, FrameTest,
    ::testing::Values(FrameCase{25, 80, "", "Exercício 2026"},
                      FrameCase{25, 80, "MARIA ", "Exercício 2026 MARIA"},
                      FrameCase{43, 132, "", "Exercício 2026"},
                      FrameCase{43, 132, "JOÃO ", "Exercício 2026 JOÃO"}));

// The main menu draws the picture from row 2 in "W+/W": six empty lines,
// then twelve lines of text art on rows 9 to 20 from column 0. A colour
// given is the picture's own; the colour in force is kept either way.
TEST(TaviroTest, PictureFillsRowsNineToTwentyInTheColourGiven) {
  struct Case {
    const char* colour;  // "" : none given
    const char* drawn;
  } cases[] = {{"", "W+/W"}, {"GR+/B", "GR+/B"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour);
    auto& b = term::InstallHeadless();
    term::Screen& s = term::TheScreen();
    ASSERT_TRUE(s.SetMode(25, 80).ok());
    s.SetColor("W+/W");
    s.Clear();
    s.SetPos(2, 0);
    const std::string before = s.GetColor();
    Taviro(c.colour);
    for (int r = 0; r < 9; ++r) EXPECT_EQ(b.Text(r), std::string(80, ' ')) << "row " << r;
    for (int r = 9; r <= 20; ++r) {
      std::string row = b.Text(r);
      size_t first = row.find_first_not_of(' ');
      ASSERT_NE(first, std::string::npos) << "row " << r;
      EXPECT_LE(row.find_last_not_of(' '), 75u) << "row " << r;
      EXPECT_EQ(b.ColourAt(r, first), c.drawn) << "row " << r;
    }
    for (int r = 21; r < 25; ++r) EXPECT_EQ(b.Text(r), std::string(80, ' ')) << "row " << r;
    EXPECT_EQ(s.GetColor(), before);
    EXPECT_EQ(s.Row(), 20);
  }
}

// A name wider than the screen is cut at the last column, never wrapped.
TEST(FrameLongTextTest, NameWiderThanTheScreenIsCut) {
  auto& b = term::InstallHeadless();
  auto& names = expr::Interpreter::Get().names();
  names.Reset();
  names.SetPublic("XANO", expr::Value::Text("2026"));
  names.SetPublic("XNOME", expr::Value::Text(""));
  ASSERT_TRUE(term::TheScreen().SetMode(25, 80).ok());
  std::string wide;
  for (int i = 0; i < 100; ++i) wide += static_cast<char>('0' + i % 10);
  Desktop("TITULO", wide);
  EXPECT_EQ(b.Text(1), wide.substr(0, 80));
  EXPECT_EQ(b.Text(2), std::string(80, ' '));
  EXPECT_EQ(b.Text(0), std::string(37, ' ') + "TITULO" + std::string(37, ' '));
  names.Reset();
}

}  // namespace
}  // namespace vendarim::runtime
