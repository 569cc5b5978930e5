// Data kit: `datakit screen NAME [ARG] [--world W] [--script FILE] OUT_DIR`, the headless driver of
// the front end's GUI screens. The screen opens in a GUI session on the 800 x 600 software
// display, over the sample world (W, or a temporary one) with W/BIN as the program's folder;
// an input script drives it one GUI frame a step and takes its pictures (`shot`) and state
// lines (`dump`). Every screen is one row of the table in screen.cpp.
#pragma once

#include <string>
#include <vector>

#include "gui/gui.h"

namespace datakit {

struct ScreenRow {
  const char* name;
  const char* summary;  // for the usage text
  // The screen's own options (each "--NAME VALUE"); null when it has none. False with why.
  bool (*option)(const std::string& name, const std::string& value, std::string* why);
  // Opens the screen on the session's empty root; false with the reason.
  bool (*open)(GuiWindow* root, std::string* error);
  // The screen's `dump` lines (without the "input line N: " the driver puts first).
  void (*dump)(std::vector<std::string>* lines);
  // The screen's word after its name (null when it takes none): false with why.
  bool (*argument)(const std::string& value, std::string* why);
  // What the closing line adds after "screen closed, state S" (null: nothing).
  std::string (*closing)();
};
const std::vector<ScreenRow>& ScreenTable();

// The command; its exit code (0 done, 1 failure, 2 a bad script line, 3 an unmet wait or a
// screen still open 600 frames after the script's end).
int ScreenMain(int argc, char** argv);

}  // namespace datakit
