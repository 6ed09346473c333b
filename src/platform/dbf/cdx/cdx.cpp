// Compound index files: the file header, the tag directory and tag headers,
// opening and creating files, the update protocol between processes (the
// change counter made odd by Begin and even by End after the last page),
// the repair of a half-changed file and the check of every tag.
// The structures and their invariants: dbf/cdx/cdx_impl.h.

#include "dbf/cdx/cdx_impl.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "base/collation.h"
#include "os/held_temporary.h"

namespace vendarim::dbf {

namespace {

uint32_t CollationChecksum() {
  uint32_t h = 2166136261u;
  for (int b = 0; b < 256; ++b) {
    h = (h ^ base::CollationWeight(static_cast<unsigned char>(b))) * 16777619u;
  }
  return h;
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

}  // namespace

Status CdxFileImpl::Begin() {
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

Status CdxFileImpl::End() {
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
Status CdxFileImpl::FinishRepair() {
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
Status CdxFileImpl::LoadHalfChanged() {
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

CdxTag::CdxTag(std::unique_ptr<CdxTagImpl> impl) : impl_(std::move(impl)) {}
CdxTag::~CdxTag() = default;

const CdxTagInfo& CdxTag::info() const { return impl_->info_; }

int CdxTag::Compare(std::string_view a, std::string_view b) const {
  return CdxCompareKeys(impl_->info_.key_type, a, b);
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
