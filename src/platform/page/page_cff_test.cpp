// A face with CFF outlines (an OpenType .otf) embedded by the page layer.
// Its own executable: fontconfig reads its configuration once per process
// and the page layer keeps each face it loaded for the process, so the
// configuration that hands out a CFF face for "Liberation Sans" must be in
// place before any face is looked up.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "page/page_document.h"
#include "page/pdf_font.h"
#include "peers/peer.h"

namespace vendarim::page {
namespace {

constexpr const char* kCffFaces = "/usr/share/fonts/opentype/urw-base35";

// The stream of object `number` in a PDF written by PageDocument, inflated.
std::string StreamOf(const std::string& pdf, const std::string& number) {
  const size_t obj = pdf.find("\n" + number + " 0 obj\n");
  if (obj == std::string::npos) return {};
  const size_t length = pdf.find("/Length ", obj);
  const size_t data = pdf.find("stream\n", obj) + 7;
  const size_t squeezed = std::stoul(pdf.substr(length + 8));
  std::string out(squeezed * 8 + 4096, '\0');
  uLongf size = out.size();
  if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                 reinterpret_cast<const Bytef*>(pdf.data() + data),
                 squeezed) != Z_OK)
    return {};
  out.resize(size);
  return out;
}

// The number after `key` in the PDF's text, from `from`.
std::string NumberAfter(const std::string& pdf, const std::string& key,
                        size_t from = 0) {
  const size_t at = pdf.find(key, from);
  if (at == std::string::npos) return {};
  const size_t start = at + key.size();
  return pdf.substr(start, pdf.find(' ', start) - start);
}

TEST(CffFace, EmbedsAsOpenTypeAndDrawsByGlyphName) {
  testpeers::TempDir dir;
  std::string fc_list;
  ASSERT_EQ(
      testpeers::RunProgram(
          {"fc-list", "--format=%{file}\\n", ":fontformat=CFF"}, &fc_list),
      0);
  ASSERT_NE(fc_list.find(kCffFaces), std::string::npos)
      << "fonts-urw-base35 is not installed";
  // Only the CFF faces, and "Liberation Sans" answered by Nimbus Sans.
  testpeers::WriteFileBytes(
      dir / "fonts.conf",
      std::string("<?xml version=\"1.0\"?>\n<fontconfig>\n<dir>") + kCffFaces +
          "</dir>\n<cachedir>" + (dir / "cache") +
          "</cachedir>\n<match target=\"pattern\"><test name=\"family\">"
          "<string>Liberation Sans</string></test><edit name=\"family\" "
          "mode=\"assign\" binding=\"strong\"><string>Nimbus Sans</string>"
          "</edit></match>\n</fontconfig>\n");
  ASSERT_EQ(setenv("FONTCONFIG_FILE", (dir / "fonts.conf").c_str(), 1), 0);

  const std::string path = dir / "cff.pdf";
  auto doc = PageDocument::Create(path, PrintableArea(), false);
  ASSERT_TRUE(doc.ok());
  FontSpec arial;
  arial.name = "ARIAL";
  arial.pitch = 0;
  arial.points = 48;
  (*doc)->SetFont(arial);
  const std::string words = "Licita\x87\xc6o";  // code page 850: ç, ã
  (*doc)->DrawText(0, 600, words);
  // Characters outside the standard encoding alone in their own line: only
  // the document's own encoding selects their glyphs.
  (*doc)->DrawText(0, 1200, "\x80\xc7");  // Ç, Ã
  ASSERT_TRUE((*doc)->Finish().ok());

  std::string fonts, text;
  ASSERT_EQ(testpeers::RunProgram({"pdffonts", path}, &fonts), 0);
  EXPECT_NE(fonts.find("+NimbusSans-Regular"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("Type 1C (OT)"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("yes yes yes"), std::string::npos) << fonts;
  ASSERT_EQ(testpeers::RunProgram({"pdftotext", "-raw", path, "-"}, &text), 0);
  EXPECT_EQ(text, "Licita\xc3\xa7\xc3\xa3o\n\xc3\x87\xc3\x83\n\f");

  // The program holds the glyphs drawn, each named as the encoding names
  // it, with the face's own advance.
  const std::string pdf = testpeers::ReadFileBytes(path);
  const std::string program = StreamOf(pdf, NumberAfter(pdf, "/FontFile3 "));
  ASSERT_FALSE(program.empty());
  EXPECT_EQ(program.compare(0, 4, "OTTO"), 0);
  auto want = CachedPdfFont("Liberation Sans", false, false);
  ASSERT_TRUE(want.ok());
  ASSERT_EQ((*want)->outlines, PdfFont::Outlines::kCff);
  FT_Library ft = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&ft), 0);
  FT_Face face = nullptr;
  ASSERT_EQ(
      FT_New_Memory_Face(ft, reinterpret_cast<const FT_Byte*>(program.data()),
                         static_cast<FT_Long>(program.size()), 0, &face),
      0);
  const std::string distinct = "Licta\x87\xc6o\x80\xc7";
  EXPECT_EQ(face->num_glyphs, static_cast<FT_Long>(distinct.size() + 1));
  for (unsigned char c : distinct) {
    const std::string& name = (*want)->glyph_name[c];
    EXPECT_NE(pdf.find(" " + std::to_string(c) + " /" + name + " "),
              std::string::npos)
        << "code " << int{c} << " in the encoding";
    const FT_UInt g = FT_Get_Name_Index(face, name.c_str());
    ASSERT_NE(g, 0u) << name;
    FT_Fixed advance = 0;
    ASSERT_EQ(FT_Get_Advance(face, g, FT_LOAD_NO_SCALE, &advance), 0);
    EXPECT_EQ(advance, (*want)->width[c]) << name;
  }
  FT_Done_Face(face);
  FT_Done_FreeType(ft);

  // Drawn: ink where the second line's two capitals stand (48 points from
  // its bottom edge at 2 inches, 72 dpi: rows 100..144, columns 0..70).
  ASSERT_EQ(testpeers::RunProgram({"pdftoppm", "-gray", "-r", "72", "-f", "1",
                                   "-l", "1", "-singlefile", path, dir / "p"},
                                  nullptr),
            0);
  const std::string pgm = testpeers::ReadFileBytes(dir / "p.pgm");
  int w = 0, h = 0, max = 0, consumed = 0;
  ASSERT_EQ(std::sscanf(pgm.c_str(), "P5 %d %d %d%n", &w, &h, &max, &consumed),
            3);
  const size_t data = static_cast<size_t>(consumed) + 1;
  int dark = 0;
  for (int y = 100; y < 150; ++y)
    for (int x = 0; x < 80; ++x)
      if (static_cast<unsigned char>(
              pgm[data + static_cast<size_t>(y) * w + x]) < 128)
        ++dark;
  EXPECT_GT(dark, 200);
  FcFini();
}

}  // namespace
}  // namespace vendarim::page
