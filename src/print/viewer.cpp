/*
 * Shows a report spool on a 43 by 132 screen and prints it from there. LerTexto saves the screen
 * state, and ViewerText::Load rewrites the spool as fixed 502-byte cleaned lines while
 * LoadProgress draws the bar. ViewerScreen then runs a browse whose columns read ViewerText::Line
 * for the current line. The key that ends the browse picks the print: the parallel port, or
 * IMP_TXT with mode 1 or nil. Line serves lines from four cached blocks of 64, read with pread. At
 * the end the spool is deleted, the screen state is restored and freed memory is trimmed.
 */
#include "print/viewer.h"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "base/cp850.h"
#include "base/number.h"
#include "expr/interpreter.h"
#include "os/files.h"
#include "print/device.h"
#include "print/engine.h"
#include "print/markup.h"
#include "print/temp_folder.h"
#include "print/text_export.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "tui/alert.h"
#include "tui/browse.h"
#include "tui/table_browser.h"
#include "ui/routine_args.h"
#include "ui/window_kit.h"

namespace vendarim::print {
namespace {

using expr::Value;

// A spool line keeps 2 x 250 = 500 characters, which is ViewerText::kLineWidth, cleaned one half
// at a time.
constexpr size_t kHalf = 250;
constexpr char kShade = '\xb1';   // ▒
constexpr char kBlock = '\xdb';   // █
constexpr char kSquare = '\xfe';  // ■

std::string RightTrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Pads with spaces or truncates to exactly `width`: Pad("abc", 2) gives "ab".
std::string Pad(std::string s, size_t width) {
  s.resize(width, ' ');
  return s;
}

// The progress of the loading: the percentage and the bar of line `done`
// of `total`. Every drawing reaches the terminal, so only a change is
// drawn: at most a hundred or so, whatever the report's length.
class LoadProgress {
 public:
  // With 4 lines, done 1..4 gives percent 25, 50, 75, 100 and bar 45/4 x done with the fraction
  // dropped: 11, 22, 33, 45.
  void Step(size_t done, size_t total) {
    // A zero total would divide by zero; it draws nothing instead.
    if (total == 0) return;
    const int percent = static_cast<int>(100.0 * static_cast<double>(done) / total);
    const int bar = static_cast<int>(45.0 / total * done);
    if (percent == percent_ && bar == bar_) return;
    term::Screen& s = term::TheScreen();
    if (percent != percent_) s.SayColour(17, 61, base::Str(percent, 3, 0) + "%", "W+/G");
    if (bar != bar_) {
      s.SayColour(17, 16, std::string(static_cast<size_t>(bar), kBlock), "W+/G");
    }
    percent_ = percent;
    bar_ = bar;
  }

 private:
  // Starting at -1 makes the first call draw both the percentage and the bar.
  int percent_ = -1;
  int bar_ = -1;
};

// The fields of the print list DORVA hands over: file, switch, mode, pitch,
// settings list.
Value ListItem(const Value& list, size_t i) {
  // A list that is not an array or is too short yields a nil Value, so the engine gets nil for
  // that argument.
  if (!list.is_array() || list.array().size() <= i) return Value();
  return list.array()[i];
}

Result<Value> PrintThroughEngine(const std::string& file, const Value& list,
                                 Value mode) {
  // Positions 3 and 4 stay nil; the pitch and settings come from list items 3 and 4.
  std::vector<Value> args = {
      Value::Text(file), Value::Text("/p"), std::move(mode),  Value(),
      Value(),           ListItem(list, 3), ListItem(list, 4)};
  return expr::Interpreter::Get().registry().Call(
      "IMP_TXT", expr::Args(args.data(), args.size()));
}

void PrintOnParallelPort(ViewerText& text) {
  // Line by line through the device: the text is never held whole.
  PrinterDevice& device = ThePrinterDevice();
  Status st =
      device.Open(ParallelDevice("LPT1"), PrinterDevice::OpenMode::kDevice);
  if (st.ok()) {
    // CR LF goes before each line, so the output opens with a line break and the last line has
    // none after it.
    for (size_t i = 0; i < text.size(); ++i) {
      device.WriteRaw("\r\n");
      device.WriteRaw(RightTrim(text.Line(i).substr(0, kViewerWidth)));
    }
    st = device.Close();
  }
  // Both a failed open and a failed close land here, with the device's errno for the alert.
  if (!st.ok()) AlertPortUnavailable("LPT1", device.error_number());
}

// Browses the text with current_ as the record pointer. Each column reads its slice of
// text_.Line(current_).
class ViewerScreen {
 public:
  explicit ViewerScreen(ViewerText& text) : text_(text) {}

