#pragma once
// Whole-screen goldens for the screen tests: a screen (its rows of code page
// 850 text and the colour of every cell) written in a readable form, every
// row with its number and then its colours as runs of equal cells, and
// compared with a golden file. ExpectScreenGolden fails the test on any
// difference of text, position or colour; with VENDARIM_UPDATE_GOLDENS=1 in
// the environment it writes the golden afresh instead (beside, then
// renamed), to be reviewed with git.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/cp850.h"
#include "term/backend.h"

namespace vendarim::ui::testing {

// `rows` in code page 850, `colours` cell by cell, row after row.
inline std::string ScreenPicture(const std::vector<std::string>& rows,
                                 const std::vector<std::string>& colours,
                                 int cols) {
  std::string out;
  char num[32];
  for (size_t r = 0; r < rows.size(); ++r) {
    std::snprintf(num, sizeof num, "%2zu|", r);
    out += num + base::Cp850ToUtf8(rows[r]) + "|\n";
  }
  for (size_t r = 0; r < rows.size(); ++r) {
    std::snprintf(num, sizeof num, "%2zu:", r);
    out += num;
    int from = 0;
    for (int c = 1; c <= cols; ++c) {
      size_t at = r * static_cast<size_t>(cols);
      if (c < cols && colours[at + c] == colours[at + from]) continue;
      std::snprintf(num, sizeof num, " %d-%d ", from, c - 1);
      out += num + colours[at + from];
      from = c;
    }
    out += "\n";
  }
  return out;
}

// The screen a headless terminal shows now.
inline std::string ScreenPictureOf(const term::HeadlessBackend& b) {
  std::vector<std::string> rows, colours;
  for (int r = 0; r < b.rows(); ++r) {
    rows.push_back(b.Text(r));
    for (int c = 0; c < b.cols(); ++c) colours.push_back(b.ColourAt(r, c));
  }
  return ScreenPicture(rows, colours, b.cols());
}

inline void ExpectScreenGolden(const std::string& path,
                               const std::string& picture) {
  const char* update = std::getenv("VENDARIM_UPDATE_GOLDENS");
  if (update != nullptr && *update == '1') {
    std::string tmp = path + ".new";
    {
      std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
      out << picture;
    }
    std::filesystem::rename(tmp, path);
    return;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream read;
  read << in.rdbuf();
  const std::string golden = read.str();
  if (picture == golden) return;
  // The lines that differ, numbered, rather than two whole screens.
  std::istringstream got(picture), want(golden);
  std::string g, w, diff;
  int line = 0, shown = 0;
  while (shown < 20) {
    bool more_g = static_cast<bool>(std::getline(got, g));
    bool more_w = static_cast<bool>(std::getline(want, w));
    if (!more_g && !more_w) break;
    ++line;
    if (more_g && more_w && g == w) continue;
    diff += "line " + std::to_string(line) + "\n  golden: " +
            (more_w ? w : "(none)") + "\n  now:    " + (more_g ? g : "(none)") +
            "\n";
    ++shown;
  }
  ADD_FAILURE() << "differs from the golden " << path
                << " (VENDARIM_UPDATE_GOLDENS=1 rewrites it):\n"
                << diff;
}

}  // namespace vendarim::ui::testing
