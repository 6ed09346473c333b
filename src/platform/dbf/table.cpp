// The file layer of the tables. Invariants kept here (see docs/locking.md):
//  1. The record count in the header never names a record that is not
//     completely on disk: AppendImage writes the record and the end-of-file
//     mark first and the count last, all under kHeaderByte.
//  2. A record is written with one pwrite, straight to the file; nothing is
//     cached in user space, so a killed process loses nothing it wrote.
//  3. Files are replaced (pack, zap) by writing beside and renaming, with the
//     exclusive open lock taken on the new file before the rename, so there
//     is no moment at which another open could slip in.
//  4. Pack leaves memo block numbers unchanged, so table and memo file are
//     consistent at every instant of a pack, whatever is interrupted.
//  5. The file a pack or zap writes beside ("<table>.PK$") exists outside
//     a pack only when one was killed; an exclusive open removes it.
#include "dbf/table.h"

#include "dbf/cdx/write_fault.h"
#include "dbf/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <ctime>

#include "base/clock.h"
#include "base/cp850.h"
#include "dbf/locks.h"
#include "dbf/memo_file.h"
#include "dbf/table_swap.h"

namespace vendarim::dbf {

namespace {

constexpr unsigned char kVersionPlain = 0x03;
constexpr unsigned char kVersionFoxMemo = 0xF5;
constexpr unsigned char kCodePage850 = 0x02;

uint16_t Le16(const unsigned char* p) { return p[0] | (p[1] << 8); }
uint32_t Le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24);
}
void PutLe16(unsigned char* p, uint16_t v) { p[0] = v; p[1] = v >> 8; }
void PutLe32(unsigned char* p, uint32_t v) {
  p[0] = v; p[1] = v >> 8; p[2] = v >> 16; p[3] = v >> 24;
}



// The date of the last update as FoxPro writes it: two-digit year, month,
// day (readers put years below 80 in the 2000s).
void PutToday(unsigned char* p) {
  base::Date d = base::Clock::Today();
  p[0] = static_cast<unsigned char>(d.year() % 100);
  p[1] = static_cast<unsigned char>(d.month());
  p[2] = static_cast<unsigned char>(d.day());
}

std::string DirOf(const std::string& path) {
  size_t s = path.rfind('/');
  if (s == std::string::npos) return ".";
  if (s == 0) return "/";
  return path.substr(0, s);
}

std::string BaseOf(const std::string& path) {
  size_t s = path.rfind('/');
  return s == std::string::npos ? path : path.substr(s + 1);
}

bool HasExtension(const std::string& path) {
  std::string b = BaseOf(path);
  return b.find('.') != std::string::npos;
}

std::string ReplaceExtension(const std::string& path, const char* ext) {
  std::string b = BaseOf(path);
  size_t dot = b.rfind('.');
  std::string stem = dot == std::string::npos ? path
                                               : path.substr(0, path.size() - (b.size() - dot));
  return stem + ext;
}

// The header bytes of a new, empty table of `layout`.
std::string BuildHeader(const Layout& layout, unsigned char version,
                        uint32_t count) {
  size_t header_len = 32 + 32 * layout.fields.size() + 1;
  std::string h(header_len, '\0');
  auto* u = reinterpret_cast<unsigned char*>(h.data());
  u[0] = version;
  PutToday(u + 1);
  PutLe32(u + 4, count);
  PutLe16(u + 8, static_cast<uint16_t>(header_len));
  PutLe16(u + 10, static_cast<uint16_t>(layout.record_len));
  u[29] = kCodePage850;
  for (size_t i = 0; i < layout.fields.size(); ++i) {
    unsigned char* d = u + 32 + 32 * i;
    const FieldDef& f = layout.fields[i];
    std::memcpy(d, f.name.data(), std::min<size_t>(f.name.size(), 10));
    d[11] = static_cast<unsigned char>(f.type);
    PutLe32(d + 12, static_cast<uint32_t>(layout.offsets[i]));
    d[16] = static_cast<unsigned char>(f.len);
    d[17] = static_cast<unsigned char>(f.dec);
  }
  u[header_len - 1] = 0x0D;
  return h;
}

