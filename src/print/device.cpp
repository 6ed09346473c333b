/*
 * Implements the character-printer device. Say and the other writers turn row and column moves
 * into CR LF, FF, CR and blank bytes, and Emit gathers them in a buffer. Flush writes that buffer
 * to the descriptor once it reaches 64 KiB, and again at Close. The first write error sticks in
 * error_, stops further output and is handed back by Close, which then clears it. CreateFresh
 * repeats Open in kFresh mode on random names until one is free.
 */
#include "print/device.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <random>

#include "print/markup.h"

namespace vendarim::print {
namespace {

constexpr size_t kFlushAt = 64 * 1024;
// The number of draws CreateFresh makes before it gives up.
constexpr int kFreshTries = 200;

int RandomNumber(int max_number) {
  // One engine for the whole process, seeded once, so successive calls go on drawing new numbers.
  static std::mt19937 engine{std::random_device{}()};
  // A max_number below 1 is treated as 1, so every draw then yields 1.
  std::uniform_int_distribution<int> dist(1, max_number < 1 ? 1 : max_number);
  return dist(engine);
}

}  // namespace

PrinterDevice::~PrinterDevice() { (void)Close(); }

Status PrinterDevice::Open(const std::string& path, OpenMode mode) {
  (void)Close();
  int flags = O_WRONLY | O_CLOEXEC;
  // O_CREAT with O_EXCL makes the kernel refuse an existing path; kDevice omits O_CREAT, so its
  // path must already exist.
  if (mode == OpenMode::kFresh) flags |= O_CREAT | O_EXCL;
  int fd = ::open(path.c_str(), flags, 0600);
  if (fd < 0) {
    int err = errno;
    errno_ = err;
    // EEXIST becomes kAlreadyExists, so CreateFresh can tell a taken name from a real failure.
    if (err == EEXIST) return AlreadyExists(path + " already exists");
    return IoError(path + ": " + strerror(err));
  }
  errno_ = 0;
  fd_ = fd;
  path_ = path;
  error_ = Status::Ok();
  buffer_.clear();
  return Status::Ok();
}

Result<std::string> PrinterDevice::CreateFresh(const std::string& folder,
                                               const std::string& prefix,
                                               const std::string& suffix,
                                               int max_number) {
  for (int i = 0; i < kFreshTries; ++i) {
    std::string path =
        folder + prefix + std::to_string(RandomNumber(max_number)) + suffix;
    Status st = Open(path, OpenMode::kFresh);
    if (st.ok()) return path;
    // Any failure other than a taken name ends the search at once.
    if (st.code() != StatusCode::kAlreadyExists) return st;
  }
  return IoError("no free name " + folder + prefix + "<n>" + suffix);
}

Status PrinterDevice::Close() {
  if (fd_ < 0) return Status::Ok();
  Flush();
  // A close error is recorded only when no write error came first, so Close reports the earliest
  // failure.
  if (::close(fd_) != 0 && error_.ok()) {
    errno_ = errno;
    error_ = IoError(path_ + ": " + strerror(errno_));
  }
  fd_ = -1;
  Status result = error_;
  error_ = Status::Ok();
  return result;
}

void PrinterDevice::Emit(std::string_view bytes) {
  if (fd_ < 0 || !error_.ok()) return;
  buffer_.append(bytes);
  if (buffer_.size() >= kFlushAt) Flush();
}

void PrinterDevice::Flush() {
  size_t done = 0;
  while (done < buffer_.size() && error_.ok()) {
    ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      errno_ = errno;
      error_ = IoError(path_ + ": " + strerror(errno_));
      break;
    }
    done += static_cast<size_t>(n);
  }
  // The buffer is cleared even after an error, so bytes that were not written never reach the file
  // later.
  buffer_.clear();
}

void PrinterDevice::Say(int row, int col, std::string_view text) {
  if (row > row_) {
    std::string ends;
    // For example, moving from row 0 to row 2 writes two CR LF pairs.
    for (int r = row_; r < row; ++r) ends += "\r\n";
    Emit(ends);
    row_ = row;
    col_ = 0;
  } else if (row < row_) {
    std::string ends = "\f\r";
    for (int r = 0; r < row; ++r) ends += "\r\n";
    Emit(ends);
    // A negative target writes FF CR and no CR LF, and the counter clamps to 0.
    row_ = row < 0 ? 0 : row;
    col_ = 0;
  } else if (col < col_) {
    Emit("\r");
    col_ = 0;
  }
  if (col > col_) {
    Emit(std::string(static_cast<size_t>(col - col_), ' '));
    col_ = col;
  }
  Emit(text);
  // The column counts bytes, markup included, so "[20CPI]P" advances it by 8.
  col_ += static_cast<int>(text.size());
}

void PrinterDevice::SayData(int row, int col, std::string_view data) {
  Say(row, col, EscapeData(data));
}

void PrinterDevice::Eject() {
  Emit("\f\r");
  row_ = 0;
  col_ = 0;
}

void PrinterDevice::SetPrc(int row, int col) {
  row_ = row;
  col_ = col;
}

void PrinterDevice::WriteRaw(std::string_view bytes) { Emit(bytes); }

PrinterDevice& ThePrinterDevice() {
  static PrinterDevice device;
  return device;
}

}  // namespace vendarim::print
