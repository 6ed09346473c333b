/*
 * Implements the index bag and tag interfaces in memory. Each MemTag keeps a std::set of entries
 * ordered by a padded sort key and then by record number, and stores the caller's key so that
 * lookups can return it unchanged. The factory's Store maps a path to a vector of shared tags, and
 * every MemBag opened on that path holds a pointer to the same vector, so tags added through one
 * bag are seen by the others. The pointer stays valid because std::map does not move its elements
 * when others are inserted; Create empties the vector for its path.
 */
#include "dbf/memory_index.h"

#include <map>
#include <set>

#include "base/collation.h"

namespace vendarim::dbf {

namespace {

class MemTag : public IndexTag {
 public:
  explicit MemTag(TagInfo info) : info_(std::move(info)) {}
  const TagInfo& info() const override { return info_; }

  // Sort key of a key: character keys by collation weight, others raw.
  std::string Sk(std::string_view k) const {
    // Character keys are compared by collation weight from base::SortKey; every other type
    // compares as raw bytes.
    return info_.key_type == 'C' ? base::SortKey(k) : std::string(k);
  }
  // Pads up to key_len with the given fill; a longer key is kept as it is, not cut.
  std::string Pad(std::string_view k, char fill) const {
    std::string s = Sk(k);
    if (static_cast<int>(s.size()) < info_.key_len) {
      s.append(info_.key_len - s.size(), fill);
    }
    return s;
  }

  std::string Full(std::string_view k) const {
    // Pads character keys with the collation weight of a space, so "AB" and "AB " produce the same
    // sort key; other key types are padded with zero bytes.
    return Pad(k, info_.key_type == 'C' ? base::SortKey(" ")[0] : '\0');
  }

  Status Insert(std::string_view key, uint32_t recno) override {
    // std::set ignores a second insert of the same sort key and record number, so such a duplicate
    // is kept once.
    entries_.insert({Full(key), recno, std::string(key)});
    return {};
  }
  Status Remove(std::string_view key, uint32_t recno) override {
    // The stored key is left empty because operator< compares only sk and recno.
    auto it = entries_.find(E{Full(key), recno, {}});
    if (it == entries_.end()) return NotFound("key not in tag");
    entries_.erase(it);
    return {};
  }
  Status Clear() override {
    entries_.clear();
    return {};
  }
  Result<std::optional<IndexEntry>> SeekGE(std::string_view key,
                                           uint32_t recno) override {
    // Zero-byte padding places a short key below every full key that begins with it, so
    // lower_bound finds the first entry with that prefix whose record number is at least recno.
    auto it = entries_.lower_bound(E{Pad(key, '\0'), recno, {}});
    return Out(it);
  }
  Result<std::optional<IndexEntry>> SeekLE(std::string_view key,
                                           uint32_t recno) override {
    // Padding with 0xFF bytes (std::string compares bytes as unsigned) places a short key above
    // every entry with that prefix; the entry just before upper_bound is then the last one at or
    // below it.
    auto it = entries_.upper_bound(E{Pad(key, '\xFF'), recno, {}});
    if (it == entries_.begin()) return std::optional<IndexEntry>();
    return Out(std::prev(it));
  }
  Result<std::optional<IndexEntry>> First() override {
    return Out(entries_.begin());
  }
  Result<std::optional<IndexEntry>> Last() override {
    if (entries_.empty()) return std::optional<IndexEntry>();
    return Out(std::prev(entries_.end()));
  }
  Result<std::optional<IndexEntry>> Next(const IndexEntry& e) override {
    // upper_bound on the exact entry returns its successor even if e itself has since been
    // removed.
    return Out(entries_.upper_bound(E{Full(e.key), e.recno, {}}));
  }
  Result<std::optional<IndexEntry>> Prev(const IndexEntry& e) override {
    auto it = entries_.lower_bound(E{Full(e.key), e.recno, {}});
    if (it == entries_.begin()) return std::optional<IndexEntry>();
    return Out(std::prev(it));
  }
  Result<uint32_t> KeyCount() override {
    return static_cast<uint32_t>(entries_.size());
  }
  Result<uint32_t> Position(const IndexEntry& e) override {
    auto it = entries_.lower_bound(E{Full(e.key), e.recno, {}});
    // The zero-based number of entries before e; std::distance walks the set, so the cost grows
    // with the position.
    return static_cast<uint32_t>(std::distance(entries_.begin(), it));
  }
  int Compare(std::string_view a, std::string_view b) const override {
    std::string x = Full(a), y = Full(b);
    // Compares through Full, so keys that differ only in trailing blanks compare equal.
    return x < y ? -1 : x > y ? 1 : 0;
  }

 private:
  struct E {
    std::string sk;
    uint32_t recno;
    std::string key;
    bool operator<(const E& o) const {
      // Entries with equal keys are ordered by record number, which makes every (key, recno) pair
      // distinct.
      if (sk != o.sk) return sk < o.sk;
      return recno < o.recno;
    }
  };
  Result<std::optional<IndexEntry>> Out(std::set<E>::iterator it) {
    if (it == entries_.end()) return std::optional<IndexEntry>();
    return std::optional<IndexEntry>(IndexEntry{it->key, it->recno});
  }
  TagInfo info_;
  std::set<E> entries_;
};

}  // namespace

struct MemoryIndexFactory::Store {
  // One entry per path; the vector is the bag's list of tags.
  std::map<std::string, std::vector<std::shared_ptr<MemTag>>> bags;
};

namespace {

class MemBag : public IndexBag {
 public:
  MemBag(std::string path,
         std::vector<std::shared_ptr<MemTag>>* tags)
      : path_(std::move(path)), tags_(tags) {}
  const std::string& path() const override { return path_; }
  std::vector<IndexTag*> tags() override {
    std::vector<IndexTag*> out;
    for (auto& t : *tags_) out.push_back(t.get());
    return out;
  }
  Result<IndexTag*> AddTag(const TagInfo& info) override {
    auto t = std::make_shared<MemTag>(info);
    // A tag with the same name is replaced at its current position, so the order of tags() does
    // not change.
    for (auto& old : *tags_) {
      if (old->info().name == info.name) {
        old = t;
        return static_cast<IndexTag*>(t.get());
      }
    }
    tags_->push_back(t);
    return static_cast<IndexTag*>(t.get());
  }
  Status Refresh() override { return {}; }
  Status Flush() override { return {}; }

 private:
  std::string path_;
  std::vector<std::shared_ptr<MemTag>>* tags_;
};

}  // namespace

MemoryIndexFactory::MemoryIndexFactory() : store_(std::make_shared<Store>()) {}
MemoryIndexFactory::~MemoryIndexFactory() = default;

Result<std::unique_ptr<IndexBag>> MemoryIndexFactory::Open(
    const std::string& path, bool) {
  auto it = store_->bags.find(path);
  if (it == store_->bags.end()) return NotFound("index not found: " + path);
  return std::unique_ptr<IndexBag>(new MemBag(path, &it->second));
}

Result<std::unique_ptr<IndexBag>> MemoryIndexFactory::Create(
    const std::string& path) {
  // operator[] creates the entry for a new path, and clear() discards any tags that an earlier
  // Create made for the same path.
  auto& tags = store_->bags[path];
  tags.clear();
  return std::unique_ptr<IndexBag>(new MemBag(path, &tags));
}

}  // namespace vendarim::dbf
