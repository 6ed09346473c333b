/*
 * Draws the fixed screen frame and the main menu picture through term::Screen. Desktop reads XANO
 * and XNOME from the interpreter's names and clears the screen in W+/W. It then paints the title,
 * screen name, status and message rows between DispBegin and DispEnd, so they appear together.
 * Taviro prints blank lines and the picture from the current cursor, changing the screen colour
 * only for its own output.
 */
#include "runtime/frame.h"

#include <string>

#include "base/text.h"
#include "base/cp850.h"
#include "expr/interpreter.h"
#include "term/terminal.h"

namespace vendarim::runtime {
namespace {

using namespace vendarim::literals;

// Centres text in width columns with the odd spare blank on the right, and cuts text that is too
// wide. For example, "AB" in 5 gives spare 3: 1 blank, AB, 2 blanks.
std::string PadCentre(std::string_view text, int width) {
  if (width <= 0) return {};
  if (static_cast<int>(text.size()) >= width) return std::string(text.substr(0, width));
  int spare = width - static_cast<int>(text.size());
  return std::string(spare / 2, ' ') + std::string(text) +
         std::string(spare - spare / 2, ' ');
}

// Courthouse columns under a pediment: the public body the system serves.
constexpr std::string_view kPicture[12] = {
    "                                   _.-^-._",
    "                              _.-^'       '^-._",
    "                         _.-^'  LICITACOES     '^-._",
    "                        '-----------------------------'",
    "                         | |  | |  | |  | |  | |  | |",
    "                         | |  | |  | |  | |  | |  | |",
    "                         | |  | |  | |  | |  | |  | |",
    "                         | |  | |  | |  | |  | |  | |",
    "                         | |  | |  | |  | |  | |  | |",
    "                        _|_|__|_|__|_|__|_|__|_|__|_|_",
    "                       |_______________________________|",
    "                     |___________________________________|",
};

}  // namespace

void Desktop(std::string_view title, std::string_view screen_name) {
  term::Screen& s = term::TheScreen();
  auto& names = expr::Interpreter::Get().names();
  int rows = s.Rows();
  int cols = s.Cols();
  s.DispBegin();
  s.SetColor("W+/W");
  s.Clear();
  s.SayColour(0, 0, std::string(cols, ' '), "W/BG");
  s.SayColour(0, 0, PadCentre(title, cols), "W+/BG");
  s.SayColour(1, 0, PadCentre(screen_name, cols), "N/W+*");
  std::string status = "Exercício "_cp + names.Text("XANO");
  std::string nome = base::RightTrim(names.Text("XNOME"));
  if (!nome.empty()) status += " " + nome;
  const std::string legend = "[F1]=Help [F6]=CEIS [ESC]=Sair  ";
  s.SayColour(rows - 2, 0, std::string(cols, ' '), "N/W+*");
  s.SayColour(rows - 2, 0, status, "N/W+*");
  // Places the legend so its last character lands in the last column. With 80 columns and its 32
  // characters it starts at column 48.
  s.SayColour(rows - 2, cols - static_cast<int>(legend.size()), legend, "N/W+*");
  s.SayColour(rows - 1, 0, std::string(cols, ' '), "W+/BG");
  // The bar text is centred in cols - 1, so the last column keeps only the blank fill painted just
  // before in the same colour.
  s.SayColour(rows - 1, 0,
              PadCentre("BARRA DE COMUNICAÇÃO DO SISTEMA: Informações, dicas, status etc."_cp,
                        cols - 1),
              "W+/BG");
  s.SetPos(0, 0);
  s.DispEnd();
}

void Taviro(std::string_view colour) {
  term::Screen& s = term::TheScreen();
  // Saved before the optional change and restored after DispEnd, so the caller's colour survives
  // whether or not a colour was given.
  std::string saved = s.GetColor();
  if (!colour.empty()) s.SetColor(colour);
  s.DispBegin();
  // Output starts at the cursor; from row 2 the six blanks fill rows 3 to 8 and the picture fills
  // rows 9 to 20.
  for (int i = 0; i < 6; ++i) s.OutLine("");
  for (std::string_view line : kPicture) s.OutLine(line);
  s.DispEnd();
  s.SetColor(saved);
}

}  // namespace vendarim::runtime
