#pragma once
// Sounds: tones and wave files.
//
// Both play through `aplay` (ALSA) when it is found in PATH, started from an
// argument vector (never a shell); a tone is generated as a small wave and
// fed to aplay's standard input. Without aplay, or when aplay fails, the
// terminal bell rings instead (through the current terminal). Failures are
// never reported as errors: a missing sound must not stop a screen.
//
// Not thread-safe.

#include <string>

namespace vendarim::term {

// A tone of `frequency` Hz lasting `ticks` eighteenths of a second (the
// classic TONE unit). Waits until it ends.
void Tone(double frequency, double ticks);

// Plays a .wav file to its end. Returns false when the file does not exist
// or could not be played (the bell rang instead).
bool PlayWave(const std::string& path);

// Tests: true makes every sound ring the bell without looking for aplay.
void SetSoundForTests(bool bell_only);

}  // namespace vendarim::term
