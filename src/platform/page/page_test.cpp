#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <bitset>
#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/cp850.h"
#include "page/barcode.h"
#include "page/bitmap.h"
#include "page/destinations.h"
#include "page/page_document.h"
#include "page/pdf_font.h"
#include "page/print_job.h"
#include "peers/peer.h"

namespace vendarim::page {
namespace {

// fontconfig keeps its font cache for the whole process; giving it back at
// the end lets the leak checker see only what this code allocates.
class FontCaches : public ::testing::Environment {
 public:
  void TearDown() override { FcFini(); }
};
const auto* const kFontCaches =
    ::testing::AddGlobalTestEnvironment(new FontCaches);

TEST(PortFromDeviceUri, Table) {
  const std::pair<std::string, std::string> cases[] = {
      {"parallel:/dev/lp0", "LPT1:"},
      {"parallel:/dev/lp2", "LPT3:"},
      {"usb://Epson/LX-350?serial=1", "USB001"},
      {"file:///tmp/x.out", "FILE:"},
      {"socket://10.0.0.5:9100", "IP_10.0.0.5"},
      {"ipp://user:secret@printer.local/ipp/print", "IP_printer.local"},
      {"dnssd://x", "DNSSD:"},
      {"", ""},
  };
  for (const auto& [uri, port] : cases)
    EXPECT_EQ(PortFromDeviceUri(uri), port) << uri;
}

TEST(PaperFromCode, KnownCodes) {
  PrintableArea a;
  ASSERT_TRUE(PaperFromCode(5, &a));
  EXPECT_EQ(a.media, "na_legal_8.5x14in");
  EXPECT_EQ(a.length, 35560);
  ASSERT_TRUE(PaperFromCode(11, &a));
  EXPECT_EQ(a.width, 14800);
  EXPECT_FALSE(PaperFromCode(70, &a));
}

struct WideCase {
  int flags;
  double wide;
};

TEST(Barcode, WideToNarrowRatios) {
  // Code 39 "A": wide elements come out as the flags ask.
  const WideCase cases[] = {{kBarcodeWide3, 3}, {kBarcodeWide25, 2.5}};
  for (const auto& c : cases) {
    auto b = EncodeBarcode("code39", "A", c.flags);
    ASSERT_TRUE(b.ok()) << b.status().ToString();
    bool saw_wide = false;
    for (const auto& m : b->modules) {
      EXPECT_TRUE(m.width == 1 || m.width == c.wide) << m.width;
      saw_wide |= m.width == c.wide;
    }
    EXPECT_TRUE(saw_wide);
  }
}

TEST(Barcode, TypesTextAndErrors) {
  auto ean = EncodeBarcode("EAN13", "789123456789", 0);
  ASSERT_TRUE(ean.ok());
  EXPECT_EQ(ean->type, "EAN13");
  EXPECT_EQ(ean->text, "7891234567895");
  EXPECT_FALSE(ean->two_dimensional);
  auto qr = EncodeBarcode("QRCODE", "x", 0);
  ASSERT_TRUE(qr.ok());
  EXPECT_TRUE(qr->two_dimensional);
  EXPECT_EQ(qr->width, qr->height);
  EXPECT_TRUE(qr->text.empty());
  auto bad = EncodeBarcode("XYZ", "1", 0);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.status().message(), "Invalid barcode type XYZ");
  EXPECT_FALSE(EncodeBarcode("EAN13", "abc", 0).ok());
  // A type matches by its beginning: "CODE128B" is Code 128.
  EXPECT_EQ(EncodeBarcode("code128b", "x", 0)->type, "CODE128");
}

std::string Bmp8x2Palette() {
  // 2x2, 8 bits, two palette entries: red and blue; bottom-up rows.
  std::string s(54 + 8 + 8, '\0');
  auto put32 = [&s](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
  };
  s[0] = 'B';
  s[1] = 'M';
  put32(2, s.size());
  put32(10, 62);
  put32(14, 40);
  put32(18, 2);
  put32(22, 2);
  s[26] = 1;
  s[28] = 8;
  put32(46, 2);
  put32(54, 0x00ff0000);  // red
  put32(58, 0x000000ff);  // blue
  s[62] = 0;              // bottom row: red, blue
  s[63] = 1;
  s[66] = 1;  // top row: blue, red
  s[67] = 0;
  return s;
}

TEST(Bitmap, PaletteRowsTopFirst) {
  testpeers::TempDir dir;
  testpeers::WriteFileBytes(dir / "p.bmp", Bmp8x2Palette());
  auto b = LoadBitmap(dir / "p.bmp");
  ASSERT_TRUE(b.ok()) << b.status().ToString();
  EXPECT_EQ(b->width, 2);
  EXPECT_EQ(b->pixels[0], 0xff0000ffu);  // top-left blue
  EXPECT_EQ(b->pixels[1], 0xffff0000u);
  EXPECT_EQ(b->pixels[2], 0xffff0000u);  // bottom-left red
  EXPECT_EQ(LoadBitmap(dir / "none.bmp").status().code(),
            StatusCode::kNotFound);
  testpeers::WriteFileBytes(dir / "bad.bmp", "BM not really");
  EXPECT_EQ(LoadBitmap(dir / "bad.bmp").status().code(),
            StatusCode::kInvalidArgument);
  std::string truncated = Bmp8x2Palette();
  truncated.resize(64);
  testpeers::WriteFileBytes(dir / "short.bmp", truncated);
  EXPECT_FALSE(LoadBitmap(dir / "short.bmp").ok());
}

TEST(PageDocument, PagesOrientationTextAndGeometry) {
  testpeers::TempDir dir;
  const std::string path = dir / "doc.pdf";
  auto doc = PageDocument::Create(path, PrintableArea(), false);
  ASSERT_TRUE(doc.ok()) << doc.status().ToString();
  PageDocument& d = **doc;
  EXPECT_EQ(d.width(), 4960);   // 210 mm at 600 dpi
  EXPECT_EQ(d.height(), 7015);  // 297 mm
  FontSpec courier;
  courier.pitch = 10;
  d.SetFont(courier);
  EXPECT_EQ(d.CharWidth(), 60);
  EXPECT_NEAR(d.TextWidth("ABCDEFGHIJ"), 600, 1);  // ten characters an inch
  courier.pitch = 20;
  d.SetFont(courier);
  EXPECT_NEAR(d.TextWidth("ABCDEFGHIJ"), 300, 1);
  d.DrawText(0, 100, "Primeira p\xa0gina");  // code page 850
  d.NextPage(true);
  EXPECT_EQ(d.width(), 7015);
  d.DrawText(0, 100, "Segunda");
  ASSERT_TRUE(d.Finish().ok());
  std::string info, text;
  ASSERT_EQ(testpeers::RunProgram({"pdfinfo", path}, &info), 0);
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  ASSERT_EQ(testpeers::RunProgram({"pdftotext", path, "-"}, &text), 0);
  EXPECT_NE(text.find("Primeira p\xc3\xa1gina"), std::string::npos) << text;
  EXPECT_NE(text.find("Segunda"), std::string::npos);
  std::string page2;
  ASSERT_EQ(
      testpeers::RunProgram({"pdfinfo", "-f", "2", "-l", "2", path}, &page2),
      0);
  EXPECT_NE(page2.find("Page    2 size:  841.89 x 595.276"), std::string::npos)
      << page2;

  EXPECT_EQ(
      PageDocument::Create(dir / "no/such/folder.pdf", PrintableArea(), false)
          .status()
          .code(),
      StatusCode::kIoError);
}

// Every printable code page 850 character, the three a PDF string must
// escape among them, reads back as drawn in each face.
TEST(PageDocument, EveryCodePageCharacterReadsBackAsDrawn) {
  std::string line;
  for (int c = 0x21; c <= 0xFE; ++c) {
    if (c == 0x7F) continue;
    line += static_cast<char>(c);
  }
  const std::string faces[] = {"COURIER NEW", "ARIAL", "TIMES NEW ROMAN"};
  for (const std::string& face : faces) {
    testpeers::TempDir dir;
    const std::string path = dir / "chars.pdf";
    auto doc = PageDocument::Create(path, PrintableArea(), false);
    ASSERT_TRUE(doc.ok());
    FontSpec font;
    font.name = face;
    font.pitch = 0;
    font.points = 6;
    (*doc)->SetFont(font);
    // Eight lines of 28 characters: one word each, none hyphenated.
    for (size_t at = 0, row = 1; at < line.size(); at += 28, ++row)
      (*doc)->DrawText(0, 100.0 * row, line.substr(at, 28));
    ASSERT_TRUE((*doc)->Finish().ok());
    std::string text;
    ASSERT_EQ(testpeers::RunProgram({"pdftotext", "-raw", path, "-"}, &text), 0);
    std::string expected;
    for (size_t at = 0; at < line.size(); at += 28)
      expected += base::Cp850ToUtf8(line.substr(at, 28)) + "\n";
    std::string got;  // pdftotext ends the page with a form feed
    for (char c : text)
      if (c != '\f') got += c;
    EXPECT_EQ(got, expected) << face;
  }
}

// The pixels of a picture land upright and unmirrored in their rectangle,
// and a picture drawn on three pages is one object in the file.
TEST(PageDocument, PictureUprightAndWrittenOnce) {
  testpeers::TempDir dir;
  const std::string path = dir / "picture.pdf";
  auto doc = PageDocument::Create(path, PrintableArea(), false);
  ASSERT_TRUE(doc.ok());
  // 8 x 8 in four quarters: red, green on top; blue, white below.
  std::vector<uint32_t> pixels;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      pixels.push_back(y < 4 ? (x < 4 ? 0xFFFF0000u : 0xFF00FF00u)
                             : (x < 4 ? 0xFF0000FFu : 0xFFFFFFFFu));
  for (int page = 0; page < 3; ++page) {
    if (page > 0) (*doc)->NextPage(false);
    (*doc)->DrawPixels(pixels.data(), 8, 8, 600, 600, 1200, 1200);
  }
  ASSERT_TRUE((*doc)->Finish().ok());
  std::string list;
  ASSERT_EQ(testpeers::RunProgram({"pdfimages", "-list", path}, &list), 0);
  std::vector<std::string> objects;  // the "object" column of each row
  std::istringstream rows(list);
  std::string row;
  while (std::getline(rows, row)) {
    std::istringstream cells(row);
    std::vector<std::string> c;
    std::string cell;
    while (cells >> cell) c.push_back(cell);
    if (c.size() > 11 && std::isdigit(static_cast<unsigned char>(c[0][0])))
      objects.push_back(c[10]);
  }
  ASSERT_EQ(objects.size(), 3u) << list;
  EXPECT_EQ(objects[0], objects[1]);
  EXPECT_EQ(objects[1], objects[2]);

  // 72 dpi: the picture covers 72..216 points from the top-left corner;
  // each quarter is sampled at its middle.
  ASSERT_EQ(testpeers::RunProgram({"pdftoppm", "-r", "72", "-f", "1", "-l",
                                   "1", path, dir / "p"},
                                  nullptr),
            0);
  const std::string ppm = testpeers::ReadFileBytes(dir / "p-1.ppm");
  // P6 header: "P6\n<w> <h>\n255\n".
  std::istringstream header(ppm);
  std::string magic;
  int w = 0, h = 0, max = 0;
  header >> magic >> w >> h >> max;
  ASSERT_EQ(magic, "P6");
  const size_t data = static_cast<size_t>(header.tellg()) + 1;
  auto at = [&](int x, int y) {
    const size_t i = data + (static_cast<size_t>(y) * w + x) * 3;
    return std::array<int, 3>{static_cast<unsigned char>(ppm[i]),
                              static_cast<unsigned char>(ppm[i + 1]),
                              static_cast<unsigned char>(ppm[i + 2])};
  };
  const std::pair<std::pair<int, int>, std::array<int, 3>> cases[] = {
      {{90, 90}, {255, 0, 0}},       {{198, 90}, {0, 255, 0}},
      {{90, 198}, {0, 0, 255}},      {{198, 198}, {255, 255, 255}},
      {{40, 40}, {255, 255, 255}},  // outside: paper
  };
  for (const auto& [point, colour] : cases) {
    const auto got = at(point.first, point.second);
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(got[c], colour[c], 40)
          << "at " << point.first << "," << point.second;
  }
}

// The font programs embedded in a PDF written by PageDocument (each
// /FontFile2 stream, inflated), in the order the file names them.
std::vector<std::string> EmbeddedPrograms(const std::string& pdf) {
  std::vector<std::string> out;
  for (size_t at = pdf.find("/FontFile2 "); at != std::string::npos;
       at = pdf.find("/FontFile2 ", at + 1)) {
    const size_t from = at + 11;
    const std::string number = pdf.substr(from, pdf.find(' ', from) - from);
    const size_t obj = pdf.find("\n" + number + " 0 obj\n");
    if (obj == std::string::npos) continue;
    const size_t length1 = pdf.find("/Length1 ", obj);
    const size_t length = pdf.find("/Length ", obj);
    const size_t data = pdf.find("stream\n", obj) + 7;
    uLongf size = std::stoul(pdf.substr(length1 + 9));
    const uLong squeezed = std::stoul(pdf.substr(length + 8));
    std::string program(size, '\0');
    if (uncompress(reinterpret_cast<Bytef*>(program.data()), &size,
                   reinterpret_cast<const Bytef*>(pdf.data() + data),
                   squeezed) != Z_OK)
      continue;
    program.resize(size);
    out.push_back(program);
  }
  return out;
}

// A one-page report in three faces stays small, because each face carries
// only the glyphs of the characters drawn with it: its map answers for those
// codes, each with the face's own advance, and for no others.
TEST(PageDocument, FacesCarryOnlyTheGlyphsDrawn) {
  testpeers::TempDir dir;
  const std::string path = dir / "report.pdf";
  auto doc = PageDocument::Create(path, PrintableArea(), false);
  ASSERT_TRUE(doc.ok());
  PageDocument& d = **doc;
  struct Face {
    FontSpec spec;
    std::vector<std::string> lines;
    std::bitset<256> drawn;
  };
  FontSpec bold;
  bold.name = "ARIAL";
  bold.weight = 700;
  FontSpec small;
  small.name = "ARIAL";
  small.pitch = 20;
  FontSpec courier;
  std::vector<Face> faces = {
      {bold,
       {"PREFEITURA MUNICIPAL DE VENDARIM",
        "SECRETARIA DE ADMINISTRA\x80\xc7O"},  // code page 850
       {}},
      {small,
       {"Rua das Flores, 100 - Centro. Vendarim/SP. CEP 12.345-678",
        "Telefax (11) 3333-4444 FAX (11) 3333-4445"},
       {}},
      {courier, {}, {}}};
  for (int i = 0; i < 60; ++i) {
    char line[96];
    std::snprintf(line, sizeof line, "%04d  %-38s %6d %10.2f", 100 + i,
                  "Material de expediente [lote]", i * 3, i * 12.5);
    faces[2].lines.push_back(line);
  }
  double y = 100;
  for (Face& face : faces) {
    d.SetFont(face.spec);
    for (const std::string& line : face.lines) {
      d.DrawText(0, y += 100, line);
      for (unsigned char c : line) face.drawn.set(c);
    }
  }
  ASSERT_TRUE(d.Finish().ok());
  const std::string pdf = testpeers::ReadFileBytes(path);
  EXPECT_LE(pdf.size(), 60u * 1024) << "a one-page report";

  const std::vector<std::string> programs = EmbeddedPrograms(pdf);
  ASSERT_EQ(programs.size(), faces.size());
  FT_Library ft = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&ft), 0);
  for (size_t i = 0; i < faces.size(); ++i) {
    SCOPED_TRACE(faces[i].spec.name + " " +
                 std::to_string(faces[i].spec.weight));
    auto want = CachedPdfFont(faces[i].spec.name == "ARIAL" ? "Liberation Sans"
                                                            : "Liberation Mono",
                              faces[i].spec.weight >= 600, false);
    ASSERT_TRUE(want.ok());
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Memory_Face(
                  ft, reinterpret_cast<const FT_Byte*>(programs[i].data()),
                  static_cast<FT_Long>(programs[i].size()), 0, &face),
              0);
    ASSERT_EQ(FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL), 0);
    std::set<FT_UInt> glyphs = {0};
    for (int c = 0; c < 256; ++c) {
      const FT_UInt g = FT_Get_Char_Index(face, 0xF000 + c);
      EXPECT_EQ(g != 0, faces[i].drawn[c]) << "code " << c;
      if (g == 0) continue;
      glyphs.insert(g);
      FT_Fixed advance = 0;
      ASSERT_EQ(FT_Get_Advance(face, g, FT_LOAD_NO_SCALE, &advance), 0);
      EXPECT_EQ(advance, (*want)->width[c]) << "code " << c;
    }
    // Nothing but .notdef, the glyphs drawn and what an accented glyph is
    // composed of (a letter and its accent, at most two per accented one).
    EXPECT_LE(static_cast<size_t>(face->num_glyphs), glyphs.size() + 4);
    FT_Done_Face(face);
  }
  FT_Done_FreeType(ft);
}

// A document whose file cannot take its bytes says so when it is finished.
TEST(PageDocument, FailedWriteIsReportedByFinish) {
  auto doc = PageDocument::Create("/dev/full", PrintableArea(), false);
  ASSERT_TRUE(doc.ok());
  (*doc)->DrawText(0, 100, "texto");
  const Status st = (*doc)->Finish();
  EXPECT_EQ(st.code(), StatusCode::kIoError) << st.ToString();
}

}  // namespace
}  // namespace vendarim::page
