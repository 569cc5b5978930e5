// kq7: the program's entry point.
#include <string>

#include "app/app.h"
#include "game/inputhost.h"
#include "game/winmain.h"

namespace {
char programInstance;  // stands for the program's instance handle
}

int main(int argc, char** argv) {
  // The input script (KQ7_INPUT) is read whole before anything runs: a bad line ends the run.
  if (int code = GameInputScriptLoad()) return code;
  AppArgc = argc;
  AppArgv = argv;
  std::string commandLine;
  for (int i = 1; i < argc; ++i) commandLine += (i > 1 ? " " : "") + std::string(argv[i]);
  return WinMain(&programInstance, nullptr, commandLine.c_str(), 1);
}
