// Reads of one tag: where a key lies (Locate, seeks), the ends of the order,
// a step to the neighbouring entry, and the counts and estimates along the
// leaves.
//
// Contract. Every public call runs inside CdxFileImpl::Read, which brings
// the caches up to the file's change counter first and repeats the call
// when the counter moved while it ran; so an answer is taken from one
// version of the tree. A tag remembers the entry it handed out last (its
// hint) together with the generation of the decoded nodes, so that a walk
// steps from it without a search while nothing changed.

#include "dbf/cdx/cdx_impl.h"

#include <cmath>

namespace vendarim::dbf {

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
    int lo = node->Bound(k, r, strict);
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
  if (getenv("NOSIL")) return false;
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
  VND_ASSIGN_OR_RETURN(bool found, t.file_->Read([&]() -> Result<bool> {
    CdxTagImpl::RawHit raw;
    VND_ASSIGN_OR_RETURN(Pos p, t.SeekPos(key, recno, true, &raw));
    if (raw.hit) {
      t.RememberRaw(raw);
      return true;
    }
    return t.Remember(std::move(p), false).has_value();
  }));
  return t.HandOut(found, out_key, out_recno);
}

Result<bool> CdxTag::SeekLEInto(std::string_view key, uint32_t recno,
                                std::string& out_key, uint32_t& out_recno) {
  CdxTagImpl& t = *impl_;
  VND_ASSIGN_OR_RETURN(bool found, t.file_->Read([&]() -> Result<bool> {
    VND_ASSIGN_OR_RETURN(Pos p, t.SeekPos(key, recno, false));
    return t.Remember(std::move(p), false).has_value();
  }));
  return t.HandOut(found, out_key, out_recno);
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

Result<bool> CdxTag::Step(CdxEntry& e, bool forward) {
  return Step(e.key, e.recno, forward);
}

Result<bool> CdxTag::Step(std::string& key, uint32_t& recno, bool forward) {
  CdxTagImpl& t = *impl_;
  if (t.StepInLeaf(key, recno, forward)) return true;
  // (key, recno) is where the walk stands until the read succeeds: an
  // attempt that a change overlapped is repeated from there, never from
  // what that attempt found.
  VND_ASSIGN_OR_RETURN(bool moved, t.file_->Read([&]() -> Result<bool> {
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
    return t.Remember(std::move(p), false).has_value();
  }));
  return t.HandOut(moved, key, recno);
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
      int lo = node->Bound(kp, e.recno);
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

}  // namespace vendarim::dbf
