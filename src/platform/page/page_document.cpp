#include "page/page_document.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "base/cp850.h"

namespace vendarim::page {
namespace {

constexpr double kPointsPerPixel = 72.0 / PageDocument::kDpi;

// Hundredths of a millimetre to device pixels.
double HmmToPx(int hmm) { return hmm / 2540.0 * PageDocument::kDpi; }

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

}  // namespace

Result<std::unique_ptr<PageDocument>> PageDocument::Create(
    const std::string& path, const PrintableArea& area, bool landscape) {
  std::unique_ptr<PageDocument> doc(new PageDocument());
  doc->area_ = area;
  doc->landscape_ = landscape;
  double w = area.width / 2540.0 * 72, h = area.length / 2540.0 * 72;
  if (landscape) std::swap(w, h);
  doc->surface_ = cairo_pdf_surface_create(path.c_str(), w, h);
  if (cairo_surface_status(doc->surface_) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(doc->surface_);
    doc->surface_ = nullptr;
    return IoError("cannot write " + path);
  }
  cairo_pdf_surface_set_metadata(doc->surface_, CAIRO_PDF_METADATA_CREATOR,
                                 "Vendarim");
  doc->cr_ = cairo_create(doc->surface_);
  doc->SizePage();
  doc->SetFont(FontSpec());
  return doc;
}

PageDocument::~PageDocument() {
  if (cr_) cairo_destroy(cr_);
  if (surface_) cairo_surface_destroy(surface_);
}

void PageDocument::SizePage() {
  double w = area_.width / 2540.0 * 72, h = area_.length / 2540.0 * 72;
  if (landscape_) std::swap(w, h);
  cairo_pdf_surface_set_size(surface_, w, h);
  cairo_identity_matrix(cr_);
  // Device pixels from the printable origin.
  const double left = landscape_ ? area_.top : area_.left;
  const double top = landscape_ ? area_.right : area_.top;
  cairo_translate(cr_, left / 2540.0 * 72, top / 2540.0 * 72);
  cairo_scale(cr_, kPointsPerPixel, kPointsPerPixel);
}

int PageDocument::width() const {
  const int paper = landscape_ ? area_.length : area_.width;
  const int margins =
      landscape_ ? area_.top + area_.bottom : area_.left + area_.right;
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
  const char* face = Face(font_.name);
  cairo_select_font_face(
      cr_, face,
      font_.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
      font_.weight >= 600 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  const double px = font_.points * kDpi / 72.0;
  cairo_matrix_t m;
  cairo_matrix_init_scale(&m, px * scale_x_, px);
  cairo_set_font_matrix(cr_, &m);
  cairo_font_extents_t fe;
  cairo_font_extents(cr_, &fe);
  ascent_ = fe.ascent;
  descent_ = fe.descent;
  // Every character of the monospaced face has the advance of "0".
  monospaced_ = std::string_view(face) == "Liberation Mono";
  cell_ = 0;
  if (monospaced_) {
    cairo_text_extents_t e;
    cairo_text_extents(cr_, "0", &e);
    cell_ = e.x_advance;
  }
}

void PageDocument::SetFont(const FontSpec& font) {
  font_ = font;
  scale_x_ = 1;
  ApplyFont();
  if (font_.pitch > 0) {
    cairo_text_extents_t e;
    cairo_text_extents(cr_, "0", &e);
    if (e.x_advance > 0) scale_x_ = (kDpi / font_.pitch) / e.x_advance;
  }
  if (font_.condense > 0) scale_x_ *= font_.condense;
  if (scale_x_ != 1) ApplyFont();
}

double PageDocument::Advance(const std::string& utf8) const {
  if (monospaced_) {
    size_t chars = 0;
    for (unsigned char c : utf8) chars += (c & 0xC0) != 0x80;
    return chars * cell_;
  }
  cairo_text_extents_t e;
  cairo_text_extents(cr_, utf8.c_str(), &e);
  return e.x_advance;
}

void PageDocument::SetColor(int red, int green, int blue) {
  cairo_set_source_rgb(cr_, red / 255.0, green / 255.0, blue / 255.0);
}

int PageDocument::CharWidth() const {
  if (font_.pitch > 0) return static_cast<int>(kDpi / font_.pitch);
  cairo_text_extents_t e;
  cairo_text_extents(cr_, "0", &e);
  return static_cast<int>(e.x_advance);
}

int PageDocument::CharHeight() const {
  return static_cast<int>(ascent_ + descent_);
}

double PageDocument::TextWidth(std::string_view cp850) const {
  return Advance(base::Cp850ToUtf8(cp850));
}

double PageDocument::DrawText(double x, double y, std::string_view cp850) {
  const std::string utf8 = base::Cp850ToUtf8(cp850);
  const double advance = Advance(utf8);
  const double baseline = y - descent_;
  cairo_move_to(cr_, x, baseline);
  cairo_show_text(cr_, utf8.c_str());
  if (font_.underline) {
    const double thick = std::max(1.0, font_.points * kDpi / 72.0 / 16);
    cairo_rectangle(cr_, x, baseline + thick, advance, thick);
    cairo_fill(cr_);
  }
  return advance;
}

void PageDocument::FillRect(double x, double y, double width, double height) {
  cairo_rectangle(cr_, x, y, width, height);
  cairo_fill(cr_);
}

void PageDocument::DrawPixels(const uint32_t* argb, int w, int h, double x,
                              double y, double width, double height) {
  if (w <= 0 || h <= 0 || width <= 0 || height <= 0) return;
  cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_surface_flush(img);
  unsigned char* data = cairo_image_surface_get_data(img);
  const int stride = cairo_image_surface_get_stride(img);
  for (int row = 0; row < h; ++row) {
    std::copy(
        argb + static_cast<size_t>(row) * w,
        argb + static_cast<size_t>(row + 1) * w,
        reinterpret_cast<uint32_t*>(data + static_cast<size_t>(row) * stride));
  }
  cairo_surface_mark_dirty(img);
  cairo_save(cr_);
  cairo_translate(cr_, x, y);
  cairo_scale(cr_, width / w, height / h);
  cairo_set_source_surface(cr_, img, 0, 0);
  cairo_paint(cr_);
  cairo_restore(cr_);
  cairo_surface_destroy(img);
}

void PageDocument::NextPage(bool landscape) {
  cairo_show_page(cr_);
  landscape_ = landscape;
  ++pages_;
  SizePage();
}

Status PageDocument::Finish() {
  if (finished_) return Status::Ok();
  finished_ = true;
  cairo_show_page(cr_);
  cairo_destroy(cr_);
  cr_ = nullptr;
  cairo_surface_finish(surface_);
  const cairo_status_t st = cairo_surface_status(surface_);
  cairo_surface_destroy(surface_);
  surface_ = nullptr;
  if (st != CAIRO_STATUS_SUCCESS)
    return IoError(std::string("PDF: ") + cairo_status_to_string(st));
  return Status::Ok();
}

}  // namespace vendarim::page