int OpenFlags(bool writable) {
  return (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC;
}

}  // namespace

std::string UpperBaseName(const std::string& path) {
  size_t s = path.rfind('/');
  if (s == std::string::npos) return base::Upper(path);
  return path.substr(0, s + 1) + base::Upper(path.substr(s + 1));
}

Result<std::string> FindFileAnyCase(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return path;
  std::string dir = DirOf(path);
  std::string want = base::Upper(BaseOf(path));
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return NotFound("file not found: " + path);
  std::string found;
  while (struct dirent* e = readdir(d)) {
    if (base::Upper(e->d_name) == want) {
      found = (path.find('/') == std::string::npos ? std::string() : dir + "/") +
              e->d_name;
      break;
    }
  }
  closedir(d);
  if (found.empty()) return NotFound("file not found: " + path);
  return found;
}

Table::~Table() {
  if (fd_ >= 0) {
    (void)FlushPending();
    close(fd_);  // drops every OFD lock of this open
  }
}

Status Table::FlushPending() {
  if (pending_first_ == 0) return {};
  // The block is written from the buffer itself, which keeps its room for
  // the next one.
  pending_.push_back(0x1A);
  uint32_t first = pending_first_;
  pending_first_ = 0;
  off_t off = header_len_ + off_t{first - 1} * layout_.record_len;
  Status w = PwriteAll(fd_, pending_.data(), pending_.size(), off, "write");
  pending_.clear();
  VND_RETURN_IF_ERROR(w);
  unsigned char h[7];
  PutToday(h);
  PutLe32(h + 3, count_);
  return PwriteAll(fd_, h, 7, 1, "write");  // the count goes last
}

