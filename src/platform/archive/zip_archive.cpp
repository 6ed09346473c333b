#include "archive/zip_archive.h"

#include "archive/deflate_pool.h"
#include "os/files.h"
#include "os/held_temporary.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <set>

namespace vendarim::archive {
namespace {

constexpr size_t kChunk = 1 << 16;

// Closes a descriptor on every path out of a function.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

Status SyncPath(const std::string& path, bool folder) {
  Fd fd(::open(path.c_str(),
               (folder ? O_RDONLY | O_DIRECTORY : O_RDWR) | O_CLOEXEC));
  if (fd.get() < 0 || ::fsync(fd.get()) != 0) {
    return ErrnoStatus("zip: cannot flush " + path, errno);
  }
  return Status::Ok();
}

// Maps a libzip error to this system's codes. Passwords never reach
// libzip's messages, so its text can be kept.
Status FromZipError(const zip_error_t* err, const std::string& what,
                    bool encrypted) {
  const int ze = zip_error_code_zip(err);
  std::string text =
      what + ": " + zip_error_strerror(const_cast<zip_error_t*>(err));
  switch (ze) {
    case ZIP_ER_NOENT:
      return NotFound(text);
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
      return PermissionDenied(what + ": wrong password or damaged archive");
    case ZIP_ER_CRC:
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA:
      // After a wrong password that slipped past the one-byte check the
      // data looks damaged: both are reported the same way.
      if (encrypted) {
        return PermissionDenied(what + ": wrong password or damaged archive");
      }
      return Corrupt(text);
    case ZIP_ER_NOZIP:
    case ZIP_ER_INCONS:
    case ZIP_ER_EOF:
    case ZIP_ER_MULTIDISK:
    case ZIP_ER_COMPNOTSUPP:
    case ZIP_ER_ENCRNOTSUPP:
      return Corrupt(text);
    case ZIP_ER_CANCELLED:
      return Cancelled(text);
    case ZIP_ER_INVAL:
      return InvalidArgument(text);
    default:
      return IoError(text);
  }
}

// One input file handed to libzip as a source: it is read only when the
// archive is written (in zip_close), so the progress callback runs as each
// file is opened for reading, and a cancel stops the writing.
struct FileSource {
  std::string path;
  std::string name;
  int position = 0;
  int count = 0;
  const ZipProgress* progress = nullptr;
  const ZipReadHook* before_read = nullptr;
  int fd = -1;
  struct stat st {};
  zip_error_t error{};
  bool* cancelled = nullptr;  // shared by all files of one archive
  Status* failure = nullptr;  // what stopped the archive before a file
  // Set: the entry's bytes are a deflate stream made elsewhere (ZipBuilder),
  // copied as they are; the call waits until it is made.
  std::function<Result<DeflatedFile>()> wait_deflated;
  std::optional<DeflatedFile> deflated;
  uint64_t offset = 0;  // read position in the stream
};

// The commands of an entry whose deflate stream is made already.
zip_int64_t DeflatedSource(FileSource* s, void* data, zip_uint64_t len,
                           zip_source_cmd_t cmd) {
  if (!s->deflated && (cmd == ZIP_SOURCE_STAT || cmd == ZIP_SOURCE_OPEN)) {
    Result<DeflatedFile> made = s->wait_deflated();
    if (!made.ok()) {
      *s->failure = made.status();
      zip_error_set(&s->error, ZIP_ER_READ, 0);
      return -1;
    }
    s->deflated = *made;
  }
  switch (cmd) {
    case ZIP_SOURCE_OPEN:
      // As for a file: the progress names the entry about to be written.
      if (s->progress != nullptr && *s->progress && !(*s->cancelled) &&
          !(*s->progress)(s->name, s->position, s->count)) {
        *s->cancelled = true;
        zip_error_set(&s->error, ZIP_ER_CANCELLED, 0);
        return -1;
      }
      s->offset = 0;
      return 0;
    case ZIP_SOURCE_READ:
      if (*s->cancelled) {
        zip_error_set(&s->error, ZIP_ER_CANCELLED, 0);
        return -1;
      }
      for (;;) {
        ssize_t r = ::pread(s->deflated->fd, data, len, static_cast<off_t>(s->offset));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
          zip_error_set(&s->error, ZIP_ER_READ, errno);
          return -1;
        }
        s->offset += static_cast<uint64_t>(r);
        return r;
      }
    case ZIP_SOURCE_STAT: {
      auto* zs = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &s->error);
      if (zs == nullptr) return -1;
      // Compressed data: libzip takes the method, the sizes and the CRC
      // from here and copies the bytes without inflating them.
      zip_stat_init(zs);
      zs->size = s->deflated->size;
      zs->comp_size = s->deflated->compressed_size;
      zs->crc = s->deflated->crc;
      zs->comp_method = ZIP_CM_DEFLATE;
      zs->mtime = s->st.st_mtime;
      zs->valid |= ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC |
                   ZIP_STAT_COMP_METHOD | ZIP_STAT_MTIME;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
      return 0;  // the stream's descriptor is the pool's
    default:
      return -2;  // as for a file
  }
}

zip_int64_t FileSourceCallback(void* state, void* data, zip_uint64_t len,
                               zip_source_cmd_t cmd) {
  auto* s = static_cast<FileSource*>(state);
  if (s->wait_deflated) {
    const zip_int64_t r = DeflatedSource(s, data, len, cmd);
    if (r != -2) return r;
  }
  switch (cmd) {
    case ZIP_SOURCE_OPEN:
      if (s->before_read != nullptr && *s->before_read) {
        Status held = (*s->before_read)(s->path);
        if (!held.ok()) {
          *s->failure = held;
          zip_error_set(&s->error, ZIP_ER_CANCELLED, 0);
          return -1;
        }
      }
      // The progress names the file about to be read, so a display of
      // it shows the file being compressed, not the one before.
      if (s->progress != nullptr && *s->progress && !(*s->cancelled) &&
          !(*s->progress)(s->name, s->position, s->count)) {
        *s->cancelled = true;
        zip_error_set(&s->error, ZIP_ER_CANCELLED, 0);
        return -1;
      }
      s->fd = ::open(s->path.c_str(), O_RDONLY | O_CLOEXEC);
      if (s->fd < 0) {
        zip_error_set(&s->error, ZIP_ER_OPEN, errno);
        return -1;
      }
      return 0;
    case ZIP_SOURCE_READ: {
      if (*s->cancelled) {
        zip_error_set(&s->error, ZIP_ER_CANCELLED, 0);
        return -1;
      }
      for (;;) {
        ssize_t r = ::read(s->fd, data, len);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
          zip_error_set(&s->error, ZIP_ER_READ, errno);
          return -1;
        }
        return r;
      }
    }
    case ZIP_SOURCE_CLOSE:
      if (s->fd >= 0) ::close(s->fd);
      s->fd = -1;
      return 0;
    case ZIP_SOURCE_STAT: {
      auto* zs = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &s->error);
      if (zs == nullptr) return -1;
      zip_stat_init(zs);
      zs->size = static_cast<zip_uint64_t>(s->st.st_size);
      zs->mtime = s->st.st_mtime;
      zs->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&s->error, data, len);
    case ZIP_SOURCE_FREE:
      if (s->fd >= 0) ::close(s->fd);
      s->fd = -1;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(
          ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
          ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
      zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

// Owns an open archive; discards it (writing nothing) unless closed.
class Archive {
 public:
  explicit Archive(zip_t* za) : za_(za) {}
  ~Archive() {
    if (za_ != nullptr) zip_discard(za_);
  }
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;
  zip_t* get() const { return za_; }
  // zip_close frees the archive whether or not it succeeds.
  int Close() {
    int rc = zip_close(za_);
    if (rc == 0) za_ = nullptr;
    return rc;
  }

 private:
  zip_t* za_;
};

Result<zip_t*> OpenForReading(const std::string& zip_path) {
  struct stat st {};
  if (::stat(zip_path.c_str(), &st) != 0) {
    if (errno == ENOENT) return NotFound("zip: no archive " + zip_path);
    return ErrnoStatus("zip: cannot open " + zip_path, errno);
  }
  int err = 0;
  zip_t* za = zip_open(zip_path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
  if (za == nullptr && err == ZIP_ER_EXISTS) {
    // Two entries of one name: libzip checks the names last, after the
    // directory passed every other check, so the archive is opened again
    // without the name check and its entries are listed as they are; the
    // caller names the repeated one.
    za = zip_open(zip_path.c_str(), ZIP_RDONLY, &err);
  }
  if (za == nullptr) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, err);
    Status s = FromZipError(&ze, "zip: cannot open " + zip_path, false);
    zip_error_fini(&ze);
    if (s.code() == StatusCode::kIoError) {
      return Corrupt("zip: not a zip archive: " + zip_path);
    }
    return s;
  }
  return za;
}

Result<std::vector<ZipEntry>> ReadEntries(zip_t* za,
                                          const std::string& zip_path) {
  std::vector<ZipEntry> entries;
  const zip_int64_t n = zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t zs;
    if (zip_stat_index(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &zs) !=
        0) {
      return Corrupt("zip: damaged directory in " + zip_path);
    }
    ZipEntry e;
    e.name = zs.name != nullptr ? zs.name : "";
    e.size = zs.size;
    e.compressed_size = zs.comp_size;
    e.encrypted = zs.encryption_method != ZIP_EM_NONE;
    e.is_dir =
        !e.name.empty() && (e.name.back() == '/' || e.name.back() == '\\');
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(za, static_cast<zip_uint64_t>(i), 0,
                                         &system, &attributes) == 0 &&
        system == ZIP_OPSYS_UNIX) {
      e.is_symlink = ((attributes >> 16) & S_IFMT) == S_IFLNK;
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

// Splits on both separators: archives made on Windows may use '\'.
std::vector<std::string> Components(const std::string& name) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : name) {
    if (c == '/' || c == '\\') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

// Creates the folders of an entry below `root`, refusing to pass through a
// symbolic link (which could lead out of the target folder). Records each
// folder it makes so a failure can take them away again.
Status MakeParents(const std::string& root,
                   const std::vector<std::string>& parts, size_t count,
                   std::vector<std::string>* made) {
  std::string path = root;
  for (size_t i = 0; i < count; ++i) {
    path += "/" + parts[i];
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
      if (S_ISLNK(st.st_mode)) {
        return InvalidArgument("unzip: folder is a symbolic link: " + path);
      }
      if (!S_ISDIR(st.st_mode)) {
        return IoError("unzip: not a folder: " + path);
      }
      continue;
    }
    if (::mkdir(path.c_str(), 0777) != 0) {
      return ErrnoStatus("unzip: cannot create folder " + path, errno);
    }
    made->push_back(path);
  }
  return Status::Ok();
}

Status WriteAll(int fd, const char* data, size_t n, const std::string& path) {
  size_t done = 0;
  while (done < n) {
    ssize_t w = ::write(fd, data + done, n - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      return ErrnoStatus("unzip: cannot write " + path, errno);
    }
    done += static_cast<size_t>(w);
  }
  return Status::Ok();
}

// Reads one entry whole into `out`; libzip inflates, decrypts and checks
// the CRC when the last byte has been read. `budget` is what may still be
// written in all; each chunk is counted against it before it is written.
Status CopyEntry(zip_t* za, zip_uint64_t index, const ZipEntry& e, int out,
                 const std::string& path, uint64_t* budget) {
  zip_file_t* zf = zip_fopen_index(za, index, 0);
  if (zf == nullptr) {
    return FromZipError(zip_get_error(za), "unzip: entry " + e.name,
                        e.encrypted);
  }
  std::string buf(kChunk, '\0');
  Status st;
  uint64_t total = 0;
  for (;;) {
    zip_int64_t n = zip_fread(zf, buf.data(), buf.size());
    if (n < 0) {
      st = FromZipError(zip_file_get_error(zf), "unzip: entry " + e.name,
                        e.encrypted);
      break;
    }
    if (n == 0) break;
    total += static_cast<uint64_t>(n);
    if (static_cast<uint64_t>(n) > *budget) {
      st = InvalidArgument("unzip: the archive expands past its bound at " +
                           e.name);
      break;
    }
    *budget -= static_cast<uint64_t>(n);
    st = WriteAll(out, buf.data(), static_cast<size_t>(n), path);
    if (!st.ok()) break;
  }
  zip_fclose(zf);
  if (st.ok() && total != e.size) {
    st = Corrupt("unzip: entry " + e.name + " is damaged");
  }
  return st;
}

}  // namespace

