#pragma once
// Backends draw the Screen and deliver keys.
//
//  - Backend: the interface Screen and Keyboard talk to. One backend serves
//    one Screen and one Keyboard (see terminal.h); it is not thread-safe (the
//    main thread alone uses it).
//  - HeadlessBackend: in memory, for tests. Tests feed keys (optionally at
//    given times of the fixed base::Clock, so time-outs advance the clock
//    instead of sleeping) and read the text and colours of any cell.
//  - CursesBackend: a UTF-8 terminal through ncursesw. Code page 850 bytes
//    are drawn as their Unicode glyphs (codes 0-31 as the console's symbols),
//    16 colours with bright and blinking attributes, keys typed as UTF-8 come
//    back as code page 850 bytes or classic key codes. It asks the terminal
//    to take the screen's size; when the terminal is smaller it draws what
//    fits and says on its last line which size is needed. The terminal is
//    restored at exit, on SIGHUP/SIGTERM and after a crash (signals.h).

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "term/cell.h"

namespace vendarim::term {

// A rectangle of cells, inclusive bounds.
struct Rect {
  int top = 0;
  int left = 0;
  int bottom = -1;
  int right = -1;
  bool empty() const { return bottom < top || right < left; }
};

class Backend {
 public:
  virtual ~Backend() = default;

  // The screen takes a new size (the cells passed to Present follow it).
  virtual void SetSize(int rows, int cols) = 0;
  // Shows the screen. `cells` holds rows*cols cells row by row; only
  // `changed` differs from the previous call (a whole-screen rectangle after
  // SetSize or SetBlink).
  virtual void Present(const std::vector<Cell>& cells, int rows, int cols,
                       const Rect& changed) = 0;
  virtual void SetCursor(int row, int col, CursorShape shape) = 0;
  // Bit 7 of an attribute: blinking when on, bright background when off.
  virtual void SetBlink(bool on) = 0;
  virtual void SetTitle(std::string_view cp850) = 0;
  // Waits for a key: seconds < 0 for ever, 0 only looks, > 0 at most that
  // long. Returns the key code, or 0 when none came.
  virtual int ReadKey(double seconds) = 0;
  // The terminal bell.
  virtual void Bell() = 0;
};

// In-memory backend for tests.
class HeadlessBackend : public Backend {
 public:
  HeadlessBackend();
  ~HeadlessBackend() override;

  // Queues keys that are "already typed": each comes at the next read.
  void FeedKeys(const std::vector<int>& keys);
  // Queues the code page 850 bytes of a text as keys.
  void FeedText(std::string_view cp850);
  // Queues a key that arrives when the fixed base::Clock reaches
  // `clock_seconds` (seconds since midnight). Reads before that time see no
  // key; a read with a time-out advances the clock to the key's time or by
  // the whole time-out. Needs base::Clock::SetFixed.
  void FeedKeyAt(double clock_seconds, int key);
  // Keys fed and not yet read.
  int PendingKeys() const { return static_cast<int>(keys_.size()); }

  // Unread keys. A key the test typed and the program never read is type-
  // ahead the program lost (or a key the script typed for nothing): the
  // check of every test (key_script_check.h) fails the test with the keys
  // still queued at its end. A test whose screen must leave keys for a
  // caller states which, in order, with KeysMeantToStay; the check then
  // wants exactly those. A backend destroyed with keys queued (a test that
  // installs a new terminal) keeps them, less those meant to stay, in a
  // record for the whole process.
  void KeysMeantToStay(std::vector<int> keys) {
    meant_to_stay_ = std::move(keys);
  }
  struct Unread {
    std::vector<int> keys;           // fed and not read, in order
    std::vector<int> meant_to_stay;  // as the test stated
  };
  // Drops the keys still queued and the statement, returning both.
  Unread TakeUnread();
  // The record of destroyed backends' unread keys since the last take.
  static std::vector<int> TakeUnreadOfDestroyed();

  // Running out of script. When a read must wait for ever and no key is
  // queued, the backend returns Esc so the program unwinds, and counts the
  // read here. So does a timed read once the reads in a row with no key
  // queued have waited a whole day of the fixed clock (a loop that only
  // waits with time-outs). After 1000 such reads it aborts (a loop that
  // ignores Esc).
  // Such a read is a fault of the test, which stopped typing where the clerk
  // would go on: it is also kept in a record for the whole process (below),
  // which the tests' main turns into a failure of the running test. A test
  // that means "Esc from here on" says so with EscWhenKeysRunOut(); its
  // starved reads are counted here only.
  int starved_reads() const { return starved_; }
  void EscWhenKeysRunOut() { esc_when_keys_run_out_ = true; }

