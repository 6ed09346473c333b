/*
 * Converts index pages between their bytes and the decoded Node form, and checks every page it
 * reads. A leaf compresses each key against the one before. Each entry has a packed little-endian
 * field that holds the record number, the count of bytes shared with the previous key and the
 * count of trailing pad bytes. The rest of each key is stored backward from the end of the page.
 * DecodeNode and ScanLeaf read leaves through LeafEntries, so both reject the same damage, while
 * EncodeLeaf, LeafBytes and LeafPacker count shared and pad bytes by the same rules when writing.
 * Keys in memory stay in sort space, and KeyCodec translates them at each page boundary.
 */
#include "dbf/cdx/cdx_node.h"

#include <algorithm>
#include <bit>
#include <string>

#include "base/collation.h"

namespace vendarim::dbf::cdx_internal {
namespace {

// Both 256-entry tables come from the collation, one giving the weight of each byte and one giving
// the byte of each weight.
struct Tables {
  uint8_t to_sort[256];
  uint8_t to_stored[256];
  Tables() {
    for (int b = 0; b < 256; ++b) {
      to_sort[b] = base::CollationWeight(static_cast<unsigned char>(b));
      to_stored[b] = base::ByteOfWeight(static_cast<unsigned char>(b));
    }
  }
};

const Tables& CollationTables() {
  // A function-local static, so the tables are built once, on first use.
  static const Tables tables;
  return tables;
}

// Zero still takes one bit; 10 takes 4 and 16 takes 5.
int BitsFor(uint32_t v) { return v == 0 ? 1 : std::bit_width(v); }

// Entry layout of a leaf: record number in the low bits, then the
// duplicate count, then the trailing count, in `bytes` little-endian bytes.
struct LeafLayout {
  int rec_bits;
  int count_bits;
  int bytes;
};

LeafLayout LayoutFor(int key_len, uint32_t max_recno) {
  LeafLayout l;
  l.count_bits = BitsFor(uint32_t(key_len));
  // Example: key_len 10 gives count_bits 4, and max_recno 1000 needs 10 bits, so need is 18, bytes
  // is 3 and rec_bits is min(32, 24 - 8) = 16.
  int need = BitsFor(max_recno) + 2 * l.count_bits;
  l.bytes = (need + 7) / 8;
  // The record number gets every bit the two counts leave, up to 32.
  l.rec_bits = std::min(32, l.bytes * 8 - 2 * l.count_bits);
  return l;
}

// A leaf's header but its free-space count (offset 12): node kind, entry
// count, siblings, and the masks and widths of the entry layout.
void PutLeafHeader(uint8_t* page, const LeafLayout& l, int n, uint32_t left,
                   uint32_t right, bool root) {
  // Bit 1 of the node kind marks a leaf and bit 0 marks the root, as DecodeNode reads them.
  PutLe16(page, root ? 3 : 2);
  PutLe16(page + 2, uint16_t(n));
  PutLe32(page + 4, left);
  PutLe32(page + 8, right);
  // The masks are stored beside the widths; GoodLeafLayout rejects a page on which they disagree.
  PutLe32(page + 14, uint32_t((uint64_t(1) << l.rec_bits) - 1));
  page[18] = uint8_t((1u << l.count_bits) - 1);
  page[19] = uint8_t((1u << l.count_bits) - 1);
  page[20] = uint8_t(l.rec_bits);
  page[21] = uint8_t(l.count_bits);
  page[22] = uint8_t(l.count_bits);
  page[23] = uint8_t(l.bytes);
}

// Counts the pad bytes at the end of a key, so a key made only of pad bytes gives len.
int Trailing(const uint8_t* k, int len, uint8_t pad) {
  int t = 0;
  while (t < len && k[len - 1 - t] == pad) ++t;
  return t;
}

// Length of the common prefix of two keys of len bytes.
int Common(const uint8_t* a, const uint8_t* b, int len) {
  int d = 0;
  while (d < len && a[d] == b[d]) ++d;
  return d;
}

Status Bad(uint32_t offset, const char* what) {
  return Corrupt("index page at " + std::to_string(offset) + ": " + what);
}

bool ValidPointer(uint32_t p, uint32_t file_end) {
  // The pointer must be page-aligned, lie outside the first two pages and leave a whole page
  // before file_end.
  return p % kPageSize == 0 && p >= 2 * kPageSize && p + kPageSize <= file_end;
}

bool GoodLeafLayout(const uint8_t* p) {
  const uint32_t rec_mask = Le32(p + 14);
  const int rec_bits = p[20], dup_bits = p[21], trail_bits = p[22];
  const int bytes = p[23];
  // Each count width is at most 8 because its mask is one byte, and all three fields together must
  // fit in `bytes`.
  return bytes >= 1 && bytes <= 8 && rec_bits >= 1 && rec_bits <= 32 &&
         dup_bits <= 8 && trail_bits <= 8 &&
         rec_bits + dup_bits + trail_bits <= bytes * 8 &&
         rec_mask == uint32_t((uint64_t(1) << rec_bits) - 1) &&
         p[18] == (1u << dup_bits) - 1 && p[19] == (1u << trail_bits) - 1;
}

// Entry i of a leaf's info area, `bytes` long, as a little-endian number.
inline uint64_t LeafInfo(const uint8_t* p, int i, int bytes) {
  const int at = kLeafHeader + i * bytes;
  if constexpr (std::endian::native == std::endian::little) {
    // Reading eight bytes would pass the end of the page for entries near it, so those entries use
    // the byte loop below.
    if (at + 8 <= int(kPageSize)) {
      uint64_t v;
      std::memcpy(&v, p + at, 8);
      // The mask keeps only the entry's own bytes; with bytes 3 it is 0xFFFFFF.
      return bytes == 8 ? v : v & ((uint64_t(1) << (8 * bytes)) - 1);
    }
  }
  uint64_t v = 0;
  for (int b = bytes - 1; b >= 0; --b) v = (v << 8) | p[at + b];
  return v;
}

inline void Fill(uint8_t* to, uint8_t byte, int n) {
  for (int i = 0; i < n; ++i) to[i] = byte;
}

// Reads a leaf's entries in page order. Each entry keeps the first `dup`
// bytes of the key before it, drops `trail` pad bytes at the end, and stores
// the `len` bytes between, counted down from the end of the page. Every
// reader of a leaf makes the same checks on them.
class LeafEntries {
 public:
  struct Entry {
    uint32_t rec;
    int dup, trail, len;
    const uint8_t* stored;  // the entry's own `len` bytes
  };

