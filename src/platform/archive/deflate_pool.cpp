/*
 * Compresses files in parallel into raw deflate streams, each kept in an unnamed scratch file. Add
 * splits a file into kPieceBytes pieces and queues one job per piece. Worker threads take jobs in
 * queue order and compress each piece on its own zlib stream, primed with the 32 KiB that come
 * before it. A finished piece waits in the file's ahead map until every earlier piece is written,
 * so the output and the CRC are built in piece order. held_ counts pieces taken but not yet
 * written and is capped by room_; Wait blocks until a file is finished or has failed.
 */
#include "archive/deflate_pool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace vendarim::archive {
namespace {

// The deflate window: the farthest a back-reference reaches, so the largest dictionary a piece can
// use.
constexpr uint64_t kWindowBytes = 32768;

// A file without a name in `dir`: nothing of it outlives its descriptor.
Result<int> UnnamedFile(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  // A file system without unnamed files: a fresh name, removed at once.
  std::string name = dir + "/.deflateXXXXXX";
  // mkostemp rewrites the XXXXXX inside name, so name then holds the real path for the unlink
  // below.
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return ErrnoStatus("deflate: cannot create a file in " + dir, errno);
  ::unlink(name.c_str());
  return fd;
}

// Loops because pread may return fewer bytes than asked or be interrupted; a zero return before n
// bytes means the file ended early.
Status PreadAll(int fd, char* buf, uint64_t n, uint64_t off) {
  while (n > 0) {
    ssize_t r = ::pread(fd, buf, n, static_cast<off_t>(off));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return ErrnoStatus("deflate: cannot read", errno);
    if (r == 0) return IoError("deflate: the file shrank while it was read");
    buf += r;
    n -= static_cast<uint64_t>(r);
    off += static_cast<uint64_t>(r);
  }
  return Status::Ok();
}

Status PwriteAll(int fd, const char* buf, uint64_t n, uint64_t off) {
  while (n > 0) {
    ssize_t w = ::pwrite(fd, buf, n, static_cast<off_t>(off));
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return ErrnoStatus("deflate: cannot write", errno);
    buf += w;
    n -= static_cast<uint64_t>(w);
    off += static_cast<uint64_t>(w);
  }
  return Status::Ok();
}

}  // namespace

DeflatePool::DeflatePool(int level, std::string work_dir, int threads)
    : level_(level), work_dir_(std::move(work_dir)) {
  // hardware_concurrency may report 0, which the next line raises to one thread.
  if (threads <= 0) threads = static_cast<int>(std::thread::hardware_concurrency());
  threads = std::max(threads, 1);
  // Each thread's piece, and as many finished ahead of their turn.
  room_ = 2 * static_cast<size_t>(threads);
  for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
}

DeflatePool::~DeflatePool() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Set under mu_ so no worker's wait predicate misses it; workers return at their next check
    // even with jobs still queued.
    stop_ = true;
  }
  work_cv_.notify_all();
  for (std::thread& t : threads_) t.join();
  // The descriptor in each DeflatedFile from Wait belongs to the pool and is closed here.
  for (auto& f : files_) {
    if (f->in >= 0) ::close(f->in);
    if (f->out.fd >= 0) ::close(f->out.fd);
  }
}

Result<size_t> DeflatePool::Add(const std::string& path) {
  auto f = std::make_unique<File>();
  f->in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (f->in < 0) {
    return errno == ENOENT ? NotFound("deflate: no file " + path)
                           : ErrnoStatus("deflate: cannot open " + path, errno);
  }
  struct stat st {};
  if (::fstat(f->in, &st) != 0) {
    Status s = ErrnoStatus("deflate: cannot read " + path, errno);
    ::close(f->in);
    return s;
  }
  auto out = UnnamedFile(work_dir_);
  if (!out.ok()) {
    ::close(f->in);
    return out.status();
  }
  f->out.fd = *out;
  f->out.size = static_cast<uint64_t>(st.st_size);
  f->out.crc = static_cast<uint32_t>(crc32(0, Z_NULL, 0));
  // An empty file is one piece too: the stream's end alone.
  f->pieces = std::max<uint64_t>(1, (f->out.size + kPieceBytes - 1) / kPieceBytes);
  std::lock_guard<std::mutex> lock(mu_);
  const size_t index = files_.size();
  // A file's pieces are queued together and in order, so a piece is dequeued only after every
  // earlier piece of its file; Work relies on this.
  for (uint64_t p = 0; p < f->pieces; ++p) queue_.push_back({index, p});
  files_.push_back(std::move(f));
  work_cv_.notify_all();
  return index;
}

Result<DeflatedFile> DeflatePool::Wait(size_t index) {
  std::unique_lock<std::mutex> lock(mu_);
  if (index >= files_.size()) return InvalidArgument("deflate: no such file");
  File& f = *files_[index];
  done_cv_.wait(lock, [&] { return f.finished; });
  if (!f.error.ok()) return f.error;
  return f.out;
}

