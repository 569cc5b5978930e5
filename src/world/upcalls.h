// Calls the world's core makes upward: into the drawing, sound, AI, weapons, views and the game
// that are built above it. The core reaches them only through this table; the game fills it as
// the program starts (src/game/upcalls.cpp), before any world code runs. A slot is never empty
// once the program runs, so callers call it as they would the function.
#pragma once

struct WorldUpcalls {
  // The world's behaviour and session, which stand above the core.

  // The services of the subsystems above: drawing, sound, AI, weapons, views, the planner.

};

extern WorldUpcalls WorldUp;
