#pragma once
// The index storage that orders stand on, seen as an abstract interface so
// that the order layer (work areas) does not depend on one file format.
// The compound index files (.CDX) implement it through an adapter; tests may
// use an in-memory implementation.
//
// Keys are encoded bytes of the tag's key length:
//   C  the key text in code page 850, blank-padded to the key length;
//      ordered by the collation weights of base/collation.h, byte by byte
//   N  8 bytes that order like the numbers (EncodeNumberKey)
//   D  8 bytes that order like the day numbers (EncodeNumberKey of the
//      Julian day; the empty date is day 0 and sorts first)
//   L  one byte 'T' or 'F'
// Entries are ordered by key, then by record number ascending. An IndexTag
// always presents ascending order, whatever its descending flag: the order
// layer walks it backwards for descending orders.
//
// Multi-user safety: the caller holds the table's index lock (shared to
// read, exclusive to change) around every call, and calls
// IndexBag::Refresh() after taking it so cached pages written by another
// process are dropped. Implementations do not lock.
// Failures: Corrupt for a damaged file, IoError for the system.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace vendarim::dbf {

struct TagInfo {
  std::string name;       // upper case, up to 10 characters
  std::string key_expr;   // as stored
  std::string for_expr;   // "" = every record
  bool unique = false;
  bool descending = false;
  char key_type = 'C';    // C N D L
  int key_len = 0;
};

struct IndexEntry {
  std::string key;
  uint32_t recno = 0;
};

class IndexTag {
 public:
  virtual ~IndexTag() = default;
  virtual const TagInfo& info() const = 0;

  virtual Status Insert(std::string_view key, uint32_t recno) = 0;
  // Removes the entry (key, recno); NotFound when it is not there.
  virtual Status Remove(std::string_view key, uint32_t recno) = 0;
  virtual Status Clear() = 0;
  // Replaces the contents with entries given in record order (how a whole
  // table is indexed). The default clears and inserts one by one.
  virtual Status Build(std::vector<IndexEntry> entries) {
    VND_RETURN_IF_ERROR(Clear());
    for (const IndexEntry& e : entries) VND_RETURN_IF_ERROR(Insert(e.key, e.recno));
    return Status();
  }

  // The same from a source that fills its argument and returns true, or
  // returns false after the last entry (entries in record order). An
  // implementation may keep its memory bounded however many entries come;
  // the default collects them (on a unique tag the first record of each
  // key) and calls Build.
  virtual Status BuildStream(
      const std::function<Result<bool>(IndexEntry&)>& next);

  // The first entry >= (key, recno) in ascending order, or nullopt past the
  // end. key may be shorter than the key length: it is compared as a prefix
  // padded with the lowest weight.
  virtual Result<std::optional<IndexEntry>> SeekGE(std::string_view key,
                                                   uint32_t recno) = 0;
  // The last entry <= (key, recno), or nullopt before the beginning; a short
  // key is padded with the highest weight (so SeekLE(prefix, UINT32_MAX) is
  // the last entry beginning with prefix, or an earlier one).
  virtual Result<std::optional<IndexEntry>> SeekLE(std::string_view key,
                                                   uint32_t recno) = 0;
  virtual Result<std::optional<IndexEntry>> First() = 0;
  virtual Result<std::optional<IndexEntry>> Last() = 0;
  // The first entry > e / the last entry < e (e need not be in the tag).
  virtual Result<std::optional<IndexEntry>> Next(const IndexEntry& e) = 0;
  virtual Result<std::optional<IndexEntry>> Prev(const IndexEntry& e) = 0;

  // The same moves filling an entry in place (its key string keeps its
  // buffer, so seeks and steps in a loop allocate nothing): true with `out`
  // (or e) set, false where the forms above give nullopt (then `out` / e is
  // left in an unspecified state). Step(e, true) is Next(e), Step(e, false)
  // is Prev(e).
  virtual Result<bool> SeekGEInto(std::string_view key, uint32_t recno,
                                  IndexEntry& out) {
    VND_ASSIGN_OR_RETURN(auto e, SeekGE(key, recno));
    if (e) out = std::move(*e);
    return e.has_value();
  }
  virtual Result<bool> SeekLEInto(std::string_view key, uint32_t recno,
                                  IndexEntry& out) {
    VND_ASSIGN_OR_RETURN(auto e, SeekLE(key, recno));
    if (e) out = std::move(*e);
    return e.has_value();
  }
  virtual Result<bool> Step(IndexEntry& e, bool forward) {
    std::optional<IndexEntry> n;
    if (forward) {
      VND_ASSIGN_OR_RETURN(n, Next(e));
    } else {
      VND_ASSIGN_OR_RETURN(n, Prev(e));
    }
    if (n) e = std::move(*n);
    return n.has_value();
  }

