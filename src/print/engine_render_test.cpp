#include "print/engine_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "peers/peer.h"
#include "print/engine_pipeline.h"
#include "print/markup.h"

namespace vendarim::print {
namespace {

using testpeers::RunProgram;
using testpeers::TempDir;
using testpeers::WriteFileBytes;

EscapeRow SampleEscapes() {
  return {{"DRAFT", "\x1bx0 "},
          {"CARTA", "\x1bx1"},
          {"CONDON", "\x0f"},
          {"CONDOFF", "\x12"},
          {"C10PP", "\x1bP"},
          {"C12PP", " \x1bM"},
          {"DWIDEON", "\x1bW1"},
          {"DWIDEOFF", "\x1bW0"},
          {"L6PP",
           "\x1b"
           "2"},
          {"L8PP",
           "\x1b"
           "0"},
          {"L12PP",
           "\x1b"
           "3"},
          {"BOLDON",
           "\x1b"
           "E"},
          {"BOLDOFF",
           "\x1b"
           "F"},
          {"ITALON",
           "\x1b"
           "4"},
          {"ITALOFF",
           "\x1b"
           "5"},
          {"SUBSCRON", "\x1b-1"},
          {"SUBSCROFF", "\x1b-0"}};
}

std::string DotMatrix(const std::string& spool, double pitch = 10) {
  JobSetup setup;
  setup.pitch = pitch;
  return RenderDotMatrix(PrintLines(spool).lines, setup, SampleEscapes());
}

TEST(DotMatrix, GoldenDocumentByteForByte) {
  const std::string spool =
      "[B]Titulo[\\B]\r\n"
      "[C]ABCDEF\r\n"
      "[L]x[20CPI]y\r\n"
      "[*BMP('A.BMP')]z\f\rPagina 2\r\n"
      "\x1b\x0fTEXTO\r\n"
      "[b]" +
      EscapeData("a[I]b\\page ") +
      "[\\b]\r\n"
      "DORVA.CFG[0CPI][1COPIAS]";
  const std::string expected =
      "\x1bx0"  // DRAFT at row 0, column 0, trimmed
      "\r\n\x1b"
      "E"
      "Titulo\x1b"
      "F"
      "\r\n" +
      std::string(37, ' ') + "ABCDEF"  // (80 - 6) / 2
      +
      "\r\nx\x1bM\x1bW0\x0fy"  // [20CPI]: C12PP DWIDEOFF CONDON
      "\r\nz"                  // the object token is dropped
      "\f\r"                   // page eject, LL back to 0
      "\r\nPagina 2"           // the held-back first line of page 2
      "\r\n\x1b\x0fTEXTO"      // control bytes pass unchanged
      "\r\n\x1b"
      "Ea[I]b\\page \x1b"
      "F";  // data stays data
  EXPECT_EQ(DotMatrix(spool), expected);
}

struct AlignCase {
  double pitch;
  std::string token;
  int column;
};

TEST(DotMatrix, AlignmentColumnsByPitch) {
  const AlignCase cases[] = {
      {10, "[C]", 37}, {12, "[C]", 45}, {17, "[C]", 57},
      {20, "[C]", 77}, {10, "[R]", 74}, {20, "[R]", 154},
  };
  for (const auto& c : cases) {
    JobSetup setup;
    setup.pitch = c.pitch;
    const std::string out =
        RenderDotMatrix(PrintLines(c.token + "ABCDEF").lines, setup, {});
    EXPECT_EQ(out, "\r\n" + std::string(c.column, ' ') + "ABCDEF")
        << c.pitch << c.token;
  }
}

TEST(DotMatrix, BlankLinesAndStarLines) {
  EXPECT_EQ(DotMatrix("a\r\n   \r\n[*]nada\r\nb"), "\x1bx0\r\na\r\n\r\nb");
  // A marker left in a line is zero-width.
  EXPECT_EQ(DotMatrix("Pag\f\r[*BMP('x')]Logo"), "\x1bx0\r\nPag\f\r\r\nLogo");
  EXPECT_EQ(DotMatrix("[XY]a\r  b"), "\x1bx0\r\n[XY]a  b");
}

// --- graphic back end -----------------------------------------------------

std::string Tool(const std::vector<std::string>& argv) {
  std::string out;
  EXPECT_EQ(RunProgram(argv, &out), 0) << argv[0];
  return out;
}

struct Rendered {
  std::string pdf;
  int pages = 0;
};

Rendered RenderPdf(const TempDir& dir, const std::string& spool, bool landscape,
                   std::vector<std::string>* alerts = nullptr) {
  Rendered r;
  r.pdf = dir / "out.pdf";
  auto doc =
      page::PageDocument::Create(r.pdf, page::PrintableArea(), landscape);
  EXPECT_TRUE(doc.ok());
  JobSetup setup;
  AlertFn alert = [alerts](const std::string& m) {
    if (alerts) alerts->push_back(m);
  };
  auto result =
      RenderGraphic(PrintLines(spool).lines, setup, landscape, **doc, alert);
  EXPECT_TRUE((*doc)->Finish().ok());
  r.pages = result.pages;
  return r;
}

// A 24-bit BMP of one colour.
std::string SolidBmp(int w, int h, unsigned char r, unsigned char g,
                     unsigned char b) {
  const int stride = (w * 3 + 3) / 4 * 4;
  const int size = 54 + stride * h;
  std::string s(size, '\0');
  auto put32 = [&s](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
  };
  s[0] = 'B';
  s[1] = 'M';
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, w);
  put32(22, h);
  s[26] = 1;
  s[28] = 24;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int at = 54 + y * stride + x * 3;
      s[at] = static_cast<char>(b);
      s[at + 1] = static_cast<char>(g);
      s[at + 2] = static_cast<char>(r);
    }
  return s;
}

