#include "archive/zip_archive.h"

#include <fcntl.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <random>
#include <set>

#include "archive/zip_cipher.h"

namespace vendarim::archive {
namespace {

constexpr size_t kChunk = 1 << 16;

std::string BareName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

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
  int release() {
    int f = fd_;
    fd_ = -1;
    return f;
  }

 private:
  int fd_;
};

Result<uint32_t> FileCrc(int fd, const std::string& path) {
  uLong crc = crc32(0L, Z_NULL, 0);
  std::string buf(kChunk, '\0');
  for (;;) {
    ssize_t r = ::read(fd, buf.data(), buf.size());
    if (r < 0) {
      if (errno == EINTR) continue;
      return ErrnoStatus("zip: cannot read " + path, errno);
    }
    if (r == 0) break;
    crc = crc32(crc, reinterpret_cast<const Bytef*>(buf.data()),
                static_cast<uInt>(r));
  }
  if (::lseek(fd, 0, SEEK_SET) != 0) {
    return ErrnoStatus("zip: cannot read " + path, errno);
  }
  return static_cast<uint32_t>(crc);
}

// Writes one encrypted entry in minizip's raw mode: we deflate, encrypt and
// hand minizip the finished bytes, with the encryption flag set in the
// entry's header.
Status AddEncrypted(zipFile zf, int fd, const std::string& path,
                    const std::string& name, const zip_fileinfo& info,
                    int method, int level, const std::string& password,
                    uint32_t crc, int zip64) {
  int rc = zipOpenNewFileInZip4_64(
      zf, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method, level,
      /*raw=*/1, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
      /*versionMadeBy=*/0, /*flagBase=*/1, zip64);
  if (rc != ZIP_OK) {
    return IoError("zip: cannot add " + name + " (minizip " +
                   std::to_string(rc) + ")");
  }
  internal::ZipCipher cipher(password);
  Status result;
  auto emit = [&](char* data, size_t n) {
    if (!result.ok() || n == 0) return;
    cipher.Encrypt(data, n);
    if (zipWriteInFileInZip(zf, data, static_cast<unsigned>(n)) != ZIP_OK) {
      result = IoError("zip: cannot write the archive");
    }
  };
  // Header: 11 random bytes and the CRC's high byte, which lets a reader
  // tell a wrong password at once.
  char header[internal::ZipCipher::kHeaderSize];
  std::random_device rd;
  for (size_t i = 0; i + 1 < sizeof header; ++i) {
    header[i] = static_cast<char>(rd() & 0xFF);
  }
  header[sizeof header - 1] = static_cast<char>(crc >> 24);
  emit(header, sizeof header);

  z_stream z{};
  bool deflating = method == Z_DEFLATED;
  if (deflating && deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS,
                                DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY) != Z_OK) {
    zipCloseFileInZipRaw64(zf, 0, 0);
    return Internal("zip: deflate cannot start");
  }
  std::string in(kChunk, '\0');
  std::string out(kChunk + 1024, '\0');
  uLong check = crc32(0L, Z_NULL, 0);
  uint64_t total = 0;
  for (bool eof = false; !eof && result.ok();) {
    ssize_t r = ::read(fd, in.data(), in.size());
    if (r < 0) {
      if (errno == EINTR) continue;
      result = ErrnoStatus("zip: cannot read " + path, errno);
      break;
    }
    eof = r == 0;
    total += static_cast<uint64_t>(r);
    check = crc32(check, reinterpret_cast<const Bytef*>(in.data()),
                  static_cast<uInt>(r));
    if (!deflating) {
      emit(in.data(), static_cast<size_t>(r));
      continue;
    }
    z.next_in = reinterpret_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(r);
    int zr;
    do {
      z.next_out = reinterpret_cast<Bytef*>(out.data());
      z.avail_out = static_cast<uInt>(out.size());
      zr = deflate(&z, eof ? Z_FINISH : Z_NO_FLUSH);
      if (zr == Z_STREAM_ERROR) {
        result = Internal("zip: deflate failed");
        break;
      }
      emit(out.data(), out.size() - z.avail_out);
    } while (result.ok() && (z.avail_out == 0 || (eof && zr != Z_STREAM_END)));
  }
  if (deflating) deflateEnd(&z);
  if (result.ok() && static_cast<uint32_t>(check) != crc) {
    result = IoError("zip: " + path + " changed while it was being archived");
  }
  if (zipCloseFileInZipRaw64(zf, total, crc) != ZIP_OK && result.ok()) {
    result = IoError("zip: cannot write the archive");
  }
  return result;
}

