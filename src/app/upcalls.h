// Calls the foundation makes upward, into the game that is built above every subsystem. The
// foundation reaches the game only through this table; the game fills it as the program starts
// (src/game/upcalls_app.cpp), before any code of the foundation runs. A slot is never empty once
// the program runs, so callers call it as they would the function.
#pragma once

struct AppUpcalls {
  // The game's release sequence (game/release.h), which the fatal exit runs.
  void (*AppReleaseAll)();
};

extern AppUpcalls AppUp;
