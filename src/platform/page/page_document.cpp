/*
 * Builds a PDF page by page through PdfFile. Create reserves the catalog, info and page-tree
 * objects and opens the first page. Drawing calls append operators to the current page's content
 * and record which font and picture slots that page uses. NextPage and Finish write the page's
 * content stream and page object. Pictures are written as soon as they are first added,
 * deduplicated by hash. Fonts are written only by Finish, subset to the codes drawn on all pages.
 * Coordinates are 600-dpi device pixels with y downwards, mapped to points by one matrix per page.
 */
#include "page/page_document.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/cp850.h"
#include "page/pdf_file.h"
#include "page/pdf_font.h"

namespace vendarim::page {
namespace {

// 72 / 600 = 0.12 points per device pixel.
constexpr double kPointsPerPixel = 72.0 / PageDocument::kDpi;

// Hundredths of a millimetre to device pixels.
double HmmToPx(int hmm) { return hmm / 2540.0 * PageDocument::kDpi; }
// Hundredths of a millimetre to points.
double HmmToPt(int hmm) { return hmm / 2540.0 * 72; }

// Matching is by substring of the upper-cased name, checked in this order. LUCIDA SANS therefore
// gets Liberation Mono, and MICROSOFT SANS SERIF gets Liberation Serif.
const char* Face(const std::string& name) {
  std::string up = base::Upper(name);
  if (up.find("COURIER") != std::string::npos ||
      up.find("LUCIDA") != std::string::npos ||
      up.find("MONO") != std::string::npos)
    return "Liberation Mono";
  if (up.find("TIMES") != std::string::npos ||
      up.find("SERIF") != std::string::npos)
    return "Liberation Serif";
  return "Liberation Sans";
}

void Num(std::string& out, double v) {
  // The trailing space lets the next number or operator follow directly.
  PdfFile::AppendNumber(out, v);
  out += ' ';
}

// A code page 850 text as a PDF literal string.
void AppendLiteral(std::string& out, std::string_view cp850) {
  out += '(';
  for (char c : cp850) {
    switch (c) {
      // Parentheses and backslashes are escaped so the literal stays balanced. CR and LF are
      // escaped so a reader's end-of-line handling cannot change them. Other bytes, including high
      // code page 850 bytes, go in unchanged.
      case '(': case ')': case '\\': out += '\\'; out += c; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default: out += c;
    }
  }
  out += ')';
}

// A PDF name: bytes outside the printable range, and delimiters, as #xx.
std::string PdfName(std::string_view text) {
  static constexpr std::string_view kDelimiters = "()<>[]{}/%#";
  std::string out = "/";
  for (unsigned char c : text) {
    // For example, a space becomes #20 and a slash becomes #2F.
    if (c < 0x21 || c > 0x7E || kDelimiters.find(c) != std::string_view::npos) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "#%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// FNV-1a over a picture's pixels and size: pictures drawn again are found.
uint64_t PictureHash(const uint32_t* argb, int w, int h) {
  // These are the 64-bit FNV offset basis and prime. Each step mixes a whole 32-bit pixel rather
  // than a single byte.
  uint64_t hash = 1469598103934665603ull;
  auto mix = [&](uint64_t v) {
    hash ^= v;
    hash *= 1099511628211ull;
  };
  mix(static_cast<uint64_t>(w));
  mix(static_cast<uint64_t>(h));
  const size_t n = static_cast<size_t>(w) * h;
  for (size_t i = 0; i < n; ++i) mix(argb[i]);
  return hash;
}

}  // namespace

PageDocument::PageDocument() : file_(std::make_unique<PdfFile>()) {}

Result<std::unique_ptr<PageDocument>> PageDocument::Create(
    const std::string& path, const PrintableArea& area, bool landscape) {
  std::unique_ptr<PageDocument> doc(new PageDocument());
  doc->area_ = area;
  doc->landscape_ = landscape;
  // Marking the document finished keeps the destructor from running Finish on a file that never
  // opened.
  if (!doc->file_->Open(path).ok()) {
    doc->finished_ = true;
    return IoError("cannot write " + path);
  }
  // These three numbers are reserved before any page, so page objects can name the page tree as
  // parent before it is written.
  doc->catalog_ = doc->file_->Reserve();
  doc->info_ = doc->file_->Reserve();
  doc->page_tree_ = doc->file_->Reserve();
  doc->BeginPage();
  // The default font is applied so face_ and the size are set before the first draw.
  doc->SetFont(FontSpec());
  return doc;
}

PageDocument::~PageDocument() {
  if (!finished_) (void)Finish();
}

void PageDocument::BeginPage() {
  content_.clear();
  page_fonts_.clear();
  page_images_.clear();
  // Device pixels from the printable origin, y downwards.
  double h = HmmToPt(landscape_ ? area_.width : area_.length);
  const double left = HmmToPt(landscape_ ? area_.top : area_.left);
  const double top = HmmToPt(landscape_ ? area_.right : area_.top);
  Num(content_, kPointsPerPixel);
  content_ += "0 0 ";
  Num(content_, -kPointsPerPixel);
  Num(content_, left);
  Num(content_, h - top);
  content_ += "cm\n";
  // Each content stream starts in black, so a colour set on an earlier page must be set again.
  if (colour_ != std::array<int, 3>{0, 0, 0}) AppendColour();
}

void PageDocument::EndPage() {
  const int contents = file_->Reserve();
  file_->Stream(contents, "", content_);
  // The MediaBox swaps width and length in landscape to match the page's orientation.
  double w = HmmToPt(area_.width), h = HmmToPt(area_.length);
  if (landscape_) std::swap(w, h);
  std::string page = "<< /Type /Page /Parent " + std::to_string(page_tree_) +
                     " 0 R /MediaBox [0 0 ";
  Num(page, w);
  PdfFile::AppendNumber(page, h);
  page += "] /Contents " + std::to_string(contents) + " 0 R /Resources <<";
  if (!page_fonts_.empty()) {
    page += " /Font <<";
    // Resource names F<slot+1> and I<slot+1> match those handed out by FontResource and
    // ImageResource. The font objects were reserved in FontSlot and are written later by Finish.
    for (size_t f : page_fonts_)
      page += " /F" + std::to_string(f + 1) + " " +
              std::to_string(fonts_[f].number) + " 0 R";
    page += " >>";
  }
  if (!page_images_.empty()) {
    page += " /XObject <<";
    for (size_t i : page_images_)
      page += " /I" + std::to_string(i + 1) + " " +
              std::to_string(images_[i].number) + " 0 R";
    page += " >>";
  }
  page += " >> >>";
  const int number = file_->Reserve();
  file_->Object(number, page);
  page_objects_.push_back(number);
  // A page that grew the buffer beyond 1 MiB releases it, so one large page does not hold memory
  // for the rest of the document.
  if (content_.capacity() > (1u << 20)) std::string().swap(content_);
}

int PageDocument::width() const {
  const int paper = landscape_ ? area_.length : area_.width;
  const int margins =
      landscape_ ? area_.top + area_.bottom : area_.left + area_.right;
  // Truncated to whole pixels: A4 portrait with no margins gives 21000 / 2540 * 600 = 4960.6, so
  // 4960.
  return static_cast<int>(HmmToPx(paper - margins));
}

int PageDocument::height() const {
  const int paper = landscape_ ? area_.width : area_.length;
  const int margins =
      landscape_ ? area_.left + area_.right : area_.top + area_.bottom;
  return static_cast<int>(HmmToPx(paper - margins));
}

int PageDocument::top_offset() const {
  return static_cast<int>(HmmToPx(landscape_ ? area_.right : area_.top));
}

void PageDocument::ApplyFont() {
  // A weight of 600 or more selects the bold face.
  auto face = CachedPdfFont(Face(font_.name), font_.weight >= 600, font_.italic);
  if (!face.ok()) {
    // Only the first failure is kept. With face_ null, Advance returns 0 and DrawText draws
    // nothing.
    if (error_.ok()) error_ = face.status();
    face_ = nullptr;
    ascent_ = descent_ = 0;
    return;
  }
  face_ = *face;
  // A 12-point font is 12 * 600 / 72 = 100 pixels.
  size_ = font_.points * kDpi / 72.0;
  ascent_ = face_->ascent * size_ / face_->units_per_em;
  descent_ = face_->descent * size_ / face_->units_per_em;
}

void PageDocument::SetFont(const FontSpec& font) {
  font_ = font;
  // scale_x_ is reset first so Advance("0") below measures the unstretched face.
  scale_x_ = 1;
  ApplyFont();
  if (font_.pitch > 0) {
    const double zero = Advance("0");
    // For pitch 10, the cell is 60 pixels; if the face's zero is 55 pixels wide, the stretch is 60
    // / 55. Condensing multiplies on top of that.
    if (zero > 0) scale_x_ = (kDpi / font_.pitch) / zero;
  }
  if (font_.condense > 0) scale_x_ *= font_.condense;
}

double PageDocument::Advance(std::string_view cp850) const {
  if (face_ == nullptr) return 0;
  long units = 0;
  // Each byte indexes the face's width table, in font units.
  for (unsigned char c : cp850) units += face_->width[c];
  return units * size_ * scale_x_ / face_->units_per_em;
}

void PageDocument::AppendColour() {
  // Colour components 0..255 become 0..1 for the rg fill operator.
  for (int c : colour_) Num(content_, c / 255.0);
  content_ += "rg\n";
}

void PageDocument::SetColor(int red, int green, int blue) {
  // The colour is kept so BeginPage can set it again on the next page.
  colour_ = {red, green, blue};
  AppendColour();
}

int PageDocument::CharWidth() const {
  // Pitch 10 gives a 60-pixel cell. Without a pitch, the width of 0 is used, including any
  // condensing.
  if (font_.pitch > 0) return static_cast<int>(kDpi / font_.pitch);
  return static_cast<int>(Advance("0"));
}

int PageDocument::CharHeight() const {
  return static_cast<int>(ascent_ + descent_);
}

double PageDocument::TextWidth(std::string_view cp850) const {
  return Advance(cp850);
}

double PageDocument::DrawText(double x, double y, std::string_view cp850) {
  const double advance = Advance(cp850);
  if (face_ == nullptr) return advance;
  // y is the text's bottom edge, and the text matrix places the baseline, so the baseline is
  // raised by the descent.
  const double baseline = y - descent_;
  const size_t slot = FontSlot(face_);
  // The codes are marked so Finish keeps their glyphs in the subset.
  for (unsigned char c : cp850) fonts_[slot].used[c] = true;
  content_ += "BT /";
  content_ += FontResource(slot);
  // The font size is 1 in Tf, and the real size goes into the text matrix. Its -size_ flips glyphs
  // upright again under the page's y-down matrix.
  content_ += " 1 Tf ";
  Num(content_, size_ * scale_x_);
  content_ += "0 0 ";
  Num(content_, -size_);
  Num(content_, x);
  Num(content_, baseline);
  content_ += "Tm ";
  AppendLiteral(content_, cp850);
  content_ += "Tj ET\n";
  if (font_.underline) {
    // The thickness is 1/16 of the size in pixels, at least 1: 12 points gives 6.25. The bar
    // starts one thickness below the baseline.
    const double thick = std::max(1.0, font_.points * kDpi / 72.0 / 16);
    FillRect(x, baseline + thick, advance, thick);
  }
  return advance;
}

void PageDocument::FillRect(double x, double y, double width, double height) {
  Num(content_, x);
  Num(content_, y);
  Num(content_, width);
  Num(content_, height);
  // The fill uses the current colour. With y downwards, a positive height extends down the page.
  content_ += "re f\n";
}

int PageDocument::AddPicture(const uint32_t* argb, int w, int h) {
  if (w <= 0 || h <= 0) return -1;
  const uint64_t hash = PictureHash(argb, w, h);
  size_t slot = 0;
  // A picture is the same as an earlier one only if its hash, width and height all match. The
  // answer is the slot index, not the object number.
  while (slot < images_.size() &&
         !(images_[slot].hash == hash && images_[slot].width == w &&
           images_[slot].height == h))
    ++slot;
  if (slot == images_.size())
    images_.push_back({hash, w, h, WriteImage(argb, w, h)});
  return static_cast<int>(slot);
}

void PageDocument::DrawPicture(int picture, double x, double y, double width,
                               double height) {
  if (picture < 0 || static_cast<size_t>(picture) >= images_.size() ||
      width <= 0 || height <= 0)
    return;
  const std::string name = ImageResource(picture);
  // An image fills the unit square. The matrix [width 0 0 -height x y+height] puts its top row at
  // y, and q/Q keep this cm from affecting later drawing.
  content_ += "q ";
  Num(content_, width);
  content_ += "0 0 ";
  Num(content_, -height);
  Num(content_, x);
  Num(content_, y + height);
  content_ += "cm /" + name + " Do Q\n";
}

void PageDocument::DrawPixels(const uint32_t* argb, int w, int h, double x,
                              double y, double width, double height) {
  // Checking the rectangle first keeps an empty draw from hashing or writing the pixels.
  if (width <= 0 || height <= 0) return;
  DrawPicture(AddPicture(argb, w, h), x, y, width, height);
}

size_t PageDocument::FontSlot(const PdfFont* font) {
  size_t slot = 0;
  while (slot < fonts_.size() && fonts_[slot].font != font) ++slot;
  if (slot == fonts_.size()) fonts_.push_back({font, file_->Reserve(), {}});
  return slot;
}

std::string PageDocument::FontResource(size_t slot) {
  if (std::find(page_fonts_.begin(), page_fonts_.end(), slot) ==
      page_fonts_.end())
    page_fonts_.push_back(slot);
  return "F" + std::to_string(slot + 1);
}

void PageDocument::WriteFont(const FontObject& object) {
  const PdfFont& font = *object.font;
  const int descriptor = file_->Reserve();
  const int to_unicode = file_->Reserve();
  const bool cff = font.outlines == PdfFont::Outlines::kCff;
  std::string program_ref;
  UsedCodes used;
  for (int c = 0; c < 256; ++c) used[c] = object.used[c];
  // The subset holds only the codes marked in every DrawText of the document.
  auto program = SubsetPdfFont(font, used);
  if (program.ok()) {
    const int number = file_->Reserve();
    if (cff) {
      // CFF outlines are embedded as an OpenType FontFile3, and TrueType as FontFile2 with its
      // length.
      file_->Stream(number, " /Subtype /OpenType", *program);
      program_ref = " /FontFile3 " + std::to_string(number) + " 0 R";
    } else {
      file_->Stream(number, " /Length1 " + std::to_string(program->size()),
                    *program);
      program_ref = " /FontFile2 " + std::to_string(number) + " 0 R";
    }
  } else if (error_.ok()) {
    // A failed subset still gets its font dictionaries, without a program reference, and the first
    // error is kept for Finish.
    error_ = program.status();
  }
  file_->Stream(to_unicode, "", ToUnicodeCMap());
  // This scales font units to the PDF's thousandths of an em; for example, 2048 units per em gives
  // 0.488.
  const double em = 1000.0 / font.units_per_em;
  // A subset's name: six capitals drawn from the face's name and the codes
  // it holds, then "+".
  uint32_t h = 2166136261u;
  for (char c : font.postscript_name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  for (int c = 0; c < 256; ++c)
    if (object.used[c]) h = (h ^ static_cast<uint32_t>(c)) * 16777619u;
  std::string name;
  // The tag is six base-26 letters of an FNV-1a hash over the name and the codes used, so
  // different subsets of one face get different tags.
  for (int i = 0; i < 6; ++i, h /= 26) name += static_cast<char>('A' + h % 26);
  name += "+" + font.postscript_name;
  int flags = 4;  // symbolic: codes go through the font's own map
  if (font.fixed_pitch) flags |= 1;
  if (font.italic_angle != 0) flags |= 64;
  std::string d = "<< /Type /FontDescriptor /FontName /" + name +
                  " /Flags " + std::to_string(flags) + " /FontBBox [";
  for (int v : font.bbox) Num(d, v * em);
  d += "] /ItalicAngle ";
  Num(d, font.italic_angle);
  d += "/Ascent ";
  Num(d, font.ascent * em);
  d += "/Descent ";
  // The face's descent is a positive distance, and PDF wants it negative.
  Num(d, -font.descent * em);
  d += "/CapHeight ";
  Num(d, font.cap_height * em);
  d += "/StemV 80" + program_ref + " >>";
  file_->Object(descriptor, d);
  std::string f = std::string("<< /Type /Font /Subtype /") +
                  (cff ? "Type1" : "TrueType") + " /BaseFont /" + name +
                  " /FirstChar 0 /LastChar 255 /Widths [";
  for (int w : font.width) Num(f, w * em);
  f += "]";
  // CFF glyphs are selected by name: each code drawn names its glyph.
  if (cff) {
    f += " /Encoding << /Type /Encoding /Differences [";
    // Only used codes with a glyph name get an entry in the Differences array.
    for (int c = 0; c < 256; ++c)
      if (used[c] && !font.glyph_name[c].empty())
        f += " " + std::to_string(c) + " " + PdfName(font.glyph_name[c]);
    f += " ] >>";
  }
  f += " /FontDescriptor " + std::to_string(descriptor) +
       " 0 R /ToUnicode " + std::to_string(to_unicode) + " 0 R >>";
  file_->Object(object.number, f);
}

std::string PageDocument::ImageResource(int picture) {
  const size_t slot = static_cast<size_t>(picture);
  if (std::find(page_images_.begin(), page_images_.end(), slot) ==
      page_images_.end())
    page_images_.push_back(slot);
  return "I" + std::to_string(slot + 1);
}

// A picture of premultiplied ARGB pixels: its colours, and its alpha as a
// soft mask when any pixel is not opaque.
int PageDocument::WriteImage(const uint32_t* argb, int w, int h) {
  const size_t n = static_cast<size_t>(w) * h;
  std::string rgb, alpha;
  rgb.reserve(n * 3);
  alpha.reserve(n);
  bool opaque = true;
  for (size_t i = 0; i < n; ++i) {
    const uint32_t p = argb[i];
    const unsigned a = p >> 24;
    auto channel = [&](int shift) {
      unsigned v = (p >> shift) & 0xFF;
      // This undoes premultiplication: a = 128 and v = 64 give 127, capped at 255. A transparent
      // pixel keeps its channels as stored.
      if (a != 0 && a != 255) v = std::min(255u, v * 255 / a);
      return static_cast<char>(v);
    };
    rgb += channel(16);
    rgb += channel(8);
    rgb += channel(0);
    alpha += static_cast<char>(a);
    opaque = opaque && a == 255;
  }
  const std::string size = " /Width " + std::to_string(w) + " /Height " +
                           std::to_string(h) + " /BitsPerComponent 8";
  std::string dict = " /Type /XObject /Subtype /Image" + size +
                     " /ColorSpace /DeviceRGB /Interpolate true";
  if (!opaque) {
    // The mask is reserved and written first so the image dictionary can name it.
    const int mask = file_->Reserve();
    file_->Stream(mask,
                  " /Type /XObject /Subtype /Image" + size +
                      " /ColorSpace /DeviceGray",
                  alpha);
    dict += " /SMask " + std::to_string(mask) + " 0 R";
  }
  const int number = file_->Reserve();
  file_->Stream(number, dict, rgb);
  return number;
}

void PageDocument::NextPage(bool landscape) {
  // The current page is closed in its old orientation before landscape_ changes.
  EndPage();
  landscape_ = landscape;
  ++pages_;
  BeginPage();
}

Status PageDocument::Finish() {
  if (finished_) return Status::Ok();
  // Setting finished_ first keeps a second call, or the destructor, from writing the document
  // twice.
  finished_ = true;
  EndPage();
  // Fonts are written after the last page so each subset holds every code drawn.
  for (const FontObject& font : fonts_) WriteFont(font);
  std::string kids;
  for (int p : page_objects_) kids += std::to_string(p) + " 0 R ";
  file_->Object(page_tree_, "<< /Type /Pages /Kids [" + kids + "] /Count " +
                                std::to_string(page_objects_.size()) + " >>");
  file_->Object(catalog_, "<< /Type /Catalog /Pages " +
                              std::to_string(page_tree_) + " 0 R >>");
  file_->Object(info_, "<< /Creator (Vendarim) /Producer (Vendarim) >>");
  Status st = file_->Close(catalog_, info_);
  // A face that could not be used reports ahead of the close status.
  if (!error_.ok()) return IoError("PDF: " + error_.message());
  return st;
}

}  // namespace vendarim::page
