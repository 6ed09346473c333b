#include "page/pdf_font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H
#include <hb-subset.h>
#include <hb.h>

#include <cstdio>
#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "base/cp850.h"

namespace vendarim::page {
namespace {

void Put16(std::string& b, uint32_t v) {
  b.push_back(static_cast<char>((v >> 8) & 0xFF));
  b.push_back(static_cast<char>(v & 0xFF));
}
void Put32(std::string& b, uint32_t v) {
  Put16(b, v >> 16);
  Put16(b, v & 0xFFFF);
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

// HarfBuzz objects owned for the length of a scope.
struct HbDeleter {
  void operator()(hb_blob_t* b) const { hb_blob_destroy(b); }
  void operator()(hb_face_t* f) const { hb_face_destroy(f); }
  void operator()(hb_subset_input_t* i) const { hb_subset_input_destroy(i); }
  void operator()(hb_subset_plan_t* p) const { hb_subset_plan_destroy(p); }
};
template <typename T>
using Hb = std::unique_ptr<T, HbDeleter>;

// Tables a PDF reader never reads from an embedded simple font, and the
// face's character map, which the document's own map replaces (WithCmap).
constexpr hb_tag_t kDroppedTables[] = {
    HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'),
    HB_TAG('G', 'D', 'E', 'F'), HB_TAG('k', 'e', 'r', 'n'),
    HB_TAG('n', 'a', 'm', 'e'), HB_TAG('g', 'a', 's', 'p'),
    HB_TAG('D', 'S', 'I', 'G'), HB_TAG('c', 'm', 'a', 'p')};

// The cut face's file with `cmap` in place of the subsetter's map.
Result<std::string> WithCmap(hb_face_t* cut, const std::string& cmap) {
  Hb<hb_blob_t> file(hb_face_reference_blob(cut));
  Hb<hb_face_t> face(hb_face_create(file.get(), 0));
  Hb<hb_face_t> builder(hb_face_builder_create());
  hb_tag_t tags[128];
  unsigned count = 128;
  hb_face_get_table_tags(face.get(), 0, &count, tags);
  if (count == 0 || count == 128)
    return InvalidArgument("font subset has no usable table directory");
  for (unsigned i = 0; i < count; ++i) {
    Hb<hb_blob_t> table(hb_face_reference_table(face.get(), tags[i]));
    hb_face_builder_add_table(builder.get(), tags[i], table.get());
  }
  Hb<hb_blob_t> map(hb_blob_create(cmap.data(),
                                   static_cast<unsigned>(cmap.size()),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr));
  hb_face_builder_add_table(builder.get(), HB_TAG('c', 'm', 'a', 'p'),
                            map.get());
  Hb<hb_blob_t> out(hb_face_reference_blob(builder.get()));
  unsigned length = 0;
  const char* data = hb_blob_get_data(out.get(), &length);
  if (length == 0) return InvalidArgument("font subset could not be written");
  return std::string(data, length);
}

// Which outlines an sfnt face holds.
Result<PdfFont::Outlines> OutlinesOf(hb_face_t* face, const std::string& name) {
  auto has = [face](hb_tag_t tag) {
    Hb<hb_blob_t> table(hb_face_reference_table(face, tag));
    return hb_blob_get_length(table.get()) > 0;
  };
  if (has(HB_TAG('g', 'l', 'y', 'f'))) return PdfFont::Outlines::kTrueType;
  if (has(HB_TAG('C', 'F', 'F', ' '))) return PdfFont::Outlines::kCff;
  return InvalidArgument("font " + name +
                         " has neither TrueType nor CFF outlines");
}

// The largest power of two not above count, and its exponent: the search
// hints of a format 4 character map.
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
  Hb<hb_blob_t> blob(hb_blob_create_from_file_or_fail(file.first.c_str()));
  if (!blob) return NotFound("cannot read font " + file.first);
  font.face.reset(
      hb_face_create(blob.get(), static_cast<unsigned>(file.second)),
      hb_face_destroy);
  VND_ASSIGN_OR_RETURN(font.outlines,
                       OutlinesOf(font.face.get(), font.postscript_name));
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
  for (int c = 0; c < 256; ++c) {
    const FT_UInt g = FT_Get_Char_Index(raw, base::Cp850ToUnicode(static_cast<unsigned char>(c)));
    font.glyph[c] = static_cast<uint16_t>(g);
    FT_Fixed advance = 0;
    (void)FT_Get_Advance(raw, g, FT_LOAD_NO_SCALE, &advance);
    font.width[c] = static_cast<int>(advance);
    if (font.outlines == PdfFont::Outlines::kCff && FT_HAS_GLYPH_NAMES(raw)) {
      char name[64] = {};
      if (FT_Get_Glyph_Name(raw, g, name, sizeof name) == 0)
        font.glyph_name[c] = name;
    }
  }
  return font;
}

Result<std::string> SubsetPdfFont(const PdfFont& font, const UsedCodes& used) {
  Hb<hb_subset_input_t> input(hb_subset_input_create_or_fail());
  if (!input || !font.face)
    return InvalidArgument("font subsetter did not start");
  hb_set_t* glyphs = hb_subset_input_glyph_set(input.get());
  hb_set_add(glyphs, 0);
  for (int c = 0; c < 256; ++c)
    if (used[c]) hb_set_add(glyphs, font.glyph[c]);
  hb_set_t* dropped =
      hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
  for (hb_tag_t tag : kDroppedTables) hb_set_add(dropped, tag);
  hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_NO_HINTING);
  Hb<hb_subset_plan_t> plan(
      hb_subset_plan_create_or_fail(font.face.get(), input.get()));
  if (!plan)
    return InvalidArgument("font " + font.postscript_name + " cannot be cut");
  // The glyphs' new numbers for the character map.
  const hb_map_t* renumbered =
      hb_subset_plan_old_to_new_glyph_mapping(plan.get());
  std::array<uint16_t, 256> glyph{};
  for (int c = 0; c < 256; ++c) {
    if (!used[c] || font.glyph[c] == 0) continue;
    const hb_codepoint_t g = hb_map_get(renumbered, font.glyph[c]);
    if (g != HB_MAP_VALUE_INVALID) glyph[c] = static_cast<uint16_t>(g);
  }
  Hb<hb_face_t> cut(hb_subset_plan_execute_or_fail(plan.get()));
  if (!cut)
    return InvalidArgument("font " + font.postscript_name + " cannot be cut");
  return WithCmap(cut.get(), SymbolCmap(glyph));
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
