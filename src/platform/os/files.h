#pragma once
// Files and folders as the program names them: the data folder, the
// temporary folder, the current folder.
//
// Contract:
//  - Names are byte strings passed to the operating system unchanged.
//  - Failures are returned as Status (IoError with the errno text, NotFound
//    for a missing file); nothing throws.
//  - ListMatching compares names without regard to ASCII case, because the
//    files of an installation were named on systems that ignore case.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace vendarim::os {

bool FileExists(const std::string& path);       // a regular file
bool DirectoryExists(const std::string& path);
// A folder in which this user may create, replace and delete files (the
// permission bits and ACLs, the file system mounted writable).
bool CanWriteFolder(const std::string& path);

// Creates the folder and any missing parents with the given mode (subject
// to the umask for the parents, exactly `mode` for the last one). Ok when it
// exists already as a folder.
Status MakeDirectories(const std::string& path, unsigned mode);

// Makes the folder `path` (its parent must exist) with the owner (where the
// system permits), the group and the permission bits of the folder `model`,
// less the bits in `withheld`; the umask plays no part. A folder already
// there keeps its owner and group and loses every permission bit beyond
// those (when this process owns it; another owner's folder is left as it
// is). A file in its place fails.
Status MakeFolderLike(const std::string& path, const std::string& model,
                      unsigned withheld = 0);

Status RemoveFile(const std::string& path);

// Makes `to` (replacing a file of that name) with the bytes, the
// modification time and the permission bits of `from`: a reflink (FICLONE)
// where the file system
// shares blocks between files, else a copy in the kernel
// (copy_file_range), else an ordinary copy. Not flushed to disk: meant for
// copies that live in a temporary folder. `copied`, when given, is told
// the bytes copied and the file's size after every `chunk` bytes of a copy
// (a long copy's progress), or once for a reflink.
using CopyProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;
Status CloneFile(const std::string& from, const std::string& to,
                 const CopyProgress& copied = nullptr,
                 std::uint64_t chunk = std::uint64_t{16} << 20);

// Names (not paths) of the regular files in `folder` whose name matches the
// shell pattern (`*`, `?`), ASCII case ignored, sorted by name.
Result<std::vector<std::string>> ListMatching(const std::string& folder,
                                              std::string_view pattern);

// Bytes free for an unprivileged user on the file system holding `path`.
Result<std::uint64_t> FreeDiskSpace(const std::string& path);

// The folder the program runs in.
std::string CurrentDirectory();

// Joins a folder and a name with one slash; the name alone when the folder is
// empty.
std::string JoinPath(std::string_view folder, std::string_view name);

// The folder of a path: what stands before its last slash, slashes that end
// the path passed over first; "/" for a name in the root, "." for a name
// without a folder.
std::string FolderOf(std::string_view path);

// The name of a path: what stands after its last slash (the path itself
// when it has none).
std::string BareName(std::string_view path);

}  // namespace vendarim::os
