// Running out of memory ends the process at once, without unwinding, after one line on standard
// error naming the amount asked for.
#include <cstdio>
#include <cstdlib>
#include <new>

void* operator new(std::size_t size) {
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  std::fprintf(stderr, "memory allocation of %zu bytes failed\n", size);
  std::abort();
}

void* operator new[](std::size_t size) {
  return operator new(size);
}
