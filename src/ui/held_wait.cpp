/*
 * Retries an operation that fails because another process holds what it needs. WaitWhileHeld calls
 * try_once and, while the result is kBusy or kLocked, shows the caller's text with a seconds
 * counter. It then sleeps one round, checks for Esc and tries again, until the call succeeds or
 * fails otherwise, Esc is typed, or the bound set by SetHeldWaitSeconds is reached. WaitLines
 * decides where the text goes: plain lines on the start-up log screen of 43 rows or more,
 * otherwise a centred box whose screen it restores when destroyed. EndAfterWait tells the user why
 * the wait ended, then calls EndProgram.
 */
#include "ui/held_wait.h"

#include <unistd.h>

#include <algorithm>

#include "base/clock.h"
#include "base/cp850.h"
#include "base/text.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "ui/error_dialog.h"
#include "ui/window_kit.h"

namespace vendarim::ui {
namespace {

using namespace vendarim::literals;

// The bound shared by every wait; SetHeldWaitSeconds changes it for the whole process.
double g_bound = kHeldWaitSeconds;

bool StillHeld(const Status& st) {
  return st.code() == StatusCode::kBusy || st.code() == StatusCode::kLocked;
}

// Whole seconds, truncated. The small epsilon keeps 2.9999999 from becoming 2.
std::string Seconds(double s) { return std::to_string(static_cast<int>(s + 1e-6)); }

// The start-up log is the 43-row screen; every other screen gets a box.
bool OnTheLog() { return term::TheScreen().Rows() >= 43; }

// A log line at the cursor, the whole row its own.
void LogLine(const std::string& text) {
  term::Screen& s = term::TheScreen();
  s.OutLine(text);
  // Blanks the rest of the row so that a shorter line leaves nothing of what was there before.
  if (s.Col() < s.Cols()) s.Clear(s.Row(), s.Col(), s.Row(), s.Cols() - 1);
}

std::vector<std::string> Rows(const std::vector<std::string>& lines, int width) {
  std::vector<std::string> rows;
  for (const std::string& line : lines) {
    std::vector<std::string> wrapped = base::WrapAtBlanks(line, static_cast<size_t>(width));
    // An empty input line still takes one row, so blank lines keep their place.
    if (wrapped.empty()) wrapped.emplace_back();
    for (std::string& r : wrapped) rows.push_back(std::move(r));
  }
  return rows;
}

// One round: the clock of the tests moves, real time passes.
void Round() {
  if (base::Clock::IsFixed()) {
    // Some real time too: the holder is another process.
    base::Clock::Advance(kHeldRoundSeconds);
    ::usleep(5000);
  } else {
    ::usleep(static_cast<useconds_t>(kHeldRoundSeconds * 1e6));
  }
}

// Where the lines of one wait are: log lines, or a box over the screen.
class WaitLines {
 public:
  WaitLines(const std::vector<std::string>& what, bool in_box) {
    term::Screen& s = term::TheScreen();
    if (!in_box && OnTheLog()) {
      for (const std::string& r : Rows(what, s.Cols())) LogLine(r);
      // On the log, the count row is this blank row; Count overwrites it.
      LogLine("");  // the count's row
      count_row_ = s.Row();
      return;
    }
    saved_ = s.SaveScreen();
    cursor_ = {s.Row(), s.Col()};
    std::vector<std::string> rows = Rows(what, s.Cols() - 8);
    size_t width = 52;  // the count line's
    for (const std::string& r : rows) width = std::max(width, r.size());
    const int top = std::max(1, (s.Rows() - static_cast<int>(rows.size()) - 4) / 2);
    // The box is at least 52 wide for the count line, or as wide as the longest wrapped row. For
    // example, on 80x25 with 2 rows: top = (25-2-4)/2 = 9 and left = (80-52-4)/2 = 12.
    const int left = (s.Cols() - static_cast<int>(width) - 4) / 2;
    const int bottom = top + static_cast<int>(rows.size()) + 2;
    (void)TrJanela(top, left, bottom, left + static_cast<int>(width) + 3, "W+/R", "AGUARDE",
                   true);
    for (size_t i = 0; i < rows.size(); ++i) {
      s.Say(top + 1 + static_cast<int>(i), left + 2, rows[i]);
    }
    // The count row comes right after the last text row, just inside the frame's bottom line.
    count_row_ = bottom - 1;
    count_col_ = left + 2;
    count_width_ = static_cast<int>(width);
  }
  ~WaitLines() {
    // Only the box form saved a screen; lines written on the log stay where they are.
    if (saved_.empty()) return;
    term::Screen& s = term::TheScreen();
    s.RestoreScreen(saved_);
    s.SetPos(cursor_.first, cursor_.second);
  }

