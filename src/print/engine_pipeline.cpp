/*
 * Turns raw spool text into the engine's print lines. SplitSpoolText cuts at CR LF and marks stray
 * carriage returns; FinishLine runs FixColumns, drops character 26 and cuts to kEngineLineLength;
 * PrintLines chains both and removes a closing settings line, keeping its text in settings_text.
 */
#include "print/engine_pipeline.h"

#include "print/markup.h"

namespace vendarim::print {

std::string MarkLineStarts(std::string_view line) {
  std::string out(line);
  for (char& c : out) {
    if (c == '\r') c = kLineStartMarker;
  }
  return out;
}

SplitSpool SplitSpoolText(std::string_view spool) {
  SplitSpool out;
  auto add = [&out](std::string_view text) {
    out.lines.push_back(MarkLineStarts(text));
  };
  size_t start = 0;
  while (true) {
    size_t end = spool.find("\r\n", start);
    if (end == std::string_view::npos) break;
    add(spool.substr(start, end - start));
    start = end + 2;
  }
  // An empty spool gives no lines, and a spool ending in CR LF has no tail, so both leave the
  // settings text empty.
  if (start < spool.size()) {
    std::string_view tail = spool.substr(start);
    add(tail);
    out.settings_text = std::string(tail);
  }
  return out;
}

// 1-based positions as the fix-up rules count them; 0 is "none".
std::string FixColumns(std::string line) {
  if (line.find(kLineStartMarker) == std::string::npos ||
      line.find('[') == std::string::npos)
    return line;
  size_t counted = 0, start = 1;
  int found = 1;
  while (found > 0) {
    const size_t marker = line.find(kLineStartMarker);
    if (marker == std::string::npos) break;
    const size_t e = marker + 1;
    // Pass k looks for a bracket from index k - 1, so on "[B]AB[\B]" the first pass takes "[B]"
    // and the second "[\B]"; counted sums the lengths of the tokens taken.
    const size_t ini0 = line.find('[', start - 1);
    if (ini0 == std::string::npos) break;
    const size_t fim0 = line.find(']', ini0 + 1);
    if (fim0 == std::string::npos || fim0 + 1 == line.size()) break;
    const std::string token = line.substr(ini0, fim0 - ini0 + 1);
    found = FindEngineToken(token);
    size_t n = 0;
    if (found > 0) {
      n = token.size();
      const long before = static_cast<long>(e - 1) - static_cast<long>(n);
      size_t after = marker + 1;
      size_t blanks = 0;
      while (after + blanks < line.size() && line[after + blanks] == ' ')
        ++blanks;
      // Worked: "[B]WORD[\B]", marker, 15 blanks gives before = 11 - 3 = 8 and pad = 15 + 0 - 8 =
      // 7; with 8 blanks pad is 0, and a negative pad keeps no blanks.
      const long pad = static_cast<long>(blanks + counted) - before;
      std::string rebuilt = line.substr(0, e - 1);
      if (pad > 0) rebuilt.append(static_cast<size_t>(pad), ' ');
      rebuilt += line.substr(after + blanks);
      line = std::move(rebuilt);
    }
    start += 1;
    counted += n;
  }
  return line;
}

std::string FinishLine(std::string marked) {
  std::string line = FixColumns(std::move(marked));
  std::string kept;
  kept.reserve(line.size());
  for (char c : line) {
    if (c != '\x1a') kept += c;
  }
  // Character 26 is removed before the cut, so it never takes one of the 504 places.
  if (kept.size() > kEngineLineLength) kept.resize(kEngineLineLength);
  return kept;
}

SplitSpool PrintLines(std::string_view spool) {
  SplitSpool split = SplitSpoolText(spool);
  for (std::string& line : split.lines) line = FinishLine(std::move(line));
  if (!split.lines.empty() && IsSettingsLine(split.lines.back()))
    split.lines.pop_back();
  return split;
}

}  // namespace vendarim::print
