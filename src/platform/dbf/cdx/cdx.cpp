// Compound index files: the tag directory, tag headers, the B+tree of each
// tag, the free list and the change protocol between processes.
//
// Invariants kept by every change (docs/formats/cdx.md):
//  - Every node of a tag is reachable from its root exactly once; pages that
//    belong to no tag are on the free list (or hold a tag header).
//  - The separator of an interior entry is the last (key, recno) of its
//    child's subtree, so a search picks the first separator >= the target.
//  - Entries are strictly increasing by (key in sort space, recno) along
//    the leaf chain, and the sibling pointers of each level link the nodes
//    in that order. Only an empty tag has an empty leaf (its root).
//  - Tag headers are always allocated at the end of the file, so the order
//    of their offsets is the creation order of the tags.
//  - Change counter (header offset 8): odd while a change is being written.
//    A writer makes it odd before its first page write and even after its
//    last. Pages are cached only together with the counter value they were
//    read under; a read that saw the counter move is repeated.

#include "dbf/cdx/cdx.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <numeric>
#include <random>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "base/collation.h"
#include "os/held_temporary.h"
#include "dbf/cdx/cdx_node.h"
#include "dbf/cdx/cdx_sort.h"
#include "dbf/cdx/write_fault.h"

namespace vendarim::dbf {

using cdx_internal::DecodeNode;
using cdx_internal::EncodeInterior;
using cdx_internal::EncodeLeaf;
using cdx_internal::EncodeNode;
using cdx_internal::KeyCodec;
using cdx_internal::kNoPage;
using cdx_internal::kPageSize;
using cdx_internal::LeafBytes;
using cdx_internal::Le16;
using cdx_internal::Le32;
using cdx_internal::Be32;
using cdx_internal::Node;
using cdx_internal::PutBe32;
using cdx_internal::PutLe16;
using cdx_internal::PutLe32;

namespace {

constexpr uint32_t kHeaderSize = 2 * kPageSize;
constexpr uint32_t kCounterOffset = 8;
constexpr uint32_t kMarkerOffset = 16;
constexpr char kFileMarker[] = "VNDCDX1";  // + collation checksum at 24
constexpr char kTagMarker[] = "VNDTAG1";   // + key type at 23
constexpr uint8_t kOptUnique = 1, kOptFor = 8, kOptCompact = 32,
                  kOptCompound = 64, kOptDirectory = 128;
constexpr size_t kMaxCachedNodes = 1 << 13;
constexpr int kMaxDepth = 32;
// Nodes per depth the estimates of a tag's shape read.
constexpr size_t kShapeSamples = 128;

uint32_t CollationChecksum() {
  uint32_t h = 2166136261u;
  for (int b = 0; b < 256; ++b) {
    h = (h ^ base::CollationWeight(static_cast<unsigned char>(b))) * 16777619u;
  }
  return h;
}

bool ValidPage(uint32_t p, uint32_t file_end) {
  return p % kPageSize == 0 && p >= kHeaderSize && p + kPageSize <= file_end;
}

std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  }
  return u;
}

std::string TrimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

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

// Raw pages of the file as last read or written by this handle, so that a
// page visited again costs a copy from memory instead of a system call.
// Direct-mapped by page number; it grows with the file up to what is left of
// PageCacheLimit (a million-key tag fits whole when its file is the only
// big one open) and a page of a bigger file pushes out the one
// sharing its slot. Memory is reserved, not touched, until pages come in.
// The owner clears it whenever its cached pages may be stale (see
// CdxFileImpl::DropCache) and forgets every page it writes.
class PageCache {
 public:
  PageCache() = default;
  PageCache(const PageCache&) = delete;
  PageCache& operator=(const PageCache&) = delete;
  ~PageCache() { Reserved() -= slots_; }

  const uint8_t* Find(uint32_t off) const {
    if (slots_ == 0) return nullptr;
    uint32_t s = Slot(off);
    return owner_[s] == off ? data_.get() + size_t(s) * kPageSize : nullptr;
  }
  // The buffer of off's slot, to be filled by the caller; Keep() then makes
  // it off's page. Null when the cache has no room at all.
  uint8_t* Claim(uint32_t off) {
    if (slots_ == 0) return nullptr;
    uint32_t s = Slot(off);
    owner_[s] = kNoPage;
    return data_.get() + size_t(s) * kPageSize;
  }
  void Keep(uint32_t off) {
    if (slots_ != 0) owner_[Slot(off)] = off;
  }
  // Drops every page overlapping [off, off + len).
  void Forget(uint32_t off, size_t len) {
    if (slots_ == 0 || len == 0) return;
    uint64_t first = off / kPageSize, last = (uint64_t(off) + len - 1) / kPageSize;
    if (last - first >= slots_) {
      Clear();
      return;
    }
    for (uint64_t p = first; p <= last; ++p) {
      uint32_t page = uint32_t(p * kPageSize);
      if (owner_[Slot(page)] == page) owner_[Slot(page)] = kNoPage;
    }
  }
  void Clear() { std::fill(owner_.begin(), owner_.end(), kNoPage); }
  size_t Kept() const {
    return owner_.size() - std::count(owner_.begin(), owner_.end(), kNoPage);
  }
  // Room for a file of file_end bytes (as far as the limit allows); growing drops
  // what was cached.
  void Fit(uint32_t file_end) {
    uint32_t pages = file_end / kPageSize;
    // One limit for all the index files a program has open together: one
    // big file may take it all, several share it, so the memory stays the
    // same whatever the program opens.
    const uint32_t limit = cdx_internal::PageCacheLimit();
    if (pages <= slots_ || slots_ >= limit) return;
    uint32_t n = std::min(limit, std::bit_ceil(std::max(pages, 64u)));
    const uint32_t taken = Reserved() - slots_;
    const uint32_t room = taken < limit ? limit - taken : 0;
    while (n > room && n > slots_) n /= 2;
    if (n <= slots_) return;
    // new[] without a value: untouched pages of the block take no memory.
    data_.reset(new uint8_t[size_t(n) * kPageSize]);
    owner_.assign(n, kNoPage);
    Reserved() += n - slots_;
    slots_ = n;
  }

 private:
  uint32_t Slot(uint32_t off) const { return (off / kPageSize) & (slots_ - 1); }
  // Slots of every cache of the process.
  static uint32_t& Reserved() {
    static uint32_t total = 0;
    return total;
  }
  std::unique_ptr<uint8_t[]> data_;
  std::vector<uint32_t> owner_;  // page offset held by each slot, or kNoPage
  uint32_t slots_ = 0;
};

// The last few leaves decoded by reads outside an update. A leaf's node
// object is reused for the next decode once nobody else holds it, so a
// walk or a run of seeks allocates nothing.
class LeafRing {
 public:
  static constexpr int kSize = 16;

  std::shared_ptr<Node>* Find(uint32_t off) {
    for (auto& n : ring_) {
      if (n && n->offset == off) return &n;
    }
    return nullptr;
  }
  // A node to decode into, in the slot that goes next: its old leaf is
  // dropped from the ring.
  std::shared_ptr<Node>& Next() {
    next_ = (next_ + 1) % kSize;
    std::shared_ptr<Node>& n = ring_[next_];
    if (!n || n.use_count() > 1) n = std::make_shared<Node>();
    n->offset = kNoPage;
    return n;
  }
  void Erase(uint32_t off) {
    if (auto* n = Find(off)) n->reset();
  }
  void Clear() {
    for (auto& n : ring_) n.reset();
  }

 private:
  std::shared_ptr<Node> ring_[kSize];
  int next_ = 0;
};

}  // namespace

// A position in the leaf level; leaf == nullptr is past either end.
struct Pos {
  std::shared_ptr<Node> leaf;
  int idx = 0;
};

// One level of a descent: the interior node and the entry followed.
struct Step {
  std::shared_ptr<Node> node;
  int idx;
};

class CdxFileImpl;

class CdxTagImpl {
 public:
  CdxTagImpl(CdxFileImpl* file, uint32_t header) : file_(file), header_(header) {}

  CdxFileImpl* file_;
  uint32_t header_;  // 0 for the tag directory
  CdxTagInfo info_;
  KeyCodec codec_;
  uint32_t root_ = kNoPage;
  bool dropped_ = false;

  // The last entry handed out, so that Next/Prev of it need no search.
  // A seek that read its leaf without decoding it leaves hint_.leaf null
  // and the leaf's offset and index in hint_page_ / hint_idx_.
  Pos hint_;
  uint32_t hint_page_ = kNoPage;
  int hint_idx_ = 0;
  CdxEntry hint_entry_;
  uint64_t hint_generation_ = ~uint64_t(0);

  // Leaves in order with the running count of entries before each.
  std::vector<uint32_t> leaves_;
  std::vector<uint32_t> before_;
  std::unordered_map<uint32_t, size_t> leaf_index_;
  uint32_t total_ = 0;
  uint64_t counts_generation_ = ~uint64_t(0);

  // KeyCount outside updates, from the leaves' own counts.
  uint32_t raw_total_ = 0;
  uint64_t raw_generation_ = ~uint64_t(0);

  // The shape the estimates stand on: per depth (0 the root), how many
  // entries one entry of a node of that depth stands for, and how many
  // entries the last node of that depth holds.
  std::vector<double> unit_;
  std::vector<int> last_n_;
  uint64_t shape_generation_ = ~uint64_t(0);

  Status CheckAlive() const {
    if (dropped_) return NotFound("index tag " + info_.name + " was removed");
    return Status::Ok();
  }

  std::string SortKey(std::string_view stored, uint8_t fill) const {
    std::string k = codec_.ToSort(stored.substr(0, codec_.key_len));
    k.resize(codec_.key_len, char(fill));
    return k;
  }
  CdxEntry EntryAt(const Pos& p) const {
    return CdxEntry{codec_.ToStored(p.leaf->key(p.idx)), p.leaf->recnos[p.idx]};
  }

  Result<std::shared_ptr<Node>> Get(uint32_t off);
  // An answer found in a leaf page read without decoding it.
  struct RawHit {
    bool hit = false;
    uint32_t leaf = kNoPage;
    cdx_internal::LeafScan scan;
  };
  // raw (reads outside updates only): a leaf that is not decoded yet is
  // scanned up to the answer; when the answer and its checks lie inside
  // that leaf, raw->hit is set and the Pos returned is empty.
  Result<Pos> Locate(const uint8_t* k, uint32_t r, bool strict,
                     RawHit* raw = nullptr);
  Result<Pos> HintPos();
  void RememberRaw(const RawHit& raw);
  Result<Pos> SeekPos(std::string_view key, uint32_t recno, bool ge,
                      RawHit* raw = nullptr);
  std::string seek_key_;  // sort-space key of the last seek (kept buffer)
  Result<Pos> Edge(bool last);
  Result<Pos> Normalize(Pos p);
  Result<Pos> StepNext(Pos p);
  Result<Pos> StepPrev(Pos p);
  // Makes p the hint and returns its entry (an empty one when !copy).
  std::optional<CdxEntry> Remember(Pos p, bool copy = true);
  // A step that stays inside the hint's decoded leaf, done without a page,
  // a search or a reference count; false (nothing changed for the caller)
  // when the slow way must answer.
  bool StepInLeaf(std::string& key, uint32_t& recno, bool forward);
  Status Descend(const uint8_t* k, uint32_t r, std::vector<Step>& path,
                 std::shared_ptr<Node>& leaf);

