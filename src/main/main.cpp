#include <cstdio>

int main() {
  std::puts("Vendarim 1.59");
  return 0;
}
