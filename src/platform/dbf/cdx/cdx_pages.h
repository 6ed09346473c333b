#pragma once
// The pages of an index file held in memory by one handle (internal to the
// cdx library): the raw pages it read, direct-mapped by page number, and the
// last few leaves it decoded outside an update.
//
// Contract. Every page kept here belongs to one value of the file's change
// counter: the owner (CdxFileImpl) clears both whenever the counter moved
// (DropCache) and forgets every page it writes itself. Neither checks the
// counter on its own. Memory: one limit for every open index file of the
// program (cdx_internal::PageCacheLimit), reserved but not touched until
// pages come in; the ring reuses a node only once nobody else holds it.
// Not thread-safe.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

#include "dbf/cdx/cdx_node.h"

namespace vendarim::dbf::cdx_internal {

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

}  // namespace vendarim::dbf::cdx_internal
