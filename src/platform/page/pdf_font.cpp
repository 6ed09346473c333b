#include "page/pdf_font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "base/cp850.h"

namespace vendarim::page {
namespace {

uint16_t U16(const std::string& b, size_t at) {
  return static_cast<uint16_t>((static_cast<unsigned char>(b[at]) << 8) |
                               static_cast<unsigned char>(b[at + 1]));
}
uint32_t U32(const std::string& b, size_t at) {
  return (static_cast<uint32_t>(U16(b, at)) << 16) | U16(b, at + 2);
}
void Put16(std::string& b, uint32_t v) {
  b.push_back(static_cast<char>((v >> 8) & 0xFF));
  b.push_back(static_cast<char>(v & 0xFF));
}
void Put32(std::string& b, uint32_t v) {
  Put16(b, v >> 16);
  Put16(b, v & 0xFFFF);
}
void Set32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    b[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
}

uint32_t Tag(const char* t) {
  return (static_cast<uint32_t>(t[0]) << 24) | (t[1] << 16) | (t[2] << 8) |
         static_cast<uint32_t>(t[3]);
}

uint32_t Checksum(const std::string& table) {
  std::string padded = table;
  padded.resize((padded.size() + 3) & ~size_t{3}, '\0');
  uint32_t sum = 0;
  for (size_t i = 0; i < padded.size(); i += 4) sum += U32(padded, i);
  return sum;
}

// The path and face index fontconfig matches for a family and style.
Result<std::pair<std::string, int>> MatchFace(const std::string& family,
                                              bool bold, bool italic) {
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY,
                     reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_MEDIUM);
  FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pat, &result);
  FcPatternDestroy(pat);
  if (match == nullptr) return NotFound("no font for " + family);
  FcChar8* file = nullptr;
  int index = 0;
  std::pair<std::string, int> out;
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    (void)FcPatternGetInteger(match, FC_INDEX, 0, &index);
    out = {reinterpret_cast<const char*>(file), index};
  }
  FcPatternDestroy(match);
  if (out.first.empty()) return NotFound("no font file for " + family);
  return out;
}

struct FaceCloser {
  void operator()(FT_Face f) const { FT_Done_Face(f); }
};
using FacePtr = std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceCloser>;

FT_Library Library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    return FT_Init_FreeType(&l) == 0 ? l : nullptr;
  }();
  return lib;
}

// A raw table of the face; empty when the face has none.
std::string Table(FT_Face face, const char* tag) {
  FT_ULong length = 0;
  if (FT_Load_Sfnt_Table(face, Tag(tag), 0, nullptr, &length) != 0) return {};
  std::string out(length, '\0');
  if (FT_Load_Sfnt_Table(face, Tag(tag), 0,
                         reinterpret_cast<FT_Byte*>(out.data()), &length) != 0)
    return {};
  return out;
}

// Glyph outlines and where each starts, read from 'glyf' and 'loca'.
struct Outlines {
  std::string glyf;
  std::vector<uint32_t> starts;  // numGlyphs + 1

  bool Has(uint32_t g) const { return g + 1 < starts.size(); }
  std::string Of(uint32_t g) const {
    return glyf.substr(starts[g], starts[g + 1] - starts[g]);
  }
};

Result<Outlines> ReadOutlines(const std::string& head, const std::string& loca,
                              std::string glyf, int glyphs) {
  if (head.size() < 54) return InvalidArgument("font head table cut short");
  const bool long_offsets = U16(head, 50) == 1;
  const size_t entry = long_offsets ? 4 : 2;
  if (loca.size() < entry * (glyphs + 1))
    return InvalidArgument("font loca table cut short");
  Outlines o;
  for (int g = 0; g <= glyphs; ++g) {
    const uint32_t at = long_offsets ? U32(loca, g * 4) : U16(loca, g * 2) * 2u;
    if (at > glyf.size() || (g > 0 && at < o.starts.back()))
      return InvalidArgument("font loca table points past its outlines");
    o.starts.push_back(at);
  }
  o.glyf = std::move(glyf);
  return o;
}

// The glyphs a composite glyph is made of.
std::vector<uint32_t> Components(const std::string& outline) {
  std::vector<uint32_t> out;
  if (outline.size() < 10 || static_cast<int16_t>(U16(outline, 0)) >= 0)
    return out;
  constexpr uint16_t kWords = 0x0001, kScale = 0x0008, kMore = 0x0020,
                     kXyScale = 0x0040, kTwoByTwo = 0x0080;
  size_t at = 10;
  while (at + 4 <= outline.size()) {
    const uint16_t flags = U16(outline, at);
    out.push_back(U16(outline, at + 2));
    at += 4 + ((flags & kWords) ? 4 : 2);
    if (flags & kScale) at += 2;
    else if (flags & kXyScale) at += 4;
    else if (flags & kTwoByTwo) at += 8;
    if (!(flags & kMore)) break;
  }
  return out;
}