  // Runs the key loop; returns the key that ended it (Esc, T, L or R).
  int Run() {
    term::Screen& s = term::TheScreen();
    const int maxrow = s.MaxRow(), maxcol = s.MaxCol();
    s.SetColor("W/B,N/W,,,G+/W");
    s.SetCursor(term::CursorShape::kNone);
    s.Clear();
    s.Box(2, 0, maxrow - 2, maxcol, term::SingleFrame());
    s.SayColour(3, maxcol, std::string(1, '\x1e'), "N/W");
    s.SayColour(maxrow - 3, maxcol, std::string(1, '\x1f'), "N/W");
    s.SayColour(maxrow - 2, 1, std::string(1, '\x11'), "N/W");
    s.SayColour(maxrow - 2, maxcol - 1, std::string(1, '\x10'), "N/W");

    tui::Browse browse(3, 1, maxrow - 3, maxcol - 1);
    browse.SetColourList("W/B,N/W,,,G+/W");
    browse.SetColumnSeparator("");
    size_t offset = 0;
    for (int i = 1; i <= kViewerColumns; ++i) {
      int width = ViewerColumnWidth(i);
      tui::BrowseColumn column;
      column.width = width;
      // Column 1 covers offset 0 with width 11, and column 9 covers offset 88 with width 10.
      // Offsets end at 308. An offset past a short line clamps to an empty slice, padded to
      // blanks.
      column.value = [this, offset, width] {
        const std::string& line = text_.Line(current_);
        return Value::Text(
            Pad(line.substr(std::min(offset, line.size()), width), width));
      };
      browse.AddColumn(std::move(column));
      offset += width;
    }
    browse.SetGoTop([this] { current_ = 0; });
    // size() is at least 1, so this never wraps below zero.
    browse.SetGoBottom([this] { current_ = text_.size() - 1; });
    // Returns the distance actually moved. For example, with current_ 1, n 5 and 3 lines, the
    // target clamps to 2 and the moved count is 1.
    browse.SetSkip([this](long n) {
      long target = static_cast<long>(current_) + n;
      target = std::clamp(target, 0L, static_cast<long>(text_.size()) - 1);
      long moved = target - static_cast<long>(current_);
      current_ = static_cast<size_t>(target);
      return moved;
    });
    browse.Configure();

    s.SayColour(maxrow - 1, 0, std::string(s.Cols(), ' '), "W+/B");
    s.SayColour(maxrow - 1, 1, "F5 ", "W+/B");
    s.SayColour(maxrow - 1, 4, "Congela/Descongela", "W/B");
    s.SayColour(maxrow - 1, 25, "Imprimir: (T)exto na LPT1", "W/B");
    s.SayColour(maxrow - 1, maxcol - 11, "[Esc]", "W+/B");
    s.SayColour(maxrow - 1, maxcol - 4, "Sair", "W/B");

    while (true) {
      browse.Stabilize();
      browse.Hilite();
      DrawBars(browse);
      int key = ui::WaitKey();
      if (tui::BrowseMoveKey(browse, key)) continue;
      switch (key) {
        case term::kKeyEsc:
          return key;
        case 'T':
        case 't':
        case 'L':
        case 'l':
        case 'R':
        case 'r':
          // Upper case lets the caller compare only 'T', 'L' and 'R'.
          return base::ToUpper(static_cast<char>(key));
        case term::kKeyF5:
          // With nothing frozen, columns 1 to the current one are frozen and get colour pair 2.
          // Otherwise pair 1 comes back and the view pans home. Configure and Invalidate then
          // redraw the new layout.
          if (browse.freeze() == 0) {
            int upto = browse.col_pos();
            for (int i = 1; i <= upto; ++i)
              browse.GetColumn(i).colours = {2, 2};
            browse.SetFreeze(upto);
          } else {
            for (int i = 1; i <= browse.freeze(); ++i) {
              browse.GetColumn(i).colours = {1, 2};
            }
            browse.SetFreeze(0);
            browse.PanHome();
          }
          browse.Configure();
          browse.Invalidate();
          break;
        default:
          break;
      }
    }
  }

