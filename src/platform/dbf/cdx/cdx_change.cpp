// Changes of one tag's tree: an entry inserted (a full leaf shifts entries
// to a sibling or splits, a split carries up to a new root) or removed (an
// empty node leaves its level, a root of one child gives way to it), and
// the pages these take from and give back to the free list.
//
// Contract. Called only inside an update (CdxFileImpl::Write, under the
// caller's writers' lock): the counter is odd, changed nodes are kept
// decoded and marked dirty, and End writes them before the counter becomes
// even. A freed page is written at once (the counter is odd by then). The
// separators and sibling links stay as cdx_impl.h requires after every
// completed change.

#include "dbf/cdx/cdx_impl.h"

namespace vendarim::dbf {

Result<uint32_t> CdxFileImpl::AllocPage() {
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

Result<std::shared_ptr<Node>> CdxFileImpl::NewNode(const CdxTagImpl& t, bool leaf) {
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

Status CdxFileImpl::FreePage(uint32_t off) {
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
    int lo = node->Bound(k, r);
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
  int lo = leaf->Bound(k, r);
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
  int lo = leaf->Bound(k, r);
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

}  // namespace vendarim::dbf
