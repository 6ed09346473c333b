/*
 * Draws the engine's print lines onto a graphic page document or into a dot-matrix byte stream.
 * RunLoop pulls lines from a LineSource, turns a form feed into a page end whose remaining text
 * becomes the next line, and passes each line to PrintLine, which splits it into plain text, table
 * tokens and object tokens for the Target. GraphicTarget keeps pen, font, colour and alignment
 * state, opens pages only when something is drawn, and measures a line first to condense it.
 * DotMatrixTarget turns tokens into escape sequences and moves the head with spaces, CR, LF and
 * form feeds.
 */
#include "print/engine_render.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "base/text.h"
#include "base/cp850.h"
#include "page/barcode.h"
#include "page/bitmap.h"

namespace vendarim::print {
namespace {

constexpr int kDpi = page::PageDocument::kDpi;

// Markers take no column, so they are removed before the text is measured or drawn.
std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == kLineStartMarker) continue;  // zero-width
    out += c;
  }
  return UnescapeData(out);
}

// An empty line counts as blank as well.
bool IsBlank(std::string_view line) {
  for (char c : line) {
    if (c != ' ' && c != kLineStartMarker) return false;
  }
  return true;
}

std::string_view RightTrim(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == kLineStartMarker))
    s.remove_suffix(1);
  return s;
}

// One back end of the print loop.
class Target {
 public:
  virtual ~Target() = default;
  // For each printed line RunLoop calls AdvanceLine, BeginLine, the PrintLine calls, then
  // PastLastRow, and EndPage when the page is over.
  virtual void AdvanceLine() = 0;
  virtual void PrintPiece(std::string_view text) = 0;
  virtual void TableToken(int row, std::string_view written) = 0;
  virtual void Object(std::string_view token) = 0;
  // Called before the text of each printed line.
  virtual void BeginLine(std::string_view) {}
  virtual bool PastLastRow() = 0;
  virtual void EndPage() = 0;
};

// Example: "AB[B]CD" gives PrintPiece("AB"), TableToken for "[B]", then PrintPiece("CD"). A
// bracket with no closing one takes the rest of the line as its token. Only the text after the
// last token is right-trimmed; text between tokens keeps its blanks.
void PrintLine(Target& t, std::string_view line) {
  std::string_view rest = line;
  while (true) {
    const size_t open = rest.find('[');
    if (open == std::string_view::npos) break;
    const size_t close = rest.find(']', open + 1);
    const std::string_view token = close == std::string_view::npos
                                       ? rest.substr(open)
                                       : rest.substr(open, close - open + 1);
    const bool object = IsObjectToken(token);
    const int row = object ? 0 : FindEngineToken(token);
    // An unknown bracketed text ends token handling: "x[XY]y" prints whole as one piece, brackets
    // included.
    if (!object && row == 0) break;  // the rest prints as text
    if (open > 0) t.PrintPiece(rest.substr(0, open));
    if (object) {
      t.Object(token);
    } else {
      t.TableToken(row, token);
    }
    rest = close == std::string_view::npos ? std::string_view()
                                           : rest.substr(close + 1);
  }
  rest = RightTrim(rest);
  if (!rest.empty()) t.PrintPiece(rest);
}

// Holds a reference, so the vector must outlive the source; Next hands out copies in order.
class ListSource : public LineSource {
 public:
  explicit ListSource(const std::vector<std::string>& lines) : lines_(lines) {}
  size_t count() const override { return lines_.size(); }
  bool Next(std::string* line) override {
    if (next_ >= lines_.size()) return false;
    *line = lines_[next_++];
    return true;
  }

 private:
  const std::vector<std::string>& lines_;
  size_t next_ = 0;
};

// progress gets the 1-based number of the line being started and the source's count.
void RunLoop(Target& t, LineSource& lines, const ProgressFn& progress) {
  size_t started = 0;
  const size_t all = lines.count();
  std::string current;
  while (lines.Next(&current)) {
    if (progress) progress(++started, all);
    while (true) {
      // A blank line only moves down a line; it neither prints nor checks for the page bottom.
      if (IsBlank(current)) {
        t.AdvanceLine();
        break;
      }
      bool page_end = false;
      std::string held;
      // A line beginning exactly with "[*]" neither advances nor prints, though the page-bottom
      // check below still runs.
      if (current.rfind("[*]", 0) != 0) {
        t.AdvanceLine();
        // Only the first form feed splits the line; the text after it, less carriage returns and
        // markers, waits as the next line on the new page, where a further form feed splits it
        // again.
        const size_t ff = current.find('\f');
        if (ff != std::string::npos) {
          page_end = true;
          for (char c : current.substr(ff + 1)) {
            if (c != '\r' && c != kLineStartMarker) held += c;
          }
          if (IsBlank(held)) held.clear();
          current.resize(ff);
        }
        t.BeginLine(current);
        PrintLine(t, current);
      }
      // The check runs after printing, so the line that passes the last row is still drawn on this
      // page.
      if (t.PastLastRow()) page_end = true;
      if (page_end) t.EndPage();
      if (held.empty()) break;
      current = std::move(held);
    }
  }
}

