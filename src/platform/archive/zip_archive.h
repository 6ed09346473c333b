#pragma once
// Zip archives for backups, restores, the downloaded update and the portal
// export: create from a list of files, list entries, extract. Built on
// libzip, which reads and writes both kinds of encryption used here.
//
// Contract:
// - CreateZip stores each file under its bare file name (no folders),
//   deflated at `level` (0 stores without compression, 1..9 deflate), with
//   the file's modification time and permission bits (as Unix attributes,
//   which unzip gives back). A non-empty password encrypts every entry,
//   with the traditional PKWARE zip encryption (read by Info-ZIP's unzip and
//   every common tool, but weak) or with WinZip AES-256 (read by 7z and
//   current tools; used for anything that leaves the machine). The archive is
//   written beside `zip_path` and renamed over it when complete: a failure
//   leaves any earlier archive of that name untouched and no partial file.
//   What is written beside belongs to a held temporary ("<zip_path>.tmp"
//   and digits, os/held_temporary.h): a writer killed half-way leaves
//   files that os::RemoveDeadTemporaries removes, and a live writer's are
//   never taken. `before_replace`, when given, is called with the path of
//   the complete new archive before it replaces the old one; a failure it
//   returns leaves the old archive and is returned.
//   The input files are read one after the other, in the order given, when
//   the archive is written; `before_read`, when given, is called with a
//   file's path just before that file is opened (a failure it returns stops
//   the archive with that status), so a caller can hold still whatever the
//   file belongs to while it is read.
// - ZipBuilder makes the archive CreateZip would make of the same files
//   (the same entries, names, times, modes and bytes once inflated; the
//   compressed bytes differ), with the compression on every core: Add starts a file's
//   compression at once (archive/deflate_pool.h) while the caller goes on;
//   Finish writes the archive, waiting for each entry in turn, with the
//   compressed streams copied as they are (libzip takes an entry's data as
//   compressed when its source says so), beside `zip_path` and renamed over
//   it as CreateZip does, `before_replace` included. The progress of an
//   entry comes when its compression is done and it is about to be written
//   into the archive. Deflate only (levels 1 to 9). A file must not change
//   from Add until Finish returns. The compressed streams live in unnamed
//   files of `work_dir` that vanish with the builder, or with its process
//   when it is killed.
// - ZipBuilder::SetComment gives the archive a comment (the end record's,
//   at most kMaxZipComment bytes, stored as given); ZipComment reads it
//   back ("" when there is none).
// - ListZip lists every entry as the directory holds it, two entries of the
//   same name included (the caller decides what a repeat means).
// - ExtractZip writes every entry into `target_dir` (created when missing),
//   replacing existing files. Entry names that would leave the target folder
//   (absolute, a drive letter, any ".." component) make the whole extraction
//   fail before anything is written. Entries are first written beside their
//   targets and renamed only when every entry has been read and its CRC
//   checked, so a wrong password or a damaged archive changes nothing: the
//   partial files, and any folder the call created (the target included),
//   are removed again.
//   An encrypted archive without a password fails at once (PermissionDenied).
//   Both kinds of encryption are read. `max_bytes` bounds the bytes written
//   in all: the bytes are counted as they are inflated (the sizes the
//   directory declares are not trusted), and the first byte past the bound
//   fails the extraction (InvalidArgument) with nothing left behind, long before a
//   hostile archive could fill the disk.
// - Failures: NotFound (archive or input file missing), IoError (read,
//   write), Corrupt (not a zip, bad data or CRC), PermissionDenied (wrong or
//   missing password), InvalidArgument (bad level, unsafe entry name,
//   two files of one bare name given to CreateZip, two entries of one name
//   in an archive to extract, naming it; expansion past `max_bytes`),
//   Cancelled
//   (progress callback). Passwords are never
//   put into messages.
// - Progress: called once per file with its name, its 1-based position and
//   the count of files: by CreateZip as the file is about to be read and
//   compressed, by ExtractZip after the file has been extracted.
// - Thread-safe for distinct archives; no locking of the archive file. A
//   ZipBuilder belongs to the thread that made it (its pool's threads are
//   its own).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/status.h"

namespace vendarim::archive {

// Returning false cancels the operation.
using ZipProgress =
    std::function<bool(const std::string& name, int position, int count)>;

enum class ZipEncryption { kTraditional, kAes256 };

// Called with an input file's path before CreateZip opens it (before_read),
// or with the new archive's path before it replaces the old (before_replace).
using ZipReadHook = std::function<Status(const std::string& path)>;

struct ZipEntry {
  std::string name;   // as stored ("DIR/FILE.DBF" possible in foreign archives)
  uint64_t size = 0;  // uncompressed
  uint64_t compressed_size = 0;
  bool encrypted = false;
  bool is_dir = false;
  // A symbolic link stored by a Unix zip tool; ExtractZip writes it as a
  // plain file holding the link's target.
  bool is_symlink = false;
};

Status CreateZip(const std::string& zip_path,
                 const std::vector<std::string>& files, int level,
                 const std::string& password = "",
                 const ZipProgress& progress = nullptr,
                 ZipEncryption encryption = ZipEncryption::kTraditional,
                 const ZipReadHook& before_read = nullptr,
                 const ZipReadHook& before_replace = nullptr);

inline constexpr size_t kMaxZipComment = 65535;

class DeflatePool;

class ZipBuilder {
 public:
  // `level` 1..9; `threads` 0: one per core.
  ZipBuilder(int level, const std::string& work_dir, int threads = 0);
  ~ZipBuilder();
  ZipBuilder(const ZipBuilder&) = delete;
  ZipBuilder& operator=(const ZipBuilder&) = delete;

  // Starts compressing the file; its entry comes after those added before.
  // InvalidArgument for a second file of one bare name.
  Status Add(const std::string& path);
  // The archive's comment (InvalidArgument past kMaxZipComment bytes).
  Status SetComment(const std::string& comment);
  Status Finish(const std::string& zip_path, const std::string& password = "",
                const ZipProgress& progress = nullptr,
                ZipEncryption encryption = ZipEncryption::kTraditional,
                const ZipReadHook& before_replace = nullptr);
  int threads() const;

 private:
  int level_;
  std::unique_ptr<DeflatePool> pool_;
  std::vector<std::string> files_;
  std::vector<size_t> indexes_;
  std::vector<int64_t> mtimes_;
  std::vector<uint32_t> modes_;  // as the file had them at Add
  std::string comment_;
};

Result<std::string> ZipComment(const std::string& zip_path);

Result<std::vector<ZipEntry>> ListZip(const std::string& zip_path);

Status ExtractZip(const std::string& zip_path, const std::string& target_dir,
                  const std::string& password = "",
                  const ZipProgress& progress = nullptr,
                  uint64_t max_bytes = UINT64_MAX);

// True when the entry name stays inside the folder it is extracted into.
bool IsSafeEntryName(const std::string& name);

}  // namespace vendarim::archive
