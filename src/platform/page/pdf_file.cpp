#include "page/pdf_file.h"

#include <zlib.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

namespace vendarim::page {
namespace {

constexpr size_t kFlushAt = 1 << 20;

}  // namespace

PdfFile::~PdfFile() {
  if (file_ != nullptr) std::fclose(file_);
}

Status PdfFile::Open(const std::string& path) {
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr)
    return IoError("cannot write " + path + ": " + std::strerror(errno));
  std::setvbuf(file_, nullptr, _IONBF, 0);  // buffer_ is the only buffer
  Write("%PDF-1.5\n%\xE2\xE3\xCF\xD3\n");
  return Status::Ok();
}

int PdfFile::Reserve() {
  offsets_.push_back(0);
  return static_cast<int>(offsets_.size());
}

void PdfFile::AppendNumber(std::string& out, double value) {
  if (!std::isfinite(value)) value = 0;
  char buf[48];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value,
                                 std::chars_format::fixed, 4);
  if (ec != std::errc()) {
    out += '0';
    return;
  }
  char* p = end;
  while (p > buf && p[-1] == '0') --p;
  if (p > buf && p[-1] == '.') --p;
  if (p == buf + 2 && buf[0] == '-' && buf[1] == '0') {  // "-0"
    out += '0';
    return;
  }
  out.append(buf, p);
}

void PdfFile::Write(std::string_view bytes) {
  buffer_.append(bytes);
  if (buffer_.size() >= kFlushAt) Flush();
}

void PdfFile::Flush() {
  if (file_ != nullptr && error_.ok() && !buffer_.empty() &&
      std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size())
    error_ = IoError(std::string("PDF: ") + std::strerror(errno));
  written_ += buffer_.size();
  buffer_.clear();
}

void PdfFile::Begin(int number) {
  offsets_[number - 1] = written_ + buffer_.size();
  Write(std::to_string(number));
  Write(" 0 obj\n");
}

void PdfFile::Object(int number, std::string_view body) {
  Begin(number);
  Write(body);
  Write("\nendobj\n");
}

void PdfFile::Stream(int number, std::string_view dict, std::string_view data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  squeezed_.resize(size);
  if (compress2(reinterpret_cast<Bytef*>(squeezed_.data()), &size,
                reinterpret_cast<const Bytef*>(data.data()),
                static_cast<uLong>(data.size()), Z_BEST_SPEED) != Z_OK) {
    if (error_.ok()) error_ = IoError("PDF: zlib could not squeeze a stream");
    size = 0;
  }
  Begin(number);
  Write("<<");
  Write(dict);
  Write(" /Filter /FlateDecode /Length ");
  Write(std::to_string(size));
  Write(" >>\nstream\n");
  Write(std::string_view(squeezed_.data(), size));
  Write("\nendstream\nendobj\n");
  if (squeezed_.capacity() > 4 * kFlushAt) std::string().swap(squeezed_);
}

Status PdfFile::Close(int root, int info) {
  if (file_ == nullptr) return error_;
  const uint64_t xref = written_ + buffer_.size();
  std::string table = "xref\n0 " + std::to_string(offsets_.size() + 1) +
                      "\n0000000000 65535 f \n";
  char entry[24];
  for (uint64_t at : offsets_) {
    if (at == 0 && error_.ok())
      error_ = InvalidArgument("PDF: an object was reserved and never written");
    std::snprintf(entry, sizeof entry, "%010llu 00000 n \n",
                  static_cast<unsigned long long>(at));
    table += entry;
    if (table.size() >= kFlushAt) {
      Write(table);
      table.clear();
    }
  }
  table += "trailer\n<< /Size " + std::to_string(offsets_.size() + 1) +
           " /Root " + std::to_string(root) + " 0 R /Info " +
           std::to_string(info) + " 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
  Write(table);
  Flush();
  if (std::fclose(file_) != 0 && error_.ok())
    error_ = IoError(std::string("PDF: ") + std::strerror(errno));
  file_ = nullptr;
  return error_;
}

}  // namespace vendarim::page
