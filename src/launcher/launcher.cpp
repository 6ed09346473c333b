#include <unistd.h>

int main() {
  char prog[] = "./vendarim159";
  char* argv[] = {prog, nullptr};
  execv(prog, argv);
  return 0;
}
