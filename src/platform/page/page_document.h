#pragma once
// A PDF document drawn page by page, addressed in device pixels of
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
// The faces are embedded, cut to the characters the document drew (so a
// document reads the same on any machine); text is written as code page 850
// bytes with a map back to Unicode, so text extraction reads what was drawn.
//
// Contract:
//  - Create writes to `path` (normally a fresh file in the temporary
//    folder); failure: IoError when it cannot be created. The first page is
//    open after Create.
//  - Each page goes into the file when the next one opens: memory does not
//    grow with the document's length (a picture drawn again, such as a logo
//    on every page, is written once; AddPicture hands it out for drawing).
//  - Text arrives in code page 850 and is converted at this edge.
//  - Finish writes the faces and closes the document; its Status tells
//    whether the file was written completely (a failed write, or a face that
//    could not be found or embedded). After Finish no drawing call is
//    allowed; a document destroyed unfinished is finished first.
//  - Not thread-safe; one job at a time per object.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "page/destinations.h"

namespace vendarim::page {

class PdfFile;
struct PdfFont;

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
  // A picture of w by h premultiplied ARGB pixels, written into the file
  // once: the answer names it for DrawPicture. The same pixels added again
  // (another file with the same picture) get the same answer. The pixels are
  // read during the call only; each call reads every pixel, so a caller
  // that draws a picture on many pages adds it once and keeps the answer.
  // -1 for an empty picture.
  int AddPicture(const uint32_t* argb, int w, int h);
  // Draws an added picture stretched into the rectangle; -1 draws nothing.
  void DrawPicture(int picture, double x, double y, double width,
                   double height);
  // AddPicture and DrawPicture in one call.
  void DrawPixels(const uint32_t* argb, int w, int h, double x, double y,
                  double width, double height);

  // Ends the current page and opens the next one in the given orientation.
  void NextPage(bool landscape);
  Status Finish();

 private:
  struct FontObject {
    const PdfFont* font;
    int number;
    // The codes drawn in it, for its program (a byte each: marking them is
    // a plain store for every character drawn).
    std::array<bool, 256> used;
  };
  struct ImageObject {
    uint64_t hash;
    int width, height;
    int number;
  };

  PageDocument();
  void ApplyFont();
  // Opens and closes the current page's content.
  void BeginPage();
  void EndPage();
  // Width of a code page 850 text in the current font, device pixels.
  double Advance(std::string_view cp850) const;
  // The document's slot of a font (its object number reserved at the first
  // use; the font itself is written by Finish, cut to the codes drawn), and
  // the resource names of a font slot and a picture on the current page.
  size_t FontSlot(const PdfFont* font);
  std::string FontResource(size_t slot);
  std::string ImageResource(int picture);
  void WriteFont(const FontObject& font);
  int WriteImage(const uint32_t* argb, int w, int h);
  void AppendColour();

  std::unique_ptr<PdfFile> file_;
  PrintableArea area_;
  bool landscape_ = false;
  FontSpec font_;
  const PdfFont* face_ = nullptr;
  double size_ = 0;     // font size in device pixels
  double scale_x_ = 1;  // pitch stretch and condensing
  double ascent_ = 0, descent_ = 0;
  std::array<int, 3> colour_ = {0, 0, 0};
  int pages_ = 1;
  bool finished_ = false;
  Status error_;  // a face that could not be used
  // The document's objects.
  int catalog_ = 0, info_ = 0, page_tree_ = 0;
  std::vector<int> page_objects_;
  std::vector<FontObject> fonts_;
  std::vector<ImageObject> images_;
  // The current page.
  std::string content_;
  std::vector<size_t> page_fonts_, page_images_;
};

}  // namespace vendarim::page