// Page 1 rendered at `dpi` as RGB rows.
struct Raster {
  int w = 0, h = 0;
  std::string rgb;
  bool Red(int x, int y) const {
    const size_t at = (static_cast<size_t>(y) * w + x) * 3;
    return static_cast<unsigned char>(rgb[at]) > 200 &&
           static_cast<unsigned char>(rgb[at + 1]) < 60;
  }
};

Raster Rasterise(const TempDir& dir, const std::string& pdf, int dpi,
                 int page = 1) {
  Tool({"pdftoppm", "-r", std::to_string(dpi), "-f", std::to_string(page),
        "-l", std::to_string(page), "-singlefile", pdf, dir / "page"});
  const std::string ppm = testpeers::ReadFileBytes(dir / "page.ppm");
  Raster r;
  size_t pos = 0;
  auto word = [&]() {
    while (pos < ppm.size() && isspace(static_cast<unsigned char>(ppm[pos])))
      ++pos;
    size_t start = pos;
    while (pos < ppm.size() && !isspace(static_cast<unsigned char>(ppm[pos])))
      ++pos;
    return ppm.substr(start, pos - start);
  };
  EXPECT_EQ(word(), "P6");
  r.w = std::stoi(word());
  r.h = std::stoi(word());
  word();
  r.rgb = ppm.substr(pos + 1);
  return r;
}

TEST(Graphic, GoldenDocumentTextOrderPagesLandscape) {
  TempDir dir;
  const std::string spool =
      "[B]Relatorio de Teste[\\B]\r\n"
      "[C]Centro da pagina\r\n"
      "[L]" +
      EscapeData("[foo]") +
      "[B]bar[\\b]\r\n"
      "Linha[*BMP('')] quatro\r\n"
      "[*BMP('" +
      (dir / "missing.bmp") +
      "')]Logo\r\n"
      "[XY][B]literal[\\B]\r\n"
      "[*]escondida\r\n"
      "Fim 1\f\rPagina dois\r\n"
      "DORVA.CFG[PAISAGEM][0CPI][1COPIAS]";
  Rendered r = RenderPdf(dir, spool, true);
  EXPECT_EQ(r.pages, 2);
  const std::string text = Tool({"pdftotext", "-layout", r.pdf, "-"});
  const std::vector<std::string> in_order = {
      "Relatorio de Teste", "Centro da pagina",    "[foo]bar", "Linha quatro",
      "<img>Logo",          "[XY][B]literal[\\B]", "Fim 1",    "Pagina dois"};
  size_t at = 0;
  for (const auto& piece : in_order) {
    size_t found = text.find(piece, at);
    ASSERT_NE(found, std::string::npos) << piece << "\n" << text;
    at = found + piece.size();
  }
  EXPECT_EQ(text.find("escondida"), std::string::npos);
  EXPECT_EQ(text.find("[B]bar"), std::string::npos);
  const std::string info = Tool({"pdfinfo", r.pdf});
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  EXPECT_NE(info.find("841.89 x 595.276"), std::string::npos) << info;
}

