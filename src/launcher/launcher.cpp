// vendarim: the program users start.
//
//   vendarim            replaces itself with ./vendarim159 from the current
//                       folder, so the system keeps the terminal, the process
//                       and the environment the user started it with;
//   vendarim DOCUMENT   hands DOCUMENT (a path or a URL) to the desktop's
//                       opener and returns at once (a name starting with
//                       '-' as "./name", so it is never taken for an
//                       option); further arguments are ignored.
//
// It reports nothing and exits with 0 in every case: the system opens its
// documents through it and has no use for a failure it could not act on,
// and a missing program is not the user's to diagnose from a terminal.

#include "os/process.h"

int main(int argc, char** argv) {
  if (argc > 1) {
    (void)vendarim::os::OpenDocument(argv[1]);
    return 0;
  }
  // "./" keeps the search to the current folder: the launcher must start the
  // program of its own installation, never one found in PATH.
  (void)vendarim::os::ReplaceProcess({"./vendarim159"});
  return 0;
}
