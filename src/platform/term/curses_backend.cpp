// Terminal backend on ncursesw.
//
// Invariants:
//  - impl->cells mirrors the program's screen (rows x cols); the terminal
//    shows its top-left part that fits in LINES x COLS. When the terminal is
//    smaller, its last line carries the notice of the size needed instead.
//  - Colour pair bg * 16 + fg (curses colour numbers; bg * 8 + fg on
//    8-colour terminals) is created on first use; 8-colour terminals get
//    bold for bright foregrounds and lose bright backgrounds.
//  - The terminal is restored by the destructor, by atexit (exit() from
//    anywhere) and by the crash handler (signals.cpp) with bytes prepared here.

#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif

#include <curses.h>
#include <term.h>
#include <termios.h>
#include <langinfo.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/cp850.h"
#include "term/backend.h"
#include "term/keys.h"
#include "term/signals.h"

namespace vendarim::term {
namespace {

// Console glyphs of the control codes 0..31.
constexpr char32_t kControlGlyphs[32] = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660',
    U'\u2022', U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A',
    U'\u266B', U'\u263C', U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6',
    U'\u00A7', U'\u25AC', U'\u21A8', U'\u2191', U'\u2193', U'\u2192', U'\u2190',
    U'\u221F', U'\u2194', U'\u25B2', U'\u25BC'};

// DOS colour number (0..7) -> curses colour.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,
                                    COLOR_CYAN,  COLOR_RED,     COLOR_MAGENTA,
                                    COLOR_YELLOW, COLOR_WHITE};

// Escape sequences that terminals send for modified keys, defined to curses
// so they arrive as one key even where the terminal description lacks them.
struct ExtraKey {
  const char* sequence;
  int key;  // classic key code
};
const std::vector<ExtraKey>& ExtraKeys() {
  static const auto* keys = [] {
    auto* v = new std::vector<ExtraKey>{
        {"\033[1;5D", kKeyCtrlLeft},  {"\033[1;5C", kKeyCtrlRight},
        {"\033[1;5H", kKeyCtrlHome},  {"\033[1;5F", kKeyCtrlEnd},
        {"\033[5;5~", kKeyCtrlPgUp},  {"\033[6;5~", kKeyCtrlPgDn},
        {"\033[1~", kKeyHome},        {"\033[4~", kKeyEnd},
        {"\033[H", kKeyHome},         {"\033[F", kKeyEnd},
        {"\033OH", kKeyHome},         {"\033OF", kKeyEnd},
        {"\033[Z", kKeyShiftTab},
    };
    // F1..F12 with Shift (2), Alt (3) and Ctrl (5), xterm style.
    const char* kFinal[12] = {"P", "Q", "R", "S", "15~", "17~",
                              "18~", "19~", "20~", "21~", "23~", "24~"};
    for (int n = 1; n <= 12; ++n) {
      for (int mod : {2, 3, 5}) {
        std::string seq = "\033[";
        std::string fin = kFinal[n - 1];
        if (fin.size() == 1) {
          seq += "1;" + std::to_string(mod) + fin;
        } else {
          seq += fin.substr(0, 2) + ";" + std::to_string(mod) + "~";
        }
        int key = mod == 2 ? ShiftFunctionKey(n)
                  : mod == 3 ? AltFunctionKey(n)
                             : CtrlFunctionKey(n);
        v->push_back({strdup(seq.c_str()), key});
      }
    }
    return v;
  }();
  return *keys;
}

// First curses key code given to ExtraKeys: far above the codes curses
// assigns to the terminal description's own extended keys (from KEY_MAX up).
constexpr int kExtraBase = 20000;

bool alive = false;

void RestoreAtExit() {
  if (alive && !isendwin()) endwin();
}

}  // namespace

struct CursesBackend::Impl {
  int rows = 25;
  int cols = 80;
  std::vector<Cell> cells;
  bool blink = true;
  int cursor_row = 0;
  int cursor_col = 0;
  CursorShape cursor_shape = CursorShape::kNormal;
  bool sixteen = false;  // 16 colours and enough pairs
  std::vector<bool> pair_ready;
  std::map<int, int> named_keys;  // curses key code -> classic key code
  std::string restore;            // bytes for the crash handler
  struct termios saved_termios;
  bool termios_saved = false;

