#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>

#include "base/clock.h"
#include "base/cp850.h"
#include "term/backend.h"
#include "term/keys.h"

namespace vendarim::term {
namespace {

// Reads that had to wait for ever with no key left before the backend gives
// up on the test.
constexpr int kMaxStarvedReads = 1000;
// Seconds of the fixed clock that timed reads may wait in a row with no key
// queued before the program counts as waiting for ever (a loop that only
// waits with time-outs, such as an idle browse).
constexpr double kMaxIdleWait = 24 * 3600.0;

// Allocated once and never deleted, so the record stays usable even from destructors that run late
// in the program.
HeadlessBackend::StarvedReads& StarvedRecord() {
  static auto* record = new HeadlessBackend::StarvedReads();
  return *record;
}

std::vector<int>& UnreadOfDestroyedRecord() {
  static auto* record = new std::vector<int>();
  return *record;
}

}  // namespace

// The exchange resets the record, so each run-out is reported only once.
HeadlessBackend::StarvedReads HeadlessBackend::TakeStarvedReads() {
  return std::exchange(StarvedRecord(), StarvedReads{});
}

std::vector<int> HeadlessBackend::TakeUnreadOfDestroyed() {
  return std::exchange(UnreadOfDestroyedRecord(), {});
}

HeadlessBackend::HeadlessBackend()
    : cells_(static_cast<size_t>(rows_) * cols_) {}

HeadlessBackend::~HeadlessBackend() {
  Unread unread = TakeUnread();
  // Leftovers that are exactly the keys meant to stay are not recorded. Otherwise every leftover
  // key is recorded, the meant ones included.
  if (unread.keys == unread.meant_to_stay) return;
  std::vector<int>& record = UnreadOfDestroyedRecord();
  record.insert(record.end(), unread.keys.begin(), unread.keys.end());
}

// Drains the queue and resets meant_to_stay_, so a second call returns nothing.
HeadlessBackend::Unread HeadlessBackend::TakeUnread() {
  Unread unread;
  for (const Fed& fed : keys_) unread.keys.push_back(fed.key);
  keys_.clear();
  unread.meant_to_stay = std::exchange(meant_to_stay_, {});
  return unread;
}

void HeadlessBackend::FeedKeys(const std::vector<int>& keys) {
  for (int k : keys) keys_.push_back(Fed{std::nullopt, k});
}

void HeadlessBackend::FeedText(std::string_view cp850) {
  // The unsigned char cast keeps bytes 128..255 as positive key codes.
  for (char c : cp850) keys_.push_back(Fed{std::nullopt, static_cast<unsigned char>(c)});
}

void HeadlessBackend::FeedKeyAt(double clock_seconds, int key) {
  keys_.push_back(Fed{clock_seconds, key});
}

Cell HeadlessBackend::CellAt(int row, int col) const {
  if (row < 0 || row >= rows_ || col < 0 || col >= cols_) return Cell{};
  return cells_[static_cast<size_t>(row) * cols_ + col];
}

std::string HeadlessBackend::ColourAt(int row, int col) const {
  return ColourPairText(AttrAt(row, col));
}

// A negative len reads to the row's end and a negative col starts at 0. With 80 columns, Text(0,
// 78, 5) stops at column 80 and returns 2 characters.
std::string HeadlessBackend::Text(int row, int col, int len) const {
  std::string out;
  if (row < 0 || row >= rows_) return out;
  int end = len < 0 ? cols_ : std::min(cols_, col + len);
  for (int c = std::max(col, 0); c < end; ++c) out += CellAt(row, c).ch;
  return out;
}

// Trailing spaces are trimmed from each row, and rows are joined by '\n' with none after the last.
std::string HeadlessBackend::Dump() const {
  std::string out;
  for (int r = 0; r < rows_; ++r) {
    std::string line = Text(r);
    size_t end = line.find_last_not_of(' ');
    line.resize(end == std::string::npos ? 0 : end + 1);
    if (r) out += '\n';
    out += line;
  }
  return out;
}

std::string HeadlessBackend::DumpUtf8() const {
  return base::Cp850ToUtf8(Dump());
}

// Every cell is reset, so a resize loses what was shown.
void HeadlessBackend::SetSize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  cells_.assign(static_cast<size_t>(rows_) * cols_, Cell{});
}

void HeadlessBackend::Present(const std::vector<Cell>& cells, int rows,
                              int cols, const Rect& changed) {
  ++presents_;
  // A size change first blanks the grid. Only the changed rectangle, clipped to the grid, is then
  // copied, and the watcher runs after the copy.
  if (rows != rows_ || cols != cols_) SetSize(rows, cols);
  for (int r = std::max(changed.top, 0); r <= std::min(changed.bottom, rows - 1); ++r) {
    for (int c = std::max(changed.left, 0); c <= std::min(changed.right, cols - 1); ++c) {
      size_t i = static_cast<size_t>(r) * cols + c;
      cells_[i] = cells[i];
    }
  }
  if (present_watcher_) present_watcher_();
}

void HeadlessBackend::SetCursor(int row, int col, CursorShape shape) {
  cursor_row_ = row;
  cursor_col_ = col;
  cursor_shape_ = shape;
}

// seconds 0 only looks, seconds < 0 waits for ever, and seconds > 0 waits at most that long. With
// a fixed clock at 10 and a key fed at 12, ReadKey(5) advances the clock by 2 and returns the key.
// ReadKey(1) advances it by 1 and returns 0.
int HeadlessBackend::ReadKey(double seconds) {
  if (seconds != 0 && wait_watcher_) wait_watcher_(seconds);
  const bool fixed = base::Clock::IsFixed();
  if (!keys_.empty()) {
    const Fed& next = keys_.front();
    double now = fixed ? base::Clock::Seconds() : 0;
    // With a real clock, a timed key counts as due at once.
    bool due = !next.at || !fixed || *next.at <= now;
    bool comes = due || seconds < 0 || *next.at <= now + seconds;
    if (comes) {
      if (!due) base::Clock::Advance(*next.at - now);
      int key = next.key;
      keys_.pop_front();
      idle_waited_ = 0;
      return key;
    }
  }
  // A look with nothing due returns 0 without moving the clock.
  if (seconds == 0) return 0;
  if (seconds < 0) return Starve();
  if (fixed) {
    // Idle time is summed only while the queue is empty, since a queued timed key shows the wait
    // leads somewhere.
    if (keys_.empty()) {
      idle_waited_ += seconds;
      if (idle_waited_ > kMaxIdleWait) {
        idle_waited_ = 0;
        return Starve();
      }
    }
    base::Clock::Advance(seconds);
  } else {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  }
  return 0;
}

// starved_ is never reset here, so all starved reads over the backend's life count towards the
// abort. EscWhenKeysRunOut skips the record but not this count.
int HeadlessBackend::Starve() {
  if (++starved_ > kMaxStarvedReads) {
    std::fprintf(stderr,
                 "HeadlessBackend: the program keeps waiting for keys the "
                 "test did not feed\n");
    std::abort();
  }
  if (!esc_when_keys_run_out_) {
    StarvedReads& record = StarvedRecord();
    // Every starved read is counted, but only the screen at the first one is kept.
    if (record.count++ == 0) record.screen = DumpUtf8();
  }
  return kKeyEsc;
}

}  // namespace vendarim::term
