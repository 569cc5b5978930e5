// The game fills the lower layers' tables of upward calls as the program starts. The programs
// ask the linker for `GameUpcallsLinked`, so this file is in every program that links the game.
#include "game/upcalls_internal.h"

extern "C" {
extern const int GameUpcallsLinked;
const int GameUpcallsLinked = 1;
}

namespace {

bool Install() {
  InstallAppUpcalls();
  InstallWorldBehaviourUpcalls();
  InstallWorldServiceUpcalls();
  return true;
}

const bool installed = Install();

}  // namespace