bool IsSafeEntryName(const std::string& name) {
  if (name.empty()) return false;
  if (name[0] == '/' || name[0] == '\\') return false;
  if (name.size() >= 2 && name[1] == ':') return false;  // drive letter
  for (const std::string& part : Components(name)) {
    if (part == "..") return false;
  }
  return !Components(name).empty();
}

namespace {

// The sources of an archive's entries, one per file, in order; their
// libzip error records live as long as they do.
class Sources {
 public:
  explicit Sources(size_t n) : list_(n) {
    for (FileSource& s : list_) zip_error_init(&s.error);
  }
  ~Sources() {
    for (FileSource& s : list_) zip_error_fini(&s.error);
  }
  Sources(const Sources&) = delete;
  Sources& operator=(const Sources&) = delete;
  std::vector<FileSource>& list() { return list_; }
  // The i-th entry, for the file at `path`, sharing the archive's progress
  // and stop.
  FileSource& Entry(size_t i, const std::string& path, const ZipProgress& progress) {
    FileSource& s = list_[i];
    s.path = path;
    s.name = os::BareName(path);
    s.position = static_cast<int>(i) + 1;
    s.count = static_cast<int>(list_.size());
    s.progress = &progress;
    s.cancelled = &cancelled;
    s.failure = &failure;
    return s;
  }
  bool cancelled = false;
  Status failure;

