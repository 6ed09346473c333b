#pragma once
// The object layer of a PDF file written front to back: numbered objects,
// streams squeezed with zlib, and the cross-reference table and trailer at
// the end.
//
// Contract:
//  - Open creates (or truncates) the file; IoError when it cannot.
//  - Reserve hands out the next object number; an object may be written
//    later than objects that refer to it (a page refers to its parent before
//    the page tree is written).
//  - Object/Stream write one whole object at once. Nothing is held in memory
//    but a write buffer and one offset per object, so a document of any
//    length costs the same memory.
//  - Close writes the cross-reference table and the trailer (root and info
//    objects given) and closes the file. Its Status is the first write error
//    since Open, or an error for an object reserved and never written.
//  - Number formats a coordinate as PDF reads it: fixed point, at most four
//    decimals, no exponent.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace vendarim::page {

class PdfFile {
 public:
  PdfFile() = default;
  ~PdfFile();
  PdfFile(const PdfFile&) = delete;
  PdfFile& operator=(const PdfFile&) = delete;

  Status Open(const std::string& path);
  int Reserve();
  // "n 0 obj <body> endobj".
  void Object(int number, std::string_view body);
  // A stream object: `dict` holds the dictionary's entries other than
  // /Length and /Filter; `data` is squeezed with zlib.
  void Stream(int number, std::string_view dict, std::string_view data);
  Status Close(int root, int info);

  static void AppendNumber(std::string& out, double value);

 private:
  void Write(std::string_view bytes);
  void Flush();
  void Begin(int number);

  std::FILE* file_ = nullptr;
  std::string buffer_;
  uint64_t written_ = 0;  // bytes before buffer_
  std::vector<uint64_t> offsets_;  // by object number - 1; 0 = not written
  std::string squeezed_;
  Status error_;
};

}  // namespace vendarim::page
