// Calls the world's core makes upward: into the drawing, sound, AI, weapons, views and the game
// that are built above it. The core reaches them only through this table; the game fills it as
// the program starts (src/game/upcalls.cpp), before any world code runs. A slot is never empty
// once the program runs, so callers call it as they would the function.
#pragma once

class BehaviourObject;

struct WorldUpcalls {
  // The world's behaviour and session, which stand above the core.
  // The game's dispatch of the event queue's records (game/events.h), run once a frame.
  void (*EventHandleAll)();
  // The edit marker forgets its entity as the registry starts and ends (render/ambient.h).
  void (*EditorMarkerForget)(int releaseFixture);
  // The default motion of a new behaviour object: debris and fireballs (render/behaviour.h).
  void (*FragmentMotion)(BehaviourObject* object, float dt);
  // The forests scattered on drawn tiles go with the terrain (render/terrain_draw.h).
  void (*TerrainForgetForests)();

  // The services of the subsystems above: drawing, sound, AI, weapons, views, the planner.

};

extern WorldUpcalls WorldUp;
