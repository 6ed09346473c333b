/*
 * Adapts the compound index library (CdxFile, CdxTag) to the order layer's IndexFactory, IndexBag
 * and IndexTag interfaces. The factory opens or creates a CdxFile and hands it to a bag, which
 * owns it. The bag gives out one tag wrapper per CdxTag, kept in a map so repeated calls return
 * the same pointer. Each wrapper passes its calls to its CdxTag, converting between IndexEntry and
 * CdxEntry on the way. RemoveLeftovers clears the temporaries found in the table's folder, and
 * deletes the table's own index file when that file holds no tag.
 */
#include "dbf/cdx_index.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include <map>

#include "dbf/cdx/cdx.h"
#include "dbf/table.h"

namespace vendarim::dbf {

namespace {

// An absent entry stays absent, so "no entry" from the library reaches the caller as nullopt
// rather than as an error.
std::optional<IndexEntry> Conv(const std::optional<CdxEntry>& e) {
  if (!e) return std::nullopt;
  return IndexEntry{e->key, e->recno};
}

TagInfo ToInfo(const CdxTagInfo& c) {
  return TagInfo{c.name, c.key_expr, c.for_expr, c.unique,
                 c.descending, c.key_type, c.key_len};
}

class CdxIndexTag : public IndexTag {
 public:
  // The tag's info is converted once here, so info() can return a reference that lives as long as
  // the wrapper.
  explicit CdxIndexTag(CdxTag* t) : t_(t), info_(ToInfo(t->info())) {}
  const TagInfo& info() const override { return info_; }
  Status Insert(std::string_view key, uint32_t recno) override {
    return t_->Insert(key, recno);
  }
  Status Remove(std::string_view key, uint32_t recno) override {
    return t_->Remove(key, recno);
  }
  Status Clear() override { return t_->Clear(); }
  Status Build(std::vector<IndexEntry> entries) override {
    std::vector<CdxEntry> c;
    c.reserve(entries.size());
    // Keys are moved rather than copied; this is possible because Build takes its vector by value.
    for (IndexEntry& e : entries) c.push_back({std::move(e.key), e.recno});
    return t_->Build(std::move(c));
  }
  Status BuildStream(
      const std::function<Result<bool>(IndexEntry&)>& next) override {
    // A single IndexEntry is reused for the whole build. The swap passes its key buffer to the
    // library's entry and takes back that entry's old buffer, so the rounds reuse storage instead
    // of copying. When next reports no more entries, c is left untouched.
    IndexEntry e;
    return t_->BuildStream([&](CdxEntry& c) -> Result<bool> {
      VND_ASSIGN_OR_RETURN(bool more, next(e));
      if (more) {
        c.key.swap(e.key);
        c.recno = e.recno;
      }
      return more;
    });
  }
  Result<std::optional<IndexEntry>> SeekGE(std::string_view key,
                                           uint32_t recno) override {
    VND_ASSIGN_OR_RETURN(auto e, t_->SeekGE(key, recno));
    return Conv(e);
  }
  Result<std::optional<IndexEntry>> SeekLE(std::string_view key,
                                           uint32_t recno) override {
    VND_ASSIGN_OR_RETURN(auto e, t_->SeekLE(key, recno));
    return Conv(e);
  }
  Result<std::optional<IndexEntry>> First() override {
    VND_ASSIGN_OR_RETURN(auto e, t_->First());
    return Conv(e);
  }
  Result<std::optional<IndexEntry>> Last() override {
    VND_ASSIGN_OR_RETURN(auto e, t_->Last());
    return Conv(e);
  }
  Result<std::optional<IndexEntry>> Next(const IndexEntry& e) override {
    return Neighbour(e, true);
  }
  Result<std::optional<IndexEntry>> Prev(const IndexEntry& e) override {
    return Neighbour(e, false);
  }
  // The in-place moves write the caller's key buffer, so a walk copies no
  // string and allocates nothing.
  Result<bool> SeekGEInto(std::string_view key, uint32_t recno,
                          IndexEntry& out) override {
    return t_->SeekGEInto(key, recno, out.key, out.recno);
  }
  Result<bool> SeekLEInto(std::string_view key, uint32_t recno,
                          IndexEntry& out) override {
    return t_->SeekLEInto(key, recno, out.key, out.recno);
  }
  Result<bool> Step(IndexEntry& e, bool forward) override {
    return t_->Step(e.key, e.recno, forward);
  }
  Result<uint32_t> KeyCount() override { return t_->KeyCount(); }
  Result<uint32_t> Position(const IndexEntry& e) override {
    return t_->Position(CdxEntry{e.key, e.recno});
  }
  Result<uint32_t> EstimatedKeyCount() override { return t_->EstimatedKeyCount(); }
  Result<uint32_t> EstimatedPosition(const IndexEntry& e) override {
    return t_->EstimatedPosition(CdxEntry{e.key, e.recno});
  }
  int Compare(std::string_view a, std::string_view b) const override {
    return t_->Compare(a, b);
  }

