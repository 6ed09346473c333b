#pragma once
// Colour specifications and cell attributes.
//
// A cell attribute is one byte: background colour in the high four bits,
// foreground colour in the low four. Colour numbers: 0 black (N), 1 blue (B),
// 2 green (G), 3 cyan (BG), 4 red (R), 5 magenta (RB), 6 brown (GR),
// 7 white (W); 8 to 15 are the bright forms of 0 to 7.
//
// A colour pair is text such as "W+/B", "GR+/R*", "N/W+", "R/GR+*":
// foreground letters, "/", background letters. Letters may be upper or lower
// case and blanks are ignored. The modifiers follow the classic rule: "+"
// anywhere in the pair makes the foreground bright (bit 3), "*" anywhere
// sets bit 7, which shows as blinking while blinking is on and as the bright
// background while it is off (Screen::SetBlink). A missing side is black
// ("N/" and "W" are "N/N" and "W/N"). Characters that are not colour letters
// or modifiers are skipped, so a damaged text gives some colour and never
// an error: run-time colour texts must not stop a screen.
//
// A colour list is pairs separated by commas: standard, enhanced (field being
// edited, selection bar), border, background, unselected. An empty entry
// means "keep the previous value" (",,,W/N" changes only the fifth).
// Browses use longer lists with the same pair syntax.
//
// All functions are pure and thread-safe.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vendarim::term {

using Attr = std::uint8_t;

enum Colour : std::uint8_t {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kMagenta = 5,
  kBrown = 6,
  kWhite = 7,
  kBright = 8,  // added to a colour number for its bright form
};

constexpr Attr MakeAttr(int foreground, int background) {
  return static_cast<Attr>(((background & 0x0F) << 4) | (foreground & 0x0F));
}
constexpr int Foreground(Attr a) { return a & 0x0F; }
constexpr int Background(Attr a) { return (a >> 4) & 0x0F; }

// Positions in a colour list.
enum ColourSlot : int {
  kStandard = 0,
  kEnhanced = 1,
  kBorder = 2,
  kBackgroundSlot = 3,
  kUnselected = 4,
};
inline constexpr int kColourSlots = 5;

// The five attributes of a colour list.
using ColourSet = std::array<Attr, kColourSlots>;

// "W/N,N/W,N/N,N/N,N/W": the colours in force when the program starts.
ColourSet DefaultColours();

// One pair; std::nullopt when the text is empty or only blanks.
std::optional<Attr> ParseColourPair(std::string_view pair);

// Every entry of a comma-separated list, in order; an empty entry is
// std::nullopt. "" gives an empty vector.
std::vector<std::optional<Attr>> ParseColourList(std::string_view list);

// Applies a list to a set: entries beyond the fifth are ignored, empty
// entries keep the value in `base`.
ColourSet ApplyColourList(const ColourSet& base, std::string_view list);

// Canonical text of an attribute: "W+/B", "R/W*" (bit 7 written as "*" after
// the background).
std::string ColourPairText(Attr a);

// Canonical text of a set: five pairs separated by commas.
std::string ColourSetText(const ColourSet& set);

}  // namespace vendarim::term