// Adds one file; `zf` is left with no entry open whatever happens.
Status AddFile(zipFile zf, const std::string& path, int level,
               const std::string& password) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT) return NotFound("zip: no file " + path);
    return ErrnoStatus("zip: cannot open " + path, errno);
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    return ErrnoStatus("zip: cannot read " + path, errno);
  }
  if (!S_ISREG(st.st_mode)) return InvalidArgument("zip: not a file: " + path);

  uint32_t crc = 0;
  if (!password.empty()) {
    // Traditional encryption puts the CRC into the entry's header, which is
    // written before the data: it needs one pass over the file first.
    VND_ASSIGN_OR_RETURN(crc, FileCrc(fd.get(), path));
  }

  zip_fileinfo info{};
  std::tm tm{};
  localtime_r(&st.st_mtime, &tm);
  info.tmz_date.tm_sec = tm.tm_sec;
  info.tmz_date.tm_min = tm.tm_min;
  info.tmz_date.tm_hour = tm.tm_hour;
  info.tmz_date.tm_mday = tm.tm_mday;
  info.tmz_date.tm_mon = tm.tm_mon;
  info.tmz_date.tm_year = tm.tm_year + 1900;
  info.external_fa = 0x20;  // DOS "archive" attribute, as zip tools write

  const std::string name = BareName(path);
  const int zip64 = st.st_size >= 0xFFFFFFFFLL ? 1 : 0;
  const int method = level == 0 ? 0 : Z_DEFLATED;
  if (!password.empty()) {
    return AddEncrypted(zf, fd.get(), path, name, info, method, level, password,
                        crc, zip64);
  }
  int rc = zipOpenNewFileInZip3_64(
      zf, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method, level,
      0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, zip64);
  if (rc != ZIP_OK) {
    return IoError("zip: cannot add " + name + " (minizip " +
                   std::to_string(rc) + ")");
  }
  Status result;
  std::string buf(kChunk, '\0');
  for (;;) {
    ssize_t r = ::read(fd.get(), buf.data(), buf.size());
    if (r < 0) {
      if (errno == EINTR) continue;
      result = ErrnoStatus("zip: cannot read " + path, errno);
      break;
    }
    if (r == 0) break;
    if (zipWriteInFileInZip(zf, buf.data(), static_cast<unsigned>(r)) !=
        ZIP_OK) {
      result = IoError("zip: cannot write the archive");
      break;
    }
  }
  if (zipCloseFileInZip(zf) != ZIP_OK && result.ok()) {
    result = IoError("zip: cannot write the archive");
  }
  return result;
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

Result<std::vector<ZipEntry>> ReadEntries(unzFile uf,
                                          const std::string& zip_path) {
  std::vector<ZipEntry> entries;
  unz_global_info64 gi{};
  if (unzGetGlobalInfo64(uf, &gi) != UNZ_OK) {
    return Corrupt("zip: cannot read the directory of " + zip_path);
  }
  if (gi.number_entry == 0) return entries;
  int rc = unzGoToFirstFile(uf);
  while (rc == UNZ_OK) {
    unz_file_info64 fi{};
    char name[65536];
    if (unzGetCurrentFileInfo64(uf, &fi, name, sizeof name, nullptr, 0, nullptr,
                                0) != UNZ_OK) {
      return Corrupt("zip: damaged directory in " + zip_path);
    }
    ZipEntry e;
    e.name.assign(name, std::min<size_t>(fi.size_filename, sizeof name - 1));
    e.size = fi.uncompressed_size;
    e.compressed_size = fi.compressed_size;
    e.encrypted = (fi.flag & 1) != 0;
    e.is_dir =
        !e.name.empty() && (e.name.back() == '/' || e.name.back() == '\\');
    entries.push_back(std::move(e));
    rc = unzGoToNextFile(uf);
  }
  if (rc != UNZ_END_OF_LIST_OF_FILE) {
    return Corrupt("zip: damaged directory in " + zip_path);
  }
  return entries;
}

class Unz {
 public:
  explicit Unz(unzFile uf) : uf_(uf) {}
  ~Unz() {
    if (uf_ != nullptr) unzClose(uf_);
  }
  Unz(const Unz&) = delete;
  Unz& operator=(const Unz&) = delete;
  unzFile get() const { return uf_; }