// The odd rows 75 to 87 open a pair; TableToken applies the row after an earlier opener before a
// new one.
bool IsOpener(int row) {
  return row == 75 || row == 77 || row == 79 || row == 81 || row == 83 ||
         row == 85 || row == 87;
}

// ---------------------------------------------------------------------------
// Object token arguments.

class ArgParser {
 public:
  // Reads a comma-separated argument list up to a closing character; braces nest a list. Example:
  // "'L.BMP',{,,40,30},7" gives text L.BMP, a list of two empty arguments then 40 and 30, and the
  // number 7.
  explicit ArgParser(std::string_view s) : s_(s) {}

  std::vector<ObjectArg> List(char close) {
    std::vector<ObjectArg> out;
    while (true) {
      Skip();
      if (pos_ >= s_.size()) return out;
      if (s_[pos_] == close) {
        ++pos_;
        // A closing character right after a comma adds one empty argument, so "{1,}" gives two
        // arguments while "{}" gives none.
        if (!out.empty() || had_comma_) out.push_back(ObjectArg());
        return out;
      }
      ObjectArg a = Value(close);
      Skip();
      if (pos_ < s_.size() && s_[pos_] == ',') {
        ++pos_;
        out.push_back(std::move(a));
        had_comma_ = true;
        continue;
      }
      out.push_back(std::move(a));
      Skip();
      if (pos_ < s_.size() && s_[pos_] == close) ++pos_;
      had_comma_ = false;
      return out;
    }
  }

 private:
  void Skip() {
    while (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
  }
  ObjectArg Value(char close) {
    ObjectArg a;
    if (pos_ >= s_.size()) return a;
    const char c = s_[pos_];
    // An argument with nothing before the comma or close stays default-constructed; Bmp and Cb
    // treat that as not given.
    if (c == ',' || c == close) return a;
    if (c == '\'' || c == '"') {
      // Text runs to the same quote character with no escapes; an unclosed quote takes the rest of
      // the list.
      const size_t end = s_.find(c, pos_ + 1);
      a.kind = ObjectArg::kText;
      a.text = std::string(s_.substr(pos_ + 1, end == std::string_view::npos
                                                   ? std::string_view::npos
                                                   : end - pos_ - 1));
      pos_ = end == std::string_view::npos ? s_.size() : end + 1;
      return a;
    }
    if (c == '{') {
      ++pos_;
      // The inner parser starts past the brace, and its position, left after the closing brace, is
      // added back.
      ArgParser inner(s_.substr(pos_));
      a.kind = ObjectArg::kList;
      a.list = inner.List('}');
      pos_ += inner.pos_;
      return a;
    }
    size_t end = pos_;
    while (end < s_.size() && s_[end] != ',' && s_[end] != close) ++end;
    std::string word = base::AllTrim(s_.substr(pos_, end - pos_));
    pos_ = end;
    std::string up = base::Upper(word);
    // .T. and .F. are logicals in any letter case; any other nonempty word goes through atof, so
    // "abc" becomes 0.
    if (up == ".T." || up == ".F.") {
      a.kind = ObjectArg::kLogical;
      a.logical = up == ".T.";
    } else if (!word.empty()) {
      a.kind = ObjectArg::kNumber;
      a.number = std::atof(word.c_str());
    }
    return a;
  }

  std::string_view s_;
  size_t pos_ = 0;
  bool had_comma_ = false;
};

// Indexes past the end give one shared default argument, so callers read any position without a
// size check.
const ObjectArg& ArgAt(const std::vector<ObjectArg>& args, size_t i) {
  static const ObjectArg kEmpty;
  return i < args.size() ? args[i] : kEmpty;
}

// Text arguments are read as numbers too: " 12 " gives 12; logicals, lists and empty text give
// fallback.
double NumberOf(const ObjectArg& a, double fallback) {
  if (a.kind == ObjectArg::kNumber) return a.number;
  if (a.kind == ObjectArg::kText) {
    const std::string t = base::AllTrim(a.text);
    if (!t.empty()) return std::atof(t.c_str());
  }
  return fallback;
}

// 25.4 mm gives exactly kDpi pixels; the result is rounded to the nearest pixel.
int MmToPixels(double mm) {
  return static_cast<int>(std::lround(mm * kDpi / 25.4));
}

// ---------------------------------------------------------------------------
// Graphic back end.

class GraphicTarget : public Target {
 public:
  // Starts in 12-point Courier New at the job's pitch, black, six lines per inch; margins are
  // counted in characters of this first font and turned into pixels once.
  GraphicTarget(page::PageDocument& doc, const JobSetup& setup, bool landscape,
                const AlertFn& alert)
      : doc_(doc), setup_(setup), landscape_(landscape), alert_(alert) {
    font_.name = "COURIER NEW";
    font_.points = 12;
    font_.pitch = setup.pitch;
    doc_.SetFont(font_);
    doc_.SetColor(0, 0, 0);
    line_height_ = kDpi / 6;
    bottom_raise_ = setup.margins.bottom * doc_.CharHeight();
    left_ = setup.margins.left * doc_.CharWidth();
    right_ = doc_.width() - setup.margins.right * doc_.CharWidth();
    TopOfPage();
  }

