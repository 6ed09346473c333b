// A whole tag written at once: entries sorted (in memory, or in runs on an
// unnamed scratch file merged as they stream out) and the tree written
// bottom-up at the end of the file, leaves packed full and every level
// linked left to right.
//
// Contract. One update (CdxFileImpl::Write): the old tree's pages go to the
// free list and the new tree is written at the end of the file with the
// counter odd, so a build killed half-way leaves the file marked for
// repair, never a tag that looks complete and is not. Entries are checked
// (key length, record number) before the update begins.

#include "dbf/cdx/cdx_impl.h"

#include <fcntl.h>

#include <functional>
#include <numeric>
#include <random>

#include "dbf/cdx/cdx_sort.h"

namespace vendarim::dbf {

namespace {

// Scratch array of plain values for a bulk build, zero-filled. Large ones
// are mapped with transparent huge pages asked for: a million keys touch
// tens of megabytes, and faulting them in 4 KiB at a time costs more than
// sorting them.
template <typename T>
class ScratchArray {
 public:
  explicit ScratchArray(size_t n) : n_(n) {
    constexpr size_t kHuge = size_t(2) << 20;
    bytes_ = (std::max<size_t>(n, 1) * sizeof(T) + kHuge - 1) / kHuge * kHuge;
    void* p = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return;
    madvise(p, bytes_, MADV_HUGEPAGE);
    data_ = static_cast<T*>(p);
  }
  ~ScratchArray() { Release(); }
  ScratchArray(const ScratchArray&) = delete;
  ScratchArray& operator=(const ScratchArray&) = delete;

