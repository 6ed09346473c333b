// Runs term_e2e_program in a detached tmux server of its own (80x25), sends
// keys and reads back what the curses backend drew with capture-pane.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

std::string Shell(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

class TmuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    socket_ = "vnd-term-" + std::to_string(getpid());
    dir_ = std::string(VENDARIM_BINARY_DIR) + "/term-e2e-" + std::to_string(getpid());
    Shell("mkdir -p '" + dir_ + "'");
    marker_ = dir_ + "/marker";
    std::remove(marker_.c_str());
  }
  void TearDown() override {
    Shell(Tmux("kill-server") + " 2>/dev/null");
    Shell("rm -rf '" + dir_ + "'");
  }

  std::string Tmux(const std::string& args) const {
    // The server's socket lives in the test's own folder, not in /tmp.
    return "TMUX_TMPDIR='" + dir_ + "' tmux -L " + socket_ + " -f /dev/null " + args;
  }

  void Start() {
    std::string program = TERM_E2E_PROGRAM;
    // After the program the shell prints its exit code, so the test can see
    // the terminal came back to the normal screen.
    std::string script = dir_ + "/run.sh";
    // It also compares the terminal modes before and after. A watchdog (not
    // a child of the pane's shell, which the signal tests look among) ends
    // the server when this test program is gone without its TearDown.
    std::ofstream(script) << "( (while ps -o stat= -p " << getpid()
                          << " | grep -qv '^ *Z'; do sleep 0.5; done; "
                          << Tmux("kill-server") << ") >/dev/null 2>&1 & )\n"
                          << "before=$(stty -g)\n"
                          << "env LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=tmux-256color '"
                          << program << "' '" << marker_ << "' 2>/dev/null\n"
                          << "code=$?\n"
                          << "[ \"$before\" = \"$(stty -g)\" ] && echo 'MODES RESTORED'\n"
                          << "echo \"EXIT CODE $code\"\nsleep 60\n";
    Shell(Tmux("-u new-session -d -x 80 -y 25 -s t 'sh " + script + "'"));
    ASSERT_TRUE(WaitFor("READY")) << Capture();
  }

  std::string Capture(bool colours = false) const {
    return Shell(Tmux(std::string("capture-pane -p ") + (colours ? "-e " : "") + "-t t"));
  }

  void Keys(const std::string& keys) { Shell(Tmux("send-keys -t t " + keys)); }

  // Polls the pane until it shows `text` (at most 10 s).
  bool WaitFor(const std::string& text) const {
    for (int i = 0; i < 200; ++i) {
      if (Capture().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  std::string Line(int row) const {
    std::istringstream in(Capture());
    std::string line;
    for (int i = 0; i <= row && std::getline(in, line); ++i) {
    }
    return line;
  }

  void EndBySignal(const std::string& name, int number);

  std::string socket_;
  std::string dir_;
  std::string marker_;
};

TEST_F(TmuxTest, DrawsGlyphsAndReadsKeys) {
  Start();
  EXPECT_EQ(Line(1), " ┌──────────────────────────────────────┐"
                     " ╔═══════════════════════════════════╗");
  EXPECT_NE(Line(2).find("│ Exercício: Licitações ÇÃÕ"), std::string::npos) << Line(2);
  EXPECT_NE(Line(3).find("►▲▼♥ ░▒▓█▀▄"), std::string::npos) << Line(3);
  EXPECT_NE(Line(5).find("╚═"), std::string::npos);

  // Colours as the pane's escape codes: bright white on blue, yellow on
  // red, and "R/W*" blinking red on white.
  std::string coloured = Capture(true);
  for (const char* sgr : {"\033[97m\033[44m", "\033[93m\033[41m", "\033[5m"}) {
    EXPECT_NE(coloured.find(sgr), std::string::npos) << sgr + 1;
  }
  EXPECT_EQ(coloured.find("\033[107m"), std::string::npos);
  // With blinking off the same cell shows a bright white background.
  Keys("b");
  ASSERT_TRUE(WaitFor("BLINK OFF")) << Capture();
  coloured = Capture(true);
  EXPECT_NE(coloured.find("\033[31m\033[107mALERTA"), std::string::npos) << coloured;

  // Accented text typed as UTF-8 comes back as code page 850 and is drawn
  // again as the same characters.
  Keys("-l 'aç'");
  ASSERT_TRUE(WaitFor("TYPED aç")) << Capture();
  Keys("Home");
  ASSERT_TRUE(WaitFor("KEY 1")) << Capture();
  Keys("Up");
  ASSERT_TRUE(WaitFor("KEY 5")) << Capture();
  Keys("PageDown");
  ASSERT_TRUE(WaitFor("KEY 3")) << Capture();
  Keys("F2");
  ASSERT_TRUE(WaitFor("KEY -1")) << Capture();
  Keys("C-F2");
  ASSERT_TRUE(WaitFor("KEY -21")) << Capture();
  Keys("C-End");
  ASSERT_TRUE(WaitFor("KEY 23")) << Capture();
  Keys("BSpace");
  ASSERT_TRUE(WaitFor("KEY 8")) << Capture();
  Keys("Enter");
  ASSERT_TRUE(WaitFor("KEY 13")) << Capture();
  Keys("M-s");
  ASSERT_TRUE(WaitFor("KEY 287")) << Capture();
  Keys("F6");
  ASSERT_TRUE(WaitFor("F6 routine 1")) << Capture();
  EXPECT_TRUE(WaitFor("KEY -5")) << Capture();

  // A mode larger than the terminal: the notice on the last line.
  Keys("m");
  ASSERT_TRUE(WaitFor("MODE 43")) << Capture();
  EXPECT_NE(Line(24).find("precisa de 80 colunas x 43 linhas"), std::string::npos)
      << Capture();
  Keys("n");
  ASSERT_TRUE(WaitFor("MODE 25")) << Capture();
  EXPECT_EQ(Capture().find("precisa de"), std::string::npos);

  Keys("Escape");
  ASSERT_TRUE(WaitFor("EXIT CODE 0")) << Capture();
  EXPECT_NE(Capture().find("BYE"), std::string::npos);
  EXPECT_NE(Capture().find("MODES RESTORED"), std::string::npos);
}

TEST_F(TmuxTest, ACrashRestoresTheTerminal) {
  Start();
  Keys("x");
  ASSERT_TRUE(WaitFor("EXIT CODE 134")) << Capture();
  EXPECT_NE(Capture().find("MODES RESTORED"), std::string::npos) << Capture();
  EXPECT_EQ(Capture().find("READY"), std::string::npos) << Capture();
}

// The signal ends the program through its exit routine, and the terminal
// comes back to its modes and normal screen.
void TmuxTest::EndBySignal(const std::string& name, int number) {
  Start();
  // The pane runs the script's shell; the program is its child.
  std::string shell_pid = Shell(Tmux("display-message -p -t t '#{pane_pid}'"));
  std::string pid = Shell("pgrep -P " + shell_pid);
  ASSERT_FALSE(pid.empty());
  Shell("kill -" + name + " " + pid);
  ASSERT_TRUE(WaitFor("EXIT CODE 0")) << Capture();
  std::ifstream in(marker_);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "exit " + std::to_string(number) + "\n");
  EXPECT_NE(Capture().find("MODES RESTORED"), std::string::npos) << Capture();
  EXPECT_EQ(Capture().find("┌"), std::string::npos) << Capture();
}

TEST_F(TmuxTest, SigtermRunsTheExitRoutine) { EndBySignal("TERM", 15); }
TEST_F(TmuxTest, SighupRunsTheExitRoutine) { EndBySignal("HUP", 1); }

}  // namespace
