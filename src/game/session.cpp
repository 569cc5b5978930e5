// The mission session reset and teardown, in their fixed order.
#include "game/session.h"

#include "app/clock.h"
#include "app/mem.h"
#include "app/res.h"
#include "flight/collide.h"
#include "flight/flightsession.h"
#include "flight/pilot.h"
#include "frontend/planner/planner.h"
#include "missions/missionfile.h"
#include "missions/triggers.h"
#include "multi/netsynclist.h"
#include "render/model.h"
#include "render/sceneworld.h"
#include "sky/flak.h"
#include "sky/hudtext.h"
#include "sound/radio.h"
#include "views/dynedit.h"
#include "world/events.h"
#include "world/netdriver.h"
#include "world/registry.h"
#include "world/terrain.h"
#include "world/types.h"
#include "world/waypoints.h"
#include "world/worlddata.h"

namespace {
bool Live = false;
}

bool SessionIsLive() { return Live; }

void SessionReset() {
  // A session still live is dropped first, so that its pools are not lost.
  if (Live) SessionTeardown();
  CollisionInitTables();
  FlakZonesReset();
  AutopilotFlag = 0;
  SceneWorldForget();
  ModelCacheForget();
  PoolSimNoFree = PoolCreate(PoolFlagSerialize);
  PoolSimShapeData = PoolCreateFixed(sizeof(Model), 100, PoolFlagSerialize);
  PoolSimShapeOther = PoolCreate(PoolFlagSerialize);
  PoolSimLiteUsage = PoolCreate(PoolFlagSerialize);
  PoolSimHeavyUsage = PoolCreate(PoolFlagSerialize);
  EntityIdBase = 0;
  if (NetDriver.ListPlayers) {
    NetPlayerList players{};
    NetDriver.ListPlayers(&players);
    EntityIdBase = (players.ownIndex & 0xFFu) << 24;
  }
  PlayerReviveCount = 0;
  EntityRegistry();
  MissionResetState();
  MissionTagsForget();  // the tag list went with the previous session's pool
  EventBusInit();
  EntityTypeCacheReset();
  NetSyncListCreate();
  DynEditReset();
  TriggerManagerCreate();
  DynEditClearSelection();
  SfxSessionStart();
  DevDisplayMode = 0;
  PlannerClearBookings();
  SimClock.timeScale = 1.0f;
  SimClock.dayHours = 12;
  SimClock.dayMinutes = 0;
  SimClock.daySeconds = 0;
  DevOverlayColour = 0xFFFFFFFFu;
  KeyboardReset();
  Live = true;
  BridgesLoad();
  BuildingsLoad();
  AirbasesLoad();
  WaypointMakeDefault();
}

void SessionTeardown() {
  KeyboardReset();
  EntityRegistryShutdown();
  NetSyncListFree();
  TriggerManagerFree(nullptr);
  RadioShutdown();
  // The queues, the type cache, the model cache and the waypoint records live in the pools dropped below: nothing
  // may reach them once the session is gone.
  EventBusShutdown();
  EntityTypeCacheReset();
  ModelCacheForget();
  WaypointTablesForget();
  HudTextDestroy();  // the text overlay lives in the lite pool
  for (PoolHandle* pool : {&PoolSimNoFree, &PoolSimShapeOther, &PoolSimShapeData, &PoolSimLiteUsage, &PoolSimHeavyUsage}) {
    if (*pool) MemPoolRelease(*pool);
    *pool = nullptr;
  }
  Live = false;
}

int SessionRegisterDataPatterns() {
  static const char* const patterns[] = {
      "DATA\\missions\\*.mis", "DATA\\campaigns\\*.mis", "DATA\\missions\\*.mpm", "DATA\\*.flt",
      "DATA\\pxrproto\\*.bmp", "UI\\*.TTF", "<CD2>\\*.tzk", "DATA\\*.tzk", "*.dat",
  };
  int last = 0;
  for (const char* p : patterns) last = ResMountPattern(p);
  return last;
}
