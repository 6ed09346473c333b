#pragma once
// A file written beside its final name that shows, for as long as it
// exists, whether its writer is alive; and the clean-up of the ones whose
// writer was killed.
//
// Contract:
//  - HeldTemporary::Create(target) makes a new file "<target>.tmp<digits>"
//    (never one that was there) and takes an exclusive OFD lock on the
//    whole of it right after making it; then it checks that the name still
//    names its file, and draws another name when a clean-up came between
//    the two steps. The lock is held until the temporary has its final name
//    (Commit) or is gone (Discard, the destructor); the kernel drops it when
//    the writer dies.
//  - Companions: files or folders of files named "<temporary>.<anything>"
//    (a library's own temporary, a staging folder) live and die with the
//    temporary. The writer removes them (Discard does) before it lets go of
//    the temporary, so a companion outlives its temporary only when its
//    writer was killed.
//  - RemoveDeadTemporaries(dir, whose) removes the temporaries of `dir`
//    whose stem (the name before ".tmp<digits>") `whose` accepts, together
//    with their companions, when their writer is gone: it takes the
//    temporary's lock itself (possible only when no live writer holds it)
//    and checks that the name still names the file it locked. Companions
//    whose temporary is missing are a dead writer's too: the clean-up
//    claims the missing name first (a new file, locked), so no writer can
//    take it meanwhile, removes them, then the claimed file. It never
//    removes a live writer's file. A file it cannot remove stays for the
//    next clean-up.
//  - Failures: IoError with the system's text.
// Not thread-safe per object; distinct objects are independent.

#include <functional>
#include <string>
#include <string_view>

#include "base/status.h"

namespace vendarim::os {

class HeldTemporary {
 public:
  static Result<HeldTemporary> Create(const std::string& target);

  HeldTemporary() = default;
  HeldTemporary(HeldTemporary&& other) noexcept;
  HeldTemporary& operator=(HeldTemporary&& other) noexcept;
  HeldTemporary(const HeldTemporary&) = delete;
  HeldTemporary& operator=(const HeldTemporary&) = delete;
  ~HeldTemporary();

  const std::string& path() const { return path_; }
  int fd() const { return fd_; }
  // "<temporary>.<suffix>".
  std::string Companion(std::string_view suffix) const;

  // Renames the temporary to `final_path`, then lets go of it (the lock
  // goes only once the temporary has left its name).
  Status Commit(const std::string& final_path);
  // Removes the companions and the temporary, then lets go of it.
  void Discard();

 private:
  std::string path_;
  int fd_ = -1;
};

// Gives how many dead temporaries were removed.
Result<int> RemoveDeadTemporaries(
    const std::string& dir,
    const std::function<bool(std::string_view stem)>& whose);

}  // namespace vendarim::os
