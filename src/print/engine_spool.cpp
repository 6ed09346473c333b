/*
 * Reads a spool as print lines. Open counts the lines in one pass, keeps the text after the last
 * CR LF as settings text, leaves a closing settings line out of the count, and then rewinds. Next
 * reads the same lines again, passing each through MarkLineStarts and FinishLine.
 */
#include "print/engine_spool.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "print/engine_pipeline.h"
#include "print/markup.h"

namespace vendarim::print {

Result<std::unique_ptr<SpoolFile>> SpoolFile::Open(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return IoError(path + ": " + std::strerror(errno));
  std::unique_ptr<SpoolFile> spool(new SpoolFile(f));
  std::string line, last;
  bool tail = false, last_is_tail = false;
  size_t lines = 0;
  while (spool->NextRaw(&line, &tail)) {
    ++lines;
    last.swap(line);
    last_is_tail = tail;
  }
  if (std::ferror(f)) return IoError(path + ": read error");
  if (last_is_tail) spool->settings_text_ = last;
  // The last line is tested after the same two stages that Next applies, so the check matches the
  // line Next would hand out.
  if (lines > 0 && IsSettingsLine(FinishLine(MarkLineStarts(last)))) --lines;
  spool->count_ = lines;
  std::rewind(f);
  return spool;
}

SpoolFile::~SpoolFile() {
  std::fclose(file_);
  std::free(piece_);
}

bool SpoolFile::NextRaw(std::string* line, bool* tail) {
  line->clear();
  // Pieces up to each line feed; only a CR LF pair ends a line.
  ssize_t got;
  while ((got = getdelim(&piece_, &piece_size_, '\n', file_)) > 0) {
    line->append(piece_, static_cast<size_t>(got));
    if (line->size() >= 2 && line->back() == '\n' &&
        (*line)[line->size() - 2] == '\r') {
      line->resize(line->size() - 2);
      *tail = false;
      return true;
    }
  }
  *tail = true;
  return !line->empty();
}

bool SpoolFile::Next(std::string* line) {
  // Stopping at count_ keeps an excluded settings line from ever being handed out.
  if (given_ >= count_) return false;
  bool tail = false;
  if (!NextRaw(line, &tail)) return false;
  *line = FinishLine(MarkLineStarts(*line));
  ++given_;
  return true;
}

}  // namespace vendarim::print
