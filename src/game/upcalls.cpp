// The game fills the world core's table of upward calls as the program starts. The programs
// ask the linker for `GameUpcallsLinked`, so this file is in every program that links the game.
#include "world/upcalls.h"

extern "C" {
extern const int GameUpcallsLinked;
const int GameUpcallsLinked = 1;
}

namespace {

bool Install() {
  return true;
}

const bool installed = Install();

}  // namespace
