// Test support, NOT YET BUILT in this branch: a stand-in for the fatal exit until the start-up
// code lands; delete this file then. Weak, so the program's own definition wins wherever it is linked.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "app/app.h"

__attribute__((weak)) void ErrorExit(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::fputs("Fatal Error: ", stderr);
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
  va_end(args);
  std::fflush(stderr);
  std::_Exit(255);
}
