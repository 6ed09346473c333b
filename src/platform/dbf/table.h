#pragma once
// Table: one open FoxPro-format table file (.DBF, version 0x03 without memo,
// 0xF5 with a .FPT memo file). This is the file layer under the work areas:
// it knows headers, records, memo blocks, locks and the append protocol, and
// nothing of aliases, orders or expressions.
//
// Success/failure: every call that touches the file returns Status/Result.
// Missing files are NotFound, malformed headers Corrupt (never a crash),
// a table someone else holds in a conflicting mode Busy, a record or file
// lock held by someone else Locked, system errors IoError.
//
// Multi-user safety (docs/locking.md):
//  - Open() takes a shared OFD lock on kOpenByte, an exclusive open an
//    exclusive one; either fails at once (Busy) on conflict.
//  - On a shared table records are read from disk on every ReadRecord
//    (one pread of the record, no cache), so a read after a lock sees what
//    the last holder wrote. An exclusive table, which nobody else writes,
//    keeps a bounded cache of the records it read (a random read fetches
//    just the record; a read of the record next to the previous one, either
//    way, reads ahead; a table larger than the cache keeps only what it
//    read ahead), updated by its own writes.
//  - WriteRecord writes straight to the file (pwrite); the caller writes
//    before it unlocks. Commit() additionally asks the kernel to put the
//    data on stable storage.
//  - AppendBlank extends the file under kHeaderByte and writes the new
//    record count last, so a crash leaves the old count and a readable file.
//    An exclusive table (which nobody else can read) collects appended
//    records in memory and writes them in blocks, data first and count
//    last, at the latest on Commit() or when it closes: a crash loses only
//    appends that were not committed.
// Ownership: the Table owns its descriptors; destroying it drops every lock.
// Not thread-safe (one thread per Table).

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "dbf/record.h"
#include "dbf/structure.h"

namespace vendarim::dbf {

struct OpenOptions {
  bool exclusive = false;
  bool read_only = false;
};

class MemoFile;

class Table {
 public:
  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  // Creates a new table (and its .FPT when the structure has memo fields)
  // with the base name upper-cased, e.g. "/d/processo.dbf" -> "/d/PROCESSO.DBF".
  // An existing file of that name (any case) is replaced. The new table is
  // not opened.
  static Status Create(const std::string& path, const Structure& fields);

  // Opens a table; the file is found whatever the case of its name, and
  // ".DBF" is added when the name has no extension. A pending swap of the
  // table for new files (dbf/table_swap.h) is finished first, waiting while
  // another process holds the table. Corrupt (naming the file) for a
  // damaged header: an unknown field type, a field name given twice. An
  // exclusive open removes the file a killed pack or zap left beside the
  // table ("<table>.PK$").
  static Result<std::unique_ptr<Table>> Open(const std::string& path,
                                             const OpenOptions& options = {});

  const std::string& path() const { return path_; }
  const std::string& memo_path() const { return memo_path_; }
  const Layout& layout() const { return layout_; }
  const Structure& structure() const { return layout_.fields; }
  bool exclusive() const { return options_.exclusive; }
  bool read_only() const { return options_.read_only; }
  int header_len() const { return header_len_; }

  // Record count as last read from the header (RefreshCount re-reads it).
  uint32_t record_count() const { return count_; }
  Result<uint32_t> RefreshCount();

  // Reads record recno (1..count) from disk into *out (through the cache of
  // an exclusive table); *out is left as it was when the read fails.
  Status ReadRecord(uint32_t recno, Record* out);
  // Changes whenever a record of this open may have changed (a write, a
  // pack, a zap): an exclusive open's reader that holds a record read at
  // the same version holds what the file holds.
  uint64_t records_version() const { return records_version_; }
  // Reads records first .. first + n - 1 (within the count) into *out, the
  // images one after the other, with one read from disk (what this open
  // appended and has not written yet comes from memory). Nothing is kept
  // across calls.
  Status ReadRecords(uint32_t first, uint32_t n, std::string* out);
  // Writes a record image (recno 1..count). The caller holds the record lock,
  // the file lock or an exclusive open.
  Status WriteRecord(uint32_t recno, const Record& rec);

  // Appends a blank record and returns its number; the new record is locked
  // by this table (as if LockRecord had been called) unless the table is
  // exclusive or file-locked. wait=false gives Busy at once when another
  // open holds the header lock.
  Result<uint32_t> AppendBlank(bool wait);
  // Appends a given record image (used by copies and imports).
  Result<uint32_t> AppendRecord(const Record& rec, bool wait);