  // The number from the last duplex table token, 1 when none came.
  int sides() const { return sides_; }

  // Lines are advanced before their text, so a page's first text lands one line below the top
  // margin.
  void AdvanceLine() override {
    y_ += line_height_;
    x_ = left_;
  }

  // While measuring only the width is added and alignment is ignored. Right alignment puts the
  // piece's end at right_; centring uses (right_ - w) / 2, e.g. right_ 2000 and w 400 give x 800.
  void PrintPiece(std::string_view raw) override {
    const std::string text = Printable(raw);
    const double w = doc_.TextWidth(text);
    if (measuring_) {
      x_ += w;
      return;
    }
    OpenPage();
    if (align_ == 1) {
      x_ = right_ - w;
    } else if (align_ == 2) {
      x_ = (right_ - w) / 2;
    }
    x_ += doc_.DrawText(x_, y_ + baseline_shift_, text);
    text_since_token_ = true;
  }

  // An opener written exactly as the table's text, coming after another opener with text printed
  // in between, first applies the row after that earlier opener: 75, text, 77 applies 76 then 77.
  // Any other token ends the chain.
  void TableToken(int row, std::string_view written) override {
    const TokenRow& r = *TokenAt(row);
    const bool capital_opener = IsOpener(row) && written == r.text;
    if (capital_opener && last_opener_ != 0 && text_since_token_) {
      Apply(*TokenAt(last_opener_ + 1));
    }
    Apply(r);
    last_opener_ = capital_opener ? row : 0;
    text_since_token_ = false;
  }

  // Measuring applies only LS, CPI and FON, which change widths or the line height; pictures and
  // barcodes are left out. A missing, zero or negative number leaves LS and CPI unchanged; unknown
  // names do nothing.
  void Object(std::string_view token) override {
    last_opener_ = 0;
    text_since_token_ = false;
    const ObjectToken obj = ParseObjectToken(token);
    if (measuring_ && obj.name != "LS" && obj.name != "CPI" && obj.name != "FON")
      return;
    if (obj.name == "LS") {
      const double n = NumberOf(ArgAt(obj.args, 0), 0);
      // LS gives lines per inch: 8 sets the line height to kDpi / 8.
      if (n > 0) line_height_ = static_cast<int>(kDpi / n);
    } else if (obj.name == "CPI") {
      const double n = NumberOf(ArgAt(obj.args, 0), 0);
      if (n > 0) {
        font_.pitch = n;
        doc_.SetFont(font_);
      }
    } else if (obj.name == "FON") {
      const ObjectArg& name = ArgAt(obj.args, 0);
      if (name.kind == ObjectArg::kText) {
        font_.name = name.text;
        doc_.SetFont(font_);
      }
    } else if (obj.name == "BMP") {
      OpenPage();
      Bmp(obj.args);
    } else if (obj.name == "CB") {
      OpenPage();
      Cb(obj.args);
    }
  }

