#pragma once
// The checks every test program makes after each test, on the headless key
// script:
//
//  - ExpectKeyScriptNotRunOut: a script that ran out (a read that had to
//    wait for ever with no key left, see HeadlessBackend::TakeStarvedReads)
//    fails the test that was running, with the screen as it stood at the
//    first such read. A test that means "Esc from here on" tells its backend
//    EscWhenKeysRunOut() and is not failed.
//  - ExpectEveryKeyRead: keys typed and never read fail the test, listed by
//    name with the screen as it stands: those in the keyboard's type-ahead
//    buffer and in the installed headless backend, and those a destroyed
//    headless backend left (HeadlessBackend::TakeUnreadOfDestroyed). Either
//    the screen lost type-ahead, or the script typed keys no screen reads.
//    Keys the test stated with HeadlessBackend::KeysMeantToStay are expected
//    exactly: they must be all that is left. The keys are dropped either
//    way, so what runs next starts with none. Fixtures that run several
//    screens in one test call it after each, so a failure names its screen.
//  - InstallKeyScriptCheck: appends a listener that makes both checks at
//    the end of every test. The tests' main (test_main.cpp) installs it, so
//    every test program built with vendarim_test has it.
//
// For test programs only (links GoogleTest); not thread-safe.

#include <string>
#include <vector>

namespace vendarim::term::testing {

void ExpectKeyScriptNotRunOut();
void ExpectEveryKeyRead();
void InstallKeyScriptCheck();

// Readable names of key codes ("Esc", "Enter", "F6", "'a'", "code 200").
std::string KeyNames(const std::vector<int>& keys);

}  // namespace vendarim::term::testing
