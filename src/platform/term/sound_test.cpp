/*
 * Tests Tone and PlayWave against a shell script named aplay placed first in PATH. The script
 * writes its arguments one per line to "args", copies its input to "stdin" and exits with the
 * number in "code". The headless terminal counts bells, which shows when the fallback rang.
 * TearDown restores PATH, the sound mode and the terminal, then deletes the folder.
 */
#include "term/sound.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "term/terminal.h"

namespace vendarim::term {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A stand-in `aplay` first in PATH that records its arguments and input and
// exits with the code in the file "code" (0 when missing).
class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps concurrent test runs in separate folders.
    dir_ = std::string(VENDARIM_BINARY_DIR) + "/sound-test-" + std::to_string(getpid());
    mkdir(dir_.c_str(), 0700);
    std::string script = dir_ + "/aplay";
    std::ofstream(script) << "#!/bin/sh\n"
                          << "printf '%s\\n' \"$@\" > '" << dir_ << "/args'\n"
                          << "cat > '" << dir_ << "/stdin'\n"
                          << "[ -f '" << dir_ << "/code' ] && exit $(cat '" << dir_
                          << "/code')\nexit 0\n";
    chmod(script.c_str(), 0700);
    old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (dir_ + ":" + old_path_).c_str(), 1);
    // The bell fallback goes through the current terminal, so one must be installed before any
    // sound call.
    headless_ = &InstallHeadless();
  }
  void TearDown() override {
    setenv("PATH", old_path_.c_str(), 1);
    SetSoundForTests(false);
    UninstallTerminal();
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  std::string dir_;
  std::string old_path_;
  HeadlessBackend* headless_;
};

TEST_F(SoundTest, ToneIsAWaveFedToAplay) {
  Tone(1000, 1.82);  // 0.1 s
  EXPECT_EQ(ReadFile(dir_ + "/args"), "-q\n-t\nwav\n-\n");
  std::string wav = ReadFile(dir_ + "/stdin");
  // A 44-byte header plus 2205 one-byte samples (0.1 s at 22050 Hz).
  ASSERT_EQ(wav.size(), 44u + 2205u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(wav.substr(36, 4), "data");
  EXPECT_EQ(headless_->bells(), 0);
}

TEST_F(SoundTest, WaveFilesPlayByTheirPath) {
  // The semicolon and spaces check that the path reaches aplay as a single argument.
  std::string wav = dir_ + "/tada; rm -rf x.wav";  // never seen by a shell
  std::ofstream(wav) << "RIFF";
  EXPECT_TRUE(PlayWave(wav));
  EXPECT_EQ(ReadFile(dir_ + "/args"), "-q\n--\n" + wav + "\n");
  EXPECT_EQ(headless_->bells(), 0);
}

TEST_F(SoundTest, TheBellRingsWhenNothingCanPlay) {
  EXPECT_FALSE(PlayWave(dir_ + "/missing.wav"));
  EXPECT_EQ(headless_->bells(), 1);
  // An exit code of 1 makes aplay fail, so PlayWave returns false and rings the bell.
  std::ofstream(dir_ + "/code") << "1";
  std::ofstream(dir_ + "/bad.wav") << "RIFF";
  EXPECT_FALSE(PlayWave(dir_ + "/bad.wav"));
  EXPECT_EQ(headless_->bells(), 2);
  SetSoundForTests(true);
  // With the args file removed, an empty read afterwards shows that aplay was not started in
  // bell-only mode.
  std::remove((dir_ + "/args").c_str());
  Tone(500, 1);
  EXPECT_EQ(headless_->bells(), 3);
  EXPECT_EQ(ReadFile(dir_ + "/args"), "");
}

}  // namespace
}  // namespace vendarim::term