 private:
  void DrawBars(const tui::Browse& browse) {
    term::Screen& s = term::TheScreen();
    const int maxrow = s.MaxRow(), maxcol = s.MaxCol();
    // The tracks are redrawn in full each time, which erases the previous mark.
    for (int row = 4; row <= maxrow - 4; ++row) {
      s.SayColour(row, maxcol, std::string(1, kBlock), "N+/W");
    }
    s.SayColour(maxrow - 2, 2,
                std::string(static_cast<size_t>(maxcol - 3), kBlock), "N+/W");
    size_t records = text_.size();
    size_t recno = current_ + 1;
    int vrow =
        recno == records
            ? maxrow - 4
            : std::max(4, static_cast<int>(static_cast<double>(maxrow - 8) /
                                           records * recno));
    s.SayColour(vrow, maxcol, std::string(1, kSquare), "W/N*");
    int col = browse.col_pos();
    // Column 1 sits at 2 and column 30 at maxcol - 2. Otherwise it is (maxcol - 4) / 30 x column:
    // at 132 columns, column 15 gives 127 / 30 x 15 = 63.
    int hcol = col == 1 ? 2
               : col == kViewerColumns
                   ? maxcol - 2
                   : static_cast<int>(static_cast<double>(maxcol - 4) /
                                      kViewerColumns * col);
    s.SayColour(maxrow - 2, hcol, std::string(1, kSquare), "W/N*");
  }

  // A reference: the ViewerText must outlive this screen.
  ViewerText& text_;
  size_t current_ = 0;
};

// Reads the file at `path` a block at a time into `split`; false when it
// cannot be read (what was read is split all the same).
bool SplitFile(const std::string& path, ReaderLineSplitter& split,
               const ReaderLineSplitter::LineFn& line) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) return false;
  std::array<char, 1 << 16> block;
  size_t got;
  while ((got = std::fread(block.data(), 1, block.size(), in)) > 0) {
    split.Feed(std::string_view(block.data(), got), line);
  }
  const bool read = !std::ferror(in);
  std::fclose(in);
  // Finish runs even after a read error, so the lines fed so far still reach `line`.
  split.Finish(line);
  return read;
}

Status WriteAllTo(int fd, std::string_view bytes, const std::string& path) {
  while (!bytes.empty()) {
    // Partial writes advance the view and loop. EINTR retries; any other error stops with the path
    // in the status.
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return ErrnoStatus("write " + path, errno);
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return Status::Ok();
}

}  // namespace

std::string ViewerLine(std::string_view spool_line) {
  std::string_view line = spool_line.substr(0, 2 * kHalf);
  std::string a(line.substr(0, std::min(line.size(), kHalf)));
  // A 320-character line gives the first 250 characters and a second half of 70.
  std::string b(line.size() > kHalf ? line.substr(kHalf) : "");
  // Each half is padded before cleaning and padded again after, since cleaning shortens it, so the
  // result is always 500 characters.
  return Pad(UnescapeData(CleanViewerField(Pad(a, kHalf))), kHalf) +
         Pad(UnescapeData(CleanViewerField(Pad(b, kHalf))), kHalf);
}

std::vector<std::string> ViewerLines(std::string_view spool) {
  std::vector<std::string> lines;
  for (const std::string& line : ReaderLines(spool, 2 * kHalf)) {
    lines.push_back(ViewerLine(line));
  }
  return lines;
}

ViewerText::~ViewerText() {
  if (fd_ >= 0) ::close(fd_);
}

