#pragma once
// MemoFile: the .FPT memo file of a table (internal to the table layer).
//
// Layout (docs/formats/fpt.md): a 512-byte header whose first 4 bytes are
// the next free block (big-endian) and bytes 6-7 the block size
// (big-endian); then blocks. A memo starts at a block with an 8-byte block
// header: type (big-endian, 1 = text) and length (big-endian), followed by
// the text; it occupies ceil((8 + length) / block size) blocks.
//
// Failures: Corrupt (naming the file) for a pointer into the header or past
// the end, a length that runs past the end of the file, or a next-free
// pointer past the end of the file; IoError otherwise.
// Multi-user safety: the caller holds the table's kMemoByte lock around
// Allocate (the next-free pointer is read and written under it) and the
// record lock of the record that owns a memo it rewrites in place.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "base/status.h"

namespace vendarim::dbf {

inline constexpr uint32_t kMemoBlockSize = 64;
inline constexpr uint32_t kMemoHeaderSize = 512;

class MemoFile {
 public:
  // `path` names the file in error messages.
  MemoFile(int fd, bool read_only, std::string path = "memo file")
      : fd_(fd), read_only_(read_only), path_(std::move(path)) {}
  ~MemoFile();
  MemoFile(const MemoFile&) = delete;
  MemoFile& operator=(const MemoFile&) = delete;

  // Writes an empty memo file's header into fd.
  static Status Initialise(int fd, uint32_t block_size = kMemoBlockSize);

  // Reads the header (block size). Corrupt on a bad header.
  Status Load();
  uint32_t block_size() const { return block_size_; }

  Result<std::string> Read(uint32_t block);
  // Writes text in place at `block` (the caller checked it fits).
  Status WriteAt(uint32_t block, std::string_view text);
  // Blocks that a memo stored at `block` occupies (0 when unreadable).
  uint32_t BlocksUsed(uint32_t block);
  uint32_t BlocksFor(size_t len) const;
  // Appends text at the next free block and advances the pointer.
  Result<uint32_t> Append(std::string_view text);
  Status Sync();
  int fd() const { return fd_; }

 private:
  int fd_;
  bool read_only_;
  std::string path_;
  uint32_t block_size_ = kMemoBlockSize;
};

}  // namespace vendarim::dbf
