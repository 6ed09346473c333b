#pragma once
// Pages of a compound index file and their decoded form (internal to the
// cdx library). docs/formats/cdx.md describes the bytes.
//
// A decoded node keeps its keys in "sort space": for character tags every
// byte is replaced by its collation weight, so that memcmp of two keys gives
// the collation order; numeric, date and logical keys are kept as stored.
// Encoding maps the weights back to the stored bytes.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace vendarim::dbf::cdx_internal {

inline constexpr uint32_t kPageSize = 512;
inline constexpr uint32_t kNoPage = 0xFFFFFFFFu;
inline constexpr int kLeafHeader = 24;
inline constexpr int kInteriorHeader = 12;

// Little- and big-endian fields.
inline uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
         (uint32_t(p[3]) << 24);
}
inline uint32_t Be32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) |
         (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline void PutLe16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline void PutBe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}

// How the keys of one tree are stored.
struct KeyCodec {
  int key_len = 0;
  bool collated = false;    // character tag: translate through the weights
  uint8_t pad_stored = 0;   // byte counted by the trailing count (' ' or 0)
  uint8_t pad_sort = 0;     // the same byte in sort space

  const uint8_t* to_sort = nullptr;    // weight of each byte (collated)
  const uint8_t* to_stored = nullptr;  // byte of each weight (collated)

  static KeyCodec For(char key_type, int key_len, bool collated);
  void ToSort(const uint8_t* stored, uint8_t* sort, int n) const {
    if (!collated) {
      std::memcpy(sort, stored, n);
      return;
    }
    Translate(to_sort, stored, sort, n);
  }
  [[gnu::always_inline]] void ToStored(const uint8_t* sort, uint8_t* stored,
                                        int n) const {
    if (!collated) {
      std::memcpy(stored, sort, n);
      return;
    }
    Translate(to_stored, sort, stored, n);
  }
  // to[i] = table[from[i]], four bytes a round (every seek and step
  // translates a key).
  [[gnu::always_inline]] static void Translate(const uint8_t* table, const uint8_t* from,
                        uint8_t* to, int n) {
    int i = 0;
    for (; i + 4 <= n; i += 4) {
      const uint8_t a = table[from[i]], b = table[from[i + 1]],
                    c = table[from[i + 2]], d = table[from[i + 3]];
      to[i] = a;
      to[i + 1] = b;
      to[i + 2] = c;
      to[i + 3] = d;
    }
    for (; i < n; ++i) to[i] = table[from[i]];
  }
  std::string ToSort(std::string_view stored) const;
  std::string ToStored(const uint8_t* sort) const;
  // Largest number of entries in an interior node.
  int InteriorCapacity() const { return (kPageSize - kInteriorHeader) / (key_len + 8); }
};

// Keys are compared eight bytes a word, inline: the searches, the steps
// and the decoding of a leaf compare keys more than anything. A key of
// eight bytes or more that is not whole words ends with the word of its
// last eight bytes, which overlaps the word before; the bytes they share
// are equal by then.