Status DeflatePool::Compress(const File& f, uint64_t index, Piece* out) const {
  const uint64_t start = index * kPieceBytes;
  // The inner min keeps the subtraction from wrapping when start is past the size.
  const uint64_t length = std::min(kPieceBytes, f.out.size - std::min(f.out.size, start));
  // Example: piece 0 reads no dictionary; piece 2 also reads the 32768 bytes ending at
  // 2*kPieceBytes, so back-references can reach into piece 1.
  const uint64_t dict = std::min(start, kWindowBytes);
  std::string in(dict + length, '\0');
  VND_RETURN_IF_ERROR(PreadAll(f.in, in.data(), in.size(), start - dict));
  const bool last = index + 1 == f.pieces;

  z_stream zs{};
  // Negative window bits give raw deflate with no header or trailer, so the pieces can be joined.
  if (deflateInit2(&zs, level_, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    return Internal("deflate: cannot start zlib");
  }
  int rc = Z_OK;
  if (dict > 0) {
    rc = deflateSetDictionary(&zs, reinterpret_cast<const Bytef*>(in.data()),
                              static_cast<uInt>(dict));
  }
  // Room for the whole piece at once; a sync flush adds its empty block.
  out->bytes.resize(deflateBound(&zs, static_cast<uLong>(length)) + 64);
  zs.next_in = reinterpret_cast<Bytef*>(in.data() + dict);
  zs.avail_in = static_cast<uInt>(length);
  size_t produced = 0;
  while (rc == Z_OK || rc == Z_BUF_ERROR) {
    zs.next_out = reinterpret_cast<Bytef*>(out->bytes.data() + produced);
    zs.avail_out = static_cast<uInt>(out->bytes.size() - produced);
    // A sync flush ends a piece on a byte boundary without a final block; only the last piece sets
    // the final bit, so the joined pieces form one stream.
    rc = deflate(&zs, last ? Z_FINISH : Z_SYNC_FLUSH);
    produced = out->bytes.size() - zs.avail_out;
    // Done: the stream's end, or a flush that left output room (zlib's
    // sign that it wrote everything).
    if (rc == Z_STREAM_END || (!last && rc == Z_OK && zs.avail_out > 0)) break;
    // A full buffer or Z_BUF_ERROR: double the room and resume where output stopped.
    out->bytes.resize(out->bytes.size() * 2);
  }
  deflateEnd(&zs);
  if (rc != Z_OK && rc != Z_STREAM_END) return Internal("deflate: zlib failed");
  out->bytes.resize(produced);
  out->length = length;
  // Covers only the piece's own bytes, not the dictionary; AppendReady folds it into the file's
  // CRC.
  out->crc = static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(in.data() + dict), static_cast<uInt>(length)));
  return Status::Ok();
}

void DeflatePool::AppendReady(File& f) {
  // Writes pieces from next onward while each is present, stopping at the first gap or error.
  for (auto it = f.ahead.find(f.next); f.error.ok() && it != f.ahead.end();
       it = f.ahead.find(f.next)) {
    const Piece& p = it->second;
    // compressed_size is also the write offset, so the pieces land back to back.
    f.error = PwriteAll(f.out.fd, p.bytes.data(), p.bytes.size(), f.out.compressed_size);
    f.out.compressed_size += p.bytes.size();
    f.out.crc = static_cast<uint32_t>(
        crc32_combine(f.out.crc, p.crc, static_cast<z_off_t>(p.length)));
    f.ahead.erase(it);
    --held_;
    ++f.next;
  }
  // After an error, the held pieces are dropped and their slots in held_ are freed.
  if (!f.error.ok()) {
    held_ -= f.ahead.size();
    f.ahead.clear();
  }
  // A failed file waits for in_flight to reach 0, so no worker is still compressing one of its
  // pieces when Wait returns.
  if (f.next == f.pieces || (!f.error.ok() && f.in_flight == 0)) f.finished = true;
}

void DeflatePool::Work() {
  for (;;) {
    Job job{};
    File* f = nullptr;
    {
      std::unique_lock<std::mutex> lock(mu_);
      // held_ < room_ stops workers from taking pieces while too many are held, which bounds
      // memory.
      work_cv_.wait(lock, [&] { return stop_ || (!queue_.empty() && held_ < room_); });
      if (stop_) return;
      job = queue_.front();
      queue_.pop_front();
      f = files_[job.file].get();
      // A dropped job never raised held_, so nothing is released.
      if (!f->error.ok()) continue;  // the file failed: its other pieces go
      // Counted from here until the piece is written or discarded.
      ++held_;
      ++f->in_flight;
    }
    // The pieces ahead of a slow one wait in memory; the queue's order
    // guarantees that the one they wait for is being worked on.
    Piece piece;
    // Runs without the lock, reading only fields that Add set before queueing.
    Status st = Compress(*f, job.piece, &piece);
    {
      std::lock_guard<std::mutex> lock(mu_);
      --f->in_flight;
      // A piece whose file failed while it was compressed is discarded as well.
      if (st.ok() && f->error.ok()) {
        f->ahead.emplace(job.piece, std::move(piece));
      } else {
        --held_;
        if (f->error.ok()) f->error = st;
      }
      AppendReady(*f);
    }
    // held_ may have dropped and the file may have finished, so both kinds of waiter are woken.
    work_cv_.notify_all();
    done_cv_.notify_all();
  }
}

}  // namespace vendarim::archive