  Status InsertSorted(const uint8_t* k, uint32_t r);
  Status RemoveSorted(const uint8_t* k, uint32_t r);
  Status FixSeparators(std::vector<Step>& path, size_t level, const Node& child);
  Status SplitLeaf(std::vector<Step>& path, std::shared_ptr<Node> leaf);
  Status InsertInParent(std::vector<Step>& path, size_t level,
                        const std::shared_ptr<Node>& left,
                        const std::shared_ptr<Node>& right);
  Result<bool> ShiftToSibling(std::vector<Step>& path, size_t level);
  Status RemoveNode(std::vector<Step>& path, size_t level,
                    std::shared_ptr<Node> node);
  Status CollapseRoot();
  Status SetRoot(uint32_t root);
  Status FreeTree();
  Status NewEmptyRoot();
  // Sorted entries in batches of records: each record is a key in sort
  // space with its record number big-endian after it, `stride` bytes from
  // one record to the next. A batch stays valid until the next call; a
  // batch of 0 records follows the last.
  using SortedSource = std::function<Status(const uint8_t** records, size_t* count)>;
  // A record equal to the one before it in its first `same` bytes is left
  // out (same = 0: none is).
  Status BuildFrom(const SortedSource& next, size_t stride, size_t same);
  Status LoadCounts();
  Result<uint32_t> CountFromLeafHeaders();
  Status LoadShape();
  double EstimatedCount() const;
  Status CheckTree(uint32_t& pages, uint32_t record_count);
};

class CdxFileImpl {
 public:
  CdxFileImpl() { OpenFiles().push_back(this); }
  CdxFileImpl(const CdxFileImpl&) = delete;
  CdxFileImpl& operator=(const CdxFileImpl&) = delete;
  ~CdxFileImpl() {
    std::vector<CdxFileImpl*>& open = OpenFiles();
    open.erase(std::find(open.begin(), open.end(), this));
    if (map_) munmap(const_cast<uint8_t*>(map_), kPageSize);
    if (fd_ >= 0) close(fd_);
  }

  std::string path_;
  int fd_ = -1;
  bool read_only_ = false;
  const uint8_t* map_ = nullptr;

  bool loaded_ = false;
  uint32_t counter_ = 0;
  uint64_t generation_ = 0;
  uint32_t file_end_ = 0;
  uint32_t free_head_ = kNoPage;
  bool free_head_dirty_ = false;
  int update_depth_ = 0;
  // A walk over every leaf of a tag (counting its keys) keeps neither the
  // leaves' pages nor their decoded nodes: it would fill both caches with
  // the whole index, and the memory would stay with the file.
  bool passing_through_ = false;
  bool update_failed_ = false;
  uint32_t left_odd_ = 0;  // odd counter value a failed change of ours left
  // A repair in progress: pages below repair_old_end_ belong to the damaged
  // version and go on the free list once the new directory is in place.
  bool repairing_ = false;
  uint32_t repair_old_end_ = 0;
  bool lenient_roots_ = false;  // while reading a half-changed file

  // Decoded nodes: interior ones, and every node an update reads or
  // changes (dirty_ names those to write). Leaves read outside updates go
  // to leaves_ instead, and raw pages to pages_.
  std::unordered_map<uint32_t, std::shared_ptr<Node>> cache_;
  LeafRing leaves_;
  PageCache pages_;
  std::unordered_set<uint32_t> dirty_;
  std::unique_ptr<CdxTagImpl> dir_;
  std::vector<std::unique_ptr<CdxTag>> tags_;       // creation order
  std::vector<std::unique_ptr<CdxTag>> graveyard_;  // dropped handles

  static Result<std::unique_ptr<CdxFileImpl>> OpenFd(const std::string& path,
                                                     bool read_only);

  [[gnu::always_inline]] uint32_t LoadCounter() const {
    uint32_t raw = __atomic_load_n(
        reinterpret_cast<const uint32_t*>(map_ + kCounterOffset), __ATOMIC_ACQUIRE);
    return Be32(reinterpret_cast<const uint8_t*>(&raw));
  }

  Status ReadAt(uint32_t off, uint8_t* buf, size_t len) {
    size_t done = 0;
    while (done < len) {
      ssize_t n = pread(fd_, buf + done, len - done, off + done);
      if (n < 0) {
        if (errno == EINTR) continue;
        return ErrnoStatus("reading " + path_, errno);
      }
      if (n == 0) return Corrupt(path_ + ": index file is cut short");
      done += size_t(n);
    }
    return Status::Ok();
  }
  Status WriteAt(uint32_t off, const uint8_t* buf, size_t len) {
    BeforeWrite();
    pages_.Forget(off, len);
    size_t done = 0;
    while (done < len) {
      ssize_t n = pwrite(fd_, buf + done, len - done, off + done);
      if (n < 0) {
        if (errno == EINTR) continue;
        return ErrnoStatus("writing " + path_, errno);
      }
      done += size_t(n);
    }
    return Status::Ok();
  }

  Status WriteCounter(uint32_t value) {
    uint8_t b[4];
    PutBe32(b, value);
    return WriteAt(kCounterOffset, b, 4);
  }

  void DropCache() {
    cache_.clear();
    leaves_.Clear();
    pages_.Clear();
    dirty_.clear();
    ++generation_;
  }

  // A node of cache_ without taking a reference, or null. The pointer stays
  // valid for the rest of a read: only changes, Sync and DropCache take
  // nodes out of cache_, and an insert moves none. The caller checks the
  // node's tag (GetNode says what is wrong).
  const std::shared_ptr<Node>* Cached(uint32_t off) const {
    auto it = cache_.find(off);
    return it == cache_.end() ? nullptr : &it->second;
  }

  Result<std::shared_ptr<Node>> GetNode(const CdxTagImpl& t, uint32_t off) {
    auto it = cache_.find(off);
    if (it != cache_.end()) return Owned(t, off, it->second);
    if (std::shared_ptr<Node>* ring = leaves_.Find(off)) {
      if (update_depth_ == 0) return Owned(t, off, *ring);
      // An update may change it: it moves to the nodes an update tracks.
      std::shared_ptr<Node> node = std::move(*ring);
      ring->reset();
      cache_.emplace(off, node);
      return Owned(t, off, node);
    }
    if (!ValidPage(off, file_end_)) {
      return Corrupt(path_ + ": index page pointer " + std::to_string(off) +
                     " out of the file");
    }
    uint8_t local[kPageSize];
    VND_ASSIGN_OR_RETURN(const uint8_t* page, PageBytes(off, local));
    // Nodes are kept decoded up to the limit; past it a leaf read outside
    // an update is decoded into the ring (reusing a node nobody holds).
    const bool ring = update_depth_ == 0 && (Le16(page) & 2) != 0 &&
                      (DecodedFull() || passing_through_);
    std::shared_ptr<Node> node;
    if (ring) {
      node = leaves_.Next();
    } else {
      node = std::make_shared<Node>();
    }
    Status s = DecodeNode(page, off, t.codec_, file_end_, *node);
    if (!s.ok()) {
      node->offset = kNoPage;
      return Corrupt(path_ + ": " + s.message());
    }
    node->codec = &t.codec_;
    if (!ring) cache_.emplace(off, node);
    return node;
  }

  // The bytes of a valid page offset: from the page cache, else read into
  // it (or into local when the cache has no room).
  Result<const uint8_t*> PageBytes(uint32_t off, uint8_t* local) {
    pages_.Fit(file_end_);
    if (const uint8_t* page = pages_.Find(off)) return page;
    uint8_t* slot = passing_through_ ? nullptr : pages_.Claim(off);
    uint8_t* buf = slot ? slot : local;
    VND_RETURN_IF_ERROR(ReadAt(off, buf, kPageSize));
    if (slot) pages_.Keep(off);
    return static_cast<const uint8_t*>(buf);
  }
  // Reads keep no more decoded nodes: further leaves go to the ring. The
  // limit holds for every index file of the program together.
  bool DecodedFull() const {
    return DecodedNodes() >= cdx_internal::DecodedNodeLimit();
  }
  static size_t DecodedNodes() {
    size_t decoded = 0;
    for (const CdxFileImpl* f : OpenFiles()) decoded += f->cache_.size();
    return decoded;
  }
  // The index files open in the program (single-threaded, as it is).
  static std::vector<CdxFileImpl*>& OpenFiles() {
    static std::vector<CdxFileImpl*> open;
    return open;
  }

  Result<std::shared_ptr<Node>> Owned(const CdxTagImpl& t, uint32_t off,
                                      const std::shared_ptr<Node>& node) {
    if (node->codec != &t.codec_) {
      return Corrupt(path_ + ": index page " + std::to_string(off) +
                     " belongs to two tags");
    }
    return node;
  }

  void MarkDirty(const Node& node) {
    dirty_.insert(node.offset);
    ++generation_;
  }

  Result<uint32_t> AllocPage() {
    if (free_head_ == kNoPage) {
      uint32_t off = file_end_;
      if (off > 0xFFFFFFFFu - 2 * kPageSize) return IoError(path_ + ": index file full");
      file_end_ += kPageSize;
      return off;
    }
    uint32_t off = free_head_;
    if (!ValidPage(off, file_end_)) return Corrupt(path_ + ": bad free list");
    uint8_t b[4];
    VND_RETURN_IF_ERROR(ReadAt(off, b, 4));
    uint32_t next = Le32(b);
    if (next != kNoPage && (!ValidPage(next, file_end_) || next == off)) {
      return Corrupt(path_ + ": bad free list");
    }
    free_head_ = next;
    free_head_dirty_ = true;
    return off;
  }

  Result<std::shared_ptr<Node>> NewNode(const CdxTagImpl& t, bool leaf) {
    VND_ASSIGN_OR_RETURN(uint32_t off, AllocPage());
    auto node = std::make_shared<Node>();
    node->offset = off;
    node->leaf = leaf;
    node->key_len = t.codec_.key_len;
    node->codec = &t.codec_;
    leaves_.Erase(off);
    cache_[off] = node;
    MarkDirty(*node);
    return node;
  }

  Status FreePage(uint32_t off) {
    cache_.erase(off);
    leaves_.Erase(off);
    dirty_.erase(off);
    ++generation_;
    uint8_t page[kPageSize] = {};
    PutLe32(page, free_head_);
    VND_RETURN_IF_ERROR(WriteAt(off, page, kPageSize));
    free_head_ = off;
    free_head_dirty_ = true;
    return Status::Ok();
  }

