#include "sheet/text_sheet.h"

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include "base/cp850.h"
#include "os/random.h"

namespace vendarim::sheet {
namespace {

// Reserves a fresh name in the folder of `path` with an exclusive create.
Result<std::string> ReserveBeside(const std::string& path) {
  for (int i = 0; i < 20; ++i) {
    auto letters = os::RandomUpperLetters(8);
    if (!letters.ok()) return letters.status();
    std::string beside = path + "." + *letters + ".tmp";
    int fd =
        ::open(beside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return beside;
    }
    if (errno != EEXIST) return IoError(beside + ": " + strerror(errno));
  }
  return IoError("no free name beside " + path);
}

Status SyncFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return IoError(path + ": " + strerror(errno));
  int rc = ::fsync(fd);
  int err = errno;
  ::close(fd);
  if (rc != 0) return IoError(path + ": " + strerror(err));
  return Status::Ok();
}

Status Write(const std::string& file, const std::vector<std::string>& rows) {
  lxw_workbook* book = workbook_new(file.c_str());
  if (book == nullptr) return IoError(file + ": cannot create the workbook");
  lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
  lxw_error err = LXW_NO_ERROR;
  for (size_t r = 0; r < rows.size() && sheet != nullptr; ++r) {
    if (rows[r].empty()) continue;
    std::string text;
    for (char c : rows[r]) {
      unsigned char u = static_cast<unsigned char>(c);
      if (u >= 0x20 || c == '\t' || c == '\n' || c == '\r') text += c;
    }
    std::string utf8 = base::Cp850ToUtf8(text);
    err = worksheet_write_string(sheet, static_cast<lxw_row_t>(r), 0,
                                 utf8.c_str(), nullptr);
    if (err != LXW_NO_ERROR) break;
  }
  lxw_error closed = workbook_close(book);
  if (sheet == nullptr) return IoError(file + ": cannot add a worksheet");
  if (err != LXW_NO_ERROR) return IoError(file + ": " + lxw_strerror(err));
  if (closed != LXW_NO_ERROR)
    return IoError(file + ": " + lxw_strerror(closed));
  return Status::Ok();
}

}  // namespace

Status WriteTextSheet(const std::string& path,
                      const std::vector<std::string>& rows) {
  auto beside = ReserveBeside(path);
  if (!beside.ok()) return beside.status();
  Status st = Write(*beside, rows);
  if (st.ok()) st = SyncFile(*beside);
  if (st.ok() && ::rename(beside->c_str(), path.c_str()) != 0) {
    st = IoError(path + ": " + strerror(errno));
  }
  if (!st.ok()) ::unlink(beside->c_str());
  return st;
}

}  // namespace vendarim::sheet