 private:
  unzFile uf_;
};

Result<unzFile> OpenArchive(const std::string& zip_path) {
  struct stat st {};
  if (::stat(zip_path.c_str(), &st) != 0) {
    if (errno == ENOENT) return NotFound("zip: no archive " + zip_path);
    return ErrnoStatus("zip: cannot open " + zip_path, errno);
  }
  unzFile uf = unzOpen64(zip_path.c_str());
  if (uf == nullptr) return Corrupt("zip: not a zip archive: " + zip_path);
  return uf;
}

// Creates the folders of `rel` below `root`, refusing to pass through a
// symbolic link (which could lead out of the target folder).
Status MakeParents(const std::string& root,
                   const std::vector<std::string>& parts, size_t count) {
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
    if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
      return ErrnoStatus("unzip: cannot create folder " + path, errno);
    }
  }
  return Status::Ok();
}

time_t DosTime(const tm_unz& t) {
  std::tm tm{};
  tm.tm_sec = static_cast<int>(t.tm_sec);
  tm.tm_min = static_cast<int>(t.tm_min);
  tm.tm_hour = static_cast<int>(t.tm_hour);
  tm.tm_mday = static_cast<int>(t.tm_mday);
  tm.tm_mon = static_cast<int>(t.tm_mon);
  tm.tm_year = static_cast<int>(t.tm_year) - 1900;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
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

// An entry without encryption: minizip inflates and checks the CRC.
Status ReadPlain(unzFile uf, const ZipEntry& e, int out,
                 const std::string& path) {
  if (unzOpenCurrentFile(uf) != UNZ_OK) {
    return Corrupt("unzip: cannot read entry " + e.name);
  }
  std::string buf(kChunk, '\0');
  Status st;
  for (;;) {
    int n =
        unzReadCurrentFile(uf, buf.data(), static_cast<unsigned>(buf.size()));
    if (n < 0) {
      st = n == UNZ_ERRNO ? IoError("unzip: cannot read the archive")
                          : Corrupt("unzip: entry " + e.name + " is damaged");
      break;
    }
    if (n == 0) break;
    st = WriteAll(out, buf.data(), static_cast<size_t>(n), path);
    if (!st.ok()) break;
  }
  int rc = unzCloseCurrentFile(uf);
  if (st.ok() && rc != UNZ_OK)
    st = Corrupt("unzip: entry " + e.name + " is damaged");
  return st;
}

// An encrypted entry: minizip hands over the raw bytes, which we decrypt,
// inflate and check. Bad data after a wrong password looks like damage;
// both are reported as a wrong password or a damaged archive.
Status ReadEncrypted(unzFile uf, const ZipEntry& e, const unz_file_info64& fi,
                     const std::string& password, int out,
                     const std::string& path) {
  auto wrong = [&] {
    return PermissionDenied("unzip: entry " + e.name +
                            ": wrong password or damaged archive");
  };
  int method = 0;
  int level = 0;
  if (unzOpenCurrentFile2(uf, &method, &level, /*raw=*/1) != UNZ_OK) {
    return Corrupt("unzip: cannot read entry " + e.name);
  }
  if (method != 0 && method != Z_DEFLATED) {
    unzCloseCurrentFile(uf);
    return Corrupt("unzip: entry " + e.name +
                   " uses an unknown method or encryption");
  }
  internal::ZipCipher cipher(password);
  z_stream z{};
  const bool inflating = method == Z_DEFLATED;
  if (inflating && inflateInit2(&z, -MAX_WBITS) != Z_OK) {
    unzCloseCurrentFile(uf);
    return Internal("unzip: inflate cannot start");
  }
  std::string in(kChunk, '\0');
  std::string outbuf(kChunk, '\0');
  size_t header_left = internal::ZipCipher::kHeaderSize;
  uint8_t last_header_byte = 0;
  uLong crc = crc32(0L, Z_NULL, 0);
  uint64_t total = 0;
  bool ended = !inflating;
  Status st;
  auto deliver = [&](const char* data, size_t n) {
    crc =
        crc32(crc, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(n));
    total += n;
    return WriteAll(out, data, n, path);
  };
  while (st.ok()) {
    int n = unzReadCurrentFile(uf, in.data(), static_cast<unsigned>(in.size()));
    if (n < 0) {
      st = n == UNZ_ERRNO ? IoError("unzip: cannot read the archive") : wrong();
      break;
    }
    if (n == 0) break;
    cipher.Decrypt(in.data(), static_cast<size_t>(n));
    size_t skip = std::min(header_left, static_cast<size_t>(n));
    if (skip > 0) {
      header_left -= skip;
      last_header_byte = static_cast<uint8_t>(in[skip - 1]);
      if (header_left == 0) {
        // The header's last byte repeats the CRC's high byte, or with a
        // data descriptor (flag bit 3) the high byte of the DOS time.
        uint8_t expected = (fi.flag & 8) != 0
                               ? static_cast<uint8_t>((fi.dosDate >> 8) & 0xFF)
                               : static_cast<uint8_t>(fi.crc >> 24);
        if (last_header_byte != expected) {
          st = wrong();
          break;
        }
      }
    }
    const char* data = in.data() + skip;
    size_t len = static_cast<size_t>(n) - skip;
    if (!inflating) {
      st = deliver(data, len);
      continue;
    }
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z.avail_in = static_cast<uInt>(len);
    while (st.ok() && z.avail_in > 0 && !ended) {
      z.next_out = reinterpret_cast<Bytef*>(outbuf.data());
      z.avail_out = static_cast<uInt>(outbuf.size());
      int zr = inflate(&z, Z_NO_FLUSH);
      if (zr != Z_OK && zr != Z_STREAM_END && zr != Z_BUF_ERROR) {
        st = wrong();
        break;
      }
      st = deliver(outbuf.data(), outbuf.size() - z.avail_out);
      if (zr == Z_STREAM_END) ended = true;
      if (zr == Z_BUF_ERROR) break;
    }
  }
  if (inflating) inflateEnd(&z);
  unzCloseCurrentFile(uf);
  if (st.ok() &&
      (header_left != 0 || !ended || static_cast<uint32_t>(crc) != fi.crc ||
       total != fi.uncompressed_size)) {
    st = wrong();
  }
  return st;
}

struct Pending {
  std::string temp;
  std::string final_path;
};

void RemoveTemps(const std::vector<Pending>& pending) {
  for (const auto& p : pending) ::unlink(p.temp.c_str());
}

}  // namespace