// The source is left with fd_ -1, so its destructor closes nothing.
ViewerText::ViewerText(ViewerText&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      lines_(other.lines_),
      blocks_(std::move(other.blocks_)),
      blank_(std::move(other.blank_)) {}

Result<ViewerText> ViewerText::Load(const std::string& path,
                                    const ProgressFn& progress) {
  // First the count of lines, which the progress shows against; then each
  // line cleaned and written beside the spool, under a name the start-up's
  // clean-up removes when a kill leaves it.
  size_t count = 0;
  ReaderLineSplitter counter(2 * kHalf);
  // The first pass only counts lines, giving the total the progress is shown against.
  const bool read = SplitFile(path, counter, [&count](std::string_view) { ++count; });
  VND_ASSIGN_OR_RETURN(std::string beside,
                       CreateFreshFile(os::FolderOf(path), "TEL", ".STM"));
  const int out = ::open(beside.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  // A failed open removes the fresh file it could not use.
  if (out < 0) {
    const int err = errno;
    (void)os::RemoveFile(beside);
    return ErrnoStatus("open " + beside, err);
  }
  // Output is buffered and written in chunks of about 64 KiB. After a write error, nothing more is
  // written, but lines are still counted.
  std::string pending;
  Status written = Status::Ok();
  size_t done = 0;
  ReaderLineSplitter split(2 * kHalf);
  // If the first pass could not read, the second is skipped. The empty output still replaces the
  // spool, and the text has zero lines.
  if (read) {
    SplitFile(path, split, [&](std::string_view line) {
      pending += ViewerLine(line);
      pending += "\r\n";
      if (pending.size() >= (1 << 16) && written.ok()) {
        written = WriteAllTo(out, pending, beside);
        pending.clear();
      }
      // Reporting stops at `count`, so a spool that grew between passes never shows past 100%.
      if (++done <= count && progress) progress(done, count);
    });
  }
  if (written.ok()) written = WriteAllTo(out, pending, beside);
  ::close(out);
  // The spool is replaced only after every write succeeded; otherwise the fresh file is removed.
  if (written.ok() && ::rename(beside.c_str(), path.c_str()) != 0) {
    written = ErrnoStatus("rename " + beside, errno);
  }
  if (!written.ok()) {
    (void)os::RemoveFile(beside);
    return written;
  }
  ViewerText text;
  // The spool has already been replaced when this open can fail.
  text.fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (text.fd_ < 0) return ErrnoStatus("open " + path, errno);
  text.lines_ = read ? done : 0;
  return text;
}

const std::string& ViewerText::Line(size_t i) {
  if (i >= lines_) return Blank();
  const size_t first = i - i % kBlockLines;
  Block* use = nullptr;
  for (Block& b : blocks_) {
    if (b.first == first && !b.lines.empty()) use = &b;
  }
  // Unfilled blocks have used 0, so they are taken before any filled one.
  if (use == nullptr) {
    // The block read longest ago makes room.
    use = &*std::min_element(blocks_.begin(), blocks_.end(),
                             [](const Block& a, const Block& b) {
                               return a.used < b.used;
                             });
    // The last block is shorter: with 300 lines, the block at 256 holds 44.
    const size_t n = std::min(kBlockLines, lines_ - first);
    // Prefilled with spaces, so a short read leaves blank lines.
    std::string stored(n * kStoredLine, ' ');
    size_t got = 0;
    while (got < stored.size()) {
      const ssize_t r = ::pread(fd_, stored.data() + got, stored.size() - got,
                                static_cast<off_t>(first * kStoredLine + got));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;  // a file cut short shows blank lines
      got += static_cast<size_t>(r);
    }
    use->first = first;
    use->lines.resize(n);
    for (size_t k = 0; k < n; ++k) {
      // Only the first 500 bytes of each 502-byte record are kept, dropping the CR LF.
      use->lines[k].assign(stored, k * kStoredLine, kLineWidth);
    }
  }
  // The returned reference holds only until the next call, which may refill this block.
  use->used = ++uses_;
  return use->lines[i - first];
}

const std::string& ViewerText::Blank() {
  if (blank_.empty()) blank_.assign(kLineWidth, ' ');
  return blank_;
}

Result<Value> LerTexto(expr::Args args) {
  term::Screen& s = term::TheScreen();
  term::Keyboard& keyboard = term::TheKeyboard();
  const std::string file = ui::ArgText(args, 0);
  const Value list = expr::Arg(args, 1);
  std::string colours = s.GetColor();
  term::CursorShape cursor = s.Cursor();
  int rows = s.Rows(), cols = s.Cols();
  std::string saved = s.SaveScreen();
  // F5 loses its handler while the viewer runs, so the key reaches the browse; the old handler is
  // put back at the end.
  auto f5 = keyboard.SetKey(term::kKeyF5, nullptr);
  (void)s.SetMode(43, 132);

  bool shadow = expr::Interpreter::Get().names().Logical("LSOMBRA");
  ui::TrJanela(16, 15, 18, 65, "W+/G", "", shadow);
  s.SayColour(17, 16, std::string(45, kShade), "W+/G");

  Result<Value> printed = Value();
  {
    LoadProgress progress;
    auto loaded = ViewerText::Load(file, [&progress](size_t done, size_t all) {
      progress.Step(done, all);
    });
    // A spool that cannot be read or rewritten shows as an empty report.
    ViewerText text = loaded.ok() ? std::move(*loaded) : ViewerText();
    int key = ViewerScreen(text).Run();
    if (key == 'T') {
      PrintOnParallelPort(text);
    } else if ((key == 'L' || key == 'R') && loaded.ok()) {
      // The printer choice and the engine draw over the viewer.
      printed = PrintThroughEngine(file, list,
                                   key == 'L' ? Value::Number(1) : Value());
    }
  }

  keyboard.SetKey(term::kKeyF5, f5);
  (void)os::RemoveFile(file);
  (void)s.SetMode(rows, cols);
  s.SetColor(colours);
  s.SetCursor(cursor);
  s.RestoreScreen(saved);
  // What the viewer and the report held goes back to the system, not only
  // to the allocator.
  malloc_trim(0);
  // A printing failure is returned; otherwise the result is nil.
  if (!printed.ok()) return printed.status();
  return Value();
}

}  // namespace vendarim::print