  LeafEntries(const uint8_t* p, uint32_t offset, int key_len)
      : p_(p), offset_(offset), kl_(key_len) {}

  // The layout bytes and the entry count against the page size.
  Status Start(int n) {
    // Checking the layout first ensures the shifts and masks that Next uses are in range.
    if (!GoodLeafLayout(p_)) return Bad(offset_, "bad leaf entry layout");
    rec_mask_ = Le32(p_ + 14);
    rec_bits_ = p_[20];
    dup_bits_ = p_[21];
    bytes_ = p_[23];
    info_end_ = kLeafHeader + n * bytes_;
    if (info_end_ > int(kPageSize)) return Bad(offset_, "too many keys");
    return Status::Ok();
  }

  // Entry i; the entries before it must have been read, in order. False
  // on a damaged entry: Error() says what.
  bool Next(int i, Entry* e) {
    const uint64_t v = LeafInfo(p_, i, bytes_);
    e->rec = uint32_t(v & rec_mask_);
    e->dup = int((v >> rec_bits_) & p_[18]);
    e->trail = int((v >> (rec_bits_ + dup_bits_)) & p_[19]);
    // The counts together cannot exceed the key length, the first entry has no predecessor to
    // share bytes with, and record number 0 is rejected.
    if (e->dup + e->trail > kl_ || (i == 0 && e->dup != 0) || e->rec == 0) {
      why_ = "bad leaf entry";
      return false;
    }
    e->len = kl_ - e->dup - e->trail;
    // data_ starts at the end of the page and moves down by each entry's stored length, so the
    // stored bytes sit in reverse entry order.
    data_ -= e->len;
    if (data_ < info_end_) {
      why_ = "keys overflow the node";
      return false;
    }
    e->stored = p_ + data_;
    return true;
  }
  Status Error() const { return Bad(offset_, why_); }

