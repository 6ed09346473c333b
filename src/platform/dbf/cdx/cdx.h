#pragma once
// FoxPro compound index files (.CDX): a file of named tags, each a B+tree of
// (key, record number) entries in compact leaf nodes. docs/formats/cdx.md
// gives the byte layout.
//
// Order. Entries are ordered by key, then by record number ascending.
//   C  keys (code page 850 text, blank-padded to the key length) are ordered
//      by the collation weights of base/collation.h, byte by byte. The bytes
//      are stored raw, so ordinary readers see the text and walk the leaves
//      in this order.
//   N  8 bytes from CdxNumericKey; D 8 bytes from CdxDateKey (the Julian day
//      as a number, the empty date is day 0 and sorts first); L one byte
//      'T' or 'F'. These compare as plain bytes.
// A CdxTag always presents ascending order whatever its descending flag; the
// flag is stored for the order layer, which walks the tag backwards.
//
// Ownership. CdxFile owns its tags; a CdxTag* stays valid until the file is
// closed. A tag dropped or replaced (here or by another process) keeps its
// handle, whose calls then fail with NotFound.
//
// Multi-process safety. The caller serialises writers: it holds its table's
// index lock exclusively (or exclusive use) around every change. Readers
// need no lock.
// Each change bumps a change counter in the file header to an odd value
// before the first page is written and to the next even value after the
// last; every call compares the counter with the one its cached pages belong
// to, drops the cache when another process moved it, and repeats a read
// when the counter moved while it ran. So a reader never mixes pages of two
// versions of the tree and sees a change as soon as it is written. A read
// is repeated from what the caller asked (the entry a Step starts from, a
// seek's key): a caller's buffers are written only once a read succeeded,
// so an attempt that a change overlapped never moves a walk on
// (docs/locking.md, invariant 17).
// What a handle keeps between calls: the raw bytes of the pages it read
// (one slot per page number; 16 MB for all the program's open index files
// together, so a file opened while others hold it gets fewer slots), and,
// within a count also shared by all open files, the decoded interior
// nodes and the last few decoded leaves, and per tag the leaf and position
// of the entry it handed out last. All of it belongs to one counter value
// and is dropped together when the counter moves; the handle's own writes
// replace the pages they touch and make the remembered positions invalid.
// A seek reads the leaf it lands in only up to the entry it looks for.
// A counter left odd by a writer that died half-way makes the next change
// fail with Corrupt; readers wait a moment and then report Busy (the
// process whose own change failed gets Corrupt at once). A caller that
// keeps writers out (the table engine's index lock) knows such a file is
// half-changed (HalfChanged) and rebuilds it in place (BeginRepair).
//
// Failures: Corrupt for a damaged file or one written by another program
// (wrong marker, another collation, bad node), IoError from the system,
// InvalidArgument for bad tag definitions or keys of the wrong length,
// NotFound for a missing tag or entry, PermissionDenied for a change through
// a file opened read-only. After Corrupt the caller rebuilds the file
// (CdxFile::Create replaces it); no call returns entries out of order, and a
// seek that a damaged separator sends to the wrong leaf reports Corrupt.
//
// Not thread-safe: one thread uses a CdxFile and its tags.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "os/held_temporary.h"

namespace vendarim::dbf {

// Longest key the compact format holds (two entries per interior node).
inline constexpr int kCdxMaxKeyLength = 240;
// Longest tag name.
inline constexpr int kCdxMaxTagName = 10;

struct CdxTagInfo {
  std::string name;      // upper case, 1..10 characters
  std::string key_expr;  // stored as given
  std::string for_expr;  // "" = every record
  bool unique = false;   // a second entry with an equal key is not indexed
  bool descending = false;
  char key_type = 'C';   // C N D L
  int key_len = 0;       // C: 1..240; N and D: 8; L: 1
};

struct CdxEntry {
  std::string key;
  uint32_t recno = 0;
  friend bool operator==(const CdxEntry&, const CdxEntry&) = default;
};

// ---- Keys ------------------------------------------------------------------

// text cut or blank-padded to key_len bytes.
std::string CdxCharacterKey(std::string_view text, int key_len);
// 8 bytes ordering like the numbers: big-endian IEEE 754 double with the
// sign bit set for positives and every bit inverted for negatives (-0 is 0).
std::string CdxNumericKey(double value);
double CdxDecodeNumericKey(std::string_view key);
// The Julian day as a numeric key; 0 or less is the empty date (day 0).
std::string CdxDateKey(long julian_day);
long CdxDecodeDateKey(std::string_view key);
std::string CdxLogicalKey(bool value);
// <0, 0, >0 in the ascending order of a tag of the given key type.
int CdxCompareKeys(char key_type, std::string_view a, std::string_view b);

class CdxFile;
class CdxTagImpl;

// One tag of an open file. Every call first checks the file's change counter
// (see above).
class CdxTag {
 public:
  ~CdxTag();
  CdxTag(const CdxTag&) = delete;
  CdxTag& operator=(const CdxTag&) = delete;