  // Pair bg * N + fg for N colours; pair 0 is black on black through
  // assume_default_colors, so 8 colours fit in the 64 pairs of the smallest
  // colour terminals and 16 in 256.
  short Pair(int fg, int bg) {
    int index = bg * (sixteen ? 16 : 8) + fg;
    if (index == 0) return 0;
    if (!pair_ready[index]) {
      init_pair(static_cast<short>(index), static_cast<short>(fg),
                static_cast<short>(bg));
      pair_ready[index] = true;
    }
    return static_cast<short>(index);
  }

  void DrawCell(int r, int c) {
    const Cell& cell = cells[static_cast<size_t>(r) * cols + c];
    int fg = Foreground(cell.attr);
    int bg = Background(cell.attr);
    attr_t attrs = A_NORMAL;
    if (bg & kBright) {
      if (blink) {
        attrs |= A_BLINK;
        bg &= 7;
      }
    }
    int cfg = kCursesColour[fg & 7];
    int cbg = kCursesColour[bg & 7];
    if (sixteen) {
      cfg += fg & kBright;
      cbg += bg & kBright;
    } else if (fg & kBright) {
      attrs |= A_BOLD;
    }
    wchar_t text[2] = {static_cast<wchar_t>(Glyph(static_cast<unsigned char>(cell.ch))), 0};
    cchar_t cc;
    setcchar(&cc, text, attrs, Pair(cfg, cbg), nullptr);
    mvadd_wch(r, c, &cc);
  }

  // Rows of the terminal the program may use, and whether the notice is due.
  bool TooSmall() const { return LINES < rows || COLS < cols; }
  int UsableRows() const {
    int usable = TooSmall() ? std::min(rows, LINES - 1) : rows;
    return usable < 0 ? 0 : usable;
  }

  void DrawNotice() {
    if (!TooSmall() || LINES < 1) return;
    std::string text = base::Utf8ToCp850(
        "Terminal pequeno: o sistema precisa de " + std::to_string(cols) +
        " colunas x " + std::to_string(rows) + " linhas");
    attr_t attrs = A_NORMAL;
    short pair = Pair(sixteen ? COLOR_WHITE + 8 : COLOR_WHITE, COLOR_RED);
    if (!sixteen) attrs |= A_BOLD;
    for (int c = 0; c < COLS; ++c) {
      char ch = c < static_cast<int>(text.size()) ? text[c] : ' ';
      wchar_t w[2] = {static_cast<wchar_t>(Glyph(static_cast<unsigned char>(ch))), 0};
      cchar_t cc;
      setcchar(&cc, w, attrs, pair, nullptr);
      mvadd_wch(LINES - 1, c, &cc);
    }
  }

  void PlaceCursor() {
    bool visible = cursor_shape != CursorShape::kNone &&
                   cursor_row >= 0 && cursor_row < UsableRows() &&
                   cursor_col >= 0 && cursor_col < std::min(cols, COLS);
    if (visible) {
      curs_set(cursor_shape == CursorShape::kNormal ? 1 : 2);
      move(cursor_row, cursor_col);
    } else {
      curs_set(0);
    }
  }

  void Redraw(const Rect& rect) {
    int last_row = std::min(rect.bottom, UsableRows() - 1);
    int last_col = std::min({rect.right, cols - 1, COLS - 1});
    for (int r = std::max(rect.top, 0); r <= last_row; ++r) {
      for (int c = std::max(rect.left, 0); c <= last_col; ++c) DrawCell(r, c);
    }
    DrawNotice();
    PlaceCursor();
    refresh();
  }

  void RedrawAll() {
    erase();
    Redraw(Rect{0, 0, rows - 1, cols - 1});
  }

