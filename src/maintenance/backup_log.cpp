#include "maintenance/backup_log.h"

#include <unistd.h>

#include <cstdio>
#include <vector>

#include "base/clock.h"
#include "base/text.h"
#include "dbf/work_areas.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "ui/held_wait.h"
#include "ui/tables.h"

namespace vendarim::maintenance {

std::string SettingsText(std::string_view field) {
  dbf::WorkArea* ug = ui::TheWorkAreas().Find("UG");
  if (ug == nullptr) return {};
  auto v = ug->GetField(field);
  return v.ok() && v->is_text() ? base::AllTrim(v->text()) : std::string();
}

double SettingsNumber(std::string_view field) {
  dbf::WorkArea* ug = ui::TheWorkAreas().Find("UG");
  if (ug == nullptr) return 0;
  auto v = ug->GetField(field);
  return v.ok() && v->is_number() ? v->number() : 0;
}

// The pause between log lines lets the user read them; it leaves typed
// keys for the questions that follow.
void LogPause() {
  if (base::Clock::IsFixed()) {
    base::Clock::Advance(0.1);
  } else {
    ::usleep(100000);
  }
}

// Blanks the rest of the cursor's row: the log goes over whatever the rows
// held before (the start-up's own log), and no tail of it may stay.
void ClearRestOfRow() {
  term::Screen& s = term::TheScreen();
  if (s.Col() < s.Cols()) s.Clear(s.Row(), s.Col(), s.Row(), s.Cols() - 1);
}

void Log(std::string_view line) {
  term::Screen& s = term::TheScreen();
  std::vector<std::string> rows = base::WrapAtBlanks(line, static_cast<size_t>(s.Cols()));
  if (rows.empty()) rows.emplace_back();  // a blank line is a row too
  for (const std::string& row : rows) {
    s.OutLine(row);
    ClearRestOfRow();
  }
  LogPause();
}

// A key waiting in the type-ahead buffer, left there; keys bound to a
// routine fire (as wherever the program waits for a key) and are taken.
int PeekKey() {
  term::Keyboard& keys = term::TheKeyboard();
  for (int k = keys.NextKey(); k != 0; k = keys.NextKey()) {
    if (k == term::kKeyEsc || !keys.IsBound(k)) return k;
    (void)keys.Inkey();
  }
  return 0;
}

// A message the clerk must read stays until a key or `seconds`; an Esc
// only ends it, any other key is left for the screen that follows.
void Linger(double seconds) {
  for (double waited = 0; waited < seconds; waited += 0.1) {
    if (ui::EscTyped() || PeekKey() != 0) return;
    LogPause();
  }
}

std::string Megabytes(std::uint64_t bytes) {
  double mb = static_cast<double>(bytes) / (1024.0 * 1024.0);
  char buf[64];
  if (bytes % (1024 * 1024) == 0) {
    std::snprintf(buf, sizeof buf, "%.0f", mb);
  } else {
    std::snprintf(buf, sizeof buf, "%.2f", mb);
  }
  return buf;
}

}  // namespace vendarim::maintenance
