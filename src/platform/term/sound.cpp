/*
 * Plays tones and wave files by starting aplay from an argument vector, and rings the current
 * terminal's bell when that is not possible. Tone turns its tick count into seconds, builds a mono
 * 8-bit wave in memory with ToneWave and pipes it to aplay's standard input. PlayWave passes the
 * file path after "--". AplayAvailable searches PATH on every call unless bell_only, set by
 * SetSoundForTests, skips the search. RunAplay blocks until the child ends, so both calls return
 * only after the sound has finished.
 */
#include "term/sound.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "term/terminal.h"

// Passed to posix_spawnp so that aplay inherits this process's environment.
extern char** environ;

namespace vendarim::term {
namespace {

bool bell_only = false;

void Bell() { TheTerminal().backend().Bell(); }

bool AplayAvailable() {
  if (bell_only) return false;
  const char* path = std::getenv("PATH");
  // When PATH is unset, only /usr/bin and /bin are searched.
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  // The <= bound also examines a trailing empty segment. An empty segment yields "/aplay": for
  // "a::b" the loop checks "a/aplay", "/aplay" and "b/aplay".
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/aplay";
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// Runs aplay with `args` after the program name; `input` (when not empty)
// goes to its standard input. Its output never reaches the screen. Returns
// whether aplay ended with exit code 0.
bool RunAplay(const std::vector<std::string>& args, const std::string& input) {
  // "-q" always comes first, so Tone's call produces the argv "aplay -q -t wav -".
  std::vector<std::string> argv_text = {"aplay", "-q"};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers stay valid because argv_text is not changed after this point.
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  int pipe_fd[2] = {-1, -1};
  // O_CLOEXEC keeps the write end out of the child. If aplay held it, aplay would never see end of
  // input and this process would block in waitpid.
  if (!input.empty() && pipe2(pipe_fd, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!input.empty()) {
    posix_spawn_file_actions_adddup2(&actions, pipe_fd[0], STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null",
                                     O_RDONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null",
                                   O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null",
                                   O_WRONLY, 0);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, "aplay", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (!input.empty()) {
    // Closing the read end here means that if aplay exits early, writes fail with EPIPE instead of
    // blocking.
    close(pipe_fd[0]);
    if (rc == 0) {
      // A closed pipe (aplay failed early) must not kill the program.
      struct sigaction ignore {}, old {};
      ignore.sa_handler = SIG_IGN;
      sigaction(SIGPIPE, &ignore, &old);
      size_t done = 0;
      while (done < input.size()) {
        ssize_t n = write(pipe_fd[1], input.data() + done, input.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
      }
      sigaction(SIGPIPE, &old, nullptr);
    }
    // Closing the write end gives aplay end of input, so it can finish playing.
    close(pipe_fd[1]);
  }
  if (rc != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Appends the low `bytes` bytes of v in little-endian order: for example, 0x1234 with 2 bytes
// appends 0x34 then 0x12.
void PutLe(std::string& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A mono 8-bit wave of a sine tone.
std::string ToneWave(double frequency, double seconds) {
  constexpr std::uint32_t kRate = 22050;
  // The sample count is truncated: 0.1 s gives 2205 samples.
  std::uint32_t samples = static_cast<std::uint32_t>(seconds * kRate);
  std::string data;
  data.reserve(samples);
  for (std::uint32_t i = 0; i < samples; ++i) {
    double v = std::sin(2 * M_PI * frequency * i / kRate);
    // An amplitude of 90 around 128 keeps every sample within 38..218.
    data += static_cast<char>(static_cast<std::uint8_t>(128 + 90 * v));
  }
  std::string wav = "RIFF";
  // The RIFF chunk size is the file size minus 8, that is, the 44-byte header minus 8 plus the
  // data bytes.
  PutLe(wav, 36 + samples, 4);
  wav += "WAVEfmt ";
  PutLe(wav, 16, 4);
  PutLe(wav, 1, 2);      // PCM
  PutLe(wav, 1, 2);      // mono
  PutLe(wav, kRate, 4);  // sample rate
  PutLe(wav, kRate, 4);  // byte rate
  PutLe(wav, 1, 2);      // block align
  PutLe(wav, 8, 2);      // bits per sample
  wav += "data";
  PutLe(wav, samples, 4);
  return wav + data;
}

}  // namespace

void Tone(double frequency, double ticks) {
  // 18.2 ticks per second: 1.82 ticks becomes 0.1 s.
  double seconds = ticks / 18.2;
  // A zero or negative frequency or duration plays nothing and rings no bell.
  if (frequency <= 0 || seconds <= 0) return;
  if (!AplayAvailable() ||
      !RunAplay({"-t", "wav", "-"}, ToneWave(frequency, seconds))) {
    Bell();
  }
}

bool PlayWave(const std::string& path) {
  struct stat st;
  // Only a regular file counts, so a missing path or a directory rings the bell without starting
  // aplay.
  bool exists = stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  if (exists && AplayAvailable() && RunAplay({"--", path}, "")) return true;
  Bell();
  return false;
}

void SetSoundForTests(bool on) { bell_only = on; }

}  // namespace vendarim::term