  int Translate(int status, wint_t ch) {
    if (status == KEY_CODE_YES) {
      switch (ch) {
        case KEY_UP: return kKeyUp;
        case KEY_DOWN: return kKeyDown;
        case KEY_LEFT: return kKeyLeft;
        case KEY_RIGHT: return kKeyRight;
        case KEY_HOME: return kKeyHome;
        case KEY_END: return kKeyEnd;
        case KEY_PPAGE: return kKeyPgUp;
        case KEY_NPAGE: return kKeyPgDn;
        case KEY_IC: return kKeyIns;
        case KEY_DC: return kKeyDel;
        case KEY_BACKSPACE: return kKeyBackspace;
        case KEY_BTAB: return kKeyShiftTab;
        case KEY_ENTER: return kKeyEnter;
        default: break;
      }
      int code = static_cast<int>(ch);
      if (code >= KEY_F(1) && code <= KEY_F(60)) {
        int n = code - KEY_F(0);
        if (n <= 12) return FunctionKey(n);
        if (n <= 24) return ShiftFunctionKey(n - 12);
        if (n <= 36) return CtrlFunctionKey(n - 24);
        if (n >= 49) return AltFunctionKey(n - 48);
        return 0;
      }
      if (code >= kExtraBase &&
          code < kExtraBase + static_cast<int>(ExtraKeys().size())) {
        return ExtraKeys()[code - kExtraBase].key;
      }
      auto it = named_keys.find(code);
      return it == named_keys.end() ? 0 : it->second;
    }
    switch (ch) {
      case 127:
      case 8: return kKeyBackspace;
      case '\r': return kKeyEnter;
      case '\n': return kKeyCtrlEnter;
      case 0: return 0;
      default: break;
    }
    if (ch < 32) return static_cast<int>(ch);
    int byte = base::UnicodeToCp850(static_cast<char32_t>(ch));
    return byte < 0 ? 0 : byte;
  }
};

char32_t CursesBackend::Glyph(unsigned char byte) {
  if (byte < 32) return kControlGlyphs[byte];
  if (byte == 0x7F) return U'\u2302';
  if (byte == 0xFF) return U' ';  // no-break space: shown as a blank
  return base::Cp850ToUnicode(byte);
}

CursesBackend::CursesBackend() : impl_(std::make_unique<Impl>()) {}

Result<std::unique_ptr<CursesBackend>> CursesBackend::Create() {
  if (alive) return Internal("a terminal backend is already running");
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    return Unavailable("standard input and output must be a terminal");
  }
  std::setlocale(LC_ALL, "");
  // The terminal speaks UTF-8 (the program's only terminal encoding); a
  // locale that is not UTF-8 would garble every glyph above ASCII.
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
  }
  std::unique_ptr<CursesBackend> backend(new CursesBackend());
  Impl& im = *backend->impl_;
  im.termios_saved = tcgetattr(STDIN_FILENO, &im.saved_termios) == 0;
  set_escdelay(25);
  if (initscr() == nullptr) return Unavailable("curses could not start");
  alive = true;
  static bool atexit_done = false;
  if (!atexit_done) {
    atexit_done = true;
    std::atexit(RestoreAtExit);
  }
  raw();  // Ctrl+C, Ctrl+S, Ctrl+Q, Ctrl+Z are keys of the program
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  scrollok(stdscr, FALSE);
  if (has_colors()) {
    start_color();
    im.sixteen = COLORS >= 16 && COLOR_PAIRS >= 256;
    assume_default_colors(COLOR_BLACK, COLOR_BLACK);
  }
  im.pair_ready.assign(256, false);
  for (size_t i = 0; i < ExtraKeys().size(); ++i) {
    // Sequences the terminal description already has keep their meaning.
    if (key_defined(ExtraKeys()[i].sequence) == 0) {
      define_key(ExtraKeys()[i].sequence, kExtraBase + static_cast<int>(i));
    }
  }
  // Modified keys the terminal description names (xterm's extended caps).
  const std::pair<const char*, int> kNamed[] = {
      {"kLFT5", kKeyCtrlLeft}, {"kRIT5", kKeyCtrlRight},
      {"kHOM5", kKeyCtrlHome}, {"kEND5", kKeyCtrlEnd},
      {"kPRV5", kKeyCtrlPgUp}, {"kNXT5", kKeyCtrlPgDn}};
  for (const auto& [name, key] : kNamed) {
    char* seq = tigetstr(const_cast<char*>(name));
    if (seq != nullptr && seq != reinterpret_cast<char*>(-1)) {
      int code = key_defined(seq);
      if (code > 0) im.named_keys[code] = key;
    }
  }
  // Crash restore: leave the alternate screen, show the cursor, plain
  // colours, keypad off.
  for (const char* cap : {"sgr0", "cnorm", "rmkx", "rmcup"}) {
    char* s = tigetstr(const_cast<char*>(cap));
    if (s != nullptr && s != reinterpret_cast<char*>(-1)) im.restore += s;
  }
  im.restore += "\r\n";
  SetCrashRestore(im.restore.data(), static_cast<int>(im.restore.size()),
                  STDOUT_FILENO, im.termios_saved ? &im.saved_termios : nullptr);
  im.cells.assign(static_cast<size_t>(im.rows) * im.cols, Cell{});
  return backend;
}