  // Record and file locks (no-ops that succeed on an exclusive table).
  // wait=false fails at once with Locked.
  Status LockRecord(uint32_t recno, bool wait);
  Status UnlockRecord(uint32_t recno);
  Status LockFile(bool wait);
  Status UnlockAll();  // file lock and every record lock
  bool HoldsRecordLock(uint32_t recno) const;
  bool HoldsFileLock() const { return file_locked_; }
  // True when writing record recno is allowed: exclusive, file lock or
  // record lock held.
  bool CanWrite(uint32_t recno) const;
  const std::set<uint32_t>& record_locks() const { return record_locks_; }

  // Holds (docs/locking.md, invariant 14): an exclusive lock on the byte
  // of the hold range that a key text names (its 32-bit FNV-1a hash; two
  // keys of one hash only wait for each other). wait=false fails at once
  // with Locked. No-ops that succeed on an exclusive or read-only table.
  // A hold is independent of the record and file locks: UnlockAll keeps
  // it; closing the table drops it.
  Status LockHold(std::string_view key, bool wait);
  Status UnlockHold(std::string_view key);

  // Index lock shared by every open of the table: orders take it shared to
  // read their index files and exclusive to change them.
  Status LockIndex(bool exclusive);
  Status UnlockIndex();

  // Memo text of a block (0 = empty text); Corrupt for a pointer past the end
  // of the memo file or a length that runs past it.
  Result<std::string> ReadMemo(uint32_t block);
  // Memo text of memo field `field` of rec; Corrupt (naming the file) when
  // the field holds something other than a block number.
  Result<std::string> ReadMemoField(const Record& rec, int field);
  // Stores text and returns its block (0 for empty text). Reuses old_block in
  // place when the new text fits in the blocks it occupies, else allocates
  // at the end of the memo file under kMemoByte.
  Result<uint32_t> WriteMemo(std::string_view text, uint32_t old_block);

  // Flushes the header date and asks the kernel to write file data to disk.
  Status Commit();

  // Removes deleted records: writes a new file beside the old one (with its
  // mode, group and, where allowed, owner) and renames it over. Needs
  // exclusive access.
  Status Pack();
  // Removes every record. Needs exclusive access.
  Status Zap();

  // The descriptor of the .DBF (for tests and the lock protocol).
  int fd() const { return fd_; }

 private:
  // Removes the file a killed pack or zap left beside the table.
  void RemoveKilledPack();
  Table() = default;
  Status LoadHeader();
  Status WriteCount(uint32_t count);
  Status OpenMemo();
  Result<uint32_t> AppendImage(const std::string& image, bool wait);

  std::string path_;
  std::string memo_path_;
  OpenOptions options_;
  int fd_ = -1;
  Layout layout_;
  int header_len_ = 0;
  uint32_t count_ = 0;
  unsigned char version_ = 0x03;
  std::unique_ptr<MemoFile> memo_;
  std::set<uint32_t> record_locks_;
  bool file_locked_ = false;
  bool index_locked_ = false;
  static constexpr size_t kWriteBehind = 256 * 1024;
  std::string pending_;
  uint32_t pending_first_ = 0;
  Status FlushPending();
  // Record cache of an exclusive table (nobody else writes it): slots of
  // one record each, record r in slot (r - 1) % slots_, at most kCacheBytes
  // of records in all (their memory is touched only as slots fill). A read
  // that misses fetches the record alone, unless it is the record after (or
  // before) the one read last: then kReadAheadBytes of records run on in
  // that direction with one read, as far as the slots go without wrapping.
  // A table with more records than slots keeps only the records read ahead
  // (the last run is served from its slots); its other reads fetch the
  // record straight into `out` (*at is then null) and keep nothing.
  static constexpr size_t kCacheBytes = 8 << 20;
  static constexpr size_t kReadAheadBytes = 64 << 10;
  Status CachedRecord(uint32_t recno, const char** at, Record* out);
  void SizeCache(uint32_t on_disk);
  void DropCache();
  std::unique_ptr<char[]> cache_;     // slots_ record images
  std::vector<uint32_t> slot_recno_;  // record held by a slot, 0 = none
  uint32_t slots_ = 0;
  bool cache_full_size_ = false;  // slots_ holds kCacheBytes of records
  uint32_t last_read_ = 0;        // record of the previous cached read
  uint32_t run_first_ = 0;        // the last records read into the slots
  uint32_t run_n_ = 0;
  uint64_t records_version_ = 0;
};

// Resolves a file name whatever its case: returns the existing path whose
// directory part is `path`'s and whose base name equals `path`'s ignoring
// case (an exact match wins), or NotFound.
Result<std::string> FindFileAnyCase(const std::string& path);
// The path with its base name upper-cased (directory part unchanged).
std::string UpperBaseName(const std::string& path);

}  // namespace vendarim::dbf