TEST(Graphic, BarcodesDecodeFromTheRenderedPage) {
  TempDir dir;
  const std::string spool =
      "[*CB('789123456789',{300,600},'EAN13',2)]\r\n"
      "[*CB('ABC123',{300,1400},'CODE39',2)]\r\n"
      "[*CB('Vendarim-128',{300,2200},'CODE128',2)]\r\n"
      "[*CB('https://example.org/x',{300,3000},'QRCODE',2)]\r\n"
      "fim";
  std::vector<std::string> alerts;
  Rendered r = RenderPdf(dir, spool, false, &alerts);
  EXPECT_TRUE(alerts.empty());
  Tool({"pdftoppm", "-r", "300", "-f", "1", "-l", "1", "-png", "-singlefile",
        r.pdf, dir / "codes"});
  const std::string out = Tool({"zbarimg", "-q", dir / "codes.png"});
  EXPECT_NE(out.find("EAN-13:7891234567895"), std::string::npos) << out;
  EXPECT_NE(out.find("CODE-39:ABC123"), std::string::npos) << out;
  EXPECT_NE(out.find("CODE-128:Vendarim-128"), std::string::npos) << out;
  EXPECT_NE(out.find("QR-Code:https://example.org/x"), std::string::npos)
      << out;
  // EAN-13 digits in three groups below the symbol.
  const std::string text = Tool({"pdftotext", "-layout", r.pdf, "-"});
  EXPECT_NE(text.find("7"), std::string::npos);
  EXPECT_NE(text.find("891234"), std::string::npos) << text;
  EXPECT_NE(text.find("567895"), std::string::npos) << text;
}

// A label is written with EAN-8 and EAN-13 symbols only.
TEST(Graphic, BarcodeLabelOnlyForEanSymbols) {
  TempDir dir;
  const std::string spool =
      "[*CB('789123456789',{300,600},'EAN13',2,.T.,1,'ROTULOTREZE')]\r\n"
      "[*CB('1234567',{300,1400},'EAN8',2,.F.,1,'ROTULOOITO')]\r\n"
      "[*CB('ABC123',{300,2200},'CODE39',2,.T.,1,'ROTULOTRINTAENOVE')]\r\n"
      "fim";
  std::vector<std::string> alerts;
  Rendered r = RenderPdf(dir, spool, false, &alerts);
  EXPECT_TRUE(alerts.empty());
  const std::string text = Tool({"pdftotext", r.pdf, "-"});
  EXPECT_NE(text.find("ROTULOTREZE"), std::string::npos) << text;
  EXPECT_NE(text.find("ROTULOOITO"), std::string::npos) << text;
  EXPECT_EQ(text.find("ROTULOTRINTAENOVE"), std::string::npos) << text;
  EXPECT_NE(text.find("ABC123"), std::string::npos) << text;
}

// The EAN-13 digits below the symbol: the first at x - 4p, the next six
// 8p + p after it, the last six 4p after those (p = 10, the pitch in force;
// device pixels of 1/600 inch, so 9p is 10.8 and 4p 4.8 points).
TEST(Graphic, Ean13DigitsInThreeGroupsAtTheirDistances) {
  TempDir dir;
  Rendered r = RenderPdf(dir, "[*CB('789123456789',{300,600},'EAN13',2)]\r\nfim", false);
  const std::string html = Tool({"pdftotext", "-bbox", r.pdf, "-"});
  auto box = [&](const std::string& word) {
    const size_t at = html.find(">" + word + "</word>");
    EXPECT_NE(at, std::string::npos) << word << html;
    const size_t open = html.rfind("<word", at);
    auto number = [&](const char* name) {
      const size_t p = html.find(std::string(name) + "=\"", open);
      return std::stod(html.substr(p + std::string(name).size() + 2));
    };
    return std::pair<double, double>{number("xMin"), number("xMax")};
  };
  const auto first = box("7"), middle = box("891234"), last = box("567895");
  EXPECT_NEAR(middle.first - first.second, 10.8, 0.3);
  EXPECT_NEAR(last.first - middle.second, 4.8, 0.3);
}