 private:
  // Steps a copy in place, so the caller's entry is unchanged. A false from Step means the end of
  // the order in that direction, and gives an empty optional, not an error.
  Result<std::optional<IndexEntry>> Neighbour(const IndexEntry& e, bool forward) {
    IndexEntry n = e;
    VND_ASSIGN_OR_RETURN(bool more, t_->Step(n.key, n.recno, forward));
    if (!more) return std::optional<IndexEntry>();
    return std::optional<IndexEntry>(std::move(n));
  }
  CdxTag* t_;
  TagInfo info_;
};

class CdxIndexBag : public IndexBag {
 public:
  explicit CdxIndexBag(std::unique_ptr<CdxFile> f) : f_(std::move(f)) {}
  const std::string& path() const override { return f_->path(); }
  std::vector<IndexTag*> tags() override {
    std::vector<IndexTag*> out;
    for (CdxTag* t : f_->tags()) out.push_back(Wrap(t));
    return out;
  }
  Result<IndexTag*> AddTag(const TagInfo& i) override {
    CdxTagInfo c{i.name, i.key_expr, i.for_expr, i.unique,
                 i.descending, i.key_type, i.key_len};
    VND_ASSIGN_OR_RETURN(CdxTag * t, f_->AddTag(c));
    return Wrap(t);
  }
  Status Refresh() override { return f_->Refresh(); }
  Status BeginUpdate() override { return f_->BeginUpdate(); }
  Status EndUpdate(bool completed) override { return f_->EndUpdate(completed); }
  bool HalfChanged() const override { return f_->HalfChanged(); }
  Status BeginRepair() override { return f_->BeginRepair(); }
  Status Flush() override {
    // A read-only file skips the flush and reports success.
    return f_->read_only() ? Status() : f_->Flush();
  }

 private:
  // operator[] inserts an empty pointer for a CdxTag not seen before, which is then filled. The
  // same CdxTag therefore always yields the same wrapper, and every pointer from tags() or AddTag
  // stays valid while the bag lives.
  IndexTag* Wrap(CdxTag* t) {
    auto& w = wrappers_[t];
    if (!w) w = std::make_unique<CdxIndexTag>(t);
    return w.get();
  }
  std::unique_ptr<CdxFile> f_;
  std::map<CdxTag*, std::unique_ptr<CdxIndexTag>> wrappers_;
};

class CdxFactory : public IndexFactory {
 public:
  Result<std::unique_ptr<IndexBag>> Open(const std::string& path,
                                         bool read_only) override {
    VND_ASSIGN_OR_RETURN(auto f, CdxFile::Open(path, read_only, true));
    return std::unique_ptr<IndexBag>(new CdxIndexBag(std::move(f)));
  }
  Result<std::unique_ptr<IndexBag>> Create(const std::string& path) override {
    VND_ASSIGN_OR_RETURN(auto f, CdxFile::Create(path));
    return std::unique_ptr<IndexBag>(new CdxIndexBag(std::move(f)));
  }
  Status RemoveLeftovers(const std::string& table_path) override {
    const std::filesystem::path table(table_path);
    std::filesystem::path dir = table.parent_path();
    // A bare table name has an empty parent path; "." makes the scan look in the current folder.
    if (dir.empty()) dir = ".";
    // Only an error is passed on; the value in the result is dropped.
    VND_RETURN_IF_ERROR(CdxFile::RemoveDeadTemporaries(dir.string()).status());
    // The table's own index file, when it holds no tag.
    std::filesystem::path index = table;
    index.replace_extension(".CDX");
    Result<std::string> own = FindFileAnyCase(index.string());
    // A missing index file is no error, since there is nothing to remove.
    if (!own.ok()) return Status();
    Result<std::unique_ptr<CdxFile>> f = CdxFile::Open(*own, true, true);
    // Half-changed or not, a file whose directory holds no tag has nothing
    // a repair could keep.
    if (!f.ok() || !(*f)->tags().empty()) return Status();
    // Destroys the open file object before the file is unlinked.
    f->reset();
    // A file already gone (ENOENT) counts as removed.
    if (unlink(own->c_str()) != 0 && errno != ENOENT) {
      return ErrnoStatus("removing " + *own, errno);
    }
    return Status();
  }
};

}  // namespace

std::unique_ptr<IndexFactory> MakeCdxIndexFactory() {
  return std::make_unique<CdxFactory>();
}

}  // namespace vendarim::dbf