// 'glyf' and long 'loca' holding only the kept glyphs (the others empty).
std::pair<std::string, std::string> CutOutlines(const Outlines& o,
                                                const std::set<uint32_t>& keep) {
  std::string glyf, loca;
  const uint32_t glyphs = static_cast<uint32_t>(o.starts.size() - 1);
  for (uint32_t g = 0; g < glyphs; ++g) {
    Put32(loca, static_cast<uint32_t>(glyf.size()));
    if (keep.count(g)) {
      glyf += o.Of(g);
      glyf.resize((glyf.size() + 3) & ~size_t{3}, '\0');
    }
  }
  Put32(loca, static_cast<uint32_t>(glyf.size()));
  return {glyf, loca};
}

// The largest power of two not above count, and its exponent: the search
// hints of a TrueType table directory and of a format 4 character map.
std::pair<int, int> BinarySearchSpan(int count) {
  int span = 1, exponent = 0;
  while (span * 2 <= count) {
    span *= 2;
    ++exponent;
  }
  return {span, exponent};
}

// A (3,0) format 4 map: code c of each byte with a glyph -> 0xF000 + c.
std::string SymbolCmap(const std::array<uint16_t, 256>& glyph) {
  std::vector<std::pair<uint16_t, uint16_t>> segs;  // char, glyph
  for (int c = 0; c < 256; ++c)
    if (glyph[c] != 0) segs.push_back({static_cast<uint16_t>(0xF000 + c), glyph[c]});
  const int count = static_cast<int>(segs.size()) + 1;  // + the 0xFFFF end
  const auto [search, selector] = BinarySearchSpan(count);
  std::string sub;
  Put16(sub, 4);
  Put16(sub, 16 + 8 * count);
  Put16(sub, 0);  // language
  Put16(sub, count * 2);
  Put16(sub, search * 2);
  Put16(sub, selector);
  Put16(sub, count * 2 - search * 2);
  for (auto& s : segs) Put16(sub, s.first);
  Put16(sub, 0xFFFF);
  Put16(sub, 0);  // reserved pad
  for (auto& s : segs) Put16(sub, s.first);
  Put16(sub, 0xFFFF);
  for (auto& s : segs) Put16(sub, (s.second - s.first) & 0xFFFF);
  Put16(sub, 1);
  for (int i = 0; i < count; ++i) Put16(sub, 0);
  std::string cmap;
  Put16(cmap, 0);
  Put16(cmap, 1);
  Put16(cmap, 3);
  Put16(cmap, 0);
  Put32(cmap, 12);
  return cmap + sub;
}

// The font file of the given tables, sorted by tag, each checksummed, and
// the whole file's checksum adjustment set in 'head'.
std::string AssembleSfnt(std::map<uint32_t, std::string> tables) {
  const uint16_t n = static_cast<uint16_t>(tables.size());
  const auto [search, selector] = BinarySearchSpan(n);
  std::string out;
  Put32(out, 0x00010000);
  Put16(out, n);
  Put16(out, search * 16);
  Put16(out, selector);
  Put16(out, n * 16 - search * 16);
  uint32_t offset = 12 + 16 * n;
  size_t head_at = 0;
  std::string body;
  for (auto& [tag, data] : tables) {
    if (tag == Tag("head")) {
      head_at = offset;
      Set32(data, 8, 0);
    }
    Put32(out, tag);
    Put32(out, Checksum(data));
    Put32(out, offset);
    Put32(out, static_cast<uint32_t>(data.size()));
    body += data;
    body.resize((body.size() + 3) & ~size_t{3}, '\0');
    offset = static_cast<uint32_t>(12 + 16 * n + body.size());
  }
  out += body;
  if (head_at != 0) Set32(out, head_at + 8, 0xB1B0AFBAu - Checksum(out));
  return out;
}