  // Free bytes between the info area and the stored keys read so far.
  int free_space() const { return data_ - info_end_; }

 private:
  const uint8_t* p_;
  uint32_t offset_;
  int kl_;
  uint32_t rec_mask_ = 0;
  int rec_bits_ = 0, dup_bits_ = 0, bytes_ = 0;
  int info_end_ = 0, data_ = kPageSize;
  const char* why_ = "";
};

}  // namespace

KeyCodec KeyCodec::For(char key_type, int key_len, bool collated) {
  KeyCodec c;
  c.key_len = key_len;
  // Only character tags are ever translated, whatever `collated` asks.
  c.collated = collated && key_type == 'C';
  c.pad_stored = key_type == 'C' ? ' ' : 0;
  if (c.collated) {
    c.to_sort = CollationTables().to_sort;
    c.to_stored = CollationTables().to_stored;
  }
  // pad_sort is the pad byte as it appears in decoded keys, so trailing-pad counts are taken in
  // sort space.
  c.pad_sort = c.collated ? c.to_sort[c.pad_stored] : c.pad_stored;
  return c;
}

std::string KeyCodec::ToSort(std::string_view stored) const {
  std::string s(stored.size(), '\0');
  ToSort(reinterpret_cast<const uint8_t*>(stored.data()),
         reinterpret_cast<uint8_t*>(s.data()), int(stored.size()));
  return s;
}

std::string KeyCodec::ToStored(const uint8_t* sort) const {
  std::string s(key_len, '\0');
  ToStored(sort, reinterpret_cast<uint8_t*>(s.data()), key_len);
  return s;
}

void Node::Insert(int i, const uint8_t* k, uint32_t r, uint32_t child) {
  // Keys are one flat array, so entry i starts at byte i * key_len; `child` is ignored for a leaf.
  keys.insert(keys.begin() + size_t(i) * key_len, k, k + key_len);
  recnos.insert(recnos.begin() + i, r);
  if (!leaf) children.insert(children.begin() + i, child);
}

void Node::Erase(int i) {
  auto kb = keys.begin() + size_t(i) * key_len;
  keys.erase(kb, kb + key_len);
  recnos.erase(recnos.begin() + i);
  if (!leaf) children.erase(children.begin() + i);
}

void Node::MoveTail(int from, Node& to) {
  to.leaf = leaf;
  to.key_len = key_len;
  to.keys.assign(keys.begin() + size_t(from) * key_len, keys.end());
  to.recnos.assign(recnos.begin() + from, recnos.end());
  keys.resize(size_t(from) * key_len);
  recnos.resize(from);
  if (!leaf) {
    to.children.assign(children.begin() + from, children.end());
    children.resize(from);
  } else {
    // A leaf has no children, so whatever `to` held before is cleared.
    to.children.clear();
  }
}

Status DecodeNode(const uint8_t* p, uint32_t offset, const KeyCodec& codec,
                  uint32_t file_end, Node& out) {
  const int kl = codec.key_len;
  const uint16_t attr = Le16(p);
  if (attr > 3) return Bad(offset, "unknown node type");
  const int n = Le16(p + 2);
  out.offset = offset;
  // This reads the same bits PutLeafHeader and EncodeInterior write: 2 leaf, 3 root leaf, 0
  // interior, 1 root interior.
  out.leaf = (attr & 2) != 0;
  out.root = (attr & 1) != 0;
  out.left = Le32(p + 4);
  out.right = Le32(p + 8);
  out.key_len = kl;
  for (uint32_t sib : {out.left, out.right}) {
    if (sib != kNoPage && !ValidPointer(sib, file_end)) {
      return Bad(offset, "sibling pointer out of the file");
    }
  }
  // Room for the keys only once the count is known to fit in the page.
  if (n > (out.leaf ? int(kPageSize) - kLeafHeader
                    : codec.InteriorCapacity())) {
    // Each leaf entry takes at least one byte of fields, so a leaf can hold at most kPageSize -
    // kLeafHeader entries.
    return Bad(offset, "too many keys");
  }
  out.keys.resize(size_t(n) * kl);
  out.recnos.resize(n);
  out.children.clear();
  if (out.leaf) {
    LeafEntries entries(p, offset, kl);
    VND_RETURN_IF_ERROR(entries.Start(n));
    const uint8_t* prev = nullptr;
    LeafEntries::Entry e;
    for (int i = 0; i < n; ++i) {
      if (!entries.Next(i, &e)) return entries.Error();
      uint8_t* k = out.key(i);
      // The shared bytes come from the previous decoded key, which is already in sort space, so
      // only the entry's own bytes go through ToSort.
      if (e.dup) std::memcpy(k, prev, e.dup);
      codec.ToSort(e.stored, k + e.dup, e.len);
      Fill(k + e.dup + e.len, codec.pad_sort, e.trail);
      out.recnos[i] = e.rec;
      // Keys must strictly ascend by (key, record number), so an equal pair is also rejected.
      if (prev && out.Compare(i - 1, k, e.rec) >= 0) {
        return Bad(offset, "keys out of order");
      }
      prev = k;
    }
    // The stored free-space count must equal the gap left after every entry has been read.
    if (Le16(p + 12) != entries.free_space()) {
      return Bad(offset, "bad free space");
    }
  } else {
    // An interior node with no keys is rejected.
    if (n < 1 || n > codec.InteriorCapacity()) {
      return Bad(offset, "bad key count");
    }
    out.children.resize(n);
    for (int i = 0; i < n; ++i) {
      // An interior entry is the whole key in stored bytes, then the record number and child
      // pointer as big-endian 32-bit values.
      const uint8_t* e = p + kInteriorHeader + i * (kl + 8);
      codec.ToSort(e, out.key(i), kl);
      out.recnos[i] = Be32(e + kl);
      out.children[i] = Be32(e + kl + 4);
      if (!ValidPointer(out.children[i], file_end)) {
        return Bad(offset, "child pointer out of the file");
      }
      if (i > 0 && out.Compare(i - 1, out.key(i), out.recnos[i]) >= 0) {
        return Bad(offset, "keys out of order");
      }
    }
  }
  return Status::Ok();
}

// Counts the bytes the way EncodeLeaf writes them: the header, one field of the layout's width per
// entry, and each key minus its shared and pad bytes.
size_t LeafBytes(const KeyCodec& codec, const uint8_t* keys,
                 const uint32_t* recnos, int from, int to) {
  const int kl = codec.key_len;
  uint32_t max_rec = 0;
  size_t data = 0;
  for (int i = from; i < to; ++i) {
    max_rec = std::max(max_rec, recnos[i]);
    const uint8_t* k = keys + size_t(i) * kl;
    const int trail = Trailing(k, kl, codec.pad_sort);
    // Sharing is capped at kl - trail so that both counts fit in one key: "AB  " after "AB  "
    // shares 4, but with trail 2 dup becomes 2 and len 0.
    const int dup = i == from ? 0 : std::min(Common(k - kl, k, kl), kl - trail);
    data += kl - trail - dup;
  }
  return kLeafHeader + size_t(to - from) * LayoutFor(kl, max_rec).bytes + data;
}

bool EncodeLeaf(const KeyCodec& codec, const uint8_t* keys,
                const uint32_t* recnos, int n, uint32_t left, uint32_t right,
                bool root, uint8_t* page) {
  const int kl = codec.key_len;
  std::memset(page, 0, kPageSize);
  uint32_t max_rec = 0;
  for (int i = 0; i < n; ++i) max_rec = std::max(max_rec, recnos[i]);
  // Every field is as wide as the largest record number on the page needs, so the layout is fixed
  // before any entry is written.
  const LeafLayout l = LayoutFor(kl, max_rec);
  PutLeafHeader(page, l, n, left, right, root);
  int data = kPageSize;
  for (int i = 0; i < n; ++i) {
    const uint8_t* k = keys + size_t(i) * kl;
    const int trail = Trailing(k, kl, codec.pad_sort);
    const int dup = i == 0 ? 0 : std::min(Common(k - kl, k, kl), kl - trail);
    const int len = kl - trail - dup;
    data -= len;
    // The stored bytes must stay above the fields of the entries written so far; on false the page
    // is left half written.
    if (data < kLeafHeader + (i + 1) * l.bytes) return false;
    codec.ToStored(k + dup, page + data, len);
    // The record number sits in the low bits, dup above it and trail above dup, written below as
    // l.bytes little-endian bytes.
    const uint64_t v = uint64_t(recnos[i]) |
                       (uint64_t(dup) << l.rec_bits) |
                       (uint64_t(trail) << (l.rec_bits + l.count_bits));
    uint8_t* e = page + kLeafHeader + i * l.bytes;
    for (int b = 0; b < l.bytes; ++b) e[b] = uint8_t(v >> (8 * b));
  }
  // The free-space count is the gap between the field area and the lowest stored key byte, the
  // value DecodeNode checks.
  PutLe16(page + 12, uint16_t(data - (kLeafHeader + n * l.bytes)));
  return true;
}

LeafPacker::LeafPacker(const KeyCodec& codec)
    : codec_(codec), count_bits_(BitsFor(uint32_t(codec.key_len))) {
  // pad_word_ holds eight copies of the pad byte, so TrailingPad can skip whole words of padding.
  std::memset(&pad_word_, codec.pad_sort, sizeof pad_word_);
}

void LeafPacker::Start(uint8_t* page) {
  page_ = page;
  // The page is zeroed because Finish writes only the header and fields, and bytes beyond them
  // must not keep old data.
  std::memset(page_, 0, kPageSize);
  n_ = 0;
  data_ = int(kPageSize);
  max_rec_ = 0;
}

void LeafPacker::Finish(uint32_t left, uint32_t right, bool root) {
  // The field width depends on the largest record number added, so the fields kept by Add are
  // written only now.
  const LeafLayout l = LayoutFor(codec_.key_len, max_rec_);
  uint8_t* page = page_;
  PutLeafHeader(page, l, n_, left, right, root);
  // data_ has already moved down past every stored key, so this gives the gap that DecodeNode
  // expects.
  PutLe16(page + 12, uint16_t(data_ - (kLeafHeader + n_ * l.bytes)));
  const int dup_shift = l.rec_bits, trail_shift = l.rec_bits + l.count_bits;
  uint8_t* e = page + kLeafHeader;
  for (int i = 0; i < n_; ++i, e += l.bytes) {
    const uint64_t v = uint64_t(recnos_[i]) | (uint64_t(dups_[i]) << dup_shift) |
                       (uint64_t(trails_[i]) << trail_shift);
    for (int b = 0; b < l.bytes; ++b) e[b] = uint8_t(v >> (8 * b));
  }
}

void EncodeInterior(const KeyCodec& codec, const uint8_t* keys,
                    const uint32_t* recnos, const uint32_t* children, int n,
                    uint32_t left, uint32_t right, bool root, uint8_t* page) {
  const int kl = codec.key_len;
  std::memset(page, 0, kPageSize);
  // Interior pages have only bit 0 (root) set, and their count is not checked here; EncodeNode
  // checks it against InteriorCapacity first.
  PutLe16(page, root ? 1 : 0);
  PutLe16(page + 2, uint16_t(n));
  PutLe32(page + 4, left);
  PutLe32(page + 8, right);
  for (int i = 0; i < n; ++i) {
    uint8_t* e = page + kInteriorHeader + i * (kl + 8);
    codec.ToStored(keys + size_t(i) * kl, e, kl);
    PutBe32(e + kl, recnos[i]);
    PutBe32(e + kl + 4, children[i]);
  }
}

bool EncodeNode(const KeyCodec& codec, const Node& node, uint8_t* page) {
  if (node.leaf) {
    return EncodeLeaf(codec, node.keys.data(), node.recnos.data(), node.n(),
               node.left, node.right, node.root, page);
  }
  // EncodeLeaf finds its own overflow while writing, but an interior node is checked up front
  // because EncodeInterior does not check.
  if (node.n() > codec.InteriorCapacity()) return false;
  EncodeInterior(codec, node.keys.data(), node.recnos.data(),
                   node.children.data(), node.n(), node.left, node.right,
                   node.root, page);
  return true;
}

}  // namespace vendarim::dbf::cdx_internal