  // A line wider than the space between the left and right edges is
  // printed condensed to fit: measured first, then drawn squeezed.
  void BeginLine(std::string_view line) override {
    // Condensing lasts one line: each line starts at full width.
    if (font_.condense != 1) {
      font_.condense = 1;
      doc_.SetFont(font_);
    }
    const double room = right_ - left_;
    if (room <= 0 || !MayNotFit(line, room)) return;
    const double width = Measure(line);
    if (width > room) {
      // Example: 2000 pixels of room and a measured 2500 give a condense factor of 0.8.
      font_.condense = room / width;
      doc_.SetFont(font_);
    }
  }

  // Example: 3300 usable pixels at 50 per line make row 65 the last; y_ 3300 is row 66 and ends
  // the page, y_ 3250 does not.
  bool PastLastRow() override {
    const int last = LastRow(doc_.height() - bottom_raise_, line_height_);
    return y_ / line_height_ > last;
  }

  // The page ends at once; the next sheet is opened only when something is
  // drawn on it, so a job never ends with a page that holds nothing.
  void EndPage() override {
    page_pending_ = true;
    // The pen is put on the new page's first line before the sheet itself exists.
    TopOfPage();
  }

 private:
  // Opens the page a page end left pending.
  void OpenPage() {
    // page_pending_ starts false, so drawing before the first page end calls no NextPage.
    if (!page_pending_) return;
    page_pending_ = false;
    doc_.NextPage(landscape_);
    doc_.SetFont(font_);
  }

  void TopOfPage() {
    x_ = left_;
    y_ = 0;
    // The job's top margin is a count of lines advanced from the top.
    for (int i = 0; i < setup_.top_lines; ++i) AdvanceLine();
  }

  // False when even at the widest characters the line cannot pass `room`.
  static bool MayNotFit(std::string_view line, double room) {
    // Two fifths of an inch per raw character, tokens included: with 8 inches of room a line of 20
    // characters is not measured.
    constexpr double kWidestCharacter = kDpi / 5.0 * 2;
    return line.size() * kWidestCharacter > room;
  }

  // Width of a line's text as it would print, the state left as it was.
  double Measure(std::string_view line) {
    // The pen, font, colour, spacing, alignment and opener state are saved here and restored
    // below; font and colour go to the document again only when they changed.
    const page::FontSpec font = font_;
    const std::array<int, 3> colour = colour_;
    const int line_height = line_height_, shift = baseline_shift_;
    const int align = align_, opener = last_opener_;
    const bool text = text_since_token_;
    const double x = x_;
    // measuring_ keeps PrintPiece from drawing, Object from placing pictures or barcodes, and
    // duplex tokens from ending the page.
    measuring_ = true;
    x_ = left_;
    PrintLine(*this, line);
    const double width = x_ - left_;
    measuring_ = false;
    x_ = x;
    text_since_token_ = text;
    last_opener_ = opener;
    align_ = align;
    baseline_shift_ = shift;
    line_height_ = line_height;
    if (colour_ != colour) {
      colour_ = colour;
      doc_.SetColor(colour_[0], colour_[1], colour_[2]);
    }
    if (!(font_.name == font.name && font_.points == font.points &&
          font_.pitch == font.pitch && font_.weight == font.weight &&
          font_.italic == font.italic && font_.underline == font.underline)) {
      font_ = font;
      doc_.SetFont(font_);
    }
    return width;
  }

  void Apply(const TokenRow& r) {
    switch (r.action) {
      case GraphicAction::kPitch:
        font_.pitch = r.number;
        doc_.SetFont(font_);
        break;
      case GraphicAction::kLineSpacing:
        line_height_ = static_cast<int>(kDpi / r.number);
        break;
      case GraphicAction::kColor:
        doc_.SetColor(r.rgb[0], r.rgb[1], r.rgb[2]);
        colour_ = r.rgb;
        break;
      case GraphicAction::kAlign:
        align_ = static_cast<int>(r.number);
        break;
      case GraphicAction::kFont:
        font_.name = std::string(r.font);
        doc_.SetFont(font_);
        break;
      case GraphicAction::kStyle:
        // A style field below 0 leaves that attribute as it is.
        if (r.weight >= 0) font_.weight = r.weight;
        if (r.italic >= 0) font_.italic = r.italic == 1;
        if (r.underline >= 0) font_.underline = r.underline == 1;
        doc_.SetFont(font_);
        break;
      case GraphicAction::kDuplex:
        // Skipped while measuring because it ends the page.
        if (measuring_) break;
        sides_ = static_cast<int>(r.number);
        EndPage();
        break;
      case GraphicAction::kSuperscript:
      // Turning either on halves the point size and turning it off doubles it; superscript moves
      // up half a line and subscript down 5 percent, with 50-pixel lines -25 and +2 pixels.
      case GraphicAction::kSubscript: {
        const bool on = r.number != 0;
        const int shift = r.action == GraphicAction::kSuperscript
                              ? -(line_height_ / 2)
                              : line_height_ * 5 / 100;
        font_.points = on ? font_.points / 2 : font_.points * 2;
        baseline_shift_ += on ? shift : -shift;
        doc_.SetFont(font_);
        break;
      }
      default:
        break;
    }
  }

