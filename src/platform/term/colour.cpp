/*
 * Turns colour texts into attribute bytes and back. ParseColourList splits a list on commas and
 * hands each entry to ParseColourPair. ParseColourPair splits the pair at the first '/' and sums
 * the letters of each side through SideColour. ApplyColourList lays the entries that are not empty
 * over a base set, and ColourPairText and ColourSetText write the canonical form.
 */
#include "term/colour.h"

#include <cctype>

namespace vendarim::term {
namespace {

// Letters of colour numbers 0..7.
constexpr const char* kLetters[8] = {"N", "B", "G", "BG", "R", "RB", "GR", "W"};

// Colour number of one side of a pair: the sum of its letters (B 1, G 2,
// R 4, N 0), so "BG", "GB", "RB" and "GR" all work. `bright` and `blink`
// collect the modifiers wherever they stand.
int SideColour(std::string_view side, bool* bright, bool* blink) {
  int colour = 0;
  for (char c : side) {
    switch (std::toupper(static_cast<unsigned char>(c))) {
      case 'B': colour |= 1; break;
      case 'G': colour |= 2; break;
      case 'R': colour |= 4; break;
      // W sets all three bits, so any letters combined with it still give 7.
      case 'W': colour |= 7; break;
      case '+': *bright = true; break;
      case '*': *blink = true; break;
      default: break;  // N, blanks and stray characters
    }
  }
  return colour;
}

bool IsBlank(std::string_view s) {
  for (char c : s) {
    if (c != ' ' && c != '\t') return false;
  }
  return true;
}

}  // namespace

ColourSet DefaultColours() {
  return {MakeAttr(kWhite, kBlack), MakeAttr(kBlack, kWhite),
          MakeAttr(kBlack, kBlack), MakeAttr(kBlack, kBlack),
          MakeAttr(kBlack, kWhite)};
}

std::optional<Attr> ParseColourPair(std::string_view pair) {
  // A blank entry yields no value, so ApplyColourList keeps the base slot.
  if (IsBlank(pair)) return std::nullopt;
  bool bright = false;
  bool blink = false;
  size_t slash = pair.find('/');
  int fg = SideColour(pair.substr(0, slash), &bright, &blink);
  // With no '/', substr(0, npos) takes the whole text as foreground and the background is black.
  int bg = slash == std::string_view::npos
               ? 0
               : SideColour(pair.substr(slash + 1), &bright, &blink);
  // For "GR+/R*": fg 6|8 = 14, bg 4|8 = 12, giving MakeAttr(14, 12) = 0xCE.
  if (bright) fg |= kBright;
  if (blink) bg |= kBright;
  return MakeAttr(fg, bg);
}

std::vector<std::optional<Attr>> ParseColourList(std::string_view list) {
  std::vector<std::optional<Attr>> out;
  // An empty list yields no entries instead of one empty entry.
  if (list.empty()) return out;
  size_t start = 0;
  while (true) {
    size_t comma = list.find(',', start);
    // For the last entry comma is npos, so the length wraps and substr clamps it to the rest of
    // the text. "W/N,,N/W" gives three entries, the second empty.
    out.push_back(ParseColourPair(list.substr(start, comma - start)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return out;
}

ColourSet ApplyColourList(const ColourSet& base, std::string_view list) {
  ColourSet out = base;
  std::vector<std::optional<Attr>> pairs = ParseColourList(list);
  for (size_t i = 0; i < pairs.size() && i < out.size(); ++i) {
    if (pairs[i]) out[i] = *pairs[i];
  }
  return out;
}

std::string ColourPairText(Attr a) {
  // 0xCE writes back as "GR+/R*": the low three bits pick the letters, and bit 3 of each side adds
  // '+' or '*'.
  std::string s = kLetters[Foreground(a) & 7];
  if (Foreground(a) & kBright) s += '+';
  s += '/';
  s += kLetters[Background(a) & 7];
  if (Background(a) & kBright) s += '*';
  return s;
}

std::string ColourSetText(const ColourSet& set) {
  std::string s;
  for (size_t i = 0; i < set.size(); ++i) {
    if (i) s += ',';
    s += ColourPairText(set[i]);
  }
  return s;
}

}  // namespace vendarim::term