// Text runs of page 1 as pdftohtml sees them: (text, markup around it, top,
// height).
struct TextRun {
  std::string text, tags;
  int top = 0, height = 0;
};
std::vector<TextRun> Runs(const std::string& pdf) {
  const std::string xml = Tool({"pdftohtml", "-xml", "-stdout", "-i", pdf});
  std::vector<TextRun> runs;
  size_t at = 0;
  while ((at = xml.find("<text top=\"", at)) != std::string::npos) {
    TextRun r;
    r.top = std::stoi(xml.substr(at + 11));
    r.height = std::stoi(xml.substr(xml.find("height=\"", at) + 8));
    const size_t open = xml.find('>', at) + 1;
    const size_t close = xml.find("</text>", open);
    std::string inner = xml.substr(open, close - open);
    for (const char* tag : {"<b>", "<i>"}) {
      if (inner.find(tag) != std::string::npos) r.tags += tag;
    }
    for (const char* tag : {"<b>", "</b>", "<i>", "</i>"}) {
      size_t p;
      while ((p = inner.find(tag)) != std::string::npos)
        inner.erase(p, std::string(tag).size());
    }
    r.text = inner;
    runs.push_back(r);
    at = close;
  }
  return runs;
}

TEST(Graphic, StyleOpenersReplaceEachOtherAndSuperscriptRises) {
  TempDir dir;
  Rendered r = RenderPdf(dir,
                         "[B]um[I]dois\r\n"
                         "[\\I][B][I]tres[\\BI]\r\n"
                         "x[SOB]2[\\SOB]y\r\n"
                         "[b]bold[\\b]normal",
                         false);
  const std::vector<TextRun> runs = Runs(r.pdf);
  ASSERT_EQ(runs.size(), 8u);
  const std::pair<std::string, std::string> expected[] = {
      {"um", "<b>"}, {"dois", "<i>"}, {"tres", "<b><i>"}, {"x", ""},
      {"2", ""},     {"y", ""},       {"bold", "<b>"},    {"normal", ""}};
  for (size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].text, expected[i].first);
    EXPECT_EQ(runs[i].tags, expected[i].second) << runs[i].text;
  }
  // Half size, bottom raised; the text after it is back on the baseline.
  EXPECT_LT(runs[4].height, runs[3].height);
  EXPECT_LT(runs[4].top + runs[4].height, runs[3].top + runs[3].height);
  EXPECT_EQ(runs[5].top, runs[3].top);
  EXPECT_EQ(runs[5].height, runs[3].height);
}

// A word's box as pdftotext -bbox gives it, in points from the page's top
// left: xMin, yMin, xMax, yMax.
std::array<double, 4> WordBox(const std::string& html,
                              const std::string& word) {
  const size_t at = html.find(">" + word + "</word>");
  EXPECT_NE(at, std::string::npos) << word << html;
  if (at == std::string::npos) return {0, 0, 0, 0};
  const size_t open = html.rfind("<word", at);
  std::array<double, 4> box{};
  const char* names[] = {"xMin", "yMin", "xMax", "yMax"};
  for (int i = 0; i < 4; ++i) {
    const size_t p = html.find(std::string(names[i]) + "=\"", open);
    box[i] = std::stod(html.substr(p + std::string(names[i]).size() + 2));
  }
  return box;
}