  // A bitmap file's picture in the document.
  struct Picture {
    int id = -1;  // in doc_; -1: the file could not be read
    int width = 0, height = 0;
  };

  // Arguments are file, a box {x, y, w, h}, a scale and a millimetre flag. Unset x and y mean the
  // pen and the top of the line, unset w and h the picture's own size. Example: {,,40,30},7
  // without the flag draws 280 by 210 pixels.
  void Bmp(const std::vector<ObjectArg>& args) {
    const ObjectArg& file = ArgAt(args, 0);
    const std::string path =
        file.kind == ObjectArg::kText ? base::AllTrim(file.text) : "";
    if (path.empty()) return;  // no logo configured: nothing on the page
    const Picture& bmp = PictureOf(path);
    // An unreadable file prints the text <img> at the pen instead.
    if (bmp.id < 0) {
      x_ += doc_.DrawText(x_, y_, "<img>");
      return;
    }
    const ObjectArg& box = ArgAt(args, 1);
    static const std::vector<ObjectArg> kNone;
    const std::vector<ObjectArg>& b =
        box.kind == ObjectArg::kList ? box.list : kNone;
    const double scale = NumberOf(ArgAt(args, 2), 0);
    const ObjectArg& mm_arg = ArgAt(args, 3);
    const bool mm = mm_arg.kind == ObjectArg::kLogical && mm_arg.logical;
    auto given = [&](size_t i) {
      return ArgAt(b, i).kind != ObjectArg::kEmpty;
    };
    double x = given(0)
                   ? (mm ? MmToPixels(NumberOf(b[0], 0)) : NumberOf(b[0], 0))
                   : x_;
    double y = given(1)
                   ? (mm ? MmToPixels(NumberOf(b[1], 0)) : NumberOf(b[1], 0))
                   : y_ - line_height_;  // the top of the line
    double w = given(2) ? NumberOf(b[2], 0) : bmp.width;
    double h = given(3) ? NumberOf(b[3], 0) : bmp.height;
    // With the millimetre flag the scale is ignored and only given values are converted; otherwise
    // the scale multiplies given and default sizes alike.
    if (mm) {
      w = given(2) ? MmToPixels(w) : w;
      h = given(3) ? MmToPixels(h) : h;
    } else if (scale != 0) {
      w *= scale;
      h *= scale;
    }
    doc_.DrawPicture(bmp.id, x, y, w, h);
  }

  // The bitmap file's picture in the document, read and added at its first
  // use in the job and kept for the job's other pages (a letterhead draws
  // its logo on every page); a file that cannot be read has id -1. A file
  // changed while the job runs keeps the picture of its first use.
  const Picture& PictureOf(const std::string& path) {
    // Keyed by the path as written after trimming, so two spellings of one file load twice.
    auto it = pictures_.find(path);
    if (it != pictures_.end()) return it->second;
    Picture p;
    auto bmp = page::LoadBitmap(path);
    if (bmp.ok()) {
      p.id = doc_.AddPicture(bmp->pixels.data(), bmp->width, bmp->height);
      p.width = bmp->width;
      p.height = bmp->height;
    }
    return pictures_.emplace(path, p).first->second;
  }

