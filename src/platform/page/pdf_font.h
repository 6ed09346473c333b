#pragma once
// A TrueType or OpenType face made ready to embed in a PDF as a simple font
// whose character codes are code page 850 bytes.
//
// Contract:
//  - LoadPdfFont finds the face through fontconfig (family, bold, italic,
//    as a toy font face is matched) and reads, with FreeType, its metrics
//    and the glyph, advance and glyph name of each of the 256 code page 850
//    characters. The face's file is kept (HarfBuzz, mapped read-only) to
//    cut its program from later.
//  - SubsetPdfFont cuts the face, with HarfBuzz's subsetter, to the glyphs
//    of the codes a document used, .notdef and the glyphs those are composed
//    of; hinting is dropped, as are the tables a PDF reader never reads
//    (layout, names), and the glyphs are renumbered. The program carries a
//    symbolic (3,0) character map that maps code c to its glyph (0xF000 + c,
//    the form PDF readers look up for a symbolic TrueType font); a code not
//    used maps to nothing. A face with TrueType outlines ('glyf') gives a
//    TrueType program; a face with CFF outlines ('CFF ') an OpenType one,
//    whose glyphs a PDF reader selects by name (glyph_name; the subsetter
//    keeps the names).
//  - Failure: NotFound when fontconfig finds no face file or it cannot be
//    read, InvalidArgument when the face has neither outlines in an sfnt
//    file (a bare Type 1 or CFF file, or CFF2); SubsetPdfFont's
//    InvalidArgument when the subsetter refuses the face.
//  - Widths, ascent and descent are in font units (divide by units_per_em);
//    ascent and descent are the face's own (hhea), as an unhinted renderer
//    reports them; descent is positive below the baseline.
//  - ToUnicodeCMap maps every code to the Unicode character of the code
//    page 850 byte, so text copied or extracted from the PDF reads as drawn.
//  - Loaded fonts are kept for the life of the process (CachedPdfFont); not
//    thread-safe: the main thread alone uses them.

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>

#include "base/status.h"

struct hb_face_t;

namespace vendarim::page {

struct PdfFont {
  enum class Outlines { kTrueType, kCff };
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
  Outlines outlines = Outlines::kTrueType;
  std::array<std::string, 256> glyph_name;  // CFF faces: its glyph's name
  std::shared_ptr<hb_face_t> face;    // the face the program is cut from
};

// The codes of a font that a document drew.
using UsedCodes = std::bitset<256>;

Result<PdfFont> LoadPdfFont(const std::string& family, bool bold, bool italic);

// LoadPdfFont's answer for this family and style, loaded once per process.
Result<const PdfFont*> CachedPdfFont(const std::string& family, bool bold,
                                     bool italic);

// The program to embed for a document that drew `used`.
Result<std::string> SubsetPdfFont(const PdfFont& font, const UsedCodes& used);

std::string ToUnicodeCMap();

}  // namespace vendarim::page