  bool ok() const { return data_ != nullptr; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T* begin() { return data_; }
  T* end() { return data_ + n_; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }
  void Release() {
    if (data_) munmap(data_, bytes_);
    data_ = nullptr;
  }

 private:
  T* data_ = nullptr;
  size_t n_;
  size_t bytes_ = 0;
};

}  // namespace

// Writes a whole tree from sorted entries at the end of the file, bottom-up:
// leaves packed full as the entries stream in, then each interior level,
// every level linked left to right. Pages go out in blocks of 256 KiB.
Status CdxTagImpl::BuildFrom(const SortedSource& next, size_t stride, size_t same) {
  const int kl = codec_.key_len;
  constexpr size_t kBlockPages = 512;
  std::vector<uint8_t> out(kBlockPages * kPageSize);
  size_t filled = 0;  // pages of out not yet written
  const uint32_t start = file_->file_end_;
  size_t written = 0;  // pages put out so far (in out or in the file)
  auto page_at = [&](size_t index) { return start + uint32_t(index) * kPageSize; };
  // The next page of the block; the block is written first when it is full.
  auto next_page = [&](uint8_t** page) -> Status {
    if (filled == kBlockPages) {
      VND_RETURN_IF_ERROR(file_->WriteAt(file_->file_end_, out.data(), out.size()));
      file_->file_end_ += uint32_t(out.size());
      filled = 0;
    }
    *page = out.data() + filled * kPageSize;
    ++filled;
    ++written;
    return Status::Ok();
  };
  // The last entry and the page of each node of the level below.
  struct Level {
    std::vector<uint8_t> keys;
    std::vector<uint32_t> recnos, children;
  } up;
  cdx_internal::LeafPacker leaf(codec_);
  uint8_t* page = nullptr;
  VND_RETURN_IF_ERROR(next_page(&page));
  leaf.Start(page);
  auto close_leaf = [&](bool last) {
    const uint32_t off = page_at(written - 1);
    leaf.Finish(written == 1 ? kNoPage : off - kPageSize,
                last ? kNoPage : off + kPageSize, last && written == 1);
    up.keys.insert(up.keys.end(), leaf.last_key(), leaf.last_key() + kl);
    up.recnos.push_back(leaf.last_recno());
    up.children.push_back(off);
  };
  // The record kept last: in the batch, or copied before the next batch.
  std::vector<uint8_t> previous(stride);
  const uint8_t* before = nullptr;
  for (;;) {
    const uint8_t* recs = nullptr;
    size_t count = 0;
    VND_RETURN_IF_ERROR(next(&recs, &count));
    if (count == 0) break;
    const uint8_t* r = recs;
    for (size_t i = 0; i < count; ++i, r += stride) {
      if (same > 0 && before != nullptr &&
          cdx_internal::FirstDifference(before, r, int(same)) == int(same)) {
        continue;
      }
      before = r;
      const uint32_t recno = Be32(r + kl);
      if (leaf.Add(r, recno)) continue;
      close_leaf(false);
      VND_RETURN_IF_ERROR(next_page(&page));
      leaf.Start(page);
      leaf.Add(r, recno);
    }
    if (before != nullptr) {
      std::memcpy(previous.data(), before, stride);
      before = previous.data();
    }
    leaf.KeepLast();
  }
  if (leaf.n() == 0) return NewEmptyRoot();  // the only leaf, not written
  close_leaf(true);
  uint32_t root = page_at(0);
  const int cap = codec_.InteriorCapacity();
  while (up.recnos.size() > 1) {
    Level level;
    const size_t m = up.recnos.size();
    const size_t nodes = (m + cap - 1) / cap;
    for (size_t j = 0; j < nodes; ++j) {
      // Spread the entries evenly over the nodes of the level.
      size_t from = j * m / nodes, to = (j + 1) * m / nodes;
      VND_RETURN_IF_ERROR(next_page(&page));
      const uint32_t off = page_at(written - 1);
      EncodeInterior(codec_, up.keys.data() + from * kl, up.recnos.data() + from,
                     up.children.data() + from, int(to - from),
                     j == 0 ? kNoPage : off - kPageSize,
                     j + 1 == nodes ? kNoPage : off + kPageSize, nodes == 1, page);
      level.keys.insert(level.keys.end(), up.keys.begin() + (to - 1) * kl,
                        up.keys.begin() + to * kl);
      level.recnos.push_back(up.recnos[to - 1]);
      level.children.push_back(off);
      root = off;
    }
    up = std::move(level);
  }
  VND_RETURN_IF_ERROR(file_->WriteAt(file_->file_end_, out.data(), filled * kPageSize));
  file_->file_end_ += uint32_t(filled * kPageSize);
  ++file_->generation_;
  return SetRoot(root);
}

Status CdxTag::Build(const std::vector<CdxEntry>& entries) {
  CdxTagImpl& t = *impl_;
  const int kl = t.codec_.key_len;
  const size_t n = entries.size();
  if (n >= UINT32_MAX) return InvalidArgument("too many entries for an index tag");
  // Sort small records that carry the first 16 key bytes (in sort space) as
  // two integers, so that most comparisons never touch the keys themselves.
  struct Item {
    uint64_t head[2];
    uint32_t index;
    uint32_t recno;
  };
  ScratchArray<uint8_t> sort_keys(n * kl);
  ScratchArray<Item> items(n);
  if (!sort_keys.ok() || !items.ok()) return IoError("out of memory building an index");
  for (size_t i = 0; i < n; ++i) {
    VND_RETURN_IF_ERROR(CheckKey(t, entries[i].key, entries[i].recno));
    uint8_t* k = sort_keys.data() + i * kl;
    t.codec_.ToSort(reinterpret_cast<const uint8_t*>(entries[i].key.data()), k, kl);
    Item& it = items[i];
    uint8_t head[16] = {};
    std::memcpy(head, k, std::min(kl, 16));
    for (int b = 0; b < 16; ++b) it.head[b / 8] = (it.head[b / 8] << 8) | head[b];
    it.index = uint32_t(i);
    it.recno = entries[i].recno;
  }
  auto less = [&](const Item& a, const Item& b) {
    if (a.head[0] != b.head[0]) return a.head[0] < b.head[0];
    if (a.head[1] != b.head[1]) return a.head[1] < b.head[1];
    if (kl > 16) {
      int c = std::memcmp(sort_keys.data() + size_t(a.index) * kl + 16,
                          sort_keys.data() + size_t(b.index) * kl + 16, kl - 16);
      if (c != 0) return c < 0;
    }
    return a.recno < b.recno;
  };
  if (!std::is_sorted(items.begin(), items.end(), less)) {
    std::sort(items.begin(), items.end(), less);
  }
  // Drop repeated entries (and, on a unique tag, repeated keys); the kept
  // ones are compacted at the front of the same array.
  size_t kept = 0;
  for (size_t i = 0; i < n; ++i) {
    if (kept > 0) {
      const Item& last = items[kept - 1];
      if (std::memcmp(sort_keys.data() + size_t(last.index) * kl,
                      sort_keys.data() + size_t(items[i].index) * kl, kl) == 0 &&
          (t.info_.unique || last.recno == items[i].recno)) {
        continue;
      }
    }
    items[kept++] = items[i];
  }
  // The sorted entries go to the tree as records (key, record number) in
  // batches.
  constexpr size_t kBatch = 1024;
  const size_t stride = size_t(kl) + 4;
  std::vector<uint8_t> batch(kBatch * stride);
  return t.file_->Write([&]() -> Status {
    VND_RETURN_IF_ERROR(t.CheckAlive());
    VND_RETURN_IF_ERROR(t.FreeTree());
    size_t at = 0;
    return t.BuildFrom(
        [&](const uint8_t** records, size_t* count) {
          const size_t m = std::min(kBatch, kept - at);
          for (size_t i = 0; i < m; ++i, ++at) {
            uint8_t* r = batch.data() + i * stride;
            std::memcpy(r, sort_keys.data() + size_t(items[at].index) * kl, kl);
            PutBe32(r + kl, items[at].recno);
          }
          *records = batch.data();
          *count = m;
          return Status::Ok();
        },
        stride, 0);
  });
}

namespace {

// Bytes of entries one sorted run may hold in memory (the records are all
// the memory a run takes): a million keys of 20 bytes make one run.
constexpr size_t kRunBytes = size_t{32} << 20;
// Read buffer of each run during the merge.
constexpr size_t kMergeBuffer = size_t{64} << 10;

// An unnamed scratch file for sorted runs: nothing is left behind, whatever
// happens to the process.
int OpenScratchFile() {
  const char* env = std::getenv("TMPDIR");
  std::string dir = env != nullptr && *env != 0 ? env : "/tmp";
  int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string path = dir + "/vndsortXXXXXX";
  fd = mkostemp(path.data(), O_CLOEXEC);
  if (fd >= 0) unlink(path.c_str());
  return fd;
}

// One sorted run in the scratch file, read through a buffer.
struct RunReader {
  off_t next_off = 0;
  size_t left = 0;  // entries not yet in the buffer
  std::vector<uint8_t> buf;
  size_t pos = 0, end = 0;  // entries in buf
};

Status WriteScratch(int fd, const uint8_t* data, size_t len, off_t at) {
  size_t done = 0;
  while (done < len) {
    ssize_t w = pwrite(fd, data + done, len - done, at + off_t(done));
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return ErrnoStatus("writing the index scratch file", errno);
    done += size_t(w);
  }
  return Status::Ok();
}

}  // namespace

// Entries are collected as sort records (cdx_sort.h) in a run buffer,
// sorted in place with repeats dropped; a build that fits one run is
// written straight from it, bigger ones spill their runs to the scratch
// file and merge them.
Status CdxTag::BuildStream(const EntrySource& source) {
  CdxTagImpl& t = *impl_;
  const int kl = t.codec_.key_len;
  // Sort key, record number, zeros up to a multiple of 8 bytes.
  const size_t rec = (size_t(kl) + 4 + 7) / 8 * 8;
  // Repeated entries, and on a unique tag repeated keys, are kept once.
  const size_t same = t.info_.unique ? size_t(kl) : size_t(kl) + 4;
  const size_t run_cap = kRunBytes / rec;
  ScratchArray<uint8_t> run(run_cap * rec);
  if (!run.ok()) return IoError("out of memory building an index");
  int scratch = -1;
  struct Closer {
    int& fd;
    ~Closer() {
      if (fd >= 0) close(fd);
    }
  } closer{scratch};
  std::vector<RunReader> runs;
  off_t scratch_end = 0;
  CdxEntry e;
  bool more = true;
  size_t kept = 0, total = 0;
  while (more) {
    size_t n = 0;
    uint8_t* r = run.data();
    while (n < run_cap) {
      VND_ASSIGN_OR_RETURN(more, source(e));
      if (!more) break;
      VND_RETURN_IF_ERROR(CheckKey(t, e.key, e.recno));
      if (++total >= UINT32_MAX) {
        return InvalidArgument("too many entries for an index tag");
      }
      t.codec_.ToSort(reinterpret_cast<const uint8_t*>(e.key.data()), r, kl);
      PutBe32(r + kl, e.recno);
      if (rec > size_t(kl) + 4) std::memset(r + kl + 4, 0, rec - kl - 4);
      r += rec;
      ++n;
    }
    cdx_internal::SortRecords(run.data(), n, rec);
    if (!more && runs.empty()) {
      kept = n;  // one run: built from memory, repeats dropped on the way
      break;
    }
    kept = cdx_internal::DropRepeats(run.data(), n, rec, same);
    if (scratch < 0) {
      scratch = OpenScratchFile();
      if (scratch < 0) return ErrnoStatus("scratch file for an index", errno);
    }
    VND_RETURN_IF_ERROR(WriteScratch(scratch, run.data(), kept * rec, scratch_end));
    RunReader reader;
    reader.next_off = scratch_end;
    reader.left = kept;
    scratch_end += off_t(kept * rec);
    runs.push_back(std::move(reader));
  }
  if (runs.empty()) {
    bool given = false;
    return t.file_->Write([&]() -> Status {
      VND_RETURN_IF_ERROR(t.CheckAlive());
      VND_RETURN_IF_ERROR(t.FreeTree());
      return t.BuildFrom(
          [&](const uint8_t** records, size_t* count) {
            *records = run.data();
            *count = given ? 0 : kept;
            given = true;
            return Status::Ok();
          },
          rec, same);
    });
  }
  run.Release();
  // Merge: the smallest head of all runs; the tree writer drops repeats
  // (on a unique tag the first record of a key, the lowest number, stays).
  auto refill = [&](RunReader& r) -> Status {
    size_t n = std::min(r.left, kMergeBuffer / rec);
    r.buf.resize(n * rec);
    size_t done = 0;
    while (done < r.buf.size()) {
      ssize_t got = pread(scratch, r.buf.data() + done, r.buf.size() - done,
                          r.next_off + off_t(done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return ErrnoStatus("reading the index scratch file", errno);
      if (got == 0) return IoError("index scratch file cut short");
      done += size_t(got);
    }
    r.next_off += off_t(r.buf.size());
    r.left -= n;
    r.pos = 0;
    r.end = n;
    return Status::Ok();
  };
  for (RunReader& r : runs) VND_RETURN_IF_ERROR(refill(r));
  // The merged records go to the tree in batches.
  constexpr size_t kBatch = 1024;
  std::vector<uint8_t> batch(kBatch * rec);
  return t.file_->Write([&]() -> Status {
    VND_RETURN_IF_ERROR(t.CheckAlive());
    VND_RETURN_IF_ERROR(t.FreeTree());
    return t.BuildFrom(
        [&](const uint8_t** records, size_t* count) -> Status {
          size_t m = 0;
          while (m < kBatch) {
            RunReader* best = nullptr;
            const uint8_t* bp = nullptr;
            for (RunReader& r : runs) {
              if (r.pos == r.end) continue;
              const uint8_t* p = r.buf.data() + r.pos * rec;
              if (best != nullptr && std::memcmp(p, bp, kl + 4) >= 0) continue;
              best = &r;
              bp = p;
            }
            if (best == nullptr) break;
            std::memcpy(batch.data() + m * rec, bp, rec);
            ++m;
            if (++best->pos == best->end && best->left > 0) {
              VND_RETURN_IF_ERROR(refill(*best));
            }
          }
          *records = batch.data();
          *count = m;
          return Status::Ok();
        },
        rec, same);
  });
}

}  // namespace vendarim::dbf