// Right: flush with the right edge; centre: centred between the printable
// origin and the right edge; left: from the origin. The alignment stays in
// force on the following lines until another token changes it. (Portrait A4
// with no hardware margin: 595.28 points wide.)
TEST(Graphic, AlignmentPlacesEachPieceOnThePage) {
  TempDir dir;
  Rendered r = RenderPdf(dir,
                         "[R]direita\r\n"
                         "outra\r\n"
                         "[C]centro\r\n"
                         "[L]esquerda",
                         false);
  const std::string html = Tool({"pdftotext", "-bbox", r.pdf, "-"});
  constexpr double kWidth = 595.28;
  for (const char* word : {"direita", "outra"}) {
    const auto box = WordBox(html, word);
    EXPECT_NEAR(box[2], kWidth, 0.5) << word;
    EXPECT_GT(box[0], kWidth / 2) << word;
  }
  const auto centre = WordBox(html, "centro");
  EXPECT_NEAR((centre[0] + centre[2]) / 2, kWidth / 2, 0.5);
  EXPECT_NEAR(WordBox(html, "esquerda")[0], 0, 0.5);
}

// Underline: a rule under the word as wide as the word. A bold or italic
// token, opener or closer, leaves the underline as it is; "[\U]" and the
// closers that name U end it.
TEST(Graphic, UnderlineOnlyWhereAnUnderlineTokenSetsIt) {
  TempDir dir;
  Rendered r = RenderPdf(dir,
                         "[U]um [\\B]dois [I]tres [\\U]quatro\r\n"
                         "[U][B]cinco [\\BU]seis\r\n"
                         "[BIU]sete [\\BI]oito [\\IU]nove",
                         false);
  const std::string html = Tool({"pdftotext", "-bbox", r.pdf, "-"});
  constexpr int kDpi = 144;  // two pixels per point
  Raster img = Rasterise(dir, r.pdf, kDpi);
  auto dark = [&](int x, int y) {
    const size_t at = (static_cast<size_t>(y) * img.w + x) * 3;
    return static_cast<unsigned char>(img.rgb[at]) < 128;
  };
  // A pixel row in the word's lower half or just under it, dark across the
  // whole word.
  auto underlined = [&](const std::string& word) {
    const auto box = WordBox(html, word);
    const int left = static_cast<int>(box[0] * 2) + 2;
    const int right = static_cast<int>(box[2] * 2) - 2;
    for (int y = static_cast<int>(box[1] + box[3]);
         y <= static_cast<int>(box[3] * 2) + 8 && y < img.h; ++y) {
      int x = left;
      while (x <= right && dark(x, y)) ++x;
      if (x > right) return true;
    }
    return false;
  };
  const std::pair<const char*, bool> expected[] = {
      {"um", true},    {"dois", true}, {"tres", true}, {"quatro", false},
      {"cinco", true}, {"seis", false}, {"sete", true}, {"oito", true},
      {"nove", false}};
  for (const auto& [word, under] : expected) {
    EXPECT_EQ(underlined(word), under) << word;
  }
}

TEST(Graphic, UnknownBarcodeTypeAlertsAndThePageGoesOn) {
  TempDir dir;
  std::vector<std::string> alerts;
  Rendered r = RenderPdf(dir, "[*CB('1',,'XYZ')]depois", false, &alerts);
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], "Invalid barcode type XYZ");
  EXPECT_NE(Tool({"pdftotext", r.pdf, "-"}).find("depois"), std::string::npos);
}

TEST(Graphic, BitmapScaledAtLineStartAndInMillimetres) {
  TempDir dir;
  WriteFileBytes(dir / "logo.bmp", SolidBmp(4, 3, 255, 0, 0));
  // 40 x 30 units at 7 pixels: 280 x 210 device pixels = 28 x 21 at 60 dpi.
  Rendered r =
      RenderPdf(dir, "[*BMP('" + (dir / "logo.bmp") + "',{,,40,30},7)]", false);
  Raster img = Rasterise(dir, r.pdf, 60);
  EXPECT_TRUE(img.Red(1, 2));
  EXPECT_TRUE(img.Red(26, 18));
  EXPECT_FALSE(img.Red(30, 5));
  EXPECT_FALSE(img.Red(5, 22));

  // 10 mm, 20 mm, 50 x 25 mm: at 60 dpi x 23.6..141.7, y 47.2..106.3.
  Rendered mm = RenderPdf(
      dir, "[*BMP('" + (dir / "logo.bmp") + "',{10,20,50,25},0,.T.)]", false);
  Raster m = Rasterise(dir, mm.pdf, 60);
  EXPECT_TRUE(m.Red(25, 49));
  EXPECT_TRUE(m.Red(139, 104));
  EXPECT_FALSE(m.Red(21, 60));
  EXPECT_FALSE(m.Red(60, 45));
  EXPECT_FALSE(m.Red(144, 60));
  EXPECT_FALSE(m.Red(60, 109));
}