  // Arguments are code, position {x, y}, type (EAN13 when empty), width factor, human-readable
  // flag (on unless a logical turns it off), height factor, label, and at index 9 an option
  // choosing the encoder flags.
  void Cb(const std::vector<ObjectArg>& args) {
    const ObjectArg& code_arg = ArgAt(args, 0);
    std::string code;
    if (code_arg.kind == ObjectArg::kNumber) {
      char buf[64];
      // A numeric code is written with no decimals, so 789.0 becomes "789"; any other kind uses
      // its text, empty when none.
      std::snprintf(buf, sizeof buf, "%.0f", code_arg.number);
      code = buf;
    } else {
      code = code_arg.text;
    }
    const ObjectArg& pos = ArgAt(args, 1);
    double x = x_, y = y_;
    if (pos.kind == ObjectArg::kList) {
      if (ArgAt(pos.list, 0).kind != ObjectArg::kEmpty)
        x = NumberOf(pos.list[0], x);
      if (ArgAt(pos.list, 1).kind != ObjectArg::kEmpty)
        y = NumberOf(pos.list[1], y);
    }
    const ObjectArg& type_arg = ArgAt(args, 2);
    std::string type =
        type_arg.kind == ObjectArg::kText ? base::AllTrim(type_arg.text) : "";
    if (type.empty()) type = "EAN13";
    const double width_factor = NumberOf(ArgAt(args, 3), 1);
    const ObjectArg& hr = ArgAt(args, 4);
    const bool human = hr.kind == ObjectArg::kLogical ? hr.logical : true;
    const double height_factor = NumberOf(ArgAt(args, 5), 1);
    const ObjectArg& label_arg = ArgAt(args, 6);
    const std::string label =
        label_arg.kind == ObjectArg::kText ? label_arg.text : "";
    const std::string up = base::Upper(type);
    // CODABAR and CODE11 types default to option 4, others to 0; an option outside 0 to 5 gives
    // flags 0.
    int option =
        up.rfind("CODABAR", 0) == 0 || up.rfind("CODE11", 0) == 0 ? 4 : 0;
    if (ArgAt(args, 9).kind != ObjectArg::kEmpty)
      option = static_cast<int>(NumberOf(args[9], option));
    static constexpr int kFlags[] = {0, 1, 65, 129, 128, 64};
    const int flags = option >= 0 && option <= 5 ? kFlags[option] : 0;
    Barras(x, y, type, code, flags, label, height_factor, human, width_factor);
  }

  void Barras(double x, double y, const std::string& type,
              const std::string& code, int flags, const std::string& label,
              double height_factor, bool human, double width_factor) {
    // An encoding failure is passed to alert_ and nothing is drawn.
    auto symbol = page::EncodeBarcode(type, code, flags);
    if (!symbol.ok()) {
      if (alert_) alert_(symbol.status().message());
      return;
    }
    const std::string& kind = symbol->type;
    // unit sets the row height against the module width: with both factors 1 a linear row is 16 ×
    // 7.2 = 115.2 pixels, a PDF417 row 21.6, and DataMatrix and QR rows equal the 7.2-pixel module
    // so cells stay square.
    double unit = 16;
    if (kind == "PDF417") unit = 3;
    if (kind == "DATAMATRIX" || kind == "QRCODE") {
      unit = 1;
      height_factor = 1;
    }
    const double module = 7.2 * width_factor;
    const double row_height = unit * 7.2 * width_factor * height_factor;
    const double symbol_height = row_height * symbol->height;
    doc_.SetColor(0, 0, 0);
    // Each edge lands on a whole pixel plus a half, computed from the exact
    // module grid, so neighbouring modules meet without slivers between them.
    auto edge = [](double v) { return std::floor(v) + 0.5; };
    for (const page::BarcodeRect& m : symbol->modules) {
      // Example: x 100, module 7.2, a bar from m.x 3 to 4 has edges 121.6 and 128.8 snapped to
      // 121.5 and 128.5, a 7-pixel bar.
      const double x0 = edge(x + m.x * module);
      const double x1 = edge(x + (m.x + m.width) * module);
      const double y0 = edge(y + m.y * row_height);
      const double y1 = edge(y + (m.y + m.height) * row_height);
      doc_.FillRect(x0, y0, x1 - x0, y1 - y0);
    }
    // Bars are always black; the text colour is put back afterwards.
    doc_.SetColor(colour_[0], colour_[1], colour_[2]);
    const page::FontSpec kept = font_;
    const double p = font_.pitch > 0 ? font_.pitch : 10;
    page::FontSpec small = font_;
    small.points = 4;
    small.pitch = 17;
    small.weight = 0;
    small.italic = small.underline = false;
    // The label goes only on EAN8 and EAN13, at the symbol's top-left corner.
    if (!label.empty() && (kind == "EAN8" || kind == "EAN13")) {
      doc_.SetFont(small);
      doc_.DrawText(x, y, Printable(label));
    }
    if (human && !symbol->two_dimensional && !symbol->text.empty()) {
      doc_.SetFont(small);
      const std::string t = symbol->text;
      // Text sits one small-font character height below the bars.
      const double ty = y + symbol_height + doc_.CharHeight();
      // EAN8 puts its first four digits 8 × p pixels right of x and the last four 4 × p after
      // them.
      if (kind == "EAN8" && t.size() >= 8) {
        double cx = x + 8 * p;
        cx += doc_.DrawText(cx, ty, t.substr(0, 4));
        doc_.DrawText(cx + 4 * p, ty, t.substr(t.size() - 4));
      } else if (kind == "EAN13" && t.size() >= 13) {
        // EAN13 puts the first digit left of the bars and a tenth of a line higher, digits 2 to 7
        // after a gap of 9 × p, then digits 8 to 13 after 4 × p more.
        double cx = x - 4 * p;
        cx += doc_.DrawText(cx, ty - line_height_ / 10.0, t.substr(0, 1));
        cx += 8 * p + p;
        cx += doc_.DrawText(cx, ty, t.substr(1, 6));
        doc_.DrawText(cx + 4 * p, ty, t.substr(7, 6));
      } else {
        doc_.DrawText(x + p, ty, t);
      }
    }
    // The font is restored whether or not any text was drawn.
    font_ = kept;
    doc_.SetFont(font_);
  }

