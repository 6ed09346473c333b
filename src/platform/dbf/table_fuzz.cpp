// libFuzzer target for the table reader: the input is written as a .DBF
// (and, after a 0xFF 0xFE split marker, the rest as its .FPT); the engine
// opens it, reads every record, decodes every field and follows every memo
// pointer. Any outcome but a crash or a sanitizer report is fine.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dbf/table.h"

namespace {

void WriteAll(const std::string& path, std::string_view data) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  std::fwrite(data.data(), 1, data.size(), f);
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vendarim::dbf;
  static const std::string dir = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string t = std::string(tmp && *tmp ? tmp : "/tmp") + "/vnd-dbf-fuzz-XXXXXX";
    return std::string(mkdtemp(t.data()));
  }();
  std::string_view in(reinterpret_cast<const char*>(data), size);
  size_t split = in.find("\xFF\xFE");
  std::string_view dbf = in.substr(0, split);
  std::string_view fpt =
      split == std::string_view::npos ? std::string_view() : in.substr(split + 2);
  WriteAll(dir + "/F.DBF", dbf);
  WriteAll(dir + "/F.FPT", fpt);
  auto t = Table::Open(dir + "/F.DBF", {.read_only = true});
  if (!t.ok()) return 0;
  uint32_t n = (*t)->record_count();
  if (n > 10000) n = 10000;
  Record r;
  for (uint32_t i = 1; i <= n; ++i) {
    if (!(*t)->ReadRecord(i, &r).ok()) break;
    for (int f = 0; f < (*t)->layout().size(); ++f) {
      (void)r.Text(f);
      (void)r.Number(f);
      (void)r.DateValue(f);
      (void)r.Logical(f);
      (void)(*t)->ReadMemo(r.MemoBlock(f));
    }
  }
  return 0;
}