  const CdxTagInfo& info() const;

  // Adds (key, recno); key must have the key length. On a unique tag an
  // entry whose key is already there is not added (Ok).
  Status Insert(std::string_view key, uint32_t recno);
  // Removes (key, recno); NotFound when it is not there.
  Status Remove(std::string_view key, uint32_t recno);
  // Removes every entry.
  Status Clear();
  // Replaces the contents with `entries` (any order; already sorted input
  // is not sorted again). The fast way to index a whole table.
  Status Build(const std::vector<CdxEntry>& entries);
  // Entries given one by one, in any order: the source fills its argument
  // and returns true, or returns false after the last entry.
  using EntrySource = std::function<Result<bool>(CdxEntry&)>;
  // The same as Build from a source, in bounded memory: the entries are
  // sorted in runs of up to 32 MB (a million keys of 20 bytes make one);
  // when there is more than one run they go to an unnamed temporary file
  // ($TMPDIR, else /tmp; the system removes it when it is closed, also on
  // a crash) and are merged while the tree is written bottom-up. The
  // source's failure is returned, the tag unchanged.
  Status BuildStream(const EntrySource& next);

  // The first entry >= (key, recno), or nullopt past the end. A key shorter
  // than the key length is a prefix padded with the lowest weight.
  Result<std::optional<CdxEntry>> SeekGE(std::string_view key,
                                         uint32_t recno = 0);
  // The last entry <= (key, recno), or nullopt before the beginning. A short
  // key is padded with the highest weight: SeekLE(prefix) is the last entry
  // that begins with prefix, or the one before where it would be.
  Result<std::optional<CdxEntry>> SeekLE(std::string_view key,
                                         uint32_t recno = UINT32_MAX);
  // The same two seeks filling `out` in place (its key keeps its buffer):
  // false, with `out` unspecified, where the forms above give nullopt.
  Result<bool> SeekGEInto(std::string_view key, uint32_t recno, CdxEntry& out);
  Result<bool> SeekLEInto(std::string_view key, uint32_t recno, CdxEntry& out);
  // The same filling a key and record number held apart (key may be a view
  // of out_key).
  Result<bool> SeekGEInto(std::string_view key, uint32_t recno,
                          std::string& out_key, uint32_t& out_recno);
  Result<bool> SeekLEInto(std::string_view key, uint32_t recno,
                          std::string& out_key, uint32_t& out_recno);
  Result<std::optional<CdxEntry>> First();
  Result<std::optional<CdxEntry>> Last();
  // Moves e to the entry after it (forward) or before it, in place: e's
  // string keeps its buffer, so a long walk allocates nothing. false, with
  // e unchanged, past the end. e need not be in the tag any more (another
  // writer may have removed it): the neighbour is then taken from where e
  // would be.
  Result<bool> Step(CdxEntry& e, bool forward = true);
  // The same on a key and record number held apart: the caller's own
  // buffers are written in place.
  // A step inside the leaf of the entry handed out last (the common case
  // of a walk) reads no page and searches nothing: it compares the mapped
  // change counter and the handle's generation of cached nodes, checks
  // that (key, recno) is that entry, and copies out the next one.
  Result<bool> Step(std::string& key, uint32_t& recno, bool forward = true);

  // Reads the header of every leaf (in blocks of 256 KB, nothing decoded or
  // kept); the count is kept while the file does not change.
  Result<uint32_t> KeyCount();
  // Number of entries before e (e need not be in the tag). The first call
  // after a change decodes every leaf.
  Result<uint32_t> Position(const CdxEntry& e);
  // The entry at 0-based position n, or nullopt when n >= KeyCount().
  Result<std::optional<CdxEntry>> AtPosition(uint32_t n);

  // Estimates for scroll bars and position counters. KeyCount and Position
  // visit every leaf of the tag (once per version of the file); these read
  // a sample of its nodes instead: at each depth up to 128 nodes spread
  // evenly over the level, and the path to the last leaf (kept while the
  // file does not change), and for a position the path down to the entry.
  // Every node before the last one of its level is taken to hold the mean
  // number of entries of the sampled nodes of its depth.
  // Exact: an empty tag (0), a tag of one leaf, the first entry (0) and the
  // last (count - 1), past the end (count), and a tag whose nodes of each
  // depth (the last of each level aside) hold alike. Elsewhere the error
  // grows with the spread of the fills: leaves that pack differently (runs
  // of equal keys pack tight), inserts and removals since the build. The
  // position stays within 0..the count estimate.
  Result<uint32_t> EstimatedKeyCount();
  // Entries before e (e need not be in the tag), estimated.
  Result<uint32_t> EstimatedPosition(const CdxEntry& e);

  // <0, 0, >0 for two keys of this tag in its ascending order.
  int Compare(std::string_view a, std::string_view b) const;