  page::PageDocument& doc_;
  JobSetup setup_;
  bool landscape_;
  // A reference to the caller's function, which must outlive the target.
  const AlertFn& alert_;
  page::FontSpec font_;
  // The colour last set through Apply, kept so barcodes and Measure can put it back.
  std::array<int, 3> colour_ = {0, 0, 0};
  int line_height_ = kDpi / 6;
  // Pixels kept clear at the page bottom.
  int bottom_raise_ = 0;
  double left_ = 0, right_ = 0;
  // y_ is the bottom of the current line; pictures take y_ - line_height_ as its top.
  double x_ = 0, y_ = 0;
  int baseline_shift_ = 0;
  // 0 left, 1 right, 2 centred, as PrintPiece reads it.
  int align_ = 0;
  // The opener row last applied, 0 after any other token or an object.
  int last_opener_ = 0;
  bool text_since_token_ = false;
  int sides_ = 1;
  bool measuring_ = false;  // Measure: widths only, nothing drawn
  bool page_pending_ = false;
  // The job's bitmaps by file name.
  std::map<std::string, Picture> pictures_;
};

// ---------------------------------------------------------------------------
// Dot-matrix back end: the printer device's byte stream.

class DotMatrixTarget : public Target {
 public:
  // Output begins with the DRAFT escape, empty when the escape row has none.
  DotMatrixTarget(const JobSetup& setup, const EscapeRow& escapes)
      : escapes_(escapes), pitch_(setup.pitch) {
    Write(Escape("DRAFT"));
  }

  // Rvalue-only, so the bytes are moved out once the job is done.
  std::string bytes() && { return std::move(out_); }

  // Only the wanted position moves; line feeds are written when something is next printed, so
  // blank lines at a page's end emit nothing.
  void AdvanceLine() override {
    ++ll_;
    col_ = 0;
  }

  // Example at pitch 10 (80 columns): a 20-character centred piece starts at column 30,
  // right-aligned at 60; an aligned piece wider than the line starts at column 0.
  void PrintPiece(std::string_view raw) override {
    const std::string text = Printable(raw);
    const int width = LineWidth();
    const int len = static_cast<int>(text.size());
    int col = col_;
    if (align_ == 1) col = width - len;
    if (align_ == 2) col = (width - len) / 2;
    MoveTo(ll_, std::max(col, 0));
    Write(text);
  }

  // Pitch tokens change the line width and still send their escapes; alignment tokens send
  // nothing.
  void TableToken(int row, std::string_view) override {
    const TokenRow& r = *TokenAt(row);
    if (r.action == GraphicAction::kPitch) pitch_ = r.number;
    if (r.action == GraphicAction::kAlign) {
      align_ = static_cast<int>(r.number);
      return;
    }
    std::string seq;
    for (std::string_view field : r.escapes) seq += Escape(field);
    if (!seq.empty()) {
      MoveTo(ll_, col_);
      Write(seq);
    }
  }

  void Object(std::string_view) override {}
  // Pages end only at form feeds in the text.
  bool PastLastRow() override { return false; }

