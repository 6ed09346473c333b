#pragma once
// SpoolFile: a spool file read as print lines, one at a time, so that a job
// holds one line of its spool in memory whatever the report's length.
//
//  - Open makes a first pass over the file: it counts the lines as the line
//    pipeline splits them (print/engine_pipeline.h: a line ends at CR LF,
//    the text after the last CR LF is the last line) and keeps the settings
//    text (that last text). A last line that is the closing settings line
//    is not counted and never handed out. Failure: IoError when the file
//    cannot be read.
//  - Next hands out the next print line (stages 1 to 3 of the pipeline
//    applied), false after the last one.
//  - The lines handed out are exactly those of PrintLines over the whole
//    file's text.
//
// Not thread-safe; one reader per job.

#include <cstdio>
#include <memory>
#include <string>

#include "base/status.h"
#include "print/engine_render.h"

namespace vendarim::print {

class SpoolFile : public LineSource {
 public:
  static Result<std::unique_ptr<SpoolFile>> Open(const std::string& path);
  ~SpoolFile() override;
  SpoolFile(const SpoolFile&) = delete;
  SpoolFile& operator=(const SpoolFile&) = delete;

  const std::string& settings_text() const { return settings_text_; }
  size_t count() const override { return count_; }
  bool Next(std::string* line) override;

 private:
  explicit SpoolFile(std::FILE* file) : file_(file) {}
  // The next line as the spool holds it (without its CR LF); `tail` tells
  // whether it was the text after the last CR LF. False at the end.
  bool NextRaw(std::string* line, bool* tail);

  std::FILE* file_;
  char* piece_ = nullptr;  // getdelim's buffer
  size_t piece_size_ = 0;
  std::string settings_text_;
  size_t count_ = 0;
  size_t given_ = 0;
};

}  // namespace vendarim::print
