// Fuzz support, NOT YET BUILT in this branch: a stand-in for the fatal exit until the start-up
// code lands; remove it then. Weak, so the program's own definition wins wherever it is linked.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "app/app.h"

__attribute__((weak)) void ErrorExit(const char* format, ...) {
  std::fprintf(stderr, "Fatal Error: %s\n", format);
  std::abort();
}
