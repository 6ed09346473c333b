#pragma once
// Lock protocol of the table files. Every lock is an open-file-description
// (OFD) lock taken with F_OFD_SETLK / F_OFD_SETLKW on the table's .DBF file,
// on byte ranges far beyond any data a table can hold (a .DBF is at most
// 4 GiB), so a lock never stops anybody from reading or writing data.
// A lock belongs to the open file description: closing another descriptor of
// the same file in the same process never drops it, and two opens of one
// table in one process conflict like two processes.
//
//   kOpenByte          shared by every open, exclusive by an exclusive open
//   kHeaderByte        exclusive while appending / rewriting the header
//   kMemoByte          exclusive while allocating blocks in the .FPT
//   kIndexByte         shared while opening index files, counting along
//                      an order, or reading one that is marked as being
//                      changed; exclusive while changing one
//   kRecordBase + n    exclusive while record n (1-based) is locked
//   [kRecordBase, kRecordBase + kRecordSpan)  the whole-file lock: exclusive,
//                      so it conflicts with every record lock
//   kHoldBase + k      exclusive while a writer holds the key whose hash
//                      is k (a check of several records and the write it
//                      allows, as one step); beyond the whole-file lock,
//                      so it conflicts with no other range
//
// docs/locking.md describes the invariants built on these ranges.

#include <cstdint>

#include "base/status.h"

namespace vendarim::dbf {

inline constexpr int64_t kLockBase = int64_t{1} << 40;  // 1 TiB
inline constexpr int64_t kOpenByte = kLockBase;
inline constexpr int64_t kHeaderByte = kLockBase + 1;
inline constexpr int64_t kMemoByte = kLockBase + 2;
inline constexpr int64_t kIndexByte = kLockBase + 3;
inline constexpr int64_t kRecordBase = kLockBase + 16;
inline constexpr int64_t kRecordSpan = int64_t{1} << 32;
inline constexpr int64_t kHoldBase = kLockBase + (int64_t{1} << 33);

enum class LockKind { kShared, kExclusive };

// Takes an OFD lock on [start, start+len) of fd. wait=false fails at once
// with Locked when someone else holds a conflicting lock; wait=true blocks
// (EINTR is retried). Other failures are IoError.
Status OfdLock(int fd, int64_t start, int64_t len, LockKind kind, bool wait);
// The start of a lock that another open holds and that conflicts with a
// lock of `kind` on [start, start+len) of fd; -1 when none does (F_OFD_GETLK).
// The kernel does not say who holds an OFD lock, only which range.
Result<int64_t> OfdConflict(int fd, int64_t start, int64_t len, LockKind kind);
// Drops our OFD lock on the range (never fails for a range we do not hold).
Status OfdUnlock(int fd, int64_t start, int64_t len);

}  // namespace vendarim::dbf
