#pragma once
// Raw deflate streams (RFC 1951) of whole files, made on every core while
// the caller goes on: the compression under the zip archives' entries that
// ZipBuilder (zip_archive.h) assembles.
//
// Contract:
// - Add(path) opens the file and queues it at once; the pool's threads
//   compress it in pieces of kPieceBytes. Each piece is deflated on its own
//   at the pool's level, primed with the 32 KiB of the file before it (a
//   preset dictionary, so matches reach back across the cut as in one
//   stream), and ended with a sync flush (the last piece with the stream's
//   end); the pieces are appended in order to a temporary file. The result
//   is one deflate stream that inflates to the file's bytes, with the
//   file's CRC-32 (the pieces' combined) and sizes.
// - The file is read through the descriptor opened by Add; it must not
//   change until Wait has given its result (the backup compresses copies of
//   its own).
// - Wait(i) blocks until the i-th file added is compressed; its descriptor
//   stays the pool's (read it with pread) until the pool is destroyed.
// - Files are worked on in the order added; pieces finished ahead of their
//   turn wait in memory, a few per thread at most (a thread waits for room),
//   so the memory used does not grow with the files' sizes.
// - The temporary files have no name (O_TMPFILE in `work_dir`, or a name
//   removed right after it is made where the file system has no unnamed
//   files): nothing is left on disk when the pool ends or its process is
//   killed.
// - Destruction stops the threads after the piece each is working on and
//   closes every descriptor.
// - Failures: IoError (a read or a write of the system), Internal (zlib);
//   the first failure of a file is its result.
// - Add and Wait belong to one thread (the owner); the workers are the
//   pool's own.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/status.h"

namespace vendarim::archive {

inline constexpr uint64_t kPieceBytes = uint64_t{1} << 20;

struct DeflatedFile {
  int fd = -1;                   // the stream, from offset 0 (the pool's)
  uint64_t size = 0;             // bytes of the file
  uint64_t compressed_size = 0;  // bytes of the stream
  uint32_t crc = 0;              // CRC-32 of the file's bytes
};

class DeflatePool {
 public:
  // `level` 1..9; `threads` 0: one per core.
  DeflatePool(int level, std::string work_dir, int threads = 0);
  ~DeflatePool();
  DeflatePool(const DeflatePool&) = delete;
  DeflatePool& operator=(const DeflatePool&) = delete;

  // The file's index for Wait.
  Result<size_t> Add(const std::string& path);
  Result<DeflatedFile> Wait(size_t index);

  int threads() const { return static_cast<int>(threads_.size()); }

 private:
  struct Piece {
    std::string bytes;
    uint32_t crc = 0;
    uint64_t length = 0;  // bytes of the file it holds
  };
  struct File {
    int in = -1;
    DeflatedFile out;
    uint64_t pieces = 0;
    uint64_t next = 0;       // the next piece to append
    int in_flight = 0;       // pieces taken by a thread, not yet appended
    std::map<uint64_t, Piece> ahead;  // finished before their turn
    Status error;
    bool finished = false;
  };
  struct Job {
    size_t file;
    uint64_t piece;
  };

  void Work();
  Status Compress(const File& f, uint64_t index, Piece* out) const;
  // Under mu_: appends the pieces whose turn has come; marks the end.
  void AppendReady(File& f);

  const int level_;
  const std::string work_dir_;
  size_t room_ = 0;  // pieces in memory at most (in flight and ahead)
  std::mutex mu_;
  std::condition_variable work_cv_;
  std::condition_variable done_cv_;
  std::deque<Job> queue_;
  std::vector<std::unique_ptr<File>> files_;
  size_t held_ = 0;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace vendarim::archive