namespace vendarim::dbf::cdx_internal {

Status ScanLeaf(const uint8_t* p, uint32_t offset, const KeyCodec& codec,
                uint32_t file_end, const uint8_t* k, uint32_t r, bool strict,
                LeafScan& out) {
  const int kl = codec.key_len;
  const uint16_t attr = Le16(p);
  // The kind must be 2 or 3: a leaf, root or not.
  if (attr > 3 || !(attr & 2)) return Bad(offset, "not a leaf");
  const int n = Le16(p + 2);
  out.n = n;
  out.left = Le32(p + 4);
  out.right = Le32(p + 8);
  for (uint32_t sib : {out.left, out.right}) {
    if (sib != kNoPage && !ValidPointer(sib, file_end)) {
      return Bad(offset, "sibling pointer out of the file");
    }
  }
  LeafEntries entries(p, offset, kl);
  VND_RETURN_IF_ERROR(entries.Start(n));
  // One buffer: an entry keeps the first dup bytes of the one before and
  // writes the rest. Every entry passed is below the target; m is how many
  // leading bytes the last one shares with it, so an entry that keeps more
  // than m bytes of its predecessor is below the target too, and one that
  // keeps fewer is compared from where it differs.
  uint8_t* key = out.buf;
  int m = 0;
  LeafEntries::Entry e;
  for (int i = 0; i < n; ++i) {
    if (!entries.Next(i, &e)) return entries.Error();
    const uint32_t rec = e.rec;
    const int dup = e.dup;
    // Every entry is decoded into the same buffer, and the dup bytes already there are those of
    // the previous entry.
    codec.ToSort(e.stored, key + dup, e.len);
    Fill(key + dup + e.len, codec.pad_sort, e.trail);
    // The entry shares more than m bytes with its predecessor, so at byte m it holds the
    // predecessor's byte, which is below the target's; it is below too, and m stays the same.
    if (i > 0 && dup > m) continue;
    // The first dup bytes equal the predecessor's, which match the target up to m >= dup, so the
    // comparison can start at dup.
    int j = dup;
    while (j < kl && key[j] == k[j]) ++j;
    // When all key bytes are equal, the record number decides.
    int c = j < kl ? (key[j] < k[j] ? -1 : 1)
                   : (rec < r ? -1 : (rec > r ? 1 : 0));
    // A strict scan stops at the first entry above (k, r), and any other scan also stops at an
    // equal one.
    if (c > 0 || (c == 0 && !strict)) {
      out.idx = i;
      out.key = key;
      out.recno = rec;
      return Status::Ok();
    }
    m = j;
  }
  // No entry reaches the target, so the search goes past this leaf.
  out.idx = n;
  out.key = nullptr;
  return Status::Ok();
}

}  // namespace vendarim::dbf::cdx_internal