// The face's program cut to the glyphs in `keep` and their components.
Result<std::string> CutProgram(FT_Face face, std::set<uint32_t> keep,
                               const std::array<uint16_t, 256>& glyph) {
  std::string head = Table(face, "head");
  std::string glyf = Table(face, "glyf");
  if (glyf.empty())
    return InvalidArgument(std::string("font ") + FT_Get_Postscript_Name(face) +
                           " has no TrueType outlines");
  VND_ASSIGN_OR_RETURN(Outlines outlines,
                       ReadOutlines(head, Table(face, "loca"), std::move(glyf),
                                    static_cast<int>(face->num_glyphs)));
  std::vector<uint32_t> pending(keep.begin(), keep.end());
  while (!pending.empty()) {
    const uint32_t g = pending.back();
    pending.pop_back();
    if (!outlines.Has(g)) continue;
    for (uint32_t c : Components(outlines.Of(g)))
      if (keep.insert(c).second) pending.push_back(c);
  }
  auto [new_glyf, new_loca] = CutOutlines(outlines, keep);
  head[50] = 0;
  head[51] = 1;  // long loca offsets
  std::map<uint32_t, std::string> tables;
  tables[Tag("head")] = head;
  tables[Tag("glyf")] = std::move(new_glyf);
  tables[Tag("loca")] = std::move(new_loca);
  tables[Tag("cmap")] = SymbolCmap(glyph);
  for (const char* t : {"hhea", "hmtx", "maxp", "cvt ", "fpgm", "prep", "OS/2"}) {
    std::string data = Table(face, t);
    if (!data.empty()) tables[Tag(t)] = std::move(data);
  }
  std::string post = Table(face, "post");
  if (post.size() >= 32) {
    post.resize(32);
    Set32(post, 0, 0x00030000);  // no glyph names
    tables[Tag("post")] = post;
  }
  return AssembleSfnt(std::move(tables));
}

}  // namespace

Result<PdfFont> LoadPdfFont(const std::string& family, bool bold, bool italic) {
  if (Library() == nullptr) return IoError("FreeType did not start");
  VND_ASSIGN_OR_RETURN(auto file, MatchFace(family, bold, italic));
  FT_Face raw = nullptr;
  if (FT_New_Face(Library(), file.first.c_str(), file.second, &raw) != 0)
    return NotFound("cannot read font " + file.first);
  FacePtr face(raw);
  PdfFont font;
  const char* ps = FT_Get_Postscript_Name(raw);
  font.postscript_name = ps ? ps : "Font";
  font.units_per_em = raw->units_per_EM ? raw->units_per_EM : 2048;
  font.ascent = raw->ascender;
  font.descent = -raw->descender;
  font.bbox = {static_cast<int>(raw->bbox.xMin), static_cast<int>(raw->bbox.yMin),
               static_cast<int>(raw->bbox.xMax), static_cast<int>(raw->bbox.yMax)};
  font.fixed_pitch = FT_IS_FIXED_WIDTH(raw);
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(raw, FT_SFNT_OS2));
      os2 != nullptr && os2->version >= 2)
    font.cap_height = os2->sCapHeight;
  else
    font.cap_height = font.ascent;
  if (auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(raw, FT_SFNT_POST)))
    font.italic_angle = post->italicAngle / 65536.0;
  std::set<uint32_t> keep = {0};
  for (int c = 0; c < 256; ++c) {
    const FT_UInt g = FT_Get_Char_Index(raw, base::Cp850ToUnicode(static_cast<unsigned char>(c)));
    font.glyph[c] = static_cast<uint16_t>(g);
    FT_Fixed advance = 0;
    (void)FT_Get_Advance(raw, g, FT_LOAD_NO_SCALE, &advance);
    font.width[c] = static_cast<int>(advance);
    keep.insert(g);
  }
  VND_ASSIGN_OR_RETURN(font.program, CutProgram(raw, std::move(keep), font.glyph));
  return font;
}

Result<const PdfFont*> CachedPdfFont(const std::string& family, bool bold,
                                     bool italic) {
  static std::map<std::tuple<std::string, bool, bool>, std::unique_ptr<PdfFont>>
      fonts;
  auto key = std::make_tuple(family, bold, italic);
  auto it = fonts.find(key);
  if (it == fonts.end()) {
    VND_ASSIGN_OR_RETURN(PdfFont font, LoadPdfFont(family, bold, italic));
    it = fonts.emplace(key, std::make_unique<PdfFont>(std::move(font))).first;
  }
  return static_cast<const PdfFont*>(it->second.get());
}

std::string ToUnicodeCMap() {
  std::string s =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n";
  char buf[32];
  for (int block = 0; block < 256; block += 64) {
    s += "64 beginbfchar\n";
    for (int c = block; c < block + 64; ++c) {
      std::snprintf(buf, sizeof buf, "<%02X> <%04X>\n", c,
                    static_cast<unsigned>(base::Cp850ToUnicode(static_cast<unsigned char>(c))));
      s += buf;
    }
    s += "endbfchar\n";
  }
  s += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return s;
}

}  // namespace vendarim::page
