#pragma once
// The inside of an open index file (internal to the cdx library): the file
// handle with its caches and change protocol (CdxFileImpl) and one tag's
// tree (CdxTagImpl). Its code lies in files along its jobs:
//   cdx.cpp         the file: header, tag directory, opening, the update
//                   protocol (Begin/End, the change counter), repair, check
//   cdx_walk.cpp    reads: locate, seek, step, first/last, counts, estimates
//   cdx_change.cpp  insert and remove (splits, merges, root growth), pages
//                   allocated and freed
//   cdx_build.cpp   a whole tree written bottom-up from sorted entries
// cdx_pages.h holds the page cache and the ring of decoded leaves.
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

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "dbf/cdx/cdx.h"
#include "dbf/cdx/cdx_node.h"
#include "dbf/cdx/cdx_pages.h"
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
using cdx_internal::LeafRing;
using cdx_internal::PageCache;

namespace cdx_internal {

inline constexpr uint32_t kHeaderSize = 2 * kPageSize;
inline constexpr uint32_t kCounterOffset = 8;
inline constexpr uint32_t kMarkerOffset = 16;
inline constexpr char kFileMarker[] = "VNDCDX1";  // + collation checksum at 24
inline constexpr char kTagMarker[] = "VNDTAG1";   // + key type at 23
inline constexpr uint8_t kOptUnique = 1, kOptFor = 8, kOptCompact = 32,
                  kOptCompound = 64, kOptDirectory = 128;
inline constexpr size_t kMaxCachedNodes = 1 << 13;
inline constexpr int kMaxDepth = 32;
// Nodes per depth the estimates of a tag's shape read.
inline constexpr size_t kShapeSamples = 128;

inline bool ValidPage(uint32_t p, uint32_t file_end) {
  return p % kPageSize == 0 && p >= kHeaderSize && p + kPageSize <= file_end;
}

}  // namespace cdx_internal

using cdx_internal::kCounterOffset;
using cdx_internal::kFileMarker;
using cdx_internal::kHeaderSize;
using cdx_internal::kMarkerOffset;
using cdx_internal::kMaxCachedNodes;
using cdx_internal::kMaxDepth;
using cdx_internal::kOptCompact;
using cdx_internal::kOptCompound;
using cdx_internal::kOptDirectory;
using cdx_internal::kOptFor;
using cdx_internal::kOptUnique;
using cdx_internal::kShapeSamples;
using cdx_internal::kTagMarker;
using cdx_internal::ValidPage;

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

  // The last entry handed out, so that a Step from it needs no search.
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
  // After a read succeeded: the hint's entry to the caller's buffers when
  // `found` (a read repeated after a change gives its result only here, so
  // every attempt starts from what the caller asked). Returns found.
  bool HandOut(bool found, std::string& key, uint32_t& recno) const {
    if (found) {
      key.assign(hint_entry_.key);
      recno = hint_entry_.recno;
    }
    return found;
  }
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

  Result<uint32_t> AllocPage();
  Result<std::shared_ptr<Node>> NewNode(const CdxTagImpl& t, bool leaf);
  Status FreePage(uint32_t off);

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

  Status Begin();
  Status End();
  Status FinishRepair();
  Status LoadHalfChanged();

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

// InvalidArgument for a key of the wrong length or record number 0.
inline Status CheckKey(const CdxTagImpl& t, std::string_view key, uint32_t recno) {
  if (int(key.size()) != t.codec_.key_len) {
    return InvalidArgument("key of " + std::to_string(key.size()) +
                           " bytes for index tag " + t.info_.name + " of " +
                           std::to_string(t.codec_.key_len));
  }
  if (recno == 0) return InvalidArgument("record number 0 in an index");
  return Status::Ok();
}

}  // namespace vendarim::dbf
