#pragma once
// A TrueType face made ready to embed in a PDF as a simple font whose
// character codes are code page 850 bytes.
//
// Contract:
//  - LoadPdfFont finds the face through fontconfig (family, bold, italic,
//    as a toy font face is matched), reads its metrics with FreeType and
//    builds the font program to embed: the face cut down to the glyphs of
//    the 256 code page 850 characters (and the glyphs they are composed
//    of), glyph numbers kept, with a symbolic (3,0) character map that maps
//    code c to the glyph of the character c stands for (0xF000 + c, the form
//    PDF readers look up for a symbolic TrueType font).
//  - Failure: NotFound when fontconfig finds no face file, InvalidArgument
//    when the face has no TrueType outlines (no 'glyf' table) or a table is
//    cut short.
//  - Widths, ascent and descent are in font units (divide by units_per_em);
//    ascent and descent are the face's own (hhea), as an unhinted renderer
//    reports them; descent is positive below the baseline.
//  - ToUnicodeCMap maps every code to the Unicode character of the code
//    page 850 byte, so text copied or extracted from the PDF reads as drawn.
//  - Loaded fonts are kept for the life of the process (CachedPdfFont); not
//    thread-safe, as the program has one thread.

#include <array>
#include <cstdint>
#include <string>

#include "base/status.h"

namespace vendarim::page {

struct PdfFont {
  std::string postscript_name;  // e.g. "LiberationMono-Bold"
  int units_per_em = 2048;
  int ascent = 0;
  int descent = 0;
  int cap_height = 0;
  std::array<int, 4> bbox = {0, 0, 0, 0};  // xMin yMin xMax yMax
  double italic_angle = 0;
  bool fixed_pitch = false;
  std::array<uint16_t, 256> glyph{};  // glyph of each code page 850 byte
  std::array<int, 256> width{};       // its advance
  std::string program;                // the TrueType font to embed
};

Result<PdfFont> LoadPdfFont(const std::string& family, bool bold, bool italic);

// LoadPdfFont's answer for this family and style, loaded once per process.
Result<const PdfFont*> CachedPdfFont(const std::string& family, bool bold,
                                     bool italic);

std::string ToUnicodeCMap();

}  // namespace vendarim::page