// The millimetres flag given as .F. keeps device pixels: 100, 200, 100 x 50
// pixels scaled by 2 are 10, 20, 20 x 10 at 60 dpi.
TEST(Graphic, BitmapWithMillimetresFalseIsInPixels) {
  TempDir dir;
  WriteFileBytes(dir / "logo.bmp", SolidBmp(4, 3, 255, 0, 0));
  Rendered r = RenderPdf(
      dir, "[*BMP('" + (dir / "logo.bmp") + "',{100,200,100,50},2,.F.)]", false);
  Raster img = Rasterise(dir, r.pdf, 60);
  EXPECT_TRUE(img.Red(11, 21));
  EXPECT_TRUE(img.Red(28, 28));
  EXPECT_FALSE(img.Red(8, 25));
  EXPECT_FALSE(img.Red(32, 25));
  EXPECT_FALSE(img.Red(20, 18));
  EXPECT_FALSE(img.Red(20, 32));
}

// Without a width or a height the bitmap keeps its own, in device pixels,
// times the scale: 60 x 40 by 5 is 300 x 200 pixels, 30 x 20 at 60 dpi; a
// width of 200 given, 1000 x 200, 100 x 20.
TEST(Graphic, BitmapWithoutASizeKeepsItsOwn) {
  TempDir dir;
  WriteFileBytes(dir / "logo.bmp", SolidBmp(60, 40, 255, 0, 0));
  const struct {
    std::string list;
    int width, height;
  } cases[] = {{",", 30, 20}, {",{,,200}", 100, 20}};
  for (const auto& c : cases) {
    Rendered r = RenderPdf(
        dir, "[*BMP('" + (dir / "logo.bmp") + "'" + c.list + ",5)]", false);
    Raster img = Rasterise(dir, r.pdf, 60);
    EXPECT_TRUE(img.Red(1, 1)) << c.list;
    EXPECT_TRUE(img.Red(c.width - 2, c.height - 2)) << c.list;
    EXPECT_FALSE(img.Red(c.width + 2, c.height / 2)) << c.list;
    EXPECT_FALSE(img.Red(c.width / 2, c.height + 2)) << c.list;
  }
}

TEST(Graphic, ABitmapIsReadOncePerJob) {
  // A letterhead logo on two pages; the file is replaced by a blue picture
  // while the job runs, after the first page: the job keeps the picture it
  // read first, and the document holds it once.
  TempDir dir;
  const std::string logo = dir / "logo.bmp";
  WriteFileBytes(logo, SolidBmp(4, 3, 255, 0, 0));
  const std::string letterhead = "[*BMP('" + logo + "',{,,40,30},7)]";
  const std::string pdf = dir / "out.pdf";
  auto doc = page::PageDocument::Create(pdf, page::PrintableArea(), false);
  ASSERT_TRUE(doc.ok());
  const std::vector<std::string> lines = {letterhead, "PAGINA 1\f",
                                          letterhead, "PAGINA 2"};
  ProgressFn replace = [&](size_t started, size_t) {
    if (started == 3) WriteFileBytes(logo, SolidBmp(4, 3, 0, 0, 255));
  };
  const GraphicResult result =
      RenderGraphic(lines, JobSetup(), false, **doc, [](const std::string&) {},
                    replace);
  ASSERT_TRUE((*doc)->Finish().ok());
  ASSERT_EQ(result.pages, 2);
  for (int page : {1, 2}) {
    Raster img = Rasterise(dir, pdf, 60, page);
    EXPECT_TRUE(img.Red(1, 2)) << "page " << page;
    EXPECT_TRUE(img.Red(26, 18)) << "page " << page;
  }
  // pdfimages -list: two header lines, then one line per image drawn.
  const std::string list = Tool({"pdfimages", "-list", pdf});
  std::vector<std::string> objects;
  size_t at = 0;
  for (int row = 0; (at = list.find('\n', at)) != std::string::npos; ++row) {
    ++at;
    if (row < 1 || at >= list.size()) continue;
    // Columns: page num type width height color comp bpc enc interp object.
    std::vector<std::string> cols;
    size_t p = at;
    const size_t end = list.find('\n', at);
    while (p < end) {
      while (p < end && list[p] == ' ') ++p;
      const size_t start = p;
      while (p < end && list[p] != ' ') ++p;
      if (p > start) cols.push_back(list.substr(start, p - start));
    }
    if (cols.size() > 10) objects.push_back(cols[10]);
  }
  ASSERT_EQ(objects.size(), 2u) << list;
  EXPECT_EQ(objects[0], objects[1]) << list;
}