 private:
  std::vector<FileSource> list_;
};

Status StatFile(const std::string& path, struct stat* st) {
  if (::stat(path.c_str(), st) == 0) return Status::Ok();
  return errno == ENOENT ? NotFound("zip: no file " + path)
                         : ErrnoStatus("zip: cannot read " + path, errno);
}

Status CheckNames(const std::vector<std::string>& files) {
  std::set<std::string> names;
  for (const std::string& f : files) {
    if (!names.insert(os::BareName(f)).second) {
      return InvalidArgument("zip: two files named " + os::BareName(f));
    }
  }
  return Status::Ok();
}

// Writes the archive of `sources` at `zip_path`: beside it, checked by
// `before_replace`, renamed over it (CreateZip's contract).
Status WriteArchive(const std::string& zip_path, Sources& sources, int level,
                    const std::string& password, ZipEncryption encryption,
                    const ZipReadHook& before_replace,
                    const std::string& comment = std::string()) {
  // Written under a name of its own beside the target, then renamed over
  // it: the earlier archive stays whole until the new one is complete. The
  // name is a companion of a held temporary (libzip writes its own
  // temporary beside it, a companion too), so a writer killed half-way
  // leaves files that the next clean-up knows to be dead. Its name does not
  // end in ".zip", so no list of archives shows it.
  auto held = os::HeldTemporary::Create(zip_path);
  if (!held.ok()) return held.status();
  const std::string temp = held->Companion("part");
  int err = 0;
  zip_t* raw = zip_open(temp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (raw == nullptr) return IoError("zip: cannot create " + zip_path);
  Archive za(raw);
  const zip_uint16_t em = password.empty() ? ZIP_EM_NONE
                          : encryption == ZipEncryption::kAes256
                              ? ZIP_EM_AES_256
                              : ZIP_EM_TRAD_PKWARE;
  Status result;
  for (FileSource& s : sources.list()) {
    zip_source_t* src = zip_source_function(za.get(), FileSourceCallback, &s);
    if (src == nullptr) {
      result = IoError("zip: cannot add " + s.name);
      break;
    }
    zip_int64_t idx =
        zip_file_add(za.get(), s.name.c_str(), src, ZIP_FL_ENC_GUESS);
    if (idx < 0) {
      zip_source_free(src);
      result = IoError("zip: cannot add " + s.name);
      break;
    }
    const auto index = static_cast<zip_uint64_t>(idx);
    // The file's permission bits go with it (unzip gives them back), not
    // libzip's default of a file every account may write.
    const auto unix_mode =
        static_cast<zip_uint32_t>(S_IFREG | (s.st.st_mode & 0777)) << 16;
    if (zip_set_file_compression(za.get(), index,
                                 level == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                 static_cast<zip_uint32_t>(level)) != 0 ||
        zip_file_set_external_attributes(za.get(), index, 0, ZIP_OPSYS_UNIX,
                                         unix_mode) != 0 ||
        (em != ZIP_EM_NONE &&
         zip_file_set_encryption(za.get(), index, em, password.c_str()) != 0)) {
      result = IoError("zip: cannot set up " + s.name);
      break;
    }
  }
  if (result.ok() && !comment.empty() &&
      zip_set_archive_comment(za.get(), comment.data(),
                              static_cast<zip_uint16_t>(comment.size())) != 0) {
    result = IoError("zip: cannot set the comment of " + zip_path);
  }
  // A cancel in the last file's progress comes after libzip has read
  // everything, so the shared flag is checked whatever zip_close says.
  if (result.ok() && za.Close() != 0 && !sources.cancelled) {
    result = sources.failure.ok()
                 ? FromZipError(zip_get_error(za.get()), "zip: cannot write " + zip_path, false)
                 : sources.failure;
  }
  if (sources.cancelled) result = Cancelled("zip: cancelled");
  if (result.ok() && sources.list().empty()) {
    // libzip writes no file for an archive without entries; an empty zip is
    // its end-of-directory record alone.
    static const char kEmpty[22] = {'P', 'K', 5, 6};
    Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (fd.get() < 0 || ::write(fd.get(), kEmpty, sizeof kEmpty) !=
                            static_cast<ssize_t>(sizeof kEmpty)) {
      result = ErrnoStatus("zip: cannot write " + zip_path, errno);
    }
  }
  if (result.ok()) result = SyncPath(temp, false);
  if (result.ok() && before_replace) result = before_replace(temp);
  if (result.ok() && ::rename(temp.c_str(), zip_path.c_str()) != 0) {
    result = ErrnoStatus("zip: cannot replace " + zip_path, errno);
  }
  held->Discard();  // with it whatever is left of its companions
  if (!result.ok()) return result;
  return SyncPath(os::FolderOf(zip_path), true);
}

}  // namespace

Status CreateZip(const std::string& zip_path,
                 const std::vector<std::string>& files, int level,
                 const std::string& password, const ZipProgress& progress,
                 ZipEncryption encryption, const ZipReadHook& before_read,
                 const ZipReadHook& before_replace) {
  if (level < 0 || level > 9) {
    return InvalidArgument("zip: compression level must be 0..9");
  }
  VND_RETURN_IF_ERROR(CheckNames(files));
  Sources sources(files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    FileSource& s = sources.Entry(i, files[i], progress);
    s.before_read = &before_read;
    VND_RETURN_IF_ERROR(StatFile(s.path, &s.st));
  }
  return WriteArchive(zip_path, sources, level, password, encryption, before_replace);
}

ZipBuilder::ZipBuilder(int level, const std::string& work_dir, int threads)
    : level_(level), pool_(std::make_unique<DeflatePool>(level, work_dir, threads)) {}

ZipBuilder::~ZipBuilder() = default;

int ZipBuilder::threads() const { return pool_->threads(); }

Status ZipBuilder::Add(const std::string& path) {
  if (level_ < 1 || level_ > 9) {
    return InvalidArgument("zip: compression level must be 1..9");
  }
  for (const std::string& f : files_) {
    if (os::BareName(f) == os::BareName(path)) {
      return InvalidArgument("zip: two files named " + os::BareName(path));
    }
  }
  struct stat st {};
  VND_RETURN_IF_ERROR(StatFile(path, &st));
  VND_ASSIGN_OR_RETURN(size_t index, pool_->Add(path));
  files_.push_back(path);
  indexes_.push_back(index);
  mtimes_.push_back(st.st_mtime);
  modes_.push_back(st.st_mode);
  return Status::Ok();
}

Status ZipBuilder::Finish(const std::string& zip_path, const std::string& password,
                          const ZipProgress& progress, ZipEncryption encryption,
                          const ZipReadHook& before_replace) {
  if (level_ < 1 || level_ > 9) {
    return InvalidArgument("zip: compression level must be 1..9");
  }
  Sources sources(files_.size());
  for (size_t i = 0; i < files_.size(); ++i) {
    FileSource& s = sources.Entry(i, files_[i], progress);
    s.st.st_mtime = static_cast<time_t>(mtimes_[i]);
    s.st.st_mode = static_cast<mode_t>(modes_[i]);
    s.wait_deflated = [this, i] { return pool_->Wait(indexes_[i]); };
  }
  return WriteArchive(zip_path, sources, level_, password, encryption, before_replace,
                      comment_);
}

Status ZipBuilder::SetComment(const std::string& comment) {
  if (comment.size() > kMaxZipComment) {
    return InvalidArgument("zip: comment longer than " + std::to_string(kMaxZipComment));
  }
  comment_ = comment;
  return Status::Ok();
}

Result<std::string> ZipComment(const std::string& zip_path) {
  auto za = OpenForReading(zip_path);
  if (!za.ok()) return za.status();
  Archive archive(*za);
  int length = 0;
  const char* text = zip_get_archive_comment(archive.get(), &length, ZIP_FL_ENC_RAW);
  return text == nullptr || length <= 0 ? std::string()
                                        : std::string(text, static_cast<size_t>(length));
}

Result<std::vector<ZipEntry>> ListZip(const std::string& zip_path) {
  auto za = OpenForReading(zip_path);
  if (!za.ok()) return za.status();
  Archive archive(*za);
  return ReadEntries(archive.get(), zip_path);
}

Status ExtractZip(const std::string& zip_path, const std::string& target_dir,
                  const std::string& password, const ZipProgress& progress,
                  uint64_t max_bytes) {
  auto opened = OpenForReading(zip_path);
  if (!opened.ok()) return opened.status();
  Archive za(*opened);
  auto entries = ReadEntries(za.get(), zip_path);
  if (!entries.ok()) return entries.status();
  std::set<std::string> names;
  for (const ZipEntry& e : *entries) {
    if (!IsSafeEntryName(e.name)) {
      return InvalidArgument("unzip: entry name leaves the folder: " + e.name);
    }
    if (!names.insert(e.name).second) {
      return InvalidArgument("unzip: two entries named " + e.name);
    }
    if (e.encrypted && password.empty()) {
      return PermissionDenied("unzip: the archive needs a password");
    }
  }
  if (!password.empty() &&
      zip_set_default_password(za.get(), password.c_str()) != 0) {
    return Internal("unzip: cannot set the password");
  }

  // Every entry goes beside its target first; the renames happen only when
  // all of them have been read and checked. On failure every file and
  // folder this call made is taken away again.
  std::vector<std::string> made_dirs;
  bool made_target = false;
  struct stat tst {};
  if (::stat(target_dir.c_str(), &tst) != 0) {
    if (::mkdir(target_dir.c_str(), 0777) != 0) {
      return ErrnoStatus("unzip: cannot create folder " + target_dir, errno);
    }
    made_target = true;
  }
  struct Pending {
    std::string temp;
    std::string final_path;
  };
  std::vector<Pending> pending;
  auto undo = [&] {
    for (const Pending& p : pending) ::unlink(p.temp.c_str());
    for (auto it = made_dirs.rbegin(); it != made_dirs.rend(); ++it) {
      ::rmdir(it->c_str());
    }
    if (made_target) ::rmdir(target_dir.c_str());
  };
  uint64_t budget = max_bytes;
  const int count = static_cast<int>(entries->size());
  for (int i = 0; i < count; ++i) {
    const ZipEntry& e = (*entries)[static_cast<size_t>(i)];
    std::vector<std::string> parts = Components(e.name);
    Status st =
        MakeParents(target_dir, parts,
                    e.is_dir ? parts.size() : parts.size() - 1, &made_dirs);
    if (st.ok() && !e.is_dir) {
      std::string final_path = target_dir;
      for (const auto& p : parts) final_path += "/" + p;
      Pending p{final_path + ".part" + std::to_string(::getpid()), final_path};
      Fd out(::open(p.temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                    0666));
      if (out.get() < 0) {
        st = ErrnoStatus("unzip: cannot create " + p.temp, errno);
      } else {
        pending.push_back(p);
        st = CopyEntry(za.get(), static_cast<zip_uint64_t>(i), e, out.get(),
                       p.temp, &budget);
        if (st.ok() && ::fsync(out.get()) != 0) {
          st = ErrnoStatus("unzip: cannot write " + p.temp, errno);
        }
      }
    }
    if (st.ok() && progress && !progress(e.name, i + 1, count)) {
      st = Cancelled("unzip: cancelled");
    }
    if (!st.ok()) {
      undo();
      return st;
    }
  }
  for (const Pending& p : pending) {
    if (::rename(p.temp.c_str(), p.final_path.c_str()) != 0) {
      Status st = ErrnoStatus("unzip: cannot replace " + p.final_path, errno);
      undo();
      return st;
    }
  }
  return SyncPath(target_dir, true);
}

}  // namespace vendarim::archive
