// The login screen as the clerk sees it: the institution's lines above the
// window, the window with its title bar and shadow, the prompts, the user's
// name and the working year, text and colour of every cell of the region.

#include "shell/login.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/cp850.h"
#include "expr/interpreter.h"
#include "shell/login_test_util.h"
#include "term/keys.h"
#include "term/terminal.h"

namespace vendarim::shell {
namespace {

using namespace vendarim::literals;
using expr::Value;

constexpr int kShot = term::kKeyF11;

struct Shot {
  std::vector<std::string> rows;
  std::vector<std::vector<std::string>> colours;
};

class LoginScreenTest : public testing::LoginTest {
 protected:
  void SetUp() override {
    LoginTest::SetUp();
    term::TheKeyboard().SetKey(kShot, [this](int) {
      Shot s;
      for (int r = 0; r < 25; ++r) {
        s.rows.push_back(backend_->Text(r));
        std::vector<std::string> c;
        for (int col = 0; col < 80; ++col) c.push_back(backend_->ColourAt(r, col));
        s.colours.push_back(std::move(c));
      }
      screens_.push_back(std::move(s));
    });
  }
  void TearDown() override {
    term::TheKeyboard().SetKey(kShot, nullptr);
    LoginTest::TearDown();
  }
  std::vector<Shot> screens_;
};

// At the password of a known user: the institution's CNPJ and name on row
// 8 and its managing unit on row 9, centred in "N/W"; the window of rows 14
// to 20, columns 10 to 70, in "W+/B" with its title bar and its shadow; the
// prompts, the name typed and the user's full name.
TEST_F(LoginScreenTest, WindowTitleBarInstitutionAndPromptsCellByCell) {
  SetSettings("CNPJ", Value::Text("12345678000199"));
  SetSettings("NOME", Value::Text("PREFEITURA MUNICIPAL"));
  SetSettings("FILIAL", Value::Text("SECRETARIA DE COMPRAS"));
  AddUser("002", "ANA", "ANA MARIA", "001", true, "abc");
  Feed({Line("ANA"), {kShot}, Line("abc"), {term::kKeyEnter}, {term::kKeyEnter}});
  EXPECT_EQ(RunLogin(), LoginOutcome::kLoggedIn);
  ASSERT_EQ(screens_.size(), 1u);
  const Shot& shot = screens_[0];

  auto blanks = [](int n) { return std::string(n, ' '); };
  auto repeat = [](const char* glyph, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += glyph;
    return out;
  };
  const std::string institution = "12.345.678/0001-99 PREFEITURA MUNICIPAL";  // 39
  const std::string unit = "SECRETARIA DE COMPRAS";                           // 21
  const std::string title = "ACESSO AO SISTEMA Vendarim";                     // 26
  const std::vector<std::pair<int, std::string>> rows = {
      {8, blanks(20) + institution + blanks(21)},
      {9, blanks(29) + unit + blanks(30)},
      {10, blanks(80)},
      {13, blanks(80)},
      {14, blanks(10) + repeat("▀", 61) + blanks(9)},
      {15, blanks(27) + title + blanks(27)},
      {16, blanks(10) + repeat("─", 61) + blanks(9)},
      {17, blanks(12) + "Usuário: ANA       " + blanks(1) + "ANA MARIA" + blanks(39)},
      {18, blanks(12) + "Senha..:" + blanks(60)},
      {19, blanks(80)},
      {20, blanks(10) + repeat("▄", 61) + blanks(9)},
      {21, blanks(80)},
  };
  for (const auto& [row, text] : rows) {
    EXPECT_EQ(base::Cp850ToUtf8(shot.rows[row]), text) << "row " << row;
  }

  // Colours: the institution's lines, the window's frame and title bar, the
  // shadow two columns to the right and one row below.
  for (int c = 0; c < 80; ++c) {
    EXPECT_EQ(shot.colours[8][c], c >= 20 && c < 59 ? "N/W" : "W/N") << "row 8, column " << c;
    EXPECT_EQ(shot.colours[9][c], c >= 29 && c < 50 ? "N/W" : "W/N") << "row 9, column " << c;
  }
  const std::string shadow = shot.colours[21][12];
  EXPECT_NE(shadow, "W/N");
  for (int r = 14; r <= 21; ++r) {
    for (int c = 0; c < 80; ++c) {
      std::string want = "W/N";
      if (r <= 20 && c >= 10 && c <= 70) want = "W+/B";
      if ((r >= 15 && c >= 71 && c <= 72) || (r == 21 && c >= 12 && c <= 72)) want = shadow;
      if ((r == 17 || r == 18) && c >= 12 && c <= 69) continue;  // prompts and fields
      EXPECT_EQ(shot.colours[r][c], want) << "row " << r << ", column " << c;
    }
  }
  EXPECT_EQ(backend_->PendingKeys(), 0);
}

// A wrong password: the try's box in "GR+/R" with its title in "R+/GR+*",
// the try's number in its text.
TEST_F(LoginScreenTest, WrongPasswordBoxTextAndColours) {
  AddUser("002", "ANA", "ANA MARIA", "001", true, "abc");
  Feed({Line("ANA"), Line("xyz"), {kShot, term::kKeyEnter}, Line("ANA"), Line("abc"),
        {term::kKeyEnter}, {term::kKeyEnter}});
  EXPECT_EQ(RunLogin(), LoginOutcome::kLoggedIn);
  ASSERT_EQ(screens_.size(), 1u);
  const Shot& shot = screens_[0];
  const std::vector<std::pair<int, std::string>> rows = {
      {11, "┌   SENHA INCORRETA   ┐"},
      {12, "│1ª tentativa de 3... │"},
      {13, "└─────────────────────┘"},
  };
  for (const auto& [row, text] : rows) {
    EXPECT_EQ(base::Cp850ToUtf8(shot.rows[row].substr(30, 23)), text) << "row " << row;
    for (int c = 30; c <= 52; ++c) {
      const bool title = row == 11 && c >= 31 && c <= 51;
      EXPECT_EQ(shot.colours[row][c], title ? "R+/GR*" : "GR+/R") << "row " << row << ", column " << c;
    }
  }
  EXPECT_EQ(backend_->PendingKeys(), 0);
}

}  // namespace
}  // namespace vendarim::shell