Status Table::Create(const std::string& path_in, const Structure& fields) {
  VND_ASSIGN_OR_RETURN(Structure norm, NormaliseStructure(fields));
  std::string path = path_in;
  if (!HasExtension(path)) path += ".DBF";
  path = UpperBaseName(path);
  Layout layout(norm);
  // Remove any spelling of the old files first, so the upper-case name is
  // the only one left.
  for (const char* ext : {"", ".FPT"}) {
    std::string p = *ext ? ReplaceExtension(path, ext) : path;
    Result<std::string> old = FindFileAnyCase(p);
    if (old.ok() && *old != p) unlink(old->c_str());
  }
  std::string header = BuildHeader(
      layout, layout.has_memo ? kVersionFoxMemo : kVersionPlain, 0);
  header.push_back(0x1A);
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return ErrnoStatus("create " + path, errno);
  Status s = PwriteAll(fd, header.data(), header.size(), 0, "write");
  close(fd);
  VND_RETURN_IF_ERROR(s);
  if (layout.has_memo) {
    std::string mp = ReplaceExtension(path, ".FPT");
    int mfd = open(mp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (mfd < 0) return ErrnoStatus("create " + mp, errno);
    s = MemoFile::Initialise(mfd);
    close(mfd);
    VND_RETURN_IF_ERROR(s);
  }
  return {};
}

Result<std::unique_ptr<Table>> Table::Open(const std::string& path_in,
                                           const OpenOptions& options) {
  std::string path = path_in;
  if (!HasExtension(path)) path += ".DBF";
  // A swap for new files that stopped half-way is finished before the table
  // is opened (or waited for while another process finishes it).
  struct stat marker;
  if (stat(SwapMarkerPath(path).c_str(), &marker) == 0) {
    VND_RETURN_IF_ERROR(FinishPendingSwap(path, true).status());
  }
  VND_ASSIGN_OR_RETURN(std::string real, FindFileAnyCase(path));
  std::unique_ptr<Table> t(new Table());
  t->path_ = real;
  t->options_ = options;
  bool writable = !options.read_only || options.exclusive;
  t->fd_ = open(real.c_str(), OpenFlags(writable));
  if (t->fd_ < 0 && writable && errno == EACCES && !options.exclusive) {
    t->options_.read_only = true;
    t->fd_ = open(real.c_str(), OpenFlags(false));
  }
  if (t->fd_ < 0) {
    if (errno == ENOENT) return NotFound("file not found: " + real);
    return ErrnoStatus("open " + real, errno);
  }
  Status s = OfdLock(t->fd_, kOpenByte, 1,
                     options.exclusive ? LockKind::kExclusive : LockKind::kShared,
                     false);
  if (s.code() == StatusCode::kLocked) {
    return Busy("table in use: " + real);
  }
  VND_RETURN_IF_ERROR(s);
  VND_RETURN_IF_ERROR(t->LoadHeader());
  if (t->layout_.has_memo) VND_RETURN_IF_ERROR(t->OpenMemo());
  if (options.exclusive) t->RemoveKilledPack();
  return t;
}

void Table::RemoveKilledPack() {
  // Pack and zap write the new table beside under exclusive use, so now
  // that we hold it, a file there was left by one that was killed. A file
  // that cannot be removed (a folder we may not write) stays for the next
  // exclusive open; the table itself is sound.
  std::string left = path_ + ".PK$";
  (void)unlink(left.c_str());
}

Status Table::LoadHeader() {
  // The header is read before the size is taken: another user may append
  // meanwhile, and an appender grows the file before it raises the count,
  // so a count read first never exceeds a size read after it.
  unsigned char h[32];
  Status hs = PreadAll(fd_, h, 32, 0, "header");
  if (hs.code() == StatusCode::kCorrupt) return Corrupt(path_ + ": header is short");
  VND_RETURN_IF_ERROR(hs);
  struct stat st;
  if (fstat(fd_, &st) != 0) return ErrnoStatus("stat " + path_, errno);
  uint64_t size = static_cast<uint64_t>(st.st_size);
  version_ = h[0];
  uint32_t count = Le32(h + 4);
  int header_len = Le16(h + 8);
  int record_len = Le16(h + 10);
  if (header_len < 33 || static_cast<uint64_t>(header_len) > size) {
    return Corrupt(path_ + ": bad header length");
  }
  if (record_len < 1) return Corrupt(path_ + ": bad record length");
  std::string desc(header_len - 32, '\0');
  VND_RETURN_IF_ERROR(PreadAll(fd_, desc.data(), desc.size(), 32, "header"));
  Structure fields;
  int offset = 1;
  std::vector<int> offsets;
  for (size_t p = 0; p + 32 <= desc.size() && desc[p] != 0x0D; p += 32) {
    const auto* d = reinterpret_cast<const unsigned char*>(desc.data() + p);
    FieldDef f;
    size_t nl = 0;
    while (nl < 11 && d[nl] != 0) ++nl;
    f.name.assign(reinterpret_cast<const char*>(d), nl);
    while (!f.name.empty() && f.name.back() == ' ') f.name.pop_back();
    f.type = static_cast<char>(d[11]);
    f.len = d[16];
    f.dec = d[17];
    if (f.type == 'C') f.len = d[16] | (d[17] << 8), f.dec = 0;  // long text
    if (f.name.empty() || f.len == 0) {
      return Corrupt(path_ + ": bad field descriptor");
    }
    if (std::string_view("CNFDLM").find(f.type) == std::string_view::npos) {
      return Corrupt(path_ + ": field " + f.name + " has the unknown type " +
                     (f.type >= 0x20 && f.type < 0x7F ? std::string(1, f.type)
                                                      : "0x" + std::to_string(d[11])));
    }
    if (FindField(fields, f.name) >= 0) {
      return Corrupt(path_ + ": field name " + f.name + " appears twice");
    }
    offsets.push_back(offset);
    offset += f.len;
    fields.push_back(std::move(f));
  }
  if (fields.empty()) return Corrupt(path_ + ": no fields");
  if (offset > record_len) {
    return Corrupt(path_ + ": fields longer than the record");
  }
  if (static_cast<uint64_t>(header_len) + uint64_t{count} * record_len > size) {
    return Corrupt(path_ + ": record count past the end of the file");
  }
  layout_ = Layout(std::move(fields));
  layout_.offsets = std::move(offsets);
  layout_.record_len = record_len;
  header_len_ = header_len;
  count_ = count;
  return {};
}

Status Table::OpenMemo() {
  Result<std::string> mp = FindFileAnyCase(ReplaceExtension(path_, ".FPT"));
  if (!mp.ok()) return NotFound(path_ + ": memo file missing");
  memo_path_ = *mp;
  int mfd = open(memo_path_.c_str(), OpenFlags(!options_.read_only));
  if (mfd < 0) return ErrnoStatus("open " + memo_path_, errno);
  memo_ = std::make_unique<MemoFile>(mfd, options_.read_only, memo_path_);
  return memo_->Load();
}

Result<uint32_t> Table::RefreshCount() {
  // Nobody else can append to an exclusive table.
  if (options_.exclusive) return count_;
  unsigned char b[4];
  VND_RETURN_IF_ERROR(PreadAll(fd_, b, 4, 4, "header"));
  uint32_t count = Le32(b);
  if (count == count_) return count_;
  struct stat st;
  if (fstat(fd_, &st) != 0) return ErrnoStatus("stat " + path_, errno);
  if (uint64_t{static_cast<uint32_t>(header_len_)} +
          uint64_t{count} * layout_.record_len >
      static_cast<uint64_t>(st.st_size)) {
    return Corrupt(path_ + ": record count past the end of the file");
  }
  count_ = count;
  return count_;
}

Status Table::ReadRecord(uint32_t recno, Record* out) {
  if (recno == 0 || recno > count_) {
    VND_RETURN_IF_ERROR(RefreshCount().status());
    if (recno == 0 || recno > count_) {
      return InvalidArgument("record " + std::to_string(recno) +
                             " out of range");
    }
  }
  const size_t len = layout_.record_len;
  if (pending_first_ != 0 && recno >= pending_first_) {
    out->Assign(&layout_, std::string_view(pending_).substr(
                              size_t{recno - pending_first_} * len, len));
    return {};
  }
  if (options_.exclusive) {
    // Nobody else writes an exclusive table: what was read stays valid.
    const char* at;
    VND_RETURN_IF_ERROR(CachedRecord(recno, &at, out));
    if (at != nullptr) out->Assign(&layout_, std::string_view(at, len));
    return {};
  }
  // Shared: one pread of the record, straight into the caller's record and
  // kept for no later call.
  off_t off = header_len_ + off_t{recno - 1} * len;
  return PreadAll(fd_, out->Reserve(&layout_), len, off, "record");
}

bool Table::CanWrite(uint32_t recno) const {
  if (options_.read_only) return false;
  return options_.exclusive || file_locked_ || record_locks_.count(recno) > 0;
}

Status Table::ReadRecords(uint32_t first, uint32_t n, std::string* out) {
  if (first == 0 || uint64_t{first} + n - 1 > count_) {
    VND_RETURN_IF_ERROR(RefreshCount().status());
    if (first == 0 || uint64_t{first} + n - 1 > count_) {
      return InvalidArgument("records " + std::to_string(first) + "+" +
                             std::to_string(n) + " out of range");
    }
  }
  const size_t len = layout_.record_len;
  out->resize(size_t{n} * len);
  uint32_t on_disk = pending_first_ != 0 ? pending_first_ - 1 : count_;
  uint32_t from_disk = first > on_disk ? 0 : std::min(n, on_disk - first + 1);
  if (from_disk > 0) {
    off_t off = header_len_ + off_t{first - 1} * len;
    VND_RETURN_IF_ERROR(
        PreadAll(fd_, out->data(), size_t{from_disk} * len, off, "record"));
  }
  if (from_disk < n) {
    uint32_t r = first + from_disk;
    std::memcpy(out->data() + size_t{from_disk} * len,
                pending_.data() + size_t{r - pending_first_} * len,
                size_t{n - from_disk} * len);
  }
  return {};
}

void Table::DropCache() {
  std::fill(slot_recno_.begin(), slot_recno_.end(), 0);
  last_read_ = 0;
  run_n_ = 0;
  ++records_version_;
}

void Table::SizeCache(uint32_t on_disk) {
  const size_t len = layout_.record_len;
  const uint32_t max_slots =
      static_cast<uint32_t>(std::max<size_t>(1, kCacheBytes / len));
  const uint32_t ahead =
      static_cast<uint32_t>(std::max<size_t>(1, kReadAheadBytes / len));
  // Slots for the whole table (and what reads ahead past it), up to
  // kCacheBytes; a table that grew well past its slots is given more (what
  // was cached goes).
  uint32_t want = static_cast<uint32_t>(
      std::min<uint64_t>(uint64_t{on_disk} + ahead, max_slots));
  if (slots_ != 0 && want <= uint64_t{slots_} * 2) return;
  slots_ = want;
  cache_full_size_ = slots_ == max_slots;
  cache_.reset(new char[size_t{slots_} * len]);
  slot_recno_.assign(slots_, 0);
  last_read_ = 0;
  run_n_ = 0;
}

Status Table::CachedRecord(uint32_t recno, const char** at, Record* out) {
  const size_t len = layout_.record_len;
  const uint32_t on_disk = pending_first_ != 0 ? pending_first_ - 1 : count_;
  if (slots_ == 0 || (!cache_full_size_ && on_disk > uint64_t{slots_} * 2)) {
    SizeCache(on_disk);
  }
  const bool neighbour = last_read_ != 0 && (recno == last_read_ + 1 ||
                                             recno + 1 == last_read_);
  if (on_disk > slots_ && !neighbour && recno - run_first_ >= run_n_) {
    // A table larger than its cache keeps only what it read ahead: a random
    // read would seldom be asked for again before its slot is taken, and
    // filling slots all over the cache costs more than it saves.
    off_t off = header_len_ + off_t{recno - 1} * len;
    VND_RETURN_IF_ERROR(
        PreadAll(fd_, out->Reserve(&layout_), len, off, "record"));
    *at = nullptr;
    last_read_ = recno;
    return {};
  }
  const uint32_t slot = (recno - 1) % slots_;
  *at = cache_.get() + size_t{slot} * len;
  if (slot_recno_[slot] != recno) {
    const uint32_t ahead =
        static_cast<uint32_t>(std::max<size_t>(1, kReadAheadBytes / len));
    uint32_t first = recno, n = 1;
    if (last_read_ != 0 && recno == last_read_ + 1) {
      n = std::min({ahead, slots_ - slot, on_disk - recno + 1});
    } else if (recno + 1 == last_read_) {
      n = std::min({ahead, slot + 1, recno});
      first = recno - n + 1;
    }
    const uint32_t first_slot = slot - (recno - first);
    // Slots being filled hold nothing until the read succeeded.
    std::fill_n(slot_recno_.begin() + first_slot, n, 0);
    off_t off = header_len_ + off_t{first - 1} * len;
    VND_RETURN_IF_ERROR(PreadAll(fd_, cache_.get() + size_t{first_slot} * len,
                                 size_t{n} * len, off, "record"));
    for (uint32_t k = 0; k < n; ++k) slot_recno_[first_slot + k] = first + k;
    run_first_ = first;
    run_n_ = n;
  }
  last_read_ = recno;
  return {};
}

Status Table::WriteRecord(uint32_t recno, const Record& rec) {
  if (options_.read_only) return PermissionDenied(path_ + " is read-only");
  if (recno == 0 || recno > count_) {
    return InvalidArgument("record " + std::to_string(recno) + " out of range");
  }
  if (pending_first_ != 0 && recno >= pending_first_) {
    ++records_version_;
    pending_.replace(size_t{recno - pending_first_} * layout_.record_len,
                     layout_.record_len, rec.bytes());
    return {};
  }
  ++records_version_;
  const size_t len = layout_.record_len;
  off_t off = header_len_ + off_t{recno - 1} * len;
  // A cached copy goes while the write runs (a failed write may leave the
  // record half-written) and comes back with the new image.
  const uint32_t slot = slots_ != 0 ? (recno - 1) % slots_ : 0;
  const bool cached = slots_ != 0 && slot_recno_[slot] == recno;
  if (cached) slot_recno_[slot] = 0;
  VND_RETURN_IF_ERROR(PwriteAll(fd_, rec.bytes().data(), len, off, "write"));
  if (cached) {
    std::memcpy(cache_.get() + size_t{slot} * len, rec.bytes().data(), len);
    slot_recno_[slot] = recno;
  }
  return {};
}

Result<uint32_t> Table::AppendBlank(bool wait) {
  Record r(&layout_);
  return AppendImage(r.bytes(), wait);
}

Result<uint32_t> Table::AppendRecord(const Record& rec, bool wait) {
  return AppendImage(rec.bytes(), wait);
}

Result<uint32_t> Table::AppendImage(const std::string& image, bool wait) {
  if (options_.read_only) return PermissionDenied(path_ + " is read-only");
  if (options_.exclusive) {
    // Nobody else can see an exclusive table: collect appended records and
    // write them in blocks (data first, count last, as below).
    if (count_ == 0xFFFFFFFFu) return IoError(path_ + " is full");
    if (pending_first_ == 0) {
      pending_first_ = count_ + 1;
      pending_.reserve(kWriteBehind + layout_.record_len + 1);
    }
    const size_t len = layout_.record_len;
    pending_.append(image, 0, len);
    if (image.size() < len) pending_.append(len - image.size(), ' ');
    ++count_;
    if (pending_.size() >= kWriteBehind) VND_RETURN_IF_ERROR(FlushPending());
    return count_;
  }
  Status ls = OfdLock(fd_, kHeaderByte, 1, LockKind::kExclusive, wait);
  if (ls.code() == StatusCode::kLocked) return Busy(path_ + " is busy");
  VND_RETURN_IF_ERROR(ls);
  auto body = [&]() -> Result<uint32_t> {
    VND_RETURN_IF_ERROR(RefreshCount().status());
    if (count_ == 0xFFFFFFFFu) return IoError(path_ + " is full");
    uint32_t recno = count_ + 1;
    std::string buf = image;
    buf.resize(layout_.record_len, ' ');
    buf.push_back(0x1A);
    off_t off = header_len_ + off_t{recno - 1} * layout_.record_len;
    VND_RETURN_IF_ERROR(PwriteAll(fd_, buf.data(), buf.size(), off, "write"));
    if (!file_locked_) {
      // Nobody can see the record yet; only somebody's file lock can stand
      // in the way, and then the table is busy for appends.
      Status ls = LockRecord(recno, false);
      if (ls.code() == StatusCode::kLocked) return Busy(path_ + " is locked");
      VND_RETURN_IF_ERROR(ls);
    }
    unsigned char h[7];
    PutToday(h);
    PutLe32(h + 3, recno);
    VND_RETURN_IF_ERROR(PwriteAll(fd_, h, 7, 1, "write"));  // the count goes last
    count_ = recno;
    return recno;
  };
  Result<uint32_t> r = body();
  Status u = OfdUnlock(fd_, kHeaderByte, 1);
  if (r.ok() && !u.ok()) return u;
  return r;
}

Status Table::LockRecord(uint32_t recno, bool wait) {
  if (options_.exclusive || options_.read_only || file_locked_) return {};
  if (record_locks_.count(recno)) return {};
  Status s = OfdLock(fd_, kRecordBase + recno, 1, LockKind::kExclusive, wait);
  if (!s.ok()) return s;
  record_locks_.insert(recno);
  return {};
}

Status Table::UnlockRecord(uint32_t recno) {
  if (!record_locks_.count(recno)) return {};
  record_locks_.erase(recno);
  return OfdUnlock(fd_, kRecordBase + recno, 1);
}

bool Table::HoldsRecordLock(uint32_t recno) const {
  return options_.exclusive || file_locked_ || record_locks_.count(recno) > 0;
}

Status Table::LockFile(bool wait) {
  if (options_.exclusive || options_.read_only || file_locked_) return {};
  // Our own record locks would not conflict with our file lock anyway (same
  // open file description); the range lock simply covers them.
  VND_RETURN_IF_ERROR(
      OfdLock(fd_, kRecordBase, kRecordSpan, LockKind::kExclusive, wait));
  file_locked_ = true;
  record_locks_.clear();
  return {};
}

Status Table::UnlockAll() {
  Status result;
  if (file_locked_) {
    result = OfdUnlock(fd_, kRecordBase, kRecordSpan);
    file_locked_ = false;
  }
  for (uint32_t r : record_locks_) {
    Status s = OfdUnlock(fd_, kRecordBase + r, 1);
    if (result.ok()) result = s;
  }
  record_locks_.clear();
  return result;
}

namespace {

int64_t HoldByte(std::string_view key) {
  uint32_t hash = 2166136261u;
  for (unsigned char c : key) {
    hash ^= c;
    hash *= 16777619u;
  }
  return kHoldBase + hash;
}

}  // namespace

Status Table::LockHold(std::string_view key, bool wait) {
  if (options_.exclusive || options_.read_only) return {};
  return OfdLock(fd_, HoldByte(key), 1, LockKind::kExclusive, wait);
}

Status Table::UnlockHold(std::string_view key) {
  if (options_.exclusive || options_.read_only) return {};
  return OfdUnlock(fd_, HoldByte(key), 1);
}

Status Table::LockIndex(bool exclusive) {
  if (options_.exclusive) return {};
  // A read-only descriptor cannot hold a write lock; its readers only need
  // to keep writers out.
  LockKind kind = exclusive && !options_.read_only ? LockKind::kExclusive
                                                   : LockKind::kShared;
  VND_RETURN_IF_ERROR(OfdLock(fd_, kIndexByte, 1, kind, true));
  index_locked_ = true;
  return {};
}

Status Table::UnlockIndex() {
  if (!index_locked_) return {};
  index_locked_ = false;
  return OfdUnlock(fd_, kIndexByte, 1);
}

Result<std::string> Table::ReadMemo(uint32_t block) {
  if (block == 0) return std::string();
  if (!memo_) return Corrupt(path_ + ": memo pointer without a memo file");
  return memo_->Read(block);
}

Result<std::string> Table::ReadMemoField(const Record& rec, int field) {
  std::optional<uint32_t> block = rec.ParseMemoBlock(field);
  if (!block) {
    return Corrupt(path_ + ": field " + rec.fields()[field].name +
                   " holds a memo pointer that is not a number");
  }
  return ReadMemo(*block);
}

Result<uint32_t> Table::WriteMemo(std::string_view text, uint32_t old_block) {
  if (!memo_) return Corrupt(path_ + ": table has no memo file");
  if (options_.read_only) return PermissionDenied(path_ + " is read-only");
  if (text.empty()) return uint32_t{0};
  if (old_block != 0) {
    uint32_t used = memo_->BlocksUsed(old_block);
    if (used > 0 && memo_->BlocksFor(text.size()) <= used) {
      VND_RETURN_IF_ERROR(memo_->WriteAt(old_block, text));
      return old_block;
    }
  }
  bool shared = !options_.exclusive;
  if (shared) {
    VND_RETURN_IF_ERROR(OfdLock(fd_, kMemoByte, 1, LockKind::kExclusive, true));
  }
  Result<uint32_t> r = memo_->Append(text);
  if (shared) {
    Status u = OfdUnlock(fd_, kMemoByte, 1);
    if (r.ok() && !u.ok()) return u;
  }
  return r;
}

Status Table::Commit() {
  if (options_.read_only) return {};
  VND_RETURN_IF_ERROR(FlushPending());
  if (fdatasync(fd_) != 0) return ErrnoStatus("sync " + path_, errno);
  if (memo_) VND_RETURN_IF_ERROR(memo_->Sync());
  return {};
}

Status Table::Pack() {
  if (!options_.exclusive) return Busy(path_ + ": pack needs exclusive use");
  VND_RETURN_IF_ERROR(FlushPending());
  std::string tmp = path_ + ".PK$";
  int nfd = open(tmp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (nfd < 0) return ErrnoStatus("create " + tmp, errno);
  auto fail = [&](Status s) {
    close(nfd);
    unlink(tmp.c_str());
    return s;
  };
  Status own = KeepOwnership(fd_, nfd, tmp);
  if (!own.ok()) return fail(own);
  // Keep the stored header (all descriptor bytes) and only change the count.
  std::string header(header_len_, '\0');
  Status s = PreadAll(fd_, header.data(), header.size(), 0, "header");
  if (!s.ok()) return fail(s);
  std::string out;
  uint32_t kept = 0;
  const size_t kChunk = 1 << 20;
  off_t woff = header_len_;
  Record rec;
  for (uint32_t r = 1; r <= count_; ++r) {
    s = ReadRecord(r, &rec);
    if (!s.ok()) return fail(s);
    if (rec.deleted()) continue;
    out += rec.bytes();
    ++kept;
    if (out.size() >= kChunk) {
      s = PwriteAll(nfd, out.data(), out.size(), woff, "write");
      if (!s.ok()) return fail(s);
      woff += out.size();
      out.clear();
    }
  }
  out.push_back(0x1A);
  s = PwriteAll(nfd, out.data(), out.size(), woff, "write");
  if (!s.ok()) return fail(s);
  auto* u = reinterpret_cast<unsigned char*>(header.data());
  PutToday(u + 1);
  PutLe32(u + 4, kept);
  s = PwriteAll(nfd, header.data(), header.size(), 0, "write");
  if (!s.ok()) return fail(s);
  if (fdatasync(nfd) != 0) return fail(ErrnoStatus("sync " + tmp, errno));
  s = OfdLock(nfd, kOpenByte, 1, LockKind::kExclusive, false);
  if (!s.ok()) return fail(s);
  BeforeWrite();
  if (rename(tmp.c_str(), path_.c_str()) != 0) {
    return fail(ErrnoStatus("rename " + tmp, errno));
  }
  close(fd_);
  fd_ = nfd;
  count_ = kept;
  DropCache();
  record_locks_.clear();
  file_locked_ = false;
  return {};
}

Status Table::Zap() {
  if (!options_.exclusive) return Busy(path_ + ": zap needs exclusive use");
  pending_.clear();
  pending_first_ = 0;
  std::string header(header_len_, '\0');
  VND_RETURN_IF_ERROR(PreadAll(fd_, header.data(), header.size(), 0, "header"));
  auto* u = reinterpret_cast<unsigned char*>(header.data());
  PutToday(u + 1);
  PutLe32(u + 4, 0);
  header.push_back(0x1A);
  std::string tmp = path_ + ".PK$";
  int nfd = open(tmp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (nfd < 0) return ErrnoStatus("create " + tmp, errno);
  Status s = KeepOwnership(fd_, nfd, tmp);
  if (s.ok()) s = PwriteAll(nfd, header.data(), header.size(), 0, "write");
  if (s.ok() && fdatasync(nfd) != 0) s = ErrnoStatus("sync " + tmp, errno);
  if (s.ok()) s = OfdLock(nfd, kOpenByte, 1, LockKind::kExclusive, false);
  if (s.ok()) BeforeWrite();
  if (s.ok() && rename(tmp.c_str(), path_.c_str()) != 0) {
    s = ErrnoStatus("rename " + tmp, errno);
  }
  if (!s.ok()) {
    close(nfd);
    unlink(tmp.c_str());
    return s;
  }
  close(fd_);
  fd_ = nfd;
  count_ = 0;
  DropCache();
  if (memo_) VND_RETURN_IF_ERROR(MemoFile::Initialise(memo_->fd()));
  return {};
}

}  // namespace vendarim::dbf