 private:
  friend class CdxFile;
  friend class CdxFileImpl;
  explicit CdxTag(std::unique_ptr<CdxTagImpl> impl);
  std::unique_ptr<CdxTagImpl> impl_;
};

// A new index file written beside `target` before it takes the target's
// name: "<target>.tmp<digits>", made as an empty index file without tags
// and held under its writer's OFD lock (the whole file) for as long as this
// object lives. The caller opens it by path() and fills it (adds its tags);
// Place() flushes it and renames it over the target, and only then lets the
// lock go. Whatever kills the writer before that, its file is one that
// CdxFile::RemoveDeadTemporaries removes (every exclusive open of a table
// of the folder runs it), never a file under an index file's name. An
// object destroyed without Place() removes its file.
class CdxPendingFile {
 public:
  static Result<CdxPendingFile> Begin(const std::string& target);

  // The temporary file, to fill.
  const std::string& path() const { return held_.path(); }
  // Flushes the file and renames it over the target. On failure the file
  // is removed.
  Status Place();

 private:
  CdxPendingFile(os::HeldTemporary held, std::string target)
      : held_(std::move(held)), target_(std::move(target)) {}
  os::HeldTemporary held_;  // holds the lock until placed or given up
  std::string target_;
};

class CdxFileImpl;

class CdxFile {
 public:
  ~CdxFile();
  CdxFile(const CdxFile&) = delete;
  CdxFile& operator=(const CdxFile&) = delete;

  // Creates an empty index file without tags, replacing `path` when it
  // exists (written beside it and renamed, so processes that have the old
  // file open keep reading the old file).
  static Result<std::unique_ptr<CdxFile>> Create(const std::string& path);
  // Removes from `dir` the files Create wrote beside an index file and
  // never renamed into place ("<name>.CDX.tmp<digits>", any case), whose
  // writer is gone: Create's file is a held temporary (os/held_temporary.h),
  // locked by its writer until the rename, so a file whose lock can be
  // taken belongs to a process that died. A file being written is left
  // alone. Gives how many were removed.
  static Result<int> RemoveDeadTemporaries(const std::string& dir);
  // Opens and checks the header, the tag directory and every tag header.
  // Corrupt when the file is damaged, was not written by this engine, or
  // was ordered by another collation.
  // writers_locked_out: the caller holds the lock its writers take around
  // every change (the table's index lock), so a counter found odd was left
  // by a writer that died: the file opens at once with its tags as they
  // stand and HalfChanged() true (Corrupt when even the tag directory
  // cannot be read), instead of waiting for the counter to move.
  static Result<std::unique_ptr<CdxFile>> Open(const std::string& path,
                                               bool read_only,
                                               bool writers_locked_out = false);

  const std::string& path() const;
  bool read_only() const;

  // The tags in creation order (as of the last call that read the file).
  std::vector<CdxTag*> tags();
  // The tag of that name (case-insensitive), or nullptr.
  CdxTag* FindTag(std::string_view name);
  // Adds an empty tag, replacing a tag of the same name.
  Result<CdxTag*> AddTag(const CdxTagInfo& info);
  // NotFound when there is no such tag.
  Status DropTag(std::string_view name);

  // Re-reads the directory when another process changed the file (cheap
  // when nothing changed). Every other call does this by itself.
  Status Refresh();
  // Writes the file to stable storage (fdatasync).
  Status Flush();
  // Walks every tag: node types and sizes, sibling links, separators, order
  // of all entries, and every entry's record number within 1..record_count
  // (an index left from a longer table points past its end). Corrupt with
  // the first fault found.
  Status Check(uint32_t record_count = UINT32_MAX);

  // Makes the changes between BeginUpdate and EndUpdate one change for
  // readers (one counter bump, pages written at EndUpdate). Calls nest.
  // Single changes outside a pair are their own update.
  Status BeginUpdate();
  // completed=false (the caller found the file disagreeing with its table,
  // or could not finish its change) leaves the counter odd: the file is
  // marked half-changed for every process, this one included.
  Status EndUpdate(bool completed = true);

  // Repair of a file a dead writer left half-changed. HalfChanged() is true
  // while the counter is odd and no update of this handle is running; with
  // the writers' lock held that means the writer died. BeginRepair (writers
  // locked out, file writable) starts one update that keeps the counter
  // odd: it reads the tag definitions as they stand and gives every tag an
  // empty tree, keeping its handle; the caller fills each tag (Build) and
  // calls EndUpdate, which puts the new trees in place, frees every page of
  // the damaged version and only then makes the counter even. A kill at any
  // point leaves the counter odd, so the next opener repairs again. Ok and
  // nothing done when the counter is already even.
  bool HalfChanged() const;
  Status BeginRepair();

  // Pages of the file held in memory now, raw or decoded (the decoded
  // leaves of the small ring aside): what the handle's caches cost.
  size_t KeptPages() const;

 private:
  explicit CdxFile(std::unique_ptr<CdxFileImpl> impl);
  std::unique_ptr<CdxFileImpl> impl_;
};

}  // namespace vendarim::dbf