  // Brings the cache up to the counter in the file (outside updates).
  Status Sync() {
    if (update_depth_ > 0) return Status::Ok();
    uint32_t c = LoadCounter();
    if (loaded_ && c == counter_) {
      if (!cache_.empty() && DecodedNodes() > kMaxCachedNodes) {
        // Too many decoded nodes in the program (an update keeps every node
        // it touches): this file's go, while the raw pages (still of this
        // counter) stay.
        cache_.clear();
        leaves_.Clear();
        ++generation_;
      }
      return Status::Ok();
    }
    if ((c & 1) && c == left_odd_) {
      return Corrupt(path_ + ": index change failed half-way");
    }
    for (int waited = 0; c & 1; ++waited) {
      if (waited >= 1000) {
        return Busy(path_ + ": index file is being changed by another process");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      c = LoadCounter();
    }
    DropCache();
    loaded_ = false;
    counter_ = c;
    VND_RETURN_IF_ERROR(Reload());
    loaded_ = true;
    return Status::Ok();
  }

  // Runs a read that must see one version of the file.
  template <typename F>
  auto Read(F&& f) -> decltype(f()) {
    for (int attempt = 0;; ++attempt) {
      Status s = Sync();
      if (!s.ok()) {
        // A directory read while another process began a change may look
        // damaged: read it again once the counter moved.
        if (s.code() == StatusCode::kCorrupt && !loaded_ && update_depth_ == 0 &&
            LoadCounter() != counter_ && attempt < 100) {
          continue;
        }
        return s;
      }
      auto r = f();
      if (update_depth_ > 0 || LoadCounter() == counter_) return r;
      if (attempt >= 100) return Busy(path_ + ": index file keeps changing");
    }
  }

  Status Begin() {
    if (read_only_) return PermissionDenied(path_ + ": index opened read-only");
    if (update_depth_++ > 0) return Status::Ok();
    uint32_t c = LoadCounter();
    Status s;
    if (c & 1) {
      s = Corrupt(path_ + ": an earlier change of the index did not complete");
    } else if (!loaded_ || c != counter_) {
      DropCache();
      loaded_ = false;
      counter_ = c;
      s = Reload();
      if (s.ok()) loaded_ = true;
    }
    if (s.ok()) s = WriteCounter(c + 1);
    if (!s.ok()) {
      update_depth_ = 0;
      return s;
    }
    counter_ = c + 1;
    update_failed_ = false;
    free_head_dirty_ = false;
    return Status::Ok();
  }

  Status End() {
    if (update_depth_ == 0) return Internal("index update ended twice");
    if (--update_depth_ > 0) return Status::Ok();
    if (update_failed_) {
      // The counter stays odd: the file is marked as damaged, for this
      // process too.
      left_odd_ = counter_;
      repairing_ = false;
      DropCache();
      loaded_ = false;
      return Corrupt(path_ + ": index change failed half-way");
    }
    std::vector<uint32_t> offs(dirty_.begin(), dirty_.end());
    std::sort(offs.begin(), offs.end());
    uint8_t page[kPageSize];
    Status s;
    for (uint32_t off : offs) {
      auto it = cache_.find(off);
      if (it == cache_.end()) continue;
      if (!EncodeNode(*it->second->codec, *it->second, page)) {
        s = Internal(path_ + ": index node overfilled");
        break;
      }
      s = WriteAt(off, page, kPageSize);
      if (!s.ok()) break;
    }
    dirty_.clear();
    if (s.ok() && repairing_) s = FinishRepair();
    repairing_ = false;
    if (s.ok() && free_head_dirty_) {
      uint8_t b[4];
      PutLe32(b, free_head_);
      s = WriteAt(4, b, 4);
    }
    // The counter becomes even only after the last page: a writer killed
    // before this line leaves it odd, which marks the file for rebuilding.
    if (s.ok()) s = WriteCounter(counter_ + 1);
    if (!s.ok()) {
      left_odd_ = counter_;
      DropCache();
      loaded_ = false;
      return s;
    }
    ++counter_;
    left_odd_ = 0;
    return Status::Ok();
  }

  // After the new trees of a repair are written: the new directory becomes
  // the file's (one write of its root), then every page of the damaged
  // version goes on the free list. A kill before the root write leaves the
  // damaged version readable for the next repair; after it, the new one.
  Status FinishRepair() {
    repairing_ = false;
    uint8_t h[8];
    PutLe32(h, dir_->root_);
    PutLe32(h + 4, kNoPage);
    VND_RETURN_IF_ERROR(WriteAt(0, h, 8));
    std::unordered_set<uint32_t> kept;
    for (auto& handle : tags_) {
      kept.insert(handle->impl_->header_);
      kept.insert(handle->impl_->header_ + kPageSize);
    }
    std::vector<uint32_t> freed;
    for (uint32_t off = kHeaderSize; off < repair_old_end_; off += kPageSize) {
      if (!kept.count(off)) freed.push_back(off);
    }
    // Linked in file order, written in runs of neighbouring pages.
    std::vector<uint8_t> run;
    for (size_t i = 0; i < freed.size();) {
      size_t j = i;
      while (j + 1 < freed.size() && freed[j + 1] == freed[j] + kPageSize &&
             j + 1 - i < 256) {
        ++j;
      }
      run.assign((j - i + 1) * kPageSize, 0);
      for (size_t p = i; p <= j; ++p) {
        uint32_t next = p + 1 < freed.size() ? freed[p + 1] : free_head_;
        PutLe32(run.data() + (p - i) * kPageSize, next);
      }
      VND_RETURN_IF_ERROR(WriteAt(freed[i], run.data(), run.size()));
      i = j + 1;
    }
    if (!freed.empty()) {
      free_head_ = freed.front();
      free_head_dirty_ = true;
    }
    return Status::Ok();
  }

  // Tags as they stand in a file whose counter a dead writer left odd (the
  // caller keeps writers out). Corrupt when even the directory is unreadable.
  Status LoadHalfChanged() {
    uint32_t c = LoadCounter();
    DropCache();
    loaded_ = false;
    counter_ = c;
    lenient_roots_ = true;
    Status s = Reload();
    lenient_roots_ = false;
    if (!s.ok()) {
      return Corrupt(path_ + ": a change of the index did not complete and its tags cannot be read (" +
                     s.message() + ")");
    }
    loaded_ = true;
    return Status::Ok();
  }

  bool HalfChanged() const { return update_depth_ == 0 && (LoadCounter() & 1); }

  Status BeginRepair();

  // Runs a change as one update. Failures other than a refused argument or
  // a missing entry leave the file marked as damaged.
  template <typename F>
  Status Write(F&& f) {
    VND_RETURN_IF_ERROR(Begin());
    Status s = f();
    if (!s.ok() && s.code() != StatusCode::kNotFound &&
        s.code() != StatusCode::kInvalidArgument) {
      update_failed_ = true;
    }
    Status e = End();
    return s.ok() ? e : s;
  }

  Status Reload();
  Result<CdxTagInfo> ReadTagHeader(uint32_t off, uint32_t& root);
  Status WriteTagHeader(uint32_t off, const CdxTagInfo& info, uint32_t root);
  Result<CdxTag*> AddTag(const CdxTagInfo& info);
  Status DropTag(const std::string& name);
  CdxTag* Find(std::string_view name);
};

// ---- Tag tree ----------------------------------------------------------------

Result<std::shared_ptr<Node>> CdxTagImpl::Get(uint32_t off) {
  return file_->GetNode(*this, off);
}

Result<Pos> CdxTagImpl::Normalize(Pos p) {
  int guard = 0;
  while (p.leaf && p.idx >= p.leaf->n()) {
    if (p.leaf->right == kNoPage) return Pos{};
    uint32_t from = p.leaf->offset;
    VND_ASSIGN_OR_RETURN(auto next, Get(p.leaf->right));
    if (!next->leaf || next->left != from || next->n() == 0 || ++guard > 2) {
      return Corrupt(file_->path_ + ": broken leaf chain in tag " + info_.name);
    }
    p = Pos{next, 0};
  }
  return p;
}

Result<Pos> CdxTagImpl::Locate(const uint8_t* k, uint32_t r, bool strict,
                               RawHit* raw) {
  uint32_t off = root_;
  for (int depth = 0; depth < kMaxDepth; ++depth) {
    // Decoded nodes of cache_ are used in place; others (a leaf of the
    // ring, one decoded now) are held while this level looks at them.
    const std::shared_ptr<Node>* at = file_->Cached(off);
    if (at == nullptr && raw && depth > 0 && file_->update_depth_ == 0 &&
        file_->DecodedFull() && file_->leaves_.Find(off) == nullptr) {
      if (!ValidPage(off, file_->file_end_)) {
        return Corrupt(file_->path_ + ": index page pointer " +
                       std::to_string(off) + " out of the file");
      }
      uint8_t local[kPageSize];
      VND_ASSIGN_OR_RETURN(const uint8_t* page, file_->PageBytes(off, local));
      if (Le16(page) & 2) {
        // A leaf: the answer is here unless it is past its last entry, or
        // is its first one and the leaf before must be checked.
        Status s = cdx_internal::ScanLeaf(page, off, codec_, file_->file_end_,
                                          k, r, strict, raw->scan);
        if (!s.ok()) return Corrupt(file_->path_ + ": " + s.message());
        if (raw->scan.idx < raw->scan.n &&
            (raw->scan.idx > 0 || raw->scan.left == kNoPage)) {
          raw->hit = true;
          raw->leaf = off;
          return Pos{};
        }
      }
    }
    std::shared_ptr<Node> held;
    if (at == nullptr || (*at)->codec != &codec_) {
      VND_ASSIGN_OR_RETURN(held, Get(off));
      at = &held;
    }
    const std::shared_ptr<Node>& node = *at;
    if (depth == 0 && !node->root) {
      return Corrupt(file_->path_ + ": root of tag " + info_.name + " not marked");
    }
    int lo = 0, hi = node->n();
    while (lo < hi) {
      int mid = (lo + hi) / 2;
      int c = node->Compare(mid, k, r);
      if (c < 0 || (strict && c == 0)) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    if (node->leaf) {
      // A damaged separator could lead to the wrong leaf: the answer must
      // have its predecessor before the target and itself at or after it.
      auto before = [&](const Node& n, int i) {
        int c = n.Compare(i, k, r);
        return strict ? c <= 0 : c < 0;
      };
      bool ok = true;
      if (lo > 0) {
        ok = before(*node, lo - 1);
      } else if (node->left != kNoPage) {
        VND_ASSIGN_OR_RETURN(auto left, Get(node->left));
        ok = left->n() > 0 && before(*left, left->n() - 1);
      }
      VND_ASSIGN_OR_RETURN(Pos p, Normalize(Pos{node, lo}));
      if (ok && p.leaf && p.leaf != node) ok = !before(*p.leaf, p.idx);
      if (!ok) {
        return Corrupt(file_->path_ + ": separator mismatch in tag " + info_.name);
      }
      return p;
    }
    if (lo == node->n()) {
      if (depth == 0) return Pos{};
      return Corrupt(file_->path_ + ": separator mismatch in tag " + info_.name);
    }
    off = node->children[lo];
  }
  return Corrupt(file_->path_ + ": index tree too deep in tag " + info_.name);
}

Result<Pos> CdxTagImpl::Edge(bool last) {
  uint32_t off = root_;
  for (int depth = 0; depth < kMaxDepth; ++depth) {
    VND_ASSIGN_OR_RETURN(auto node, Get(off));
    if (node->n() == 0) {
      if (depth == 0 && node->leaf) return Pos{};
      return Corrupt(file_->path_ + ": empty node in tag " + info_.name);
    }
    int i = last ? node->n() - 1 : 0;
    if (node->leaf) return Pos{node, i};
    off = node->children[i];
  }
  return Corrupt(file_->path_ + ": index tree too deep in tag " + info_.name);
}

Result<Pos> CdxTagImpl::StepNext(Pos p) {
  const Node& cur = *p.leaf;
  if (p.idx + 1 < cur.n()) return Pos{p.leaf, p.idx + 1};
  if (cur.right == kNoPage) return Pos{};
  VND_ASSIGN_OR_RETURN(auto next, Get(cur.right));
  if (!next->leaf || next->left != cur.offset || next->n() == 0 ||
      next->Compare(0, cur.key(cur.n() - 1), cur.recnos[cur.n() - 1]) <= 0) {
    return Corrupt(file_->path_ + ": broken leaf chain in tag " + info_.name);
  }
  return Pos{next, 0};
}

Result<Pos> CdxTagImpl::StepPrev(Pos p) {
  const Node& cur = *p.leaf;
  if (p.idx > 0) return Pos{p.leaf, p.idx - 1};
  if (cur.left == kNoPage) return Pos{};
  VND_ASSIGN_OR_RETURN(auto prev, Get(cur.left));
  if (!prev->leaf || prev->right != cur.offset || prev->n() == 0 ||
      prev->Compare(prev->n() - 1, cur.key(0), cur.recnos[0]) >= 0) {
    return Corrupt(file_->path_ + ": broken leaf chain in tag " + info_.name);
  }
  return Pos{prev, prev->n() - 1};
}

std::optional<CdxEntry> CdxTagImpl::Remember(Pos p, bool copy) {
  if (!p.leaf) {
    hint_generation_ = ~uint64_t(0);
    return std::nullopt;
  }
  hint_ = std::move(p);
  const Node& leaf = *hint_.leaf;
  // Filled in place: the hint's string keeps its buffer from call to call.
  hint_entry_.key.resize(codec_.key_len);
  codec_.ToStored(leaf.key(hint_.idx),
                  reinterpret_cast<uint8_t*>(hint_entry_.key.data()),
                  codec_.key_len);
  hint_entry_.recno = leaf.recnos[hint_.idx];
  hint_generation_ = file_->generation_;
  if (!copy) return CdxEntry{};
  return hint_entry_;
}

void CdxTagImpl::RememberRaw(const RawHit& raw) {
  hint_ = Pos{};
  hint_page_ = raw.leaf;
  hint_idx_ = raw.scan.idx;
  hint_entry_.key.resize(codec_.key_len);
  codec_.ToStored(raw.scan.key, reinterpret_cast<uint8_t*>(hint_entry_.key.data()),
                  codec_.key_len);
  hint_entry_.recno = raw.scan.recno;
  hint_generation_ = file_->generation_;
}

// The hint's leaf is this handle's own memory, decoded from pages of the
// counter value counter_ and kept alive by hint_ (a ring slot held by
// somebody is never reused), and generation_ moves with every change of the
// decoded nodes (own writes, cache drops). So while the mapped counter is
// counter_ and the generation the hint's, the leaf is the file's current
// version, and the caller's entry is at hint_.idx when it equals
// hint_entry_. The counter is compared again after the copy, as every read
// does; a change in between leaves the hint invalid for the slow way.
bool CdxTagImpl::StepInLeaf(std::string& key, uint32_t& recno, bool forward) {
  CdxFileImpl& f = *file_;
  const Node* leaf = hint_.leaf.get();
  if (leaf == nullptr || hint_generation_ != f.generation_ ||
      f.update_depth_ != 0 || !f.loaded_ || dropped_) {
    return false;
  }
  const uint32_t c = f.LoadCounter();
  if (c != f.counter_) return false;
  const int i = forward ? hint_.idx + 1 : hint_.idx - 1;
  if (i < 0 || i >= leaf->n()) return false;
  const int kl = codec_.key_len;
  auto* held = reinterpret_cast<uint8_t*>(key.data());
  auto* out = reinterpret_cast<uint8_t*>(hint_entry_.key.data());
  if (recno != hint_entry_.recno || key.size() != size_t(kl) ||
      cdx_internal::FirstDifference(held, out, kl) != kl) {
    return false;
  }
  // hint_entry_ holds the stored form of the hint's entry: only the bytes
  // from where the next key differs from it need translating and copying.
  const int d = cdx_internal::FirstDifference(leaf->key(hint_.idx),
                                              leaf->key(i), kl);
  codec_.ToStored(leaf->key(i) + d, out + d, kl - d);
  hint_entry_.recno = leaf->recnos[i];
  hint_.idx = i;
  if (f.LoadCounter() != c) {
    hint_generation_ = ~uint64_t(0);
    return false;
  }
  std::memcpy(held + d, out + d, size_t(kl - d));
  recno = hint_entry_.recno;
  return true;
}

// The hint as a position (decoding the leaf a raw seek left it in).
Result<Pos> CdxTagImpl::HintPos() {
  if (hint_.leaf) return hint_;
  VND_ASSIGN_OR_RETURN(auto leaf, Get(hint_page_));
  if (!leaf->leaf || hint_idx_ >= leaf->n() ||
      leaf->recnos[hint_idx_] != hint_entry_.recno) {
    return Corrupt(file_->path_ + ": index leaf changed under a reader in tag " +
                   info_.name);
  }
  hint_ = Pos{leaf, hint_idx_};
  return hint_;
}

Status CdxTagImpl::Descend(const uint8_t* k, uint32_t r, std::vector<Step>& path,
                           std::shared_ptr<Node>& leaf) {
  path.clear();
  uint32_t off = root_;
  for (int depth = 0; depth < kMaxDepth; ++depth) {
    VND_ASSIGN_OR_RETURN(auto node, Get(off));
    if (depth == 0 && !node->root) {
      return Corrupt(file_->path_ + ": root of tag " + info_.name + " not marked");
    }
    if (node->leaf) {
      leaf = node;
      return Status::Ok();
    }
    int lo = 0, hi = node->n();
    while (lo < hi) {
      int mid = (lo + hi) / 2;
      if (node->Compare(mid, k, r) < 0) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    if (lo == node->n()) lo = node->n() - 1;  // a new largest entry
    path.push_back(Step{node, lo});
    off = node->children[lo];
  }
  return Corrupt(file_->path_ + ": index tree too deep in tag " + info_.name);
}

// The last entry of `child` changed: carry it up while it is the last
// entry of its parent too.
Status CdxTagImpl::FixSeparators(std::vector<Step>& path, size_t level,
                                 const Node& child) {
  const uint8_t* k = child.key(child.n() - 1);
  uint32_t r = child.recnos[child.n() - 1];
  for (size_t l = level; l-- > 0;) {
    Node& parent = *path[l].node;
    int i = path[l].idx;
    std::memcpy(parent.key(i), k, codec_.key_len);
    parent.recnos[i] = r;
    file_->MarkDirty(parent);
    if (i != parent.n() - 1) break;
  }
  return Status::Ok();
}

Status CdxTagImpl::SetRoot(uint32_t root) {
  root_ = root;
  uint8_t b[4];
  PutLe32(b, root);
  return file_->WriteAt(header_, b, 4);
}

Status CdxTagImpl::InsertInParent(std::vector<Step>& path, size_t level,
                                  const std::shared_ptr<Node>& left,
                                  const std::shared_ptr<Node>& right) {
  // `left` sits at depth `level` (path[level - 1] is its parent).
  if (level == 0) {
    VND_ASSIGN_OR_RETURN(auto root, file_->NewNode(*this, false));
    root->root = true;
    left->root = false;
    right->root = false;
    file_->MarkDirty(*left);
    file_->MarkDirty(*right);
    root->Insert(0, left->key(left->n() - 1), left->recnos.back(), left->offset);
    root->Insert(1, right->key(right->n() - 1), right->recnos.back(), right->offset);
    return SetRoot(root->offset);
  }
  Step& up = path[level - 1];
  Node& parent = *up.node;
  std::memcpy(parent.key(up.idx), left->key(left->n() - 1), codec_.key_len);
  parent.recnos[up.idx] = left->recnos.back();
  parent.Insert(up.idx + 1, right->key(right->n() - 1), right->recnos.back(),
                right->offset);
  file_->MarkDirty(parent);
  if (parent.n() <= codec_.InteriorCapacity()) return Status::Ok();
  VND_ASSIGN_OR_RETURN(bool shifted, ShiftToSibling(path, level - 1));
  if (shifted) return Status::Ok();
  // Split the interior node in halves; the right half goes to a new page.
  VND_ASSIGN_OR_RETURN(auto sibling, file_->NewNode(*this, false));
  parent.MoveTail(parent.n() / 2, *sibling);
  sibling->right = parent.right;
  sibling->left = parent.offset;
  if (parent.right != kNoPage) {
    VND_ASSIGN_OR_RETURN(auto far, Get(parent.right));
    far->left = sibling->offset;
    file_->MarkDirty(*far);
  }
  parent.right = sibling->offset;
  return InsertInParent(path, level - 1, up.node, sibling);
}

// An interior node one entry over its capacity passes its first entry to
// the node left of it, or its last to the node right of it, when that one
// has room. Long keys leave room for two or three entries a node: a split
// there leaves a node of one entry beside a full one, and inserts that keep
// landing in the full one would split every level up to a new root each
// time. Sharing with the neighbours first keeps the levels filled.
// `level` is the node's depth (path[level] is the node, path[0, level) its
// ancestors). false: both neighbours are full, or there are none.
Result<bool> CdxTagImpl::ShiftToSibling(std::vector<Step>& path, size_t level) {
  Node& node = *path[level].node;
  const int capacity = codec_.InteriorCapacity();
  if (node.left != kNoPage) {
    VND_ASSIGN_OR_RETURN(auto left, Get(node.left));
    if (left->n() < capacity) {
      // The left node's last entry grows: its separators change up to the
      // nearest ancestor that holds both nodes' subtrees.
      size_t common = level;
      while (common-- > 0 && path[common].idx == 0) {
      }
      if (common >= level) {
        return Corrupt(file_->path_ + ": index node without a left parent in tag " +
                       info_.name);
      }
      // The separators to change: the common ancestor's entry for the
      // left subtree, then the last entry of each node down its right edge.
      // All are found (and the way checked) before any is changed.
      std::vector<Step> edge{Step{path[common].node, path[common].idx - 1}};
      for (size_t d = common + 1; d < level; ++d) {
        const Step& up = edge.back();
        VND_ASSIGN_OR_RETURN(auto next, Get(up.node->children[up.idx]));
        if (next->leaf || next->n() == 0) {
          return Corrupt(file_->path_ + ": index tree levels differ in tag " +
                         info_.name);
        }
        edge.push_back(Step{next, next->n() - 1});
      }
      if (edge.back().node->children[edge.back().idx] != left->offset) {
        return Corrupt(file_->path_ + ": index sibling links wrong in tag " +
                       info_.name);
      }
      const uint8_t* k = node.key(0);
      const uint32_t r = node.recnos[0];
      for (const Step& e : edge) {
        std::memcpy(e.node->key(e.idx), k, codec_.key_len);
        e.node->recnos[e.idx] = r;
        file_->MarkDirty(*e.node);
      }
      left->Insert(left->n(), k, r, node.children[0]);
      node.Erase(0);
      file_->MarkDirty(*left);
      file_->MarkDirty(node);
      return true;
    }
  }
  if (node.right != kNoPage) {
    VND_ASSIGN_OR_RETURN(auto right, Get(node.right));
    if (right->n() < capacity) {
      const int last = node.n() - 1;
      right->Insert(0, node.key(last), node.recnos[last], node.children[last]);
      node.Erase(last);
      file_->MarkDirty(*right);
      file_->MarkDirty(node);
      VND_RETURN_IF_ERROR(FixSeparators(path, level, node));
      return true;
    }
  }
  return false;
}

Status CdxTagImpl::SplitLeaf(std::vector<Step>& path, std::shared_ptr<Node> leaf) {
  const int n = leaf->n();
  int m = n / 2;
  auto fits = [&](int from, int to) {
    return LeafBytes(codec_, leaf->keys.data(), leaf->recnos.data(), from, to) <=
           kPageSize;
  };
  while (m > 1 && !fits(0, m)) --m;
  while (m < n - 1 && !fits(m, n)) ++m;
  if (!fits(0, m) || !fits(m, n)) return Internal("index leaf cannot be split");
  VND_ASSIGN_OR_RETURN(auto right, file_->NewNode(*this, true));
  leaf->MoveTail(m, *right);
  right->right = leaf->right;
  right->left = leaf->offset;
  if (leaf->right != kNoPage) {
    VND_ASSIGN_OR_RETURN(auto far, Get(leaf->right));
    far->left = right->offset;
    file_->MarkDirty(*far);
  }
  leaf->right = right->offset;
  file_->MarkDirty(*leaf);
  return InsertInParent(path, path.size(), leaf, right);
}

Status CdxTagImpl::InsertSorted(const uint8_t* k, uint32_t r) {
  std::vector<Step> path;
  std::shared_ptr<Node> leaf;
  VND_RETURN_IF_ERROR(Descend(k, r, path, leaf));
  int lo = 0, hi = leaf->n();
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (leaf->Compare(mid, k, r) < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo < leaf->n() && leaf->Compare(lo, k, r) == 0) return Status::Ok();
  if (info_.unique) {
    // An equal key sorts right before or right after (key, r).
    auto same_key = [&](const Pos& p) {
      return p.leaf && std::memcmp(p.leaf->key(p.idx), k, codec_.key_len) == 0;
    };
    VND_ASSIGN_OR_RETURN(Pos after, Normalize(Pos{leaf, lo}));
    if (same_key(after)) return Status::Ok();
    Pos before;
    if (lo > 0) {
      before = Pos{leaf, lo - 1};
    } else if (leaf->left != kNoPage) {
      VND_ASSIGN_OR_RETURN(auto left, Get(leaf->left));
      if (left->n() > 0) before = Pos{left, left->n() - 1};
    }
    if (same_key(before)) return Status::Ok();
  }
  const bool new_last = lo == leaf->n();
  leaf->Insert(lo, k, r, 0);
  file_->MarkDirty(*leaf);
  if (new_last && !path.empty()) {
    VND_RETURN_IF_ERROR(FixSeparators(path, path.size(), *leaf));
  }
  if (LeafBytes(codec_, *leaf) > kPageSize) return SplitLeaf(path, leaf);
  return Status::Ok();
}

Status CdxTagImpl::RemoveNode(std::vector<Step>& path, size_t level,
                              std::shared_ptr<Node> node) {
  // `node` (at depth level > 0) is empty: unlink it and drop its entry.
  if (node->left != kNoPage) {
    VND_ASSIGN_OR_RETURN(auto l, Get(node->left));
    l->right = node->right;
    file_->MarkDirty(*l);
  }
  if (node->right != kNoPage) {
    VND_ASSIGN_OR_RETURN(auto r, Get(node->right));
    r->left = node->left;
    file_->MarkDirty(*r);
  }
  VND_RETURN_IF_ERROR(file_->FreePage(node->offset));
  Step& up = path[level - 1];
  Node& parent = *up.node;
  const bool was_last = up.idx == parent.n() - 1;
  parent.Erase(up.idx);
  file_->MarkDirty(parent);
  if (parent.n() == 0) {
    if (level - 1 == 0) {
      // The whole tree emptied: the root becomes an empty leaf.
      parent.leaf = true;
      parent.children.clear();
      return Status::Ok();
    }
    return RemoveNode(path, level - 1, up.node);
  }
  if (was_last) return FixSeparators(path, level - 1, parent);
  return Status::Ok();
}

Status CdxTagImpl::CollapseRoot() {
  for (;;) {
    VND_ASSIGN_OR_RETURN(auto root, Get(root_));
    if (root->leaf || root->n() != 1) return Status::Ok();
    VND_ASSIGN_OR_RETURN(auto child, Get(root->children[0]));
    child->root = true;
    file_->MarkDirty(*child);
    uint32_t old = root_;
    VND_RETURN_IF_ERROR(SetRoot(child->offset));
    VND_RETURN_IF_ERROR(file_->FreePage(old));
  }
}

Status CdxTagImpl::RemoveSorted(const uint8_t* k, uint32_t r) {
  std::vector<Step> path;
  std::shared_ptr<Node> leaf;
  VND_RETURN_IF_ERROR(Descend(k, r, path, leaf));
  int lo = 0, hi = leaf->n();
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (leaf->Compare(mid, k, r) < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo >= leaf->n() || leaf->Compare(lo, k, r) != 0) {
    return NotFound("entry not in index tag " + info_.name);
  }
  const bool was_last = lo == leaf->n() - 1;
  leaf->Erase(lo);
  file_->MarkDirty(*leaf);
  if (path.empty()) return Status::Ok();
  if (leaf->n() == 0) {
    VND_RETURN_IF_ERROR(RemoveNode(path, path.size(), leaf));
  } else if (was_last) {
    VND_RETURN_IF_ERROR(FixSeparators(path, path.size(), *leaf));
  }
  return CollapseRoot();
}

Status CdxTagImpl::FreeTree() {
  std::vector<uint32_t> todo{root_}, pages;
  while (!todo.empty()) {
    uint32_t off = todo.back();
    todo.pop_back();
    VND_ASSIGN_OR_RETURN(auto node, Get(off));
    pages.push_back(off);
    if (pages.size() > file_->file_end_ / kPageSize) {
      return Corrupt(file_->path_ + ": loop in tag " + info_.name);
    }
    if (!node->leaf) todo.insert(todo.end(), node->children.begin(), node->children.end());
  }
  for (uint32_t off : pages) VND_RETURN_IF_ERROR(file_->FreePage(off));
  root_ = kNoPage;
  return Status::Ok();
}

Status CdxTagImpl::NewEmptyRoot() {
  VND_ASSIGN_OR_RETURN(auto root, file_->NewNode(*this, true));
  root->root = true;
  return SetRoot(root->offset);
}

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

Status CdxTagImpl::LoadCounts() {
  if (counts_generation_ == file_->generation_) return Status::Ok();
  leaves_.clear();
  before_.clear();
  leaf_index_.clear();
  total_ = 0;
  VND_ASSIGN_OR_RETURN(Pos p, Edge(false));
  if (p.leaf) {
    const bool was_passing = file_->passing_through_;
    file_->passing_through_ = file_->update_depth_ == 0;
    struct Restore {
      bool& flag;
      bool was;
      ~Restore() { flag = was; }
    } restore{file_->passing_through_, was_passing};
    std::shared_ptr<Node> leaf = p.leaf;
    for (;;) {
      leaf_index_[leaf->offset] = leaves_.size();
      leaves_.push_back(leaf->offset);
      before_.push_back(total_);
      total_ += uint32_t(leaf->n());
      if (leaves_.size() > file_->file_end_ / kPageSize) {
        return Corrupt(file_->path_ + ": loop in tag " + info_.name);
      }
      VND_ASSIGN_OR_RETURN(Pos next, StepNext(Pos{leaf, leaf->n() - 1}));
      if (!next.leaf) break;
      leaf = next.leaf;
    }
  }
  counts_generation_ = file_->generation_;
  return Status::Ok();
}

// The number of entries as the leaves' headers give it, walking the leaf
// level through its sibling links over pages read straight from the file in
// blocks of 256 KB (a tree written by a build lies in order, so the blocks
// follow one another): no leaf is decoded or kept. Only outside updates,
// whose pages are on disk; the caller's Read repeats it when another
// process changed the file meanwhile.
Result<uint32_t> CdxTagImpl::CountFromLeafHeaders() {
  VND_ASSIGN_OR_RETURN(Pos p, Edge(false));
  if (!p.leaf) return uint32_t{0};
  constexpr uint32_t kBlock = 256 * 1024;
  std::vector<uint8_t> block;
  uint32_t block_at = 0;
  uint32_t off = p.leaf->offset, before = kNoPage;
  uint64_t total = 0;
  for (uint32_t leaves = 0; off != kNoPage; ++leaves) {
    if (!ValidPage(off, file_->file_end_) || leaves > file_->file_end_ / kPageSize) {
      return Corrupt(file_->path_ + ": broken leaf chain in tag " + info_.name);
    }
    if (block.empty() || off < block_at || off + kPageSize > block_at + block.size()) {
      block_at = off;
      block.resize(std::min(kBlock, file_->file_end_ - off));
      VND_RETURN_IF_ERROR(file_->ReadAt(block_at, block.data(), block.size()));
    }
    const uint8_t* page = block.data() + (off - block_at);
    if (!(Le16(page) & 2) || Le32(page + 4) != before) {
      return Corrupt(file_->path_ + ": broken leaf chain in tag " + info_.name);
    }
    total += Le16(page + 2);
    before = off;
    off = Le32(page + 8);
  }
  if (total > UINT32_MAX) return Corrupt(file_->path_ + ": too many entries in tag " + info_.name);
  return uint32_t(total);
}

// The shape of the tree from a sample of its nodes: at each depth up to
// kShapeSamples nodes spread evenly over the level (children of the sampled
// nodes of the depth above), and the path to the last leaf. The sampled
// nodes other than the last of their level give each depth's mean fill
// (the last node of a level is the one a build leaves partly filled); a
// depth whose only sample is that node takes its fill.
Status CdxTagImpl::LoadShape() {
  if (shape_generation_ == file_->generation_) return Status::Ok();
  unit_.clear();
  last_n_.clear();
  VND_ASSIGN_OR_RETURN(auto root, Get(root_));
  std::shared_ptr<Node> node = root;
  for (;;) {
    last_n_.push_back(node->n());
    if (node->leaf) break;
    if (node->n() == 0 || int(last_n_.size()) >= kMaxDepth) {
      return Corrupt(file_->path_ + ": bad interior node in tag " + info_.name);
    }
    VND_ASSIGN_OR_RETURN(node, Get(node->children[node->n() - 1]));
  }
  const size_t leaf_depth = last_n_.size() - 1;
  std::vector<double> mean(leaf_depth + 1, 0.0);
  std::vector<std::shared_ptr<Node>> level{root};
  for (size_t depth = 1; depth <= leaf_depth; ++depth) {
    std::vector<uint32_t> below;
    for (const auto& up : level) below.insert(below.end(), up->children.begin(), up->children.end());
    const size_t take = std::min(below.size(), kShapeSamples);
    std::vector<std::shared_ptr<Node>> next;
    double sum = 0;
    int met = 0;
    for (size_t j = 0; j < take; ++j) {
      VND_ASSIGN_OR_RETURN(auto n, Get(below[j * below.size() / take]));
      if (n->leaf != (depth == leaf_depth) || n->n() == 0) {
        return Corrupt(file_->path_ + ": uneven tree in tag " + info_.name);
      }
      if (n->right != kNoPage) {
        sum += n->n();
        ++met;
      }
      next.push_back(std::move(n));
    }
    mean[depth] = met > 0 ? sum / met : double(last_n_[depth]);
    level = std::move(next);
  }
  unit_.assign(leaf_depth + 1, 1.0);
  for (size_t depth = leaf_depth; depth-- > 0;) unit_[depth] = mean[depth + 1] * unit_[depth + 1];
  shape_generation_ = file_->generation_;
  return Status::Ok();
}

// Every node before the last one of its level taken as holding the mean
// entries of its depth: exact for a tree whose leaves hold alike.
double CdxTagImpl::EstimatedCount() const {
  const size_t leaf_depth = last_n_.size() - 1;
  double count = last_n_[leaf_depth];
  for (size_t depth = 0; depth < leaf_depth; ++depth) {
    count += (last_n_[depth] - 1) * unit_[depth];
  }
  return count;
}

// Checks one tag completely; counts its pages.
Status CdxTagImpl::CheckTree(uint32_t& pages, uint32_t record_count) {
  const std::string where = file_->path_ + ": tag " + info_.name + ": ";
  std::vector<uint32_t> level{root_};
  std::vector<uint8_t> bound;  // separators of the level above
  std::vector<uint32_t> bound_rec;
  bool first_level = true;
  for (int depth = 0; depth < kMaxDepth; ++depth) {
    std::vector<uint32_t> below;
    std::vector<uint8_t> below_keys;
    std::vector<uint32_t> below_recs;
    std::shared_ptr<Node> prev;
    bool leaves = false;
    for (size_t j = 0; j < level.size(); ++j) {
      VND_ASSIGN_OR_RETURN(auto node, Get(level[j]));
      ++pages;
      if (pages > file_->file_end_ / kPageSize) return Corrupt(where + "loop");
      if (node->root != first_level) return Corrupt(where + "root flag wrong");
      if (j == 0) leaves = node->leaf;
      if (node->leaf != leaves) return Corrupt(where + "leaves at different depths");
      if (node->n() == 0 && !(first_level && node->leaf)) {
        return Corrupt(where + "empty node");
      }
      uint32_t want_left = j == 0 ? kNoPage : level[j - 1];
      uint32_t want_right = j + 1 == level.size() ? kNoPage : level[j + 1];
      if (node->left != want_left || node->right != want_right) {
        return Corrupt(where + "sibling links wrong");
      }
      if (prev && prev->n() > 0 && node->n() > 0 &&
          node->Compare(0, prev->key(prev->n() - 1), prev->recnos.back()) <= 0) {
        return Corrupt(where + "entries out of order");
      }
      if (!first_level && node->n() > 0 &&
          node->Compare(node->n() - 1, bound.data() + j * codec_.key_len,
                        bound_rec[j]) != 0) {
        return Corrupt(where + "separator differs from its child");
      }
      if (node->leaf && record_count != UINT32_MAX) {
        for (uint32_t recno : node->recnos) {
          if (recno == 0 || recno > record_count) {
            return Corrupt(where + "entry for record " + std::to_string(recno) +
                           " past the end of the table");
          }
        }
      } else if (!node->leaf) {
        below.insert(below.end(), node->children.begin(), node->children.end());
        below_keys.insert(below_keys.end(), node->keys.begin(), node->keys.end());
        below_recs.insert(below_recs.end(), node->recnos.begin(), node->recnos.end());
      }
      prev = node;
    }
    if (leaves) return Status::Ok();
    level = std::move(below);
    bound = std::move(below_keys);
    bound_rec = std::move(below_recs);
    first_level = false;
  }
  return Corrupt(where + "tree too deep");
}

// ---- File --------------------------------------------------------------------

Result<CdxTagInfo> CdxFileImpl::ReadTagHeader(uint32_t off, uint32_t& root) {
  const std::string where = path_ + ": tag header at " + std::to_string(off) + ": ";
  if (off % kPageSize != 0 || off < kHeaderSize + kPageSize ||
      off + kHeaderSize > file_end_) {
    return Corrupt(where + "out of the file");
  }
  uint8_t h[kHeaderSize];
  VND_RETURN_IF_ERROR(ReadAt(off, h, kHeaderSize));
  CdxTagInfo info;
  root = Le32(h);
  info.key_len = Le16(h + 12);
  const uint8_t opts = h[14];
  if (std::memcmp(h + kMarkerOffset, kTagMarker, 7) != 0) {
    return Corrupt(where + "not written by this program");
  }
  info.key_type = char(h[23]);
  if ((opts & (kOptCompact | kOptCompound)) != (kOptCompact | kOptCompound)) {
    return Corrupt(where + "not a compact compound index tag");
  }
  bool len_ok = false;
  switch (info.key_type) {
    case 'C': len_ok = info.key_len >= 1 && info.key_len <= kCdxMaxKeyLength; break;
    case 'N': case 'D': len_ok = info.key_len == 8; break;
    case 'L': len_ok = info.key_len == 1; break;
    default: break;
  }
  if (!len_ok) return Corrupt(where + "bad key type or length");
  if (!ValidPage(root, file_end_)) {
    // A half-changed file is read only for its tag definitions: a root the
    // dead writer had not written yet is of no use to the repair anyway.
    if (!lenient_roots_) return Corrupt(where + "root out of the file");
    root = kNoPage;
  }
  info.unique = (opts & kOptUnique) != 0;
  info.descending = Le16(h + 502) != 0;
  const uint8_t* pool = h + kPageSize;
  const void* nul = std::memchr(pool, 0, kPageSize);
  if (!nul) return Corrupt(where + "bad expression pool");
  size_t klen = static_cast<const uint8_t*>(nul) - pool;
  info.key_expr.assign(reinterpret_cast<const char*>(pool), klen);
  const uint8_t* fpool = pool + klen + 1;
  size_t rest = kPageSize - klen - 1;
  const void* fnul = std::memchr(fpool, 0, rest);
  if (!fnul && rest > 0) return Corrupt(where + "bad expression pool");
  size_t flen = rest == 0 ? 0 : static_cast<const uint8_t*>(fnul) - fpool;
  info.for_expr.assign(reinterpret_cast<const char*>(fpool), flen);
  return info;
}

Status CdxFileImpl::WriteTagHeader(uint32_t off, const CdxTagInfo& info,
                                   uint32_t root) {
  uint8_t h[kHeaderSize] = {};
  PutLe32(h, root);
  PutLe32(h + 4, kNoPage);
  PutLe16(h + 12, uint16_t(info.key_len));
  h[14] = kOptCompact | kOptCompound | (info.unique ? kOptUnique : 0) |
          (info.for_expr.empty() ? 0 : kOptFor);
  h[15] = 1;
  std::memcpy(h + kMarkerOffset, kTagMarker, 7);
  h[23] = uint8_t(info.key_type);
  PutLe16(h + 502, info.descending ? 1 : 0);
  const uint16_t klen = uint16_t(info.key_expr.size() + 1);
  const uint16_t flen = uint16_t(info.for_expr.size() + 1);
  PutLe16(h + 504, uint16_t(klen + flen));
  PutLe16(h + 506, flen);
  PutLe16(h + 510, klen);
  std::memcpy(h + kPageSize, info.key_expr.data(), info.key_expr.size());
  std::memcpy(h + kPageSize + klen, info.for_expr.data(), info.for_expr.size());
  return WriteAt(off, h, kHeaderSize);
}

Status CdxFileImpl::Reload() {
  struct stat st;
  if (fstat(fd_, &st) != 0) return ErrnoStatus("reading " + path_, errno);
  if (st.st_size < off_t(kHeaderSize + kPageSize) || st.st_size % kPageSize != 0 ||
      st.st_size > off_t(0xFFFFFE00u)) {
    return Corrupt(path_ + ": not a compound index file (size)");
  }
  file_end_ = uint32_t(st.st_size);
  uint8_t h[kPageSize];
  VND_RETURN_IF_ERROR(ReadAt(0, h, kPageSize));
  if (Le16(h + 12) != kCdxMaxTagName ||
      (h[14] & (kOptCompact | kOptCompound)) != (kOptCompact | kOptCompound)) {
    return Corrupt(path_ + ": not a compound index file");
  }
  if (std::memcmp(h + kMarkerOffset, kFileMarker, 7) != 0) {
    return Corrupt(path_ + ": compound index not written by this program");
  }
  if (Le32(h + 24) != CollationChecksum()) {
    return Corrupt(path_ + ": index ordered by another collation");
  }
  free_head_ = Le32(h + 4);
  if (free_head_ != kNoPage && !ValidPage(free_head_, file_end_)) {
    return Corrupt(path_ + ": bad free list");
  }
  if (!dir_) {
    dir_ = std::make_unique<CdxTagImpl>(this, 0);
    dir_->codec_ = KeyCodec::For('C', kCdxMaxTagName, false);
    dir_->info_.key_len = kCdxMaxTagName;
    dir_->info_.name = "(directory)";
  }
  dir_->root_ = Le32(h);
  if (!ValidPage(dir_->root_, file_end_)) return Corrupt(path_ + ": bad tag directory");

  // Directory entries: (name, header offset) in name order.
  struct Found {
    std::string name;
    uint32_t header;
  };
  std::vector<Found> found;
  VND_ASSIGN_OR_RETURN(Pos p, dir_->Edge(false));
  while (p.leaf) {
    CdxEntry e = dir_->EntryAt(p);
    found.push_back({TrimRight(e.key), e.recno});
    if (found.size() > file_end_ / kPageSize) return Corrupt(path_ + ": loop in tag directory");
    VND_ASSIGN_OR_RETURN(p, dir_->StepNext(p));
  }
  std::sort(found.begin(), found.end(),
            [](const Found& a, const Found& b) { return a.header < b.header; });

  // Every tag header is read before any handle moves: a read that fails
  // half-way (another process changing the file) leaves the live handles
  // where they were, so a CdxTag* handed out stays valid.
  struct Loaded {
    CdxTagInfo info;
    uint32_t header;
    uint32_t root;
  };
  std::vector<Loaded> loaded;
  loaded.reserve(found.size());
  for (const Found& f : found) {
    uint32_t root = 0;
    VND_ASSIGN_OR_RETURN(CdxTagInfo info, ReadTagHeader(f.header, root));
    info.name = f.name;
    loaded.push_back({std::move(info), f.header, root});
  }
  std::vector<std::unique_ptr<CdxTag>> now;
  now.reserve(loaded.size());
  for (Loaded& l : loaded) {
    std::unique_ptr<CdxTag> handle;
    for (auto& t : tags_) {
      if (t && t->impl_->header_ == l.header && t->impl_->info_.name == l.info.name) {
        handle = std::move(t);
        break;
      }
    }
    if (!handle) {
      handle.reset(new CdxTag(std::make_unique<CdxTagImpl>(this, l.header)));
    }
    CdxTagImpl& t = *handle->impl_;
    t.info_ = std::move(l.info);
    t.codec_ = KeyCodec::For(t.info_.key_type, t.info_.key_len, true);
    t.root_ = l.root;
    now.push_back(std::move(handle));
  }
  for (auto& t : tags_) {
    if (!t) continue;
    t->impl_->dropped_ = true;
    graveyard_.push_back(std::move(t));
  }
  tags_ = std::move(now);
  return Status::Ok();
}

CdxTag* CdxFileImpl::Find(std::string_view name) {
  std::string u = Upper(name);
  for (auto& t : tags_) {
    if (t->impl_->info_.name == u) return t.get();
  }
  return nullptr;
}

Status CdxFileImpl::DropTag(const std::string& name) {
  CdxTag* tag = Find(name);
  if (!tag) return NotFound(path_ + ": no index tag " + name);
  CdxTagImpl& t = *tag->impl_;
  VND_RETURN_IF_ERROR(t.FreeTree());
  std::string key = dir_->SortKey(name, ' ');
  VND_RETURN_IF_ERROR(dir_->RemoveSorted(
      reinterpret_cast<const uint8_t*>(key.data()), t.header_));
  VND_RETURN_IF_ERROR(FreePage(t.header_));
  VND_RETURN_IF_ERROR(FreePage(t.header_ + kPageSize));
  t.dropped_ = true;
  for (auto it = tags_.begin(); it != tags_.end(); ++it) {
    if (it->get() == tag) {
      graveyard_.push_back(std::move(*it));
      tags_.erase(it);
      break;
    }
  }
  return Status::Ok();
}

Result<CdxTag*> CdxFileImpl::AddTag(const CdxTagInfo& given) {
  CdxTagInfo info = given;
  info.name = Upper(info.name);
  if (Find(info.name)) VND_RETURN_IF_ERROR(DropTag(info.name));
  uint32_t header = file_end_;
  file_end_ += kHeaderSize;
  auto handle = std::unique_ptr<CdxTag>(new CdxTag(std::make_unique<CdxTagImpl>(this, header)));
  CdxTagImpl& t = *handle->impl_;
  t.info_ = info;
  t.codec_ = KeyCodec::For(info.key_type, info.key_len, true);
  VND_RETURN_IF_ERROR(WriteTagHeader(header, info, kNoPage));
  VND_RETURN_IF_ERROR(t.NewEmptyRoot());
  std::string key = dir_->SortKey(info.name, ' ');
  VND_RETURN_IF_ERROR(
      dir_->InsertSorted(reinterpret_cast<const uint8_t*>(key.data()), header));
  tags_.push_back(std::move(handle));
  return tags_.back().get();
}

Status CdxFileImpl::BeginRepair() {
  if (read_only_) return PermissionDenied(path_ + ": index opened read-only");
  if (update_depth_ > 0) return Internal(path_ + ": repair inside an update");
  uint32_t c = LoadCounter();
  if (!(c & 1)) return Status::Ok();  // nothing to repair (someone did it)
  VND_RETURN_IF_ERROR(LoadHalfChanged());
  // One update that keeps the counter odd until the rebuilt trees are in.
  update_depth_ = 1;
  update_failed_ = false;
  free_head_dirty_ = false;
  repair_old_end_ = file_end_;
  repairing_ = true;
  // The new version grows at the end of the file and touches no page of
  // the damaged one until FinishRepair.
  free_head_ = kNoPage;
  auto fail = [&](Status s) {
    // The counter stays odd; nothing of the damaged version was touched.
    update_depth_ = 0;
    repairing_ = false;
    left_odd_ = counter_;
    DropCache();
    loaded_ = false;
    return s;
  };
  Result<std::shared_ptr<Node>> root = NewNode(*dir_, true);
  if (!root.ok()) return fail(root.status());
  (*root)->root = true;
  dir_->root_ = (*root)->offset;
  // Tag headers stay where they are (their definitions are intact, and
  // other processes know the tags by them); only their roots change.
  for (auto& handle : tags_) {
    CdxTagImpl& t = *handle->impl_;
    Status s = t.NewEmptyRoot();
    std::string key = dir_->SortKey(t.info_.name, ' ');
    if (s.ok()) s = dir_->InsertSorted(reinterpret_cast<const uint8_t*>(key.data()), t.header_);
    if (!s.ok()) return fail(s);
  }
  return Status::Ok();
}

Result<std::unique_ptr<CdxFileImpl>> CdxFileImpl::OpenFd(const std::string& path,
                                                         bool read_only) {
  auto impl = std::make_unique<CdxFileImpl>();
  impl->path_ = path;
  impl->read_only_ = read_only;
  impl->fd_ = open(path.c_str(), (read_only ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (impl->fd_ < 0) {
    int err = errno;
    if (err == ENOENT) return NotFound(path + ": no such index file");
    return ErrnoStatus("opening " + path, err);
  }
  struct stat st;
  if (fstat(impl->fd_, &st) != 0) return ErrnoStatus("opening " + path, errno);
  if (!S_ISREG(st.st_mode) || st.st_size < off_t(kHeaderSize + kPageSize)) {
    return Corrupt(path + ": not a compound index file");
  }
  void* m = mmap(nullptr, kPageSize, PROT_READ, MAP_SHARED, impl->fd_, 0);
  if (m == MAP_FAILED) return ErrnoStatus("mapping " + path, errno);
  impl->map_ = static_cast<const uint8_t*>(m);
  return impl;
}

// ---- Public classes ----------------------------------------------------------

namespace {

Status CheckKey(const CdxTagImpl& t, std::string_view key, uint32_t recno) {
  if (int(key.size()) != t.codec_.key_len) {
    return InvalidArgument("key of " + std::to_string(key.size()) +
                           " bytes for index tag " + t.info_.name + " of " +
                           std::to_string(t.codec_.key_len));
  }
  if (recno == 0) return InvalidArgument("record number 0 in an index");
  return Status::Ok();
}

}  // namespace

CdxTag::CdxTag(std::unique_ptr<CdxTagImpl> impl) : impl_(std::move(impl)) {}
CdxTag::~CdxTag() = default;

const CdxTagInfo& CdxTag::info() const { return impl_->info_; }

int CdxTag::Compare(std::string_view a, std::string_view b) const {
  return CdxCompareKeys(impl_->info_.key_type, a, b);
}

Status CdxTag::Insert(std::string_view key, uint32_t recno) {
  CdxTagImpl& t = *impl_;
  VND_RETURN_IF_ERROR(CheckKey(t, key, recno));
  return t.file_->Write([&]() -> Status {
    VND_RETURN_IF_ERROR(t.CheckAlive());
    std::string k = t.codec_.ToSort(key);
    return t.InsertSorted(reinterpret_cast<const uint8_t*>(k.data()), recno);
  });
}

Status CdxTag::Remove(std::string_view key, uint32_t recno) {
  CdxTagImpl& t = *impl_;
  VND_RETURN_IF_ERROR(CheckKey(t, key, recno));
  return t.file_->Write([&]() -> Status {
    VND_RETURN_IF_ERROR(t.CheckAlive());
    std::string k = t.codec_.ToSort(key);
    return t.RemoveSorted(reinterpret_cast<const uint8_t*>(k.data()), recno);
  });
}

Status CdxTag::Clear() {
  CdxTagImpl& t = *impl_;
  return t.file_->Write([&]() -> Status {
    VND_RETURN_IF_ERROR(t.CheckAlive());
    VND_RETURN_IF_ERROR(t.FreeTree());
    return t.NewEmptyRoot();
  });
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

// Where a seek lands: the first entry >= (key, recno) (ge), or the last
// entry <= (key, recno). A key longer than the key length is cut and sorts
// after every entry of its cut key.
Result<Pos> CdxTagImpl::SeekPos(std::string_view key, uint32_t recno, bool ge,
                                RawHit* raw) {
  VND_RETURN_IF_ERROR(CheckAlive());
  const bool longer = int(key.size()) > codec_.key_len;
  const size_t n = std::min<size_t>(key.size(), size_t(codec_.key_len));
  seek_key_.resize(codec_.key_len);
  auto* k = reinterpret_cast<uint8_t*>(seek_key_.data());
  codec_.ToSort(reinterpret_cast<const uint8_t*>(key.data()), k, int(n));
  std::memset(k + n, ge ? 0x00 : 0xFF, codec_.key_len - n);
  if (ge) return Locate(k, longer ? UINT32_MAX : recno, longer, raw);
  VND_ASSIGN_OR_RETURN(Pos p, Locate(k, longer ? UINT32_MAX : recno, true));
  if (p.leaf) return StepPrev(p);
  return Edge(true);
}

Result<std::optional<CdxEntry>> CdxTag::SeekGE(std::string_view key, uint32_t recno) {
  CdxTagImpl& t = *impl_;
  return t.file_->Read([&]() -> Result<std::optional<CdxEntry>> {
    CdxTagImpl::RawHit raw;
    VND_ASSIGN_OR_RETURN(Pos p, t.SeekPos(key, recno, true, &raw));
    if (!raw.hit) return t.Remember(p);
    t.RememberRaw(raw);
    return std::optional<CdxEntry>(t.hint_entry_);
  });
}

Result<std::optional<CdxEntry>> CdxTag::SeekLE(std::string_view key, uint32_t recno) {
  CdxTagImpl& t = *impl_;
  return t.file_->Read([&]() -> Result<std::optional<CdxEntry>> {
    VND_ASSIGN_OR_RETURN(Pos p, t.SeekPos(key, recno, false));
    return t.Remember(p);
  });
}

Result<bool> CdxTag::SeekGEInto(std::string_view key, uint32_t recno, CdxEntry& out) {
  return SeekGEInto(key, recno, out.key, out.recno);
}

Result<bool> CdxTag::SeekLEInto(std::string_view key, uint32_t recno, CdxEntry& out) {
  return SeekLEInto(key, recno, out.key, out.recno);
}

Result<bool> CdxTag::SeekGEInto(std::string_view key, uint32_t recno,
                                std::string& out_key, uint32_t& out_recno) {
  CdxTagImpl& t = *impl_;
  return t.file_->Read([&]() -> Result<bool> {
    CdxTagImpl::RawHit raw;
    VND_ASSIGN_OR_RETURN(Pos p, t.SeekPos(key, recno, true, &raw));
    if (raw.hit) {
      t.RememberRaw(raw);
    } else if (!t.Remember(std::move(p), false)) {
      return false;
    }
    out_key.assign(t.hint_entry_.key);
    out_recno = t.hint_entry_.recno;
    return true;
  });
}

Result<bool> CdxTag::SeekLEInto(std::string_view key, uint32_t recno,
                                std::string& out_key, uint32_t& out_recno) {
  CdxTagImpl& t = *impl_;
  return t.file_->Read([&]() -> Result<bool> {
    VND_ASSIGN_OR_RETURN(Pos p, t.SeekPos(key, recno, false));
    if (!t.Remember(std::move(p), false)) return false;
    out_key.assign(t.hint_entry_.key);
    out_recno = t.hint_entry_.recno;
    return true;
  });
}

Result<std::optional<CdxEntry>> CdxTag::First() {
  CdxTagImpl& t = *impl_;
  return t.file_->Read([&]() -> Result<std::optional<CdxEntry>> {
    VND_RETURN_IF_ERROR(t.CheckAlive());
    VND_ASSIGN_OR_RETURN(Pos p, t.Edge(false));
    return t.Remember(p);
  });
}

Result<std::optional<CdxEntry>> CdxTag::Last() {
  CdxTagImpl& t = *impl_;
  return t.file_->Read([&]() -> Result<std::optional<CdxEntry>> {
    VND_RETURN_IF_ERROR(t.CheckAlive());
    VND_ASSIGN_OR_RETURN(Pos p, t.Edge(true));
    return t.Remember(p);
  });
}

Result<std::optional<CdxEntry>> CdxTag::Next(const CdxEntry& e) {
  CdxTagImpl& t = *impl_;
  return t.file_->Read([&]() -> Result<std::optional<CdxEntry>> {
    VND_RETURN_IF_ERROR(t.CheckAlive());
    Pos p;
    if (t.hint_generation_ == t.file_->generation_ && t.hint_entry_ == e) {
      VND_ASSIGN_OR_RETURN(Pos h, t.HintPos());
      VND_ASSIGN_OR_RETURN(p, t.StepNext(h));
    } else {
      std::string k = t.SortKey(e.key, 0x00);
      VND_ASSIGN_OR_RETURN(p, t.Locate(reinterpret_cast<const uint8_t*>(k.data()),
                                       e.recno, true));
    }
    return t.Remember(p);
  });
}

Result<std::optional<CdxEntry>> CdxTag::Prev(const CdxEntry& e) {
  CdxTagImpl& t = *impl_;
  return t.file_->Read([&]() -> Result<std::optional<CdxEntry>> {
    VND_RETURN_IF_ERROR(t.CheckAlive());
    Pos p;
    if (t.hint_generation_ == t.file_->generation_ && t.hint_entry_ == e) {
      VND_ASSIGN_OR_RETURN(Pos h, t.HintPos());
      VND_ASSIGN_OR_RETURN(p, t.StepPrev(h));
    } else {
      std::string k = t.SortKey(e.key, 0x00);
      VND_ASSIGN_OR_RETURN(p, t.Locate(reinterpret_cast<const uint8_t*>(k.data()),
                                       e.recno, false));
      if (p.leaf) {
        VND_ASSIGN_OR_RETURN(p, t.StepPrev(p));
      } else {
        VND_ASSIGN_OR_RETURN(p, t.Edge(true));
      }
    }
    return t.Remember(p);
  });
}

Result<bool> CdxTag::Step(CdxEntry& e, bool forward) {
  return Step(e.key, e.recno, forward);
}

Result<bool> CdxTag::Step(std::string& key, uint32_t& recno, bool forward) {
  CdxTagImpl& t = *impl_;
  if (t.StepInLeaf(key, recno, forward)) return true;
  return t.file_->Read([&]() -> Result<bool> {
    VND_RETURN_IF_ERROR(t.CheckAlive());
    Pos p;
    if (t.hint_generation_ == t.file_->generation_ &&
        t.hint_entry_.recno == recno && t.hint_entry_.key == key) {
      VND_ASSIGN_OR_RETURN(Pos h, t.HintPos());
      VND_ASSIGN_OR_RETURN(p, forward ? t.StepNext(h) : t.StepPrev(h));
    } else {
      std::string k = t.SortKey(key, 0x00);
      VND_ASSIGN_OR_RETURN(p, t.Locate(reinterpret_cast<const uint8_t*>(k.data()),
                                       recno, forward));
      if (!forward) {
        if (p.leaf) {
          VND_ASSIGN_OR_RETURN(p, t.StepPrev(p));
        } else {
          VND_ASSIGN_OR_RETURN(p, t.Edge(true));
        }
      }
    }
    if (!t.Remember(std::move(p), false)) return false;
    key.assign(t.hint_entry_.key);
    recno = t.hint_entry_.recno;
    return true;
  });
}

Result<uint32_t> CdxTag::KeyCount() {
  CdxTagImpl& t = *impl_;
  return t.file_->Read([&]() -> Result<uint32_t> {
    VND_RETURN_IF_ERROR(t.CheckAlive());
    if (t.counts_generation_ == t.file_->generation_) return t.total_;
    if (t.file_->update_depth_ == 0) {
      if (t.raw_generation_ != t.file_->generation_) {
        VND_ASSIGN_OR_RETURN(t.raw_total_, t.CountFromLeafHeaders());
        t.raw_generation_ = t.file_->generation_;
      }
      return t.raw_total_;
    }
    VND_RETURN_IF_ERROR(t.LoadCounts());
    return t.total_;
  });
}

Result<uint32_t> CdxTag::Position(const CdxEntry& e) {
  CdxTagImpl& t = *impl_;
  return t.file_->Read([&]() -> Result<uint32_t> {
    VND_RETURN_IF_ERROR(t.CheckAlive());
    std::string k = t.SortKey(e.key, 0x00);
    VND_ASSIGN_OR_RETURN(Pos p, t.Locate(reinterpret_cast<const uint8_t*>(k.data()),
                                         e.recno, false));
    VND_RETURN_IF_ERROR(t.LoadCounts());
    if (!p.leaf) return t.total_;
    auto it = t.leaf_index_.find(p.leaf->offset);
    if (it == t.leaf_index_.end()) {
      return Corrupt(t.file_->path_ + ": leaf outside the chain in tag " + t.info_.name);
    }
    return t.before_[it->second] + uint32_t(p.idx);
  });
}

namespace {

uint32_t RoundedCount(double v) {
  if (!(v > 0)) return 0;
  if (v >= double(UINT32_MAX)) return UINT32_MAX;
  return uint32_t(std::lround(v));
}

}  // namespace

Result<uint32_t> CdxTag::EstimatedKeyCount() {
  CdxTagImpl& t = *impl_;
  return t.file_->Read([&]() -> Result<uint32_t> {
    VND_RETURN_IF_ERROR(t.CheckAlive());
    VND_RETURN_IF_ERROR(t.LoadShape());
    return RoundedCount(t.EstimatedCount());
  });
}

Result<uint32_t> CdxTag::EstimatedPosition(const CdxEntry& e) {
  CdxTagImpl& t = *impl_;
  return t.file_->Read([&]() -> Result<uint32_t> {
    VND_RETURN_IF_ERROR(t.CheckAlive());
    VND_RETURN_IF_ERROR(t.LoadShape());
    const double count = t.EstimatedCount();
    std::string k = t.SortKey(e.key, 0x00);
    const auto* kp = reinterpret_cast<const uint8_t*>(k.data());
    // At each depth the entries before the one followed, each standing for
    // the entries of its depth; in the leaf the entries before the first
    // one at or after e. Past the last separator of the root: past the end.
    double before = 0;
    uint32_t off = t.root_;
    for (size_t depth = 0; depth < t.unit_.size(); ++depth) {
      VND_ASSIGN_OR_RETURN(auto node, t.Get(off));
      if (node->leaf != (depth + 1 == t.unit_.size())) {
        return Corrupt(t.file_->path_ + ": uneven tree in tag " + t.info_.name);
      }
      int lo = 0, hi = node->n();
      while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (node->Compare(mid, kp, e.recno) < 0) {
          lo = mid + 1;
        } else {
          hi = mid;
        }
      }
      if (node->leaf) {
        before += lo;
        break;
      }
      if (lo == node->n()) return RoundedCount(count);
      before += lo * t.unit_[depth];
      off = node->children[lo];
    }
    return RoundedCount(std::min(before, count));
  });
}

Result<std::optional<CdxEntry>> CdxTag::AtPosition(uint32_t n) {
  CdxTagImpl& t = *impl_;
  return t.file_->Read([&]() -> Result<std::optional<CdxEntry>> {
    VND_RETURN_IF_ERROR(t.CheckAlive());
    VND_RETURN_IF_ERROR(t.LoadCounts());
    if (n >= t.total_) return t.Remember(Pos{});
    size_t j = std::upper_bound(t.before_.begin(), t.before_.end(), n) -
               t.before_.begin() - 1;
    VND_ASSIGN_OR_RETURN(auto leaf, t.Get(t.leaves_[j]));
    int idx = int(n - t.before_[j]);
    if (idx >= leaf->n()) return Corrupt(t.file_->path_ + ": leaf counts changed");
    return t.Remember(Pos{leaf, idx});
  });
}

CdxFile::CdxFile(std::unique_ptr<CdxFileImpl> impl) : impl_(std::move(impl)) {}
CdxFile::~CdxFile() = default;

Result<int> CdxFile::RemoveDeadTemporaries(const std::string& dir) {
  // "<index file>.tmp<digits>": the stem is an index file's name.
  return os::RemoveDeadTemporaries(dir, [](std::string_view stem) {
    if (stem.size() < 5) return false;
    std::string_view ext = stem.substr(stem.size() - 4);
    return ext[0] == '.' && (ext[1] | 0x20) == 'c' && (ext[2] | 0x20) == 'd' &&
           (ext[3] | 0x20) == 'x';
  });
}

Result<CdxPendingFile> CdxPendingFile::Begin(const std::string& target) {
  // The new file is a held temporary: locked by its writer until it has its
  // final name, so that a clean-up (RemoveDeadTemporaries) never takes it.
  VND_ASSIGN_OR_RETURN(os::HeldTemporary held, os::HeldTemporary::Create(target));
  const std::string tmp = held.path();
  const int fd = held.fd();
  uint8_t buf[kHeaderSize + kPageSize] = {};
  PutLe32(buf, kHeaderSize);   // directory root
  PutLe32(buf + 4, kNoPage);   // free list
  PutLe16(buf + 12, kCdxMaxTagName);
  buf[14] = kOptCompact | kOptCompound | kOptDirectory;
  buf[15] = 1;
  std::memcpy(buf + kMarkerOffset, kFileMarker, 7);
  PutLe32(buf + 24, CollationChecksum());
  KeyCodec dir = KeyCodec::For('C', kCdxMaxTagName, false);
  EncodeLeaf(dir, nullptr, nullptr, 0, kNoPage, kNoPage, true, buf + kHeaderSize);
  size_t done = 0;
  while (done < sizeof buf) {
    ssize_t n = write(fd, buf + done, sizeof buf - done);
    if (n < 0 && errno != EINTR) return ErrnoStatus("writing " + tmp, errno);
    if (n > 0) done += size_t(n);
  }
  return CdxPendingFile(std::move(held), target);
}

Status CdxPendingFile::Place() {
  if (held_.fd() < 0) return Internal(target_ + ": placed already");
  // Whatever filled the file wrote through its own descriptions of it;
  // flushing the file's data goes through any of them.
  if (fsync(held_.fd()) != 0) {
    Status s = ErrnoStatus("writing " + held_.path(), errno);
    held_.Discard();
    return s;
  }
  BeforeWrite();
  // The lock goes only after the file has left its name; a failure
  // removes the temporary.
  return held_.Commit(target_);
}

Result<std::unique_ptr<CdxFile>> CdxFile::Create(const std::string& path) {
  // Written beside the old file and renamed into place, so processes that
  // have the old file open keep reading it.
  VND_ASSIGN_OR_RETURN(CdxPendingFile pending, CdxPendingFile::Begin(path));
  VND_RETURN_IF_ERROR(pending.Place());
  return Open(path, false);
}

Result<std::unique_ptr<CdxFile>> CdxFile::Open(const std::string& path, bool read_only,
                                               bool writers_locked_out) {
  VND_ASSIGN_OR_RETURN(auto impl, CdxFileImpl::OpenFd(path, read_only));
  if (writers_locked_out && (impl->LoadCounter() & 1)) {
    VND_RETURN_IF_ERROR(impl->LoadHalfChanged());
  } else {
    VND_RETURN_IF_ERROR(impl->Read([] { return Status::Ok(); }));
  }
  return std::unique_ptr<CdxFile>(new CdxFile(std::move(impl)));
}

const std::string& CdxFile::path() const { return impl_->path_; }
bool CdxFile::read_only() const { return impl_->read_only_; }

std::vector<CdxTag*> CdxFile::tags() {
  std::vector<CdxTag*> v;
  for (auto& t : impl_->tags_) v.push_back(t.get());
  return v;
}

CdxTag* CdxFile::FindTag(std::string_view name) { return impl_->Find(name); }

Result<CdxTag*> CdxFile::AddTag(const CdxTagInfo& info) {
  const std::string& name = info.name;
  bool name_ok = !name.empty() && int(name.size()) <= kCdxMaxTagName &&
                 !(name[0] >= '0' && name[0] <= '9');
  for (char c : name) {
    name_ok = name_ok && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '_');
  }
  if (!name_ok) return InvalidArgument("bad index tag name \"" + name + "\"");
  bool len_ok = false;
  switch (info.key_type) {
    case 'C': len_ok = info.key_len >= 1 && info.key_len <= kCdxMaxKeyLength; break;
    case 'N': case 'D': len_ok = info.key_len == 8; break;
    case 'L': len_ok = info.key_len == 1; break;
    default: break;
  }
  if (!len_ok) {
    return InvalidArgument("bad key type or length for index tag " + name);
  }
  if (info.key_expr.empty() || info.key_expr.size() + info.for_expr.size() + 2 > kPageSize ||
      info.key_expr.find('\0') != std::string::npos ||
      info.for_expr.find('\0') != std::string::npos) {
    return InvalidArgument("bad key or FOR expression for index tag " + name);
  }
  CdxTag* added = nullptr;
  VND_RETURN_IF_ERROR(impl_->Write([&]() -> Status {
    VND_ASSIGN_OR_RETURN(added, impl_->AddTag(info));
    return Status::Ok();
  }));
  return added;
}

Status CdxFile::DropTag(std::string_view name) {
  std::string u = Upper(name);
  return impl_->Write([&]() -> Status { return impl_->DropTag(u); });
}

Status CdxFile::Refresh() {
  return impl_->Read([] { return Status::Ok(); });
}

Status CdxFile::Flush() {
  if (fdatasync(impl_->fd_) != 0) return ErrnoStatus("flushing " + impl_->path_, errno);
  return Status::Ok();
}

Status CdxFile::Check(uint32_t record_count) {
  return impl_->Read([&]() -> Status {
    uint32_t pages = 2;  // the file header
    // The directory's entries are tag headers, not records.
    VND_RETURN_IF_ERROR(impl_->dir_->CheckTree(pages, UINT32_MAX));
    for (auto& t : impl_->tags_) {
      pages += 2;
      VND_RETURN_IF_ERROR(t->impl_->CheckTree(pages, record_count));
    }
    // Every other page must be on the free list.
    uint32_t free_pages = 0;
    for (uint32_t off = impl_->free_head_; off != kNoPage;) {
      if (!ValidPage(off, impl_->file_end_) ||
          ++free_pages > impl_->file_end_ / kPageSize) {
        return Corrupt(impl_->path_ + ": bad free list");
      }
      uint8_t b[4];
      VND_RETURN_IF_ERROR(impl_->ReadAt(off, b, 4));
      off = Le32(b);
    }
    if (pages + free_pages != impl_->file_end_ / kPageSize) {
      return Corrupt(impl_->path_ + ": " +
                     std::to_string(impl_->file_end_ / kPageSize - pages - free_pages) +
                     " pages lost or shared");
    }
    return Status::Ok();
  });
}

Status CdxFile::BeginUpdate() { return impl_->Begin(); }
Status CdxFile::EndUpdate(bool completed) {
  if (!completed && impl_->update_depth_ > 0) impl_->update_failed_ = true;
  return impl_->End();
}
bool CdxFile::HalfChanged() const { return impl_->HalfChanged(); }

size_t CdxFile::KeptPages() const {
  return impl_->pages_.Kept() + impl_->cache_.size();
}
Status CdxFile::BeginRepair() { return impl_->BeginRepair(); }

}  // namespace vendarim::dbf
