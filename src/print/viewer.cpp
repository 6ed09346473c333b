#include "print/viewer.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "base/cp850.h"
#include "base/number.h"
#include "expr/interpreter.h"
#include "os/files.h"
#include "print/device.h"
#include "print/engine.h"
#include "print/markup.h"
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

constexpr size_t kHalf = 250;
constexpr char kShade = '\xb1';   // ▒
constexpr char kBlock = '\xdb';   // █
constexpr char kSquare = '\xfe';  // ■

std::string RightTrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string Pad(std::string s, size_t width) {
  s.resize(width, ' ');
  return s;
}

void Progress(size_t done, size_t total) {
  term::Screen& s = term::TheScreen();
  if (total == 0) return;
  int percent = static_cast<int>(100.0 * static_cast<double>(done) / total);
  s.SayColour(17, 61, base::Str(percent, 3, 0) + "%", "W+/G");
  int bar = static_cast<int>(45.0 / total * done);
  s.SayColour(17, 16, std::string(static_cast<size_t>(bar), kBlock), "W+/G");
}

// The fields of the print list DORVA hands over: file, switch, mode, pitch,
// settings list.
Value ListItem(const Value& list, size_t i) {
  if (!list.is_array() || list.array().size() <= i) return Value();
  return list.array()[i];
}

Result<Value> PrintThroughEngine(const std::string& file, const Value& list,
                                 Value mode) {
  std::vector<Value> args = {
      Value::Text(file), Value::Text("/p"), std::move(mode),  Value(),
      Value(),           ListItem(list, 3), ListItem(list, 4)};
  return expr::Interpreter::Get().registry().Call(
      "IMP_TXT", expr::Args(args.data(), args.size()));
}

void PrintOnParallelPort(const std::vector<std::string>& lines) {
  PrinterDevice& device = ThePrinterDevice();
  Status st =
      device.Open(ParallelDevice("LPT1"), PrinterDevice::OpenMode::kDevice);
  if (st.ok()) {
    for (const std::string& line : lines) {
      device.WriteRaw("\r\n");
      device.WriteRaw(RightTrim(line.substr(0, kViewerWidth)));
    }
    st = device.Close();
  }
  if (!st.ok()) {
    AlertPortUnavailable("LPT1", st);
  }
}

class ViewerScreen {
 public:
  explicit ViewerScreen(const std::vector<std::string>& lines)
      : lines_(lines) {}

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
      column.value = [this, offset, width] {
        return Value::Text(
            Pad(lines_[current_].substr(
                    std::min(offset, lines_[current_].size()), width),
                width));
      };
      browse.AddColumn(std::move(column));
      offset += width;
    }
    browse.SetGoTop([this] { current_ = 0; });
    browse.SetGoBottom([this] { current_ = lines_.size() - 1; });
    browse.SetSkip([this](long n) {
      long target = static_cast<long>(current_) + n;
      target = std::clamp(target, 0L, static_cast<long>(lines_.size()) - 1);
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
          return base::ToUpper(static_cast<char>(key));
        case term::kKeyF5:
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
    for (int row = 4; row <= maxrow - 4; ++row) {
      s.SayColour(row, maxcol, std::string(1, kBlock), "N+/W");
    }
    s.SayColour(maxrow - 2, 2,
                std::string(static_cast<size_t>(maxcol - 3), kBlock), "N+/W");
    size_t records = lines_.size();
    size_t recno = current_ + 1;
    int vrow =
        recno == records
            ? maxrow - 4
            : std::max(4, static_cast<int>(static_cast<double>(maxrow - 8) /
                                           records * recno));
    s.SayColour(vrow, maxcol, std::string(1, kSquare), "W/N*");
    int col = browse.col_pos();
    int hcol = col == 1 ? 2
               : col == kViewerColumns
                   ? maxcol - 2
                   : static_cast<int>(static_cast<double>(maxcol - 4) /
                                      kViewerColumns * col);
    s.SayColour(maxrow - 2, hcol, std::string(1, kSquare), "W/N*");
  }

  const std::vector<std::string>& lines_;
  size_t current_ = 0;
};

Result<std::string> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return NotFound(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::vector<std::string> ViewerLines(std::string_view spool) {
  std::vector<std::string> lines;
  for (const std::string& line : ReaderLines(spool, 2 * kHalf)) {
    std::string a = line.substr(0, std::min(line.size(), kHalf));
    std::string b = line.size() > kHalf ? line.substr(kHalf) : "";
    a = Pad(UnescapeData(CleanViewerField(Pad(a, kHalf))), kHalf);
    b = Pad(UnescapeData(CleanViewerField(Pad(b, kHalf))), kHalf);
    lines.push_back(a + b);
  }
  return lines;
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
  auto f5 = keyboard.SetKey(term::kKeyF5, nullptr);
  (void)s.SetMode(43, 132);

  bool shadow = expr::Interpreter::Get().names().Logical("LSOMBRA");
  ui::TrJanela(16, 15, 18, 65, "W+/G", "", shadow);
  s.SayColour(17, 16, std::string(45, kShade), "W+/G");

  auto spool = ReadAll(file);
  std::vector<std::string> lines = ViewerLines(spool.ok() ? *spool : "");
  for (size_t i = 0; i < lines.size(); ++i) Progress(i + 1, lines.size());
  std::string cleaned;
  for (const std::string& line : lines) cleaned += line + "\r\n";
  Status written = ReplaceFileContents(file, cleaned);
  if (lines.empty()) lines.push_back(std::string(2 * kHalf, ' '));

  Result<Value> printed = Value();
  int key = ViewerScreen(lines).Run();
  if (key == 'T') {
    PrintOnParallelPort(lines);
  } else if ((key == 'L' || key == 'R') && written.ok()) {
    // The printer choice and the engine draw over the viewer.
    printed =
        PrintThroughEngine(file, list, key == 'L' ? Value::Number(1) : Value());
  }

  keyboard.SetKey(term::kKeyF5, f5);
  (void)os::RemoveFile(file);
  (void)s.SetMode(rows, cols);
  s.SetColor(colours);
  s.SetCursor(cursor);
  s.RestoreScreen(saved);
  if (!printed.ok()) return printed.status();
  return Value();
}

}  // namespace vendarim::print
