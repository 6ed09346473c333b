/*
 * Stores variable-length text in a block-structured memo file: a header holding the next free
 * block number and the block size, followed by memos that each start on a block boundary with an
 * 8-byte big-endian type and length prefix. A memo's place is its block number, and its byte
 * offset is block × block_size_. Load must run before Read, BlocksUsed, WriteAt or Append on a
 * file whose block size differs from kMemoBlockSize, because block_size_ starts at that default.
 * Append reads the counter, finds where the file really ends, writes the text through WriteAt and
 * only then moves the counter.
 */
#include "dbf/file_io.h"
#include "dbf/memo_file.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace vendarim::dbf {

namespace {

uint32_t Be32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) |
         p[3];
}
void PutBe32(unsigned char* p, uint32_t v) {
  p[0] = v >> 24; p[1] = v >> 16; p[2] = v >> 8; p[3] = v;
}



}  // namespace

MemoFile::~MemoFile() {
  if (fd_ >= 0) close(fd_);
}

Status MemoFile::Initialise(int fd, uint32_t block_size) {
  unsigned char h[kMemoHeaderSize] = {};
  // The first data block is the one after the header, rounded up: with 64-byte blocks it is 512 /
  // 64 = 8, and with 100-byte blocks it is (512 + 99) / 100 = 6 (offset 600).
  PutBe32(h, (kMemoHeaderSize + block_size - 1) / block_size);
  h[6] = block_size >> 8;
  h[7] = block_size & 0xFF;
  // Truncating first drops any earlier content, so afterwards the file is exactly the header.
  if (ftruncate(fd, 0) != 0) return ErrnoStatus("memo truncate", errno);
  return PwriteAll(fd, h, sizeof h, 0, "memo write");
}

Status MemoFile::Load() {
  unsigned char h[8];
  Status s = PreadAll(fd_, h, 8, 0, "memo read");
  // Any failure to read the eight bytes, an I/O error included, is reported as Corrupt.
  if (!s.ok()) return Corrupt(path_ + ": memo file header is short");
  block_size_ = (uint32_t{h[6]} << 8) | h[7];
  // A zero block size would divide by zero in BlocksFor and Append.
  if (block_size_ == 0) return Corrupt(path_ + ": memo file has block size 0");
  return {};
}

uint32_t MemoFile::BlocksFor(size_t len) const {
  // Counts the 8-byte prefix as well as the text and rounds up: 100 bytes with 64-byte blocks
  // gives (108 + 63) / 64 = 2 blocks.
  return static_cast<uint32_t>((8 + len + block_size_ - 1) / block_size_);
}

Result<std::string> MemoFile::Read(uint32_t block) {
  // Block 0 stands for no memo and reads as empty text without touching the file.
  if (block == 0) return std::string();
  struct stat st;
  if (fstat(fd_, &st) != 0) return ErrnoStatus("memo stat", errno);
  uint64_t off = uint64_t{block} * block_size_;
  // Rejects pointers into the header (block 7 × 64 = 448 < 512) and pointers whose 8-byte prefix
  // would lie past the current end of the file.
  if (off < kMemoHeaderSize || off + 8 > static_cast<uint64_t>(st.st_size)) {
    return Corrupt(path_ + ": memo pointer " + std::to_string(block) +
                   " outside the memo file");
  }
  unsigned char h[8];
  VND_RETURN_IF_ERROR(PreadAll(fd_, h, 8, off, "memo read"));
  uint32_t len = Be32(h + 4);
  // The sum is 64-bit, so a huge stored length cannot wrap around and pass the check.
  if (off + 8 + len > static_cast<uint64_t>(st.st_size)) {
    return Corrupt(path_ + ": memo at block " + std::to_string(block) +
                   " runs past the end of the memo file");
  }
  std::string text(len, '\0');
  if (len > 0) VND_RETURN_IF_ERROR(PreadAll(fd_, text.data(), len, off + 8, "memo read"));
  return text;
}

uint32_t MemoFile::BlocksUsed(uint32_t block) {
  if (block == 0) return 0;
  unsigned char h[8];
  uint64_t off = uint64_t{block} * block_size_;
  // Every failure, including a pointer into the header, gives 0, so callers cannot tell an
  // unreadable memo from no memo.
  if (off < kMemoHeaderSize || !PreadAll(fd_, h, 8, off, "memo read").ok()) return 0;
  return BlocksFor(Be32(h + 4));
}

Status MemoFile::WriteAt(uint32_t block, std::string_view text) {
  if (read_only_) return PermissionDenied("memo file is read-only");
  std::string buf(8 + text.size(), '\0');
  auto* u = reinterpret_cast<unsigned char*>(buf.data());
  // Type 1 marks a text memo.
  PutBe32(u, 1);
  PutBe32(u + 4, static_cast<uint32_t>(text.size()));
  std::memcpy(buf.data() + 8, text.data(), text.size());
  // Pad to whole blocks so the file always ends on a block boundary.
  buf.resize(static_cast<size_t>(BlocksFor(text.size())) * block_size_, '\0');
  return PwriteAll(fd_, buf.data(), buf.size(), uint64_t{block} * block_size_, "memo write");
}

Result<uint32_t> MemoFile::Append(std::string_view text) {
  if (read_only_) return PermissionDenied("memo file is read-only");
  unsigned char h[4];
  VND_RETURN_IF_ERROR(PreadAll(fd_, h, 4, 0, "memo read"));
  uint32_t next = Be32(h);
  // A counter below the first data block, such as the 0 in a header that was never set, is raised
  // to that block.
  uint32_t first = (kMemoHeaderSize + block_size_ - 1) / block_size_;
  if (next < first) next = first;
  // A crash after the text was written but before the pointer moved leaves
  // unused blocks at the end; never trust a pointer below the file's end.
  struct stat st;
  if (fstat(fd_, &st) != 0) return ErrnoStatus("memo stat", errno);
  // Rounds the size up to whole blocks: 700 bytes with 64-byte blocks gives 11.
  uint32_t end_block =
      static_cast<uint32_t>((st.st_size + block_size_ - 1) / block_size_);
  if (next > end_block) {
    // Only a damaged header points past the end: writing there would leave
    // a hole that no pointer explains.
    return Corrupt(path_ + ": next free block " + std::to_string(next) +
                   " past the end of the file (" + std::to_string(end_block) +
                   " blocks)");
  }
  // Skips any blocks that a write left behind without moving the counter, so new text never
  // overlaps them.
  if (next < end_block) next = end_block;
  uint64_t new_next = uint64_t{next} + BlocksFor(text.size());
  // The counter is 32 bits; a memo that would push it past 0xFFFFFFFF is refused before anything
  // is written.
  if (new_next > 0xFFFFFFFFu) return IoError("memo file is full");
  // The text is written before the counter, so a failure between the two steps leaves only unused
  // blocks at the end, which the end_block check above steps over.
  VND_RETURN_IF_ERROR(WriteAt(next, text));
  PutBe32(h, static_cast<uint32_t>(new_next));
  VND_RETURN_IF_ERROR(PwriteAll(fd_, h, 4, 0, "memo write"));
  return next;
}

Status MemoFile::Sync() {
  // A read-only file has nothing to flush.
  if (read_only_) return {};
  if (fdatasync(fd_) != 0) return ErrnoStatus("memo sync", errno);
  return {};
}

}  // namespace vendarim::dbf