bool IsSafeEntryName(const std::string& name) {
  if (name.empty()) return false;
  if (name.find('\0') != std::string::npos) return false;
  if (name[0] == '/' || name[0] == '\\') return false;
  if (name.size() >= 2 && name[1] == ':') return false;  // "C:..."
  for (const auto& part : Components(name)) {
    if (part == "..") return false;
  }
  return true;
}

Status CreateZip(const std::string& zip_path,
                 const std::vector<std::string>& files, int level,
                 const std::string& password, const ZipProgress& progress) {
  if (level < 0 || level > 9) {
    return InvalidArgument("zip: compression level " + std::to_string(level));
  }
  std::set<std::string> names;
  for (const auto& f : files) {
    if (!names.insert(BareName(f)).second) {
      return InvalidArgument("zip: two files named " + BareName(f));
    }
  }
  std::string temp = zip_path + ".XXXXXX";
  int tfd = ::mkstemp(temp.data());
  if (tfd < 0) return ErrnoStatus("zip: cannot create " + temp, errno);
  ::close(tfd);
  zipFile zf = zipOpen64(temp.c_str(), APPEND_STATUS_CREATE);
  if (zf == nullptr) {
    ::unlink(temp.c_str());
    return IoError("zip: cannot create " + zip_path);
  }
  Status result;
  const int count = static_cast<int>(files.size());
  for (int i = 0; i < count && result.ok(); ++i) {
    result = AddFile(zf, files[i], level, password);
    if (result.ok() && progress &&
        !progress(BareName(files[i]), i + 1, count)) {
      result = Cancelled("zip: cancelled");
    }
  }
  if (zipClose(zf, nullptr) != ZIP_OK && result.ok()) {
    result = IoError("zip: cannot write " + zip_path);
  }
  if (result.ok()) {
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(temp.c_str(), 0666 & ~mask);
    if (::rename(temp.c_str(), zip_path.c_str()) != 0) {
      result = ErrnoStatus("zip: cannot replace " + zip_path, errno);
    }
  }
  if (!result.ok()) ::unlink(temp.c_str());
  return result;
}