  virtual Result<uint32_t> KeyCount() = 0;
  // Number of entries before e (0-based position of e).
  virtual Result<uint32_t> Position(const IndexEntry& e) = 0;
  // The same two estimated at a cost that does not grow with the number of
  // entries (scroll bars): 0 for an empty tag, exactly 0 before the first
  // entry, count - 1 at the last and count past the end, and a position
  // always within 0..count. An implementation that counts cheaply gives
  // the exact figures (the defaults).
  virtual Result<uint32_t> EstimatedKeyCount() { return KeyCount(); }
  virtual Result<uint32_t> EstimatedPosition(const IndexEntry& e) {
    return Position(e);
  }
  // Compares two keys of this tag (<0, 0, >0) in its ascending order.
  virtual int Compare(std::string_view a, std::string_view b) const = 0;
};

// A file of tags (a compound index file), or an in-memory stand-in.
class IndexBag {
 public:
  virtual ~IndexBag() = default;
  virtual const std::string& path() const = 0;
  virtual std::vector<IndexTag*> tags() = 0;
  // Adds a tag (replacing one of the same name) and returns it, empty.
  virtual Result<IndexTag*> AddTag(const TagInfo& info) = 0;
  // Drops cached pages when another process changed the file.
  virtual Status Refresh() = 0;
  // Groups the changes made until EndUpdate into one change for readers.
  // The bag is marked as being changed from BeginUpdate until EndUpdate has
  // written its last page; completed=false leaves the mark (the caller found
  // the bag disagreeing with its table, or could not finish).
  virtual Status BeginUpdate() { return Status(); }
  virtual Status EndUpdate(bool completed = true) {
    (void)completed;
    return Status();
  }
  // True when the mark of a change is on (and no update of this handle
  // runs). While the caller holds the table's index lock this means the
  // writer died half-way (or gave up), and the bag must be rebuilt from its
  // table before anybody trusts it; without the lock a writer may be at
  // work, and a reader takes the lock (docs/locking.md, invariant 7).
  virtual bool HalfChanged() const { return false; }
  // Starts the rebuild of a half-changed bag: every tag keeps its handle and
  // definition and becomes empty, inside one update that keeps the mark
  // until EndUpdate. The caller holds the index lock exclusively and builds
  // every tag from the table.
  virtual Status BeginRepair() { return Status(); }
  // Puts written changes on stable storage (COMMIT).
  virtual Status Flush() = 0;
};

// Opens or creates index bags. The work areas use one factory for every
// bag; the default one is the .CDX format when it is built in.
class IndexFactory {
 public:
  virtual ~IndexFactory() = default;
  // The caller holds the table's index lock (shared at least), so a bag left
  // half-changed opens with its tags as they stand and HalfChanged() true.
  virtual Result<std::unique_ptr<IndexBag>> Open(const std::string& path,
                                                 bool read_only) = 0;
  // Creates an empty bag, replacing the file when it exists.
  virtual Result<std::unique_ptr<IndexBag>> Create(const std::string& path) = 0;
  // Removes what writers of this format killed half-way left beside the
  // table at `table_path` (its .DBF): files written beside an index file of
  // its folder and never renamed into place, whose writer is gone, and the
  // table's own index file when it holds no tag (a creation killed before
  // its first tag leaves that; without it the index counts as missing and
  // is built again). The caller holds the table exclusively.
  virtual Status RemoveLeftovers(const std::string& table_path) {
    (void)table_path;
    return Status();
  }
};

// 8 bytes that order (memcmp) like the doubles: big-endian IEEE 754 with the
// sign bit flipped for positives and every bit inverted for negatives.
std::string EncodeNumberKey(double value);
double DecodeNumberKey(std::string_view bytes);

}  // namespace vendarim::dbf
