#pragma once
// The check every test program makes after each test: a headless key script
// that ran out (a read that had to wait for ever with no key left, see
// HeadlessBackend::TakeStarvedReads) fails the test that was running, with
// the screen as it stood at the first such read. A test that means "Esc from
// here on" tells its backend EscWhenKeysRunOut() and is not failed.
//
//  - ExpectKeyScriptNotRunOut: takes the record of starved reads and adds a
//    non-fatal GoogleTest failure when it holds any.
//  - InstallKeyScriptCheck: appends a listener that makes that check at the
//    end of every test. The tests' main (test_main.cpp) installs it, so every
//    test program built with vendarim_test has it.
//
// For test programs only (links GoogleTest); not thread-safe.

namespace vendarim::term::testing {

void ExpectKeyScriptNotRunOut();
void InstallKeyScriptCheck();

}  // namespace vendarim::term::testing
