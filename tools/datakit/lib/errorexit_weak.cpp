// Temporary: a weak fatal exit so the data kit, the tests and the benchmarks link while the
// program's start-up (which defines the real one) is not in this tree. The real definition
// replaces it wherever it is linked.
#include <unistd.h>

#include <cstdarg>
#include <cstdio>

#include "app/app.h"

__attribute__((weak)) void ErrorExit(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::fputs("Fatal Error: ", stderr);
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
  va_end(args);
  _exit(255);
}