  // Called at every read that may wait (time-out above 0, or for ever: -1),
  // before the read looks at the keys, with that time-out: a test sees the
  // screen while the program holds it for a while.
  void WatchWaits(std::function<void(double seconds)> watcher) {
    wait_watcher_ = std::move(watcher);
  }

  // Called after every Present, once the cells hold what it showed: a test
  // sees a screen the program shows only for a moment (a progress bar drawn
  // over while no key is read).
  void WatchPresents(std::function<void()> watcher) {
    present_watcher_ = std::move(watcher);
  }

  // The starved reads of every headless backend not told EscWhenKeysRunOut,
  // since the last take: how many, and the screen (UTF-8) at the first.
  struct StarvedReads {
    int count = 0;
    std::string screen;
  };
  static StarvedReads TakeStarvedReads();

  // What the program has shown (as of the last Present).
  int rows() const { return rows_; }
  int cols() const { return cols_; }
  Cell CellAt(int row, int col) const;
  char Char(int row, int col) const { return CellAt(row, col).ch; }
  Attr AttrAt(int row, int col) const { return CellAt(row, col).attr; }
  // Canonical colour text of a cell, e.g. "W+/B".
  std::string ColourAt(int row, int col) const;
  // `len` cells of a row from `col` (whole rest of the row when len < 0),
  // code page 850.
  std::string Text(int row, int col = 0, int len = -1) const;
  // All rows, trailing blanks removed, joined by '\n', code page 850.
  std::string Dump() const;
  // The same in UTF-8 (for readable test failure messages).
  std::string DumpUtf8() const;

  int cursor_row() const { return cursor_row_; }
  int cursor_col() const { return cursor_col_; }
  CursorShape cursor_shape() const { return cursor_shape_; }
  bool blink() const { return blink_; }
  const std::string& title() const { return title_; }  // code page 850
  int bells() const { return bells_; }
  int presents() const { return presents_; }

  // Backend.
  void SetSize(int rows, int cols) override;
  void Present(const std::vector<Cell>& cells, int rows, int cols,
               const Rect& changed) override;
  void SetCursor(int row, int col, CursorShape shape) override;
  void SetBlink(bool on) override { blink_ = on; }
  void SetTitle(std::string_view cp850) override { title_ = std::string(cp850); }
  int ReadKey(double seconds) override;
  void Bell() override { ++bells_; }

 private:
  struct Fed {
    std::optional<double> at;  // clock seconds; none: available now
    int key;
  };
  std::deque<Fed> keys_;
  int rows_ = 25;
  int cols_ = 80;
  std::vector<Cell> cells_;
  int cursor_row_ = 0;
  int cursor_col_ = 0;
  CursorShape cursor_shape_ = CursorShape::kNormal;
  bool blink_ = true;
  std::string title_;
  int bells_ = 0;
  int presents_ = 0;
  int starved_ = 0;
  bool esc_when_keys_run_out_ = false;
  std::vector<int> meant_to_stay_;
  std::function<void(double)> wait_watcher_;
  std::function<void()> present_watcher_;
  double idle_waited_ = 0;  // fixed-clock seconds, see starved_reads()

  // A read past the script: counted, recorded, answered with Esc.
  int Starve();
};

// Terminal backend (ncursesw). Only one may exist at a time.
class CursesBackend : public Backend {
 public:
  // Initialises the terminal (locale from the environment, which must be
  // UTF-8). Fails when stdin/stdout is not a terminal or curses cannot start.
  static Result<std::unique_ptr<CursesBackend>> Create();
  ~CursesBackend() override;  // restores the terminal

  void SetSize(int rows, int cols) override;
  void Present(const std::vector<Cell>& cells, int rows, int cols,
               const Rect& changed) override;
  void SetCursor(int row, int col, CursorShape shape) override;
  void SetBlink(bool on) override;
  void SetTitle(std::string_view cp850) override;
  int ReadKey(double seconds) override;
  void Bell() override;

  // Unicode glyph shown for a code page 850 byte (codes 0-31 and 127 as the
  // console symbols: 3 -> ♥, 16 -> ►, 30 -> ▲ ...).
  static char32_t Glyph(unsigned char byte);

 private:
  CursesBackend();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vendarim::term
