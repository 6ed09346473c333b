/*
 * Test-program checks on the headless key script, run after each test by a GoogleTest listener.
 * ExpectKeyScriptNotRunOut turns a recorded run-out into a failure. ExpectEveryKeyRead collects
 * keys left by destroyed backends, then those in the installed terminal's type-ahead buffer and
 * headless queue. It compares them with the keys meant to stay and drops them all. KeyName renders
 * codes so failures list keys by name.
 */
#include "term/key_script_check.h"

#include <gtest/gtest.h>

#include <map>

#include "term/backend.h"
#include "term/keys.h"
#include "term/terminal.h"

namespace vendarim::term::testing {
namespace {

class KeyScriptCheck : public ::testing::EmptyTestEventListener {
  // Runs before the result printer's OnTestEnd (listeners see the end of a
  // test in reverse order), so the failure shows in the test's own line.
  void OnTestEnd(const ::testing::TestInfo&) override {
    ExpectKeyScriptNotRunOut();
    ExpectEveryKeyRead();
  }
};

// The map is searched first, so codes that are also Ctrl letters read as their movement name: code
// 1 shows as "Home".
std::string KeyName(int key) {
  static const std::map<int, std::string> kNames = {
      {kKeyEsc, "Esc"},         {kKeyEnter, "Enter"},
      {kKeyUp, "Up"},           {kKeyDown, "Down"},
      {kKeyLeft, "Left"},       {kKeyRight, "Right"},
      {kKeyHome, "Home"},       {kKeyEnd, "End"},
      {kKeyPgUp, "PgUp"},       {kKeyPgDn, "PgDn"},
      {kKeyIns, "Ins"},         {kKeyDel, "Del"},
      {kKeyBackspace, "Backspace"}, {kKeyTab, "Tab"},
      {kKeySpace, "Space"},     {kKeyCtrlEnter, "Ctrl+Enter"},
      {kKeyCtrlPgUp, "Ctrl+PgUp"}, {kKeyCtrlPgDn, "Ctrl+PgDn"},
      {kKeyCtrlHome, "Ctrl+Home"}, {kKeyCtrlEnd, "Ctrl+End"},
      {kKeyCtrlLeft, "Ctrl+Left"}, {kKeyCtrlRight, "Ctrl+Right"},
      {kKeyShiftTab, "Shift+Tab"}};
  auto it = kNames.find(key);
  if (it != kNames.end()) return it->second;
  // Only plain F1..F12 are named. Shifted, Ctrl or Alt function keys such as -21 come out as "code
  // -21".
  for (int n = 1; n <= 12; ++n) {
    if (key == FunctionKey(n)) return "F" + std::to_string(n);
  }
  // Space is named by the map, so only 33..126 are quoted as characters.
  if (key > 32 && key < 127) return std::string("'") + static_cast<char>(key) + "'";
  return "code " + std::to_string(key);
}

}  // namespace

std::string KeyNames(const std::vector<int>& keys) {
  std::string out;
  for (int key : keys) {
    if (!out.empty()) out += ' ';
    out += KeyName(key);
  }
  return out;
}

void ExpectKeyScriptNotRunOut() {
  HeadlessBackend::StarvedReads starved = HeadlessBackend::TakeStarvedReads();
  if (starved.count == 0) return;
  ADD_FAILURE() << "The key script ran out: the program waited for a key "
                << starved.count
                << " time(s) after the last scripted key (type what the clerk "
                   "would type next, or call EscWhenKeysRunOut() when the test "
                   "means Esc from here on). Screen at the first wait:\n"
                << starved.screen;
}

void ExpectEveryKeyRead() {
  // Keys of replaced backends are reported first and apart from the current terminal's.
  std::vector<int> destroyed = HeadlessBackend::TakeUnreadOfDestroyed();
  if (!destroyed.empty()) {
    ADD_FAILURE() << "Keys typed and never read, left in a headless terminal "
                     "that was replaced: "
                  << KeyNames(destroyed);
  }
  Terminal* terminal = InstalledTerminal();
  if (terminal == nullptr) return;
  auto* headless = dynamic_cast<HeadlessBackend*>(&terminal->backend());
  if (headless == nullptr) return;
  // Buffered keys come before the backend's queue, the order in which they would have been read.
  std::vector<int> unread(terminal->keyboard().Buffered().begin(),
                          terminal->keyboard().Buffered().end());
  // The screen is taken before anything is dropped, so the failure shows what the last screen
  // left.
  std::string screen = headless->DumpUtf8();
  HeadlessBackend::Unread queued = headless->TakeUnread();
  unread.insert(unread.end(), queued.keys.begin(), queued.keys.end());
  // The keys are dropped whether or not the check passes, so the next test starts with none.
  terminal->keyboard().Clear();
  // The comparison is exact, order included: a meant key read, or an extra one left, fails.
  if (unread == queued.meant_to_stay) return;
  if (queued.meant_to_stay.empty()) {
    ADD_FAILURE() << "Keys typed and never read: " << KeyNames(unread)
                  << " (the screen lost type-ahead, or the script typed keys "
                     "no screen reads; a key a screen must leave for its "
                     "caller is stated with KeysMeantToStay). Screen now:\n"
                  << screen;
  } else {
    ADD_FAILURE() << "Keys left unread: [" << KeyNames(unread)
                  << "], the test meant exactly these to stay: ["
                  << KeyNames(queued.meant_to_stay) << "]. Screen now:\n"
                  << screen;
  }
}

// GoogleTest's listener list takes ownership of the listener.
void InstallKeyScriptCheck() {
  ::testing::UnitTest::GetInstance()->listeners().Append(new KeyScriptCheck);
}

}  // namespace vendarim::term::testing
