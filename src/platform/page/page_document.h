#pragma once
// A PDF document drawn page by page with cairo, addressed in device pixels of
// a fixed virtual printer resolution (kDpi = 600 pixels per inch on both
// axes; see docs/printing.md).
//
// Geometry: the origin is the top-left corner of the printable area (the
// paper less the hardware margins of the destination); text is placed by its
// bottom edge, as a character printer's line is. Fonts are named as the
// reports name them and drawn with the metric-compatible Liberation faces
// (Courier New, Lucida Console -> Liberation Mono; Arial, Verdana ->
// Liberation Sans; Times New Roman -> Liberation Serif; others -> Liberation
// Sans). A pitch of n characters per inch stretches the face so that its
// average character is 1/n inch wide.
//
// Contract:
//  - Create writes to `path` (normally a fresh file in the temporary
//    folder); failure: IoError when cairo cannot open it. The first page is
//    open after Create.
//  - Text arrives in code page 850 and is converted at this edge.
//  - Finish closes the document; its Status tells whether the file was
//    written completely. After Finish no drawing call is allowed.
//  - Not thread-safe; one job at a time per object.

#include <memory>
#include <string>
#include <string_view>

#include "base/status.h"
#include "page/destinations.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace vendarim::page {

struct FontSpec {
  std::string name = "COURIER NEW";
  double points = 12;
  double pitch = 10;  // characters per inch; 0 keeps the face's own widths
  int weight = 0;     // 0 normal, >= 600 bold
  bool italic = false;
  bool underline = false;
  // Horizontal squeeze on top of the pitch (1 keeps the widths; 0.5 prints
  // every character at half its width): a line too wide for the page is
  // printed condensed to fit.
  double condense = 1;
};

class PageDocument {
 public:
  static constexpr int kDpi = 600;

  static Result<std::unique_ptr<PageDocument>> Create(const std::string& path,
                                                      const PrintableArea& area,
                                                      bool landscape);
  ~PageDocument();
  PageDocument(const PageDocument&) = delete;
  PageDocument& operator=(const PageDocument&) = delete;

  // Printable area of the current page, in device pixels.
  int width() const;
  int height() const;
  // Top hardware margin of the current orientation, in device pixels.
  int top_offset() const;
  int page_count() const { return pages_; }

  void SetFont(const FontSpec& font);
  const FontSpec& font() const { return font_; }
  void SetColor(int red, int green, int blue);
  // Character cell of the current font: width 1/pitch inch (or the average
  // width), height ascent + descent; whole pixels.
  int CharWidth() const;
  int CharHeight() const;
  double TextWidth(std::string_view cp850) const;
  // Draws text with its bottom edge on y; returns the width drawn.
  double DrawText(double x, double y, std::string_view cp850);
  void FillRect(double x, double y, double width, double height);
  // Draws a picture stretched into the rectangle.
  void DrawPixels(const uint32_t* argb, int w, int h, double x, double y,
                  double width, double height);

  // Ends the current page and opens the next one in the given orientation.
  void NextPage(bool landscape);
  Status Finish();

 private:
  PageDocument() = default;
  void ApplyFont();
  void SizePage();
  // Width of a UTF-8 text in the current font.
  double Advance(const std::string& utf8) const;

  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  PrintableArea area_;
  bool landscape_ = false;
  FontSpec font_;
  double scale_x_ = 1;  // pitch stretch and condensing
  bool monospaced_ = false;
  double cell_ = 0;        // advance of every character of a monospaced face
  double ascent_ = 0, descent_ = 0;
  int pages_ = 1;
  bool finished_ = false;
};

}  // namespace vendarim::page
