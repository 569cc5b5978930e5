// The world's behaviour and session that stand above its core: the game gives the core the
// functions it calls upward.
#include "game/events.h"
#include "game/upcalls_internal.h"
#include "render/ambient.h"
#include "render/behaviour.h"
#include "render/terrain_draw.h"
#include "world/upcalls.h"

void InstallWorldBehaviourUpcalls() {
  WorldUp.EventHandleAll = EventHandleAll;
  WorldUp.EditorMarkerForget = EditorMarkerForget;
  WorldUp.FragmentMotion = FragmentMotion;
  WorldUp.TerrainForgetForests = TerrainForgetForests;
}
