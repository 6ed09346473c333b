#pragma once
// Writing a file beside its final path, for the workbook writers.
//
// Contract:
//  - ReserveBeside(path) creates, with an exclusive create, an empty file
//    under a fresh name in the folder of `path` and returns its name; the
//    caller writes it, SyncFile()s it and renames it over `path`, or
//    removes it on failure. A kill at any instant leaves the old `path`
//    (or none) and at most a stray beside-file.
//  - Failure: IoError naming the file. No state; safe across processes.

#include <string>

#include "base/status.h"

namespace vendarim::sheet {

Result<std::string> ReserveBeside(const std::string& path);
// fsync of a written file.
Status SyncFile(const std::string& path);
// SyncFile + rename over `path`; on any failure the beside-file is removed.
Status CommitBeside(const std::string& beside, const std::string& path,
                    Status written);

}  // namespace vendarim::sheet