TEST(Graphic, ALineWiderThanThePageIsCondensedNotCut) {
  // 300 characters at 20 per inch need 15 inches; landscape A4 has 11.7.
  const std::string wide =
      std::string(272, '.') + "CONTRATO COM FORNECEDOR";
  const struct {
    const char* lead;
    bool landscape;
  } cases[] = {{"[20CPI]", true}, {"[20CPI][B]", true}, {"[C][12CPI]", false}};
  for (const auto& c : cases) {
    TempDir dir;
    Rendered r = RenderPdf(dir, std::string(c.lead) + wide + "\r\nnormal",
                           c.landscape);
    EXPECT_EQ(r.pages, 1);
    const std::string text = Tool({"pdftotext", "-layout", r.pdf, "-"});
    EXPECT_NE(text.find("CONTRATO COM FORNECEDOR"), std::string::npos)
        << c.lead << text;
    EXPECT_NE(text.find("normal"), std::string::npos) << c.lead;
  }
}

TEST(Graphic, PageOverflowFollowsTheLineHeight) {
  // A4 is 7015 pixels high: 70 lines at 6 per inch, 93 at 8, 140 at 12.
  // An object token without its ")", or cut by the line's end, still takes
  // its argument.
  const std::pair<std::string, int> cases[] = {
      {"", 3},          {"[LS8]", 2},        {"[*LS(12)]", 2},
      {"[LS4]", 4},     {"[*LS(12]", 2},     {"[*LS(12", 2}};
  for (const auto& [first, pages] : cases) {
    TempDir dir;
    std::string spool = first + "\r\n";
    for (int i = 0; i < 149; ++i)
      spool += "linha " + std::to_string(i) + "\r\n";
    EXPECT_EQ(RenderPdf(dir, spool, false).pages, pages) << first;
  }
  // Two full pages, a form feed at the end, blank lines after a full page:
  // no sheet is left without a printed line.
  for (const char* tail : {"", "\f\r", "\r\n\r\n   \r\n"}) {
    TempDir dir;
    std::string spool;
    for (int i = 0; i < 140; ++i) spool += "linha " + std::to_string(i) + "\r\n";
    spool += tail;
    EXPECT_EQ(RenderPdf(dir, spool, false).pages, 2) << tail;
  }
}

TEST(ObjectArgs, Parsed) {
  ObjectToken t = ParseObjectToken("[*BMP('a,b.bmp',{,,40,30},7,.T.)]");
  EXPECT_EQ(t.name, "BMP");
  ASSERT_EQ(t.args.size(), 4u);
  EXPECT_EQ(t.args[0].text, "a,b.bmp");
  ASSERT_EQ(t.args[1].list.size(), 4u);
  EXPECT_EQ(t.args[1].list[0].kind, ObjectArg::kEmpty);
  EXPECT_EQ(t.args[1].list[3].number, 30);
  EXPECT_EQ(t.args[2].number, 7);
  EXPECT_TRUE(t.args[3].logical);
  ObjectToken e = ParseObjectToken("[*CB(\"1\",,'EAN8')]");
  ASSERT_EQ(e.args.size(), 3u);
  EXPECT_EQ(e.args[1].kind, ObjectArg::kEmpty);
  EXPECT_EQ(ParseObjectToken("[*]").name, "");
}

}  // namespace
}  // namespace vendarim::print
