/*
 * Reads the process environment and the names of the user, the workstation and the system from
 * POSIX calls, returning empty text instead of failing. LoginName looks up the real user id in the
 * password database, with a buffer sized from sysconf; when that gives nothing it reads LOGNAME,
 * then USER, through GetEnv.
 */
#include "os/environment.h"

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace vendarim::os {

std::string GetEnv(std::string_view name) {
  const char* v = std::getenv(std::string(name).c_str());
  return v ? std::string(v) : std::string();
}

std::string LoginName() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf may give no limit (-1); 16384 bytes is used then.
  std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd pw{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 &&
      found != nullptr && found->pw_name != nullptr) {
    return found->pw_name;
  }
  std::string name = GetEnv("LOGNAME");
  if (name.empty()) name = GetEnv("USER");
  return name;
}

std::string ComputerName() {
  char host[256] = {};
  // Passing one byte less than the buffer keeps a final zero byte even when the name is truncated.
  if (gethostname(host, sizeof(host) - 1) != 0) return {};
  std::string name(host);
  // The workstation's short name is what users recognise; the domain part
  // only lengthens a 15-character field.
  auto dot = name.find('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

std::string SystemName() {
  utsname u{};
  if (uname(&u) != 0) return {};
  return u.sysname;
}

}  // namespace vendarim::os