Result<std::vector<ZipEntry>> ListZip(const std::string& zip_path) {
  VND_ASSIGN_OR_RETURN(unzFile raw, OpenArchive(zip_path));
  Unz uf(raw);
  return ReadEntries(uf.get(), zip_path);
}

Status ExtractZip(const std::string& zip_path, const std::string& target_dir,
                  const std::string& password, const ZipProgress& progress) {
  VND_ASSIGN_OR_RETURN(unzFile raw, OpenArchive(zip_path));
  Unz uf(raw);
  VND_ASSIGN_OR_RETURN(std::vector<ZipEntry> entries,
                       ReadEntries(uf.get(), zip_path));
  bool encrypted = false;
  for (const auto& e : entries) {
    if (!IsSafeEntryName(e.name)) {
      return InvalidArgument("unzip: entry name leaves the target folder: " +
                             e.name);
    }
    encrypted |= e.encrypted;
  }
  if (encrypted && password.empty()) {
    return PermissionDenied("unzip: " + zip_path + " needs a password");
  }
  if (::mkdir(target_dir.c_str(), 0777) != 0 && errno != EEXIST) {
    return ErrnoStatus("unzip: cannot create folder " + target_dir, errno);
  }

  std::vector<Pending> pending;
  std::vector<time_t> times;
  const int count = static_cast<int>(entries.size());
  int rc = count > 0 ? unzGoToFirstFile(uf.get()) : UNZ_END_OF_LIST_OF_FILE;
  for (int i = 0; i < count; ++i, rc = unzGoToNextFile(uf.get())) {
    const ZipEntry& e = entries[i];
    if (rc != UNZ_OK) {
      RemoveTemps(pending);
      return Corrupt("unzip: damaged directory in " + zip_path);
    }
    std::vector<std::string> parts = Components(e.name);
    Status st = MakeParents(target_dir, parts,
                            e.is_dir ? parts.size() : parts.size() - 1);
    if (!st.ok() || e.is_dir) {
      if (!st.ok()) {
        RemoveTemps(pending);
        return st;
      }
      if (progress && !progress(e.name, i + 1, count)) {
        RemoveTemps(pending);
        return Cancelled("unzip: cancelled");
      }
      continue;
    }
    std::string final_path = target_dir;
    for (const auto& p : parts) final_path += "/" + p;
    std::string temp =
        final_path.substr(0, final_path.rfind('/')) + "/.unzip-XXXXXX";
    Fd out(::mkstemp(temp.data()));
    if (out.get() < 0) {
      RemoveTemps(pending);
      return ErrnoStatus("unzip: cannot create a file in " + target_dir, errno);
    }
    pending.push_back({temp, final_path});

    unz_file_info64 fi{};
    unzGetCurrentFileInfo64(uf.get(), &fi, nullptr, 0, nullptr, 0, nullptr, 0);
    times.push_back(DosTime(fi.tmu_date));
    Status entry_status =
        e.encrypted
            ? ReadEncrypted(uf.get(), e, fi, password, out.get(), final_path)
            : ReadPlain(uf.get(), e, out.get(), final_path);
    if (entry_status.ok() && ::fsync(out.get()) != 0) {
      entry_status = ErrnoStatus("unzip: cannot write " + final_path, errno);
    }
    if (entry_status.ok() && ::close(out.release()) != 0) {
      entry_status = ErrnoStatus("unzip: cannot write " + final_path, errno);
    }
    if (!entry_status.ok()) {
      RemoveTemps(pending);
      return entry_status;
    }
    if (progress && !progress(e.name, i + 1, count)) {
      RemoveTemps(pending);
      return Cancelled("unzip: cancelled");
    }
  }

  // Every entry is complete and checked: put them in place.
  mode_t mask = ::umask(0);
  ::umask(mask);
  for (size_t i = 0; i < pending.size(); ++i) {
    const Pending& p = pending[i];
    ::chmod(p.temp.c_str(), 0666 & ~mask);
    if (times[i] != static_cast<time_t>(-1)) {
      timeval tv[2] = {{times[i], 0}, {times[i], 0}};
      ::utimes(p.temp.c_str(), tv);
    }
    if (::rename(p.temp.c_str(), p.final_path.c_str()) != 0) {
      Status st = ErrnoStatus("unzip: cannot replace " + p.final_path, errno);
      RemoveTemps(std::vector<Pending>(pending.begin() + static_cast<long>(i),
                                       pending.end()));
      return st;
    }
  }
  return Status::Ok();
}

}  // namespace vendarim::archive