inline uint64_t KeyWord(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// The order of two different words read little-endian from keys.
inline int WordOrder(uint64_t x, uint64_t y) {
  return __builtin_bswap64(x) < __builtin_bswap64(y) ? -1 : 1;
}

// <0, 0, >0 as memcmp gives for n bytes.
[[gnu::always_inline]] inline int CompareKeyBytes(const uint8_t* a, const uint8_t* b, int n) {
  if constexpr (std::endian::native == std::endian::little) {
    if (n >= 8) {
      for (int i = 0; i + 8 <= n; i += 8) {
        const uint64_t x = KeyWord(a + i), y = KeyWord(b + i);
        if (x != y) return WordOrder(x, y);
      }
      if (n % 8 == 0) return 0;
      const uint64_t x = KeyWord(a + n - 8), y = KeyWord(b + n - 8);
      return x == y ? 0 : WordOrder(x, y);
    }
  }
  return std::memcmp(a, b, size_t(n));
}

// The first of n bytes where a and b differ, n when they are equal.
[[gnu::always_inline]] inline int FirstDifference(const uint8_t* a, const uint8_t* b, int n) {
  if constexpr (std::endian::native == std::endian::little) {
    if (n >= 8) {
      for (int i = 0; i + 8 <= n; i += 8) {
        const uint64_t d = KeyWord(a + i) ^ KeyWord(b + i);
        if (d != 0) return i + std::countr_zero(d) / 8;
      }
      if (n % 8 == 0) return n;
      const uint64_t d = KeyWord(a + n - 8) ^ KeyWord(b + n - 8);
      return d != 0 ? n - 8 + std::countr_zero(d) / 8 : n;
    }
  }
  int i = 0;
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

struct Node {
  uint32_t offset = 0;
  bool leaf = true;
  bool root = false;
  uint32_t left = kNoPage;
  uint32_t right = kNoPage;
  int key_len = 0;
  const KeyCodec* codec = nullptr;  // of the tree the node belongs to
  std::vector<uint8_t> keys;        // n * key_len, sort space
  std::vector<uint32_t> recnos;     // n
  std::vector<uint32_t> children;   // n, interior only

  int n() const { return int(recnos.size()); }
  const uint8_t* key(int i) const { return keys.data() + size_t(i) * key_len; }
  uint8_t* key(int i) { return keys.data() + size_t(i) * key_len; }
  // Entry i against (k, r): <0, 0, >0.
  int Compare(int i, const uint8_t* k, uint32_t r) const {
    int c = CompareKeyBytes(key(i), k, key_len);
    if (c != 0) return c;
    return recnos[i] < r ? -1 : (recnos[i] > r ? 1 : 0);
  }
  // The first slot whose entry is not below (k, r) (with `past`, not at or
  // below it); n() when there is none.
  int Bound(const uint8_t* k, uint32_t r, bool past = false) const {
    int lo = 0, hi = n();
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      const int c = Compare(mid, k, r);
      if (c < 0 || (past && c == 0)) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    return lo;
  }
  void Insert(int i, const uint8_t* k, uint32_t r, uint32_t child);
  void Erase(int i);
  // Moves entries [from, n) to the (empty) node `to`.
  void MoveTail(int from, Node& to);
};

// Reads a page. `file_end` bounds every page pointer found in it.
Status DecodeNode(const uint8_t* page, uint32_t offset, const KeyCodec& codec,
                  uint32_t file_end, Node& out);

// How many decoded nodes reads may keep, all open files together. Below it
// every leaf a read visits is decoded once and kept; at it, further leaves
// are scanned raw (ScanLeaf) or decoded into a small ring. Tests lower it
// to reach the raw path with small files.
inline size_t& DecodedNodeLimit() {
  static size_t limit = 4096;
  return limit;
}

// How many raw pages the page caches of all open files may reserve
// together (16 MB). A power of two; tests lower it.
inline uint32_t& PageCacheLimit() {
  static uint32_t limit = 1u << 15;
  return limit;
}

// Where a search for (k, r) ends in one leaf page, found by decoding its
// entries only up to there: idx is the first entry >= (k, r) (> when
// strict), n when there is none; key (into buf, sort space) and recno are
// that entry's. The layout of the entries scanned is checked as DecodeNode
// checks it; their order and the rest of the page are not (DecodeNode
// checks them when the leaf is walked).
struct LeafScan {
  int n = 0;
  int idx = 0;
  uint32_t left = kNoPage, right = kNoPage;
  const uint8_t* key = nullptr;
  uint32_t recno = 0;
  uint8_t buf[240];
};
Status ScanLeaf(const uint8_t* page, uint32_t offset, const KeyCodec& codec,
                uint32_t file_end, const uint8_t* k, uint32_t r, bool strict,
                LeafScan& out);

// Bytes a leaf holding entries [from, to) of these arrays needs.
size_t LeafBytes(const KeyCodec& codec, const uint8_t* keys,
                 const uint32_t* recnos, int from, int to);
inline size_t LeafBytes(const KeyCodec& codec, const Node& node) {
  return LeafBytes(codec, node.keys.data(), node.recnos.data(), 0, node.n());
}

// Writes a leaf page; false (page unusable) when the entries do not fit.
bool EncodeLeaf(const KeyCodec& codec, const uint8_t* keys,
                const uint32_t* recnos, int n, uint32_t left, uint32_t right,
                bool root, uint8_t* page);

// Packs entries given in ascending order into leaf pages, each page as
// full as it goes: for the entries of each page the same bytes EncodeLeaf
// writes, without a pass over them per page. The bulk build's leaf writer.
class LeafPacker {
 public:
  explicit LeafPacker(const KeyCodec& codec);

  // Starts a page at `page` (kPageSize bytes, the packer's until Finish).
  void Start(uint8_t* page);
  // Adds (k, r) (sort space) to the page; false, with nothing added, when
  // the page has entries and this one does not fit beside them. The packer
  // reads the key of the last entry added again: it must stay where it is
  // until the next call (KeepLast moves it into the packer).
  [[gnu::always_inline]] bool Add(const uint8_t* k, uint32_t r) {
    const int kl = codec_.key_len;
    const int trail = TrailingPad(k);
    int dup = 0;
    if (n_ > 0) dup = std::min(FirstDifference(last_, k, kl), kl - trail);
    const uint32_t max_rec = std::max(max_rec_, r);
    const int len = kl - trail - dup;
    if (n_ > 0) {
      const int bytes = (std::bit_width(std::max<uint32_t>(max_rec, 1)) +
                         2 * count_bits_ + 7) / 8;
      if (kLeafHeader + (n_ + 1) * bytes + (int(kPageSize) - data_) + len >
          int(kPageSize)) {
        return false;
      }
    }
    data_ -= len;
    codec_.ToStored(k + dup, page_ + data_, len);
    last_ = k;
    recnos_[n_] = r;
    dups_[n_] = uint8_t(dup);
    trails_[n_] = uint8_t(trail);
    ++n_;
    max_rec_ = max_rec;
    return true;
  }
  // Copies the key of the last entry into the packer, for a caller whose
  // keys are about to move.
  void KeepLast() {
    if (last_ == nullptr || last_ == kept_) return;
    std::memcpy(kept_, last_, size_t(codec_.key_len));
    last_ = kept_;
  }
  // Writes the page's header and entry fields.
  void Finish(uint32_t left, uint32_t right, bool root);

  int n() const { return n_; }
  // The last entry added (its key in sort space).
  const uint8_t* last_key() const { return last_; }
  uint32_t last_recno() const { return recnos_[n_ - 1]; }

 private:
  // Pad bytes at the end of a key, a word at a time.
  [[gnu::always_inline]] int TrailingPad(const uint8_t* k) const {
    const int kl = codec_.key_len;
    int t = 0;
    while (t + 8 <= kl && KeyWord(k + kl - t - 8) == pad_word_) t += 8;
    while (t < kl && k[kl - 1 - t] == codec_.pad_sort) ++t;
    return t;
  }

  // The most entries a page can hold: one byte of fields each.
  static constexpr int kMaxEntries = int(kPageSize) - kLeafHeader;

  const KeyCodec& codec_;
  int count_bits_;
  uint64_t pad_word_;
  uint8_t* page_ = nullptr;
  int n_ = 0;
  int data_ = int(kPageSize);  // where the packed key bytes begin
  uint32_t max_rec_ = 0;
  const uint8_t* last_ = nullptr;
  uint8_t kept_[256];
  uint32_t recnos_[kMaxEntries];
  uint8_t dups_[kMaxEntries];
  uint8_t trails_[kMaxEntries];
};

void EncodeInterior(const KeyCodec& codec, const uint8_t* keys,
                    const uint32_t* recnos, const uint32_t* children, int n,
                    uint32_t left, uint32_t right, bool root, uint8_t* page);
// false when the node does not fit in a page.
bool EncodeNode(const KeyCodec& codec, const Node& node, uint8_t* page);

}  // namespace vendarim::dbf::cdx_internal
