/*
 * Turns a capture file into the file a user saves: raw, as cleaned text or as a spreadsheet.
 * ReaderLineSplitter cuts bytes into lines across piece boundaries, and ReaderLines runs it over
 * one whole string. TextExportLines drops object lines and cleans the rest, and TextExport joins
 * them. SaveCapture picks the transform by format and writes through ReplaceFileContents, which
 * fills a fresh sibling file, syncs it and renames it over the target.
 */
#include "print/text_export.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "base/text.h"
#include "base/cp850.h"
#include "os/random.h"
#include "print/markup.h"
#include "sheet/text_sheet.h"

namespace vendarim::print {
namespace {

bool EndsWithNoCase(std::string_view name, std::string_view ext) {
  if (name.size() < ext.size()) return false;
  // Only the tail is upper-cased, so `ext` must already be given in capitals.
  return base::Upper(name.substr(name.size() - ext.size())) == ext;
}

Result<std::string> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return IoError(path + ": cannot read");
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return IoError(path + ": cannot read");
  return buffer.str();
}

}  // namespace

SaveFormat SaveFormatOf(std::string_view name) {
  if (EndsWithNoCase(name, ".TXT")) return SaveFormat::kText;
  if (EndsWithNoCase(name, ".XLSX") || EndsWithNoCase(name, ".XLS")) {
    return SaveFormat::kSheet;
  }
  return SaveFormat::kRaw;
}

void ReaderLineSplitter::Feed(std::string_view piece, const LineFn& line) {
  for (char c : piece) {
    // after_cr_ survives between Feed calls, so a CR that ends one piece and an LF that starts the
    // next still count as one line end: "um\r" then "\n" gives the single line "um".
    if (c == '\n' && after_cr_) {
      after_cr_ = false;  // the LF of a CR LF
      continue;
    }
    after_cr_ = c == '\r';
    if (c == '\r' || c == '\n') {
      line(line_);
      line_.clear();
      open_ = false;
      continue;
    }
    open_ = true;
    // Bytes past max_length_ are dropped but still keep open_ set, so an overlong line is cut
    // rather than split: with a limit of 4, "abcdef" gives "abcd".
    if (line_.size() < max_length_) line_ += c;
  }
}

void ReaderLineSplitter::Finish(const LineFn& line) {
  // open_ is false right after a line end, so a trailing CR LF adds no empty last line, and an
  // empty capture gives no lines at all.
  if (open_) line(line_);
  line_.clear();
  open_ = false;
  after_cr_ = false;
}

std::vector<std::string> ReaderLines(std::string_view capture,
                                     size_t max_length) {
  std::vector<std::string> lines;
  ReaderLineSplitter split(max_length);
  const auto keep = [&lines](std::string_view l) { lines.emplace_back(l); };
  split.Feed(capture, keep);
  split.Finish(keep);
  return lines;
}

std::vector<std::string> TextExportLines(std::string_view capture) {
  std::vector<std::string> kept;
  for (std::string& line : ReaderLines(capture)) {
    line = base::RightTrim(std::move(line));
    // A line with any object token is dropped whole, its text included.
    if (line.find("[*") != std::string::npos) continue;
    kept.push_back(UnescapeData(CleanTextExportLine(line)));
  }
  return kept;
}

std::string TextExport(std::string_view capture) {
  std::string out;
  bool first = true;
  for (const std::string& line : TextExportLines(capture)) {
    if (!first) out += "\r\n";
    out += line;
    first = false;
  }
  return out;
}

Status ReplaceFileContents(const std::string& path, std::string_view bytes) {
  std::string beside;
  int fd = -1;
  for (int i = 0; i < 20 && fd < 0; ++i) {
    auto letters = os::RandomUpperLetters(8);
    if (!letters.ok()) return letters.status();
    beside = path + "." + *letters + ".tmp";
    fd = ::open(beside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) {
      return IoError(beside + ": " + strerror(errno));
    }
  }
  if (fd < 0) return IoError("no free name beside " + path);
  Status st = Status::Ok();
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      st = IoError(beside + ": " + strerror(errno));
      break;
    }
    done += static_cast<size_t>(n);
  }
  // The sync comes before the rename so the new bytes are on disk before the old file is replaced.
  if (st.ok() && ::fsync(fd) != 0)
    st = IoError(beside + ": " + strerror(errno));
  if (::close(fd) != 0 && st.ok())
    st = IoError(beside + ": " + strerror(errno));
  if (st.ok() && ::rename(beside.c_str(), path.c_str()) != 0) {
    st = IoError(path + ": " + strerror(errno));
  }
  // On any failure the sibling is removed and the old target stays as it was.
  if (!st.ok()) ::unlink(beside.c_str());
  return st;
}

Status SaveCapture(const std::string& capture, const std::string& target,
                   SaveFormat format) {
  auto bytes = ReadAll(capture);
  if (!bytes.ok()) return bytes.status();
  switch (format) {
    case SaveFormat::kRaw:
      return ReplaceFileContents(target, *bytes);
    case SaveFormat::kText:
      return ReplaceFileContents(target, TextExport(*bytes));
    case SaveFormat::kSheet:
      return sheet::WriteTextSheet(target, TextExportLines(*bytes));
  }
  return Status::Ok();
}

}  // namespace vendarim::print
