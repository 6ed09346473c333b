#pragma once
// The screen log of the backup and the restore: lines written one under
// another with a pause to read them, the keys looked at while they wait,
// and the settings record's fields they name.
//
// Contract:
//  1. A log line blanks the rest of its row (it goes over the start-up's
//     own log) and pauses 0.1 s; on the tests' fixed clock the pause only
//     moves the clock.
//  2. Looking at the keyboard never takes a key the next screen needs:
//     keys bound to a routine fire, Esc is taken where the caller asked
//     for it (ui::EscTyped), every other key stays in the type-ahead
//     buffer, in order.
//  3. A line never runs past the screen's last column: a longer one goes
//     on in the rows below it, cut at blanks.
// Not thread-safe; the main thread alone calls it.

#include <cstdint>
#include <string>
#include <string_view>

namespace vendarim::maintenance {

// A field of the settings record open as "UG", without surrounding blanks
// ("" or 0 when the table is not open or the field is not of that type).
std::string SettingsText(std::string_view field);
double SettingsNumber(std::string_view field);

// The pause after each log line.
void LogPause();
// Blanks the cursor's row from the cursor on.
void ClearRestOfRow();
// One log line on a new line, in as many rows as it takes to fit the
// screen's width (cut at blanks), then the pause.
void Log(std::string_view line);

// The next key in the type-ahead buffer (0: none), left there; bound keys
// ahead of it fire and are taken.
int PeekKey();
// Waits until a key or `seconds`: an Esc ends it and is taken, any other
// key is left for the screen that follows.
void Linger(double seconds);

// Megabytes with two decimals when not whole ("20", "19.53").
std::string Megabytes(std::uint64_t bytes);

}  // namespace vendarim::maintenance