  void Count(const std::string& text) {
    term::Screen& s = term::TheScreen();
    // Cut or padded to the count width, so a shorter count erases a longer earlier one.
    std::string line = text.substr(0, static_cast<size_t>(count_width_));
    line.resize(static_cast<size_t>(count_width_), ' ');
    s.Say(count_row_, count_col_, line);
    // On the log the cursor is left just after the count text; in a box it is not moved.
    if (!saved_.empty()) return;
    s.SetPos(count_row_, static_cast<int>(text.size()));
  }

 private:
  std::string saved_;  // the screen under the box; empty on the log
  std::pair<int, int> cursor_;
  int count_row_ = 0;
  int count_col_ = 0;
  int count_width_ = 80;
};

}  // namespace

double HeldWaitSeconds() { return g_bound; }
void SetHeldWaitSeconds(double seconds) { g_bound = seconds; }

// Drains every pending key. The first Esc is taken, keys with a binding run it, and any other key
// is put back in its original order for the next reader.
bool EscTyped() {
  term::Keyboard& keys = term::TheKeyboard();
  std::vector<int> kept;
  bool esc = false;
  for (int k = keys.Inkey(term::Hotkeys::kIgnore); k != 0;
       k = keys.Inkey(term::Hotkeys::kIgnore)) {
    if (!esc && k == term::kKeyEsc) {
      esc = true;
    } else if (!keys.RunBinding(k)) {
      kept.push_back(k);
    }
  }
  for (int k : kept) keys.PutKey(k);
  return esc;
}

Status WaitWhileHeld(const std::vector<std::string>& what,
                     const std::function<Status()>& try_once,
                     const WaitShown& shown) {
  // The first try shows nothing; only a held result opens the wait lines.
  Status st = try_once();
  if (!StillHeld(st)) return st;
  WaitLines lines(what, shown.in_box);
  const std::string bound = Seconds(g_bound);
  double waited = 0;
  // Elapsed time is counted in rounds rather than read from the clock.
  for (int rounds = 1;; ++rounds) {
    lines.Count("Aguardando há "_cp + Seconds(waited) + " s (até "_cp + bound +
                " s). "_cp + shown.esc);
    Round();
    waited = rounds * kHeldRoundSeconds;
    // Esc is checked after the sleep and before the retry, so a cancelled wait makes no further
    // attempt.
    if (EscTyped()) return Cancelled("the wait was ended with Esc");
    st = try_once();
    if (!StillHeld(st)) break;
    // Tested after a failed retry. With a bound of 3 s and rounds of 1 s, tries are made at 0, 1,
    // 2 and 3 s before the timeout.
    if (waited >= g_bound - 1e-6) {
      return Status(StatusCode::kTimeout, "still held after " + bound + " s");
    }
  }
  // Only a success shows the released message; any other failure returns without it.
  if (st.ok()) lines.Count("Liberado após "_cp + Seconds(waited) + " s.");
  return st;
}

void EndAfterWait(const Status& why) {
  // A cancelled status names Esc; any other status names the bound as the time waited.
  const std::vector<std::string> said = {
      why.code() == StatusCode::kCancelled
          ? "Espera interrompida (Esc)."
          : "Tempo de espera esgotado ("_cp + Seconds(g_bound) + " s).",
      "O sistema será encerrado. Entre de novo em alguns instantes."_cp};
  // On the start-up log the lines are written and a key is awaited; elsewhere a message box shows
  // them.
  if (OnTheLog()) {
    for (const std::string& line : said) LogLine(line);
    (void)WaitKey(5);
  } else {
    (void)MsgBox(said, "ALERTA!", "", "", 5);
  }
  EndProgram();
}

}  // namespace vendarim::ui