  // Both the written and the wanted position go back to row 0, column 0.
  void EndPage() override {
    out_ += "\f\r";
    prow_ = pcol_ = 0;
    ll_ = 0;
    col_ = 0;
  }

 private:
  // The pitch is compared exactly; any pitch but 12, 17 or 20 gives 80 columns.
  int LineWidth() const {
    if (pitch_ == 12) return 96;
    if (pitch_ == 17) return 120;
    if (pitch_ == 20) return 160;
    return 80;
  }

  // A missing field yields no bytes; a stored sequence is trimmed before use.
  std::string Escape(std::string_view field) const {
    auto it = escapes_.find(std::string(field));
    return it == escapes_.end() ? std::string() : base::AllTrim(it->second);
  }

  // Reaches (row, col) from the head's last position: a lower row starts a new page, each row down
  // is CR LF, a column to the left is a CR, then spaces fill forward. Example: from row 2 column
  // 10 to row 3 column 5 writes CR LF and five spaces.
  void MoveTo(int row, int col) {
    if (row < prow_) {
      out_ += "\f\r";
      prow_ = 0;
      pcol_ = 0;
    }
    while (prow_ < row) {
      out_ += "\r\n";
      ++prow_;
      pcol_ = 0;
    }
    if (col < pcol_) {
      out_ += '\r';
      pcol_ = 0;
    }
    if (col > pcol_) {
      out_.append(static_cast<size_t>(col - pcol_), ' ');
      pcol_ = col;
    }
  }

  // Every byte counts as a column, escape bytes included, and the wanted column follows the head.
  void Write(const std::string& bytes) {
    out_ += bytes;
    pcol_ += static_cast<int>(bytes.size());
    col_ = pcol_;
  }

  const EscapeRow& escapes_;
  std::string out_;
  double pitch_;
  // prow_ and pcol_ are where the written bytes left the head; ll_ and col_ where the next output
  // belongs.
  int prow_ = 0, pcol_ = 0;
  int ll_ = 0, col_ = 0;
  int align_ = 0;
};

}  // namespace

// Example: "[*BMP('L.BMP',{,,40,30},7)]" gives name BMP and three arguments. The name is the
// trimmed, upper-cased text before '('; with no '(' the whole body is the name and there are no
// arguments.
ObjectToken ParseObjectToken(std::string_view token) {
  ObjectToken out;
  std::string_view body = token;
  if (body.rfind("[*", 0) == 0) body.remove_prefix(2);
  if (!body.empty() && body.back() == ']') body.remove_suffix(1);
  const size_t paren = body.find('(');
  out.name = base::Upper(base::AllTrim(body.substr(0, paren)));
  if (paren != std::string_view::npos) {
    std::string_view inside = body.substr(paren + 1);
    if (!inside.empty() && inside.back() == ')') inside.remove_suffix(1);
    ArgParser p(inside);
    out.args = p.List(')');
  }
  return out;
}

// Zero-based index of the last whole line: height 3300 at 50 gives 65; a line height of 0 or less
// gives 0.
int LastRow(int height, int line_height) {
  if (line_height <= 0) return 0;
  return height / line_height - 1;
}

// After the whole source is drawn, returns the document's page count and the last duplex number.
GraphicResult RenderGraphic(LineSource& lines, const JobSetup& setup,
                            bool landscape, page::PageDocument& doc,
                            const AlertFn& alert, const ProgressFn& progress) {
  GraphicTarget target(doc, setup, landscape, alert);
  RunLoop(target, lines, progress);
  return {doc.page_count(), target.sides()};
}

GraphicResult RenderGraphic(const std::vector<std::string>& lines,
                            const JobSetup& setup, bool landscape,
                            page::PageDocument& doc, const AlertFn& alert,
                            const ProgressFn& progress) {
  ListSource source(lines);
  return RenderGraphic(source, setup, landscape, doc, alert, progress);
}

// Returns the whole byte stream, starting with the DRAFT escape.
std::string RenderDotMatrix(LineSource& lines, const JobSetup& setup,
                            const EscapeRow& escapes,
                            const ProgressFn& progress) {
  DotMatrixTarget target(setup, escapes);
  RunLoop(target, lines, progress);
  return std::move(target).bytes();
}

std::string RenderDotMatrix(const std::vector<std::string>& lines,
                            const JobSetup& setup, const EscapeRow& escapes,
                            const ProgressFn& progress) {
  ListSource source(lines);
  return RenderDotMatrix(source, setup, escapes, progress);
}

}  // namespace vendarim::print
