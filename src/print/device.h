#pragma once
// The printer device: where reports write positioned text between the two
// calls of the report front end (RELATORIO), as on a character printer.
//
// Bytes written for each operation (row and column counters start at 0):
//  - Say(row, col, text): a later row writes one CR LF per row passed and
//    puts the column at 0; an earlier row writes FF CR, sets the row to 0
//    and then writes one CR LF per row down to the target; the same row at
//    a column left of the current one writes a bare CR and puts the column
//    at 0. Then blanks up to the column, then the text unchanged (code page
//    850, markup included); every byte advances the column by one.
//  - Eject(): FF CR, both counters 0.
//  - SetPrc(row, col): sets the counters, writes nothing.
//  - Nothing is written after the last text: the capture never ends with a
//    line end of its own.
// SayData writes a text that comes from a table or from outside through the
// markup's data escape (print/markup.h), one byte for one, so a "[" in data
// prints as "[" and can never act as a token; columns stay exact.
//
// Files: Open creates the capture file itself. kFresh refuses a file that
// exists (O_EXCL, mode 0600): two workstations sharing a temporary folder
// never write into each other's file. kDevice opens an existing device or
// port for writing (a printer port). CreateFresh picks a fresh random name
// for the caller and opens it.
//
// Errors: a failed write is remembered and reported by Close(); later
// writes are dropped. Writes while the device is closed are dropped (the
// counters still move). Not thread-safe: the main thread alone uses it;
// ThePrinterDevice() is the program's one device.

#include <string>
#include <string_view>

#include "base/status.h"

namespace vendarim::print {

class PrinterDevice {
 public:
  enum class OpenMode { kFresh, kDevice };

  PrinterDevice() = default;
  ~PrinterDevice();
  PrinterDevice(const PrinterDevice&) = delete;
  PrinterDevice& operator=(const PrinterDevice&) = delete;

  // Closes a capture still open (its errors are dropped), then opens
  // `path`. The counters are not touched (SetPrc does that).
  Status Open(const std::string& path, OpenMode mode);
  // Creates folder + prefix + n + suffix for the first n (drawn at random
  // from 1 to max_number) that names no file yet, opens it and returns its
  // path. Gives up with an error after many draws that all existed.
  Result<std::string> CreateFresh(const std::string& folder,
                                  const std::string& prefix,
                                  const std::string& suffix, int max_number);
  // Flushes and closes; the first write error since Open, if any. Ok when
  // nothing was open.
  Status Close();
  bool is_open() const { return fd_ >= 0; }
  // The errno of the failure Open or Close reported (0 after a success),
  // for a message in the clerk's words; kept until the next Open.
  int error_number() const { return errno_; }
  const std::string& path() const { return path_; }

  void Say(int row, int col, std::string_view text);
  void SayData(int row, int col, std::string_view data);
  void Eject();
  void SetPrc(int row, int col);
  // Raw bytes (a dot-matrix job's escapes and text), counters untouched.
  void WriteRaw(std::string_view bytes);

  int Row() const { return row_; }
  int Col() const { return col_; }

 private:
  void Emit(std::string_view bytes);
  void Flush();

  int fd_ = -1;
  int errno_ = 0;
  std::string path_;
  std::string buffer_;
  Status error_;
  int row_ = 0;
  int col_ = 0;
};

PrinterDevice& ThePrinterDevice();

}  // namespace vendarim::print