CursesBackend::~CursesBackend() {
  ClearCrashRestore();
  if (alive && !isendwin()) endwin();
  alive = false;
}

void CursesBackend::SetSize(int rows, int cols) {
  Impl& im = *impl_;
  im.rows = rows;
  im.cols = cols;
  im.cells.assign(static_cast<size_t>(rows) * cols, Cell{});
  // xterm's window-size request; terminals that do not take it ignore it,
  // and the notice on the last line tells the user instead.
  std::printf("\033[8;%d;%dt", rows, cols);
  std::fflush(stdout);
  im.RedrawAll();
}

void CursesBackend::Present(const std::vector<Cell>& cells, int rows, int cols,
                            const Rect& changed) {
  Impl& im = *impl_;
  if (rows != im.rows || cols != im.cols) {
    im.rows = rows;
    im.cols = cols;
    im.cells = cells;
    im.RedrawAll();
    return;
  }
  for (int r = std::max(changed.top, 0); r <= std::min(changed.bottom, rows - 1); ++r) {
    for (int c = std::max(changed.left, 0); c <= std::min(changed.right, cols - 1); ++c) {
      size_t i = static_cast<size_t>(r) * cols + c;
      im.cells[i] = cells[i];
    }
  }
  im.Redraw(changed);
}

void CursesBackend::SetCursor(int row, int col, CursorShape shape) {
  Impl& im = *impl_;
  im.cursor_row = row;
  im.cursor_col = col;
  im.cursor_shape = shape;
  im.PlaceCursor();
  refresh();
}

void CursesBackend::SetBlink(bool on) { impl_->blink = on; }

void CursesBackend::SetTitle(std::string_view cp850) {
  std::string utf8 = base::Cp850ToUtf8(cp850);
  // Control characters would end the sequence early.
  for (char& c : utf8) {
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  std::printf("\033]0;%s\007", utf8.c_str());
  std::fflush(stdout);
}

int CursesBackend::ReadKey(double seconds) {
  Impl& im = *impl_;
  using Clock = std::chrono::steady_clock;
  const auto deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(
                         std::chrono::duration<double>(seconds > 0 ? seconds : 0));
  int quick_errors = 0;
  while (true) {
    int wait_ms = 100;  // short slices so signals are seen promptly
    if (seconds == 0) {
      wait_ms = 0;
    } else if (seconds > 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                      deadline - Clock::now())
                      .count();
      if (left <= 0) return 0;
      if (left < wait_ms) wait_ms = static_cast<int>(left);
    }
    timeout(wait_ms);
    wint_t ch = 0;
    const auto asked = Clock::now();
    int status = get_wch(&ch);
    if (status == ERR) {
      if (seconds == 0 || ExitRequested()) return 0;
      // A terminal that went away answers at once with nothing, over and
      // over: that is a hang-up even when no SIGHUP came.
      if (Clock::now() - asked < std::chrono::milliseconds(wait_ms / 2)) {
        if (++quick_errors >= 50) {
          raise(SIGHUP);
          return 0;
        }
      } else {
        quick_errors = 0;
      }
      continue;
    }
    if (status == KEY_CODE_YES && ch == KEY_RESIZE) {
      im.RedrawAll();
      continue;
    }
    int key = im.Translate(status, ch);
    if (key == kKeyEsc && status == OK) {
      // Alt+letter arrives as Esc followed by the letter.
      timeout(0);
      wint_t next = 0;
      int st = get_wch(&next);
      if (st == OK && next < 128 && AltKey(static_cast<char>(next)) != 0) {
        return AltKey(static_cast<char>(next));
      }
      if (st != ERR) {
        if (st == KEY_CODE_YES) {
          ungetch(static_cast<int>(next));
        } else {
          unget_wch(static_cast<wchar_t>(next));
        }
      }
    }
    if (key != 0) return key;
    if (seconds == 0) return 0;
  }
}

void CursesBackend::Bell() { beep(); }

}  // namespace vendarim::term
