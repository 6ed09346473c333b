// libFuzzer target: any bytes as an index file. Opening, checking, walking
// and changing it must end in a Status, never in a crash, a hang or an
// entry out of order.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dbf/cdx/cdx.h"

using namespace vendarim::dbf;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = [] {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/cdx_fuzz_" +
           std::to_string(getpid()) + ".cdx";
  }();
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return 0;
  // An odd change counter only makes readers wait; keep it even.
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (bytes.size() > 11) bytes[11] = char(bytes[11] & ~1);
  if (write(fd, bytes.data(), size) != ssize_t(size)) {
    close(fd);
    return 0;
  }
  close(fd);
  auto f = CdxFile::Open(path, false);
  if (!f.ok()) return 0;
  (void)(*f)->Check();
  for (CdxTag* tag : (*f)->tags()) {
    auto first = tag->First();
    int steps = 0;
    if (first.ok() && first->has_value()) {
      CdxEntry e = **first;
      while (++steps < 100000) {
        CdxEntry prev = e;
        auto more = tag->Step(e);
        if (!more.ok() || !*more) break;
        if (tag->Compare(e.key, prev.key) < 0) __builtin_trap();
      }
    }
    (void)tag->KeyCount();
    std::string key(tag->info().key_len, 'A');
    (void)tag->Insert(key, 1);
    (void)tag->Remove(key, 1);
  }
  return 0;
}
