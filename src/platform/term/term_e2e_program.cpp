// A small program on the terminal backend for the tmux test: it draws boxes,
// accented text and console glyphs, echoes the keys it reads and answers a
// few commands. Usage: term_e2e_program MARKER_FILE
//   F6        bound routine: writes "F6 routine N" on row 14
//   'm' / 'n' switch to 43x80 / back to 25x80
//   'x'       crashes (abort)
//   'b'       switches blinking off (bit 7 becomes the bright background)
//   Esc       ends the program
// SIGTERM runs the exit routine, which writes "exit SIGNAL" to MARKER_FILE.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/cp850.h"
#include "term/keys.h"
#include "term/signals.h"
#include "term/terminal.h"

using namespace vendarim;
using namespace vendarim::term;
using literals::operator""_cp;

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string marker = argv[1];
  SetExitRoutine([marker](int sig) {
    if (FILE* f = std::fopen(marker.c_str(), "w")) {
      std::fprintf(f, "exit %d\n", sig);
      std::fclose(f);
    }
    UninstallTerminal();
    std::exit(0);
  });
  Status st = InstallCurses();
  if (!st.ok()) {
    std::fprintf(stderr, "%s\n", st.ToString().c_str());
    return 1;
  }
  Screen& screen = TheScreen();
  Keyboard& keyboard = TheKeyboard();
  screen.SetTitle("Teste do terminal"_cp);
  screen.SetColor("W+/B");
  screen.Clear();
  screen.Box(1, 1, 5, 40, SingleFrame());
  screen.Box(1, 42, 5, 78, DoubleFrame(), 0x4E);
  screen.Say(2, 3, "Exercício: Licitações ÇÃÕ"_cp);
  screen.Say(3, 3, std::string("\x10\x1E\x1F\x03 ") + "░▒▓█▀▄"_cp);
  screen.SayColour(2, 44, "GR+/R", "GR+/R");
  screen.SayColour(6, 0, "ALERTA", "R/W*");
  screen.Say(8, 0, "READY");
  int fired = 0;
  keyboard.SetKey(kKeyF6, [&](int) {
    ++fired;
    screen.Say(14, 0, "F6 routine " + std::to_string(fired));
  });
  std::string typed;
  while (true) {
    int key = keyboard.Inkey(0);
    screen.Clear(10, 0, 10, 79);
    screen.Say(10, 0, "KEY " + std::to_string(key));
    if (key == kKeyEsc) break;
    if (key == 'm') {
      (void)screen.SetMode(43, 80);
      screen.Say(0, 0, "MODE 43");
    } else if (key == 'x') {
      std::abort();  // a crash: the terminal must still come back
    } else if (key == 'b') {
      screen.SetBlink(false);
      screen.Say(0, 0, "BLINK OFF");
    } else if (key == 'n') {
      (void)screen.SetMode(25, 80);
      screen.Say(0, 0, "MODE 25");
    } else if (key >= 32 && key <= 255) {
      typed += static_cast<char>(key);
      screen.Say(12, 0, "TYPED " + typed);
    }
  }
  UninstallTerminal();
  std::printf("BYE\n");
  return 0;
}
