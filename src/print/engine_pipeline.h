#pragma once
// The engine's line pipeline, pure: spool bytes in, print lines out.
//
//  Stage 1 (SplitSpool): lines end at CR LF; every carriage return left
//    inside a line becomes the line-start marker; the text after the last
//    CR LF, when not empty, is the last line and also the settings text.
//  Stage 2 (FixColumns): text a report placed further left on the same row
//    after markup moves to its column counted without the markup; the
//    marker of a page change after a leading token disappears.
//  Stage 3 (PrintLines): each line cut to 504 characters, character 26
//    dropped, a last line holding the closing settings line removed.
//
// No files are involved here; the engine reads a spool file one line at a
// time through SpoolFile (print/engine_spool.h), which applies the same
// stages line by line.

#include <string>
#include <string_view>
#include <vector>

namespace vendarim::print {

struct SplitSpool {
  std::vector<std::string> lines;
  std::string settings_text;
};

SplitSpool SplitSpoolText(std::string_view spool);
// Stage 1 for one line (its CR LF already taken off): every carriage return
// becomes the line-start marker.
std::string MarkLineStarts(std::string_view line);
std::string FixColumns(std::string line);
// Stages 2 and 3 for one line of stage 1.
std::string FinishLine(std::string marked);
// Stages 1 to 3 together.
SplitSpool PrintLines(std::string_view spool);

inline constexpr size_t kEngineLineLength = 504;

}  // namespace vendarim::print
