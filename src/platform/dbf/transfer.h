#pragma once
// Copying records between tables and fixed-width text files.
//
// AppendFrom (APPEND FROM): for every record of `from` in its current order
// (deleted records skipped when the set hides them, filter respected), a
// record is appended to `to` and each field of `from` whose name `to` also
// has (compared in upper case; `renames` maps old names to new ones for
// fields `to` lacks) is copied: same type copies the value, text -> number
// stores VAL(text), text -> date stores CTOD(text) in the current date
// format, any other change of type leaves the field empty. Appends wait for
// the header lock; each appended record is unlocked after it is written.
// Returns the number of records appended.
//
// CopyToSdf (COPY TO file SDF): one line per visible record of `area` from
// the top, fields in order at their stored widths (C padded, N right-aligned
// as stored, D "YYYYMMDD", L "T"/"F", memos left out), lines ended by CR LF
// and the file by an end-of-file byte 0x1A. Returns the records written.
//
// AppendFromSdf (APPEND FROM file SDF): each line of the file (CR LF or LF
// ended; a 0x1A ends the file) is cut into the fields' widths in order
// (memos take no columns) and appended; a short line leaves the rest
// blank. Returns the records appended.
//
// Failures are Status: a missing or unreadable file, a failed append or
// write. Multi-user: `to`'s appends follow the append protocol.

#include <cstdint>
#include <map>
#include <string>

#include "base/status.h"
#include "dbf/work_area.h"

namespace vendarim::dbf {

Result<uint32_t> AppendFrom(WorkArea& to, WorkArea& from,
                            const std::map<std::string, std::string>& renames = {});
Result<uint32_t> CopyToSdf(WorkArea& area, const std::string& path);
Result<uint32_t> AppendFromSdf(WorkArea& area, const std::string& path);

}  // namespace vendarim::dbf
