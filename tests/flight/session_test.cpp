// The flight session: its game states, the order and the pause of a frame, the mission copy of
// the first frame, the activation of ground groups and the network motion exchange.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "ai/controllers.h"
#include "app/clock.h"
#include "app/gameflags.h"
#include "app/statestack.h"
#include "flight/driving.h"
#include "flight/flight.h"
#include "flight/flightmodel.h"
#include "flight/flightrecords.h"
#include "flight/gfxstart.h"
#include "flight/gunround.h"
#include "flight/pilot.h"
#include "frontend/shell.h"
#include "gx/recording_backend.h"
#include "missions/triggers.h"
#include "multi/netsync.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "sky/hudtext.h"
#include "support/hud_overlay.h"
#include "views/input.h"
#include "views/keys.h"
#include "views/view.h"
#include "views/viewstate.h"
#include "world/events.h"
#include "flight_world.h"
#include "world/classes.h"
#include "world/registry.h"
#include "world/waypoints.h"
#include "world/types.h"
#include "world/terrain.h"
#include "flight/vehicles.h"

namespace {

int64_t Now = 0;
int64_t ReadNow() { return Now; }
constexpr int64_t kCountsPerSecond = 3000;
constexpr int64_t kFrameCounts = 100;  // 1/30 s

class FlightSession : public flighttest::FlightWorldTest {
 protected:
  void SetUp() override {
    FlightWorldTest::SetUp();
    for (auto& start : GXBackendStarts) start = RecordingStart;
    Recording.Reset();
    ConfigValues.api3D = 1;
    ConfigValues.resolution = 0;
    Now = 0;
    TimerSetCounter(ReadNow, kCountsPerSecond);
    TimerInit();
    StateStackInit(&GameStates);
    StartHostFlag = StartMissionFlag = QuitAfterFlight = 0;
    MissionKind = 0;
    FlightFirstFrame = 1;
    PreviousMissionPath[0] = '\0';
    SimClock.timeScale = 1;
    FlightInputVector()->throttle = 0;
    StartCameraEnabled = 0;  // the flights start in the cockpit, the world moving
    // A trigger that fires in the first trigger update it meets, its firing noted as the
    // update's call.
    Trigger* probe = TriggerNew();
    std::strcpy(probe->name, "probe");
    TriggerCheckSetType(probe->checks[0], kCheckTime);
    probe->checks[0]->p[0].f = -1;
    probe->checks[0]->owner = probe;
    TriggerManagerAdd(MissionTriggers, probe);
    // The note tells whether the overlay still holds the text that Queue put there.
    TriggerTrace = [](const char* line) {
      if (std::strcmp(line, "trigger probe fired") == 0) CallNote("TriggerUpdate%s", Queued() ? " queued" : "");
    };
  }
  void TearDown() override {
    StartCameraEnabled = 1;
    TriggerTrace = nullptr;
    if (GXCurrentContext == &GfxContext) GXDestroyContext(&GfxContext);
    if (PoolQ5GX) MemPoolRelease(PoolQ5GX);
    PoolQ5GX = nullptr;
    if (HudText) HudTextDestroy();
    StateStackClear(&GameStates);
    TimerSetCounter(nullptr, 0);
    StartHostFlag = StartMissionFlag = QuitAfterFlight = 0;
    MissionKind = 0;
    FlightFirstFrame = 1;
    PreviousMissionPath[0] = '\0';
    PlayerAircraft = nullptr;
    ViewedEntity = nullptr;
    FlightInputVector()->throttle = 256;
    SimClock.timeScale = 1;
    FlightWorldTest::TearDown();
  }
  // One pass of the main loop, the quit key pressed in its input step when asked.
  void Pass(bool quitKey = false) {
    Now += kFrameCounts;
    if (StateStackTop(&GameStates) != kStateFlightEnter && quitKey) {
      KeyBindingsDefaults();
      PilotHandleKey(KeyScanByName("ESC"), 0, 0, 0);  // QuitFlight
      PilotHandleKey(0, 0, 0, 0);
    }
    StateStackRunTop(&GameStates);
  }
  // The shell below the entering of a flight, then the pass that enters it.
  void Enter() {
    StateStackPush(&GameStates, kStateShell, ShellFrame, 0);
    StateStackPush(&GameStates, kStateFlightEnter, FlightEnter, 0);
    Pass();
  }
  // The player's P-51 in level flight at 1000 m with its flight records.
  // An aircraft of the sample table at (x, altitude, z), listed under an id of its own.
  Aircraft* Plane(const char* type, float x, float y, float z) {
    auto* a = EntityNew<Aircraft>();
    a->type = EntityTypeGet(type);
    EXPECT_NE(a->type, nullptr) << type;
    a->side = kSideAllied;
    a->position[0] = x, a->position[1] = y, a->position[2] = z;
    EntityAdd(a, 1, -1);
    return a;
  }
  Aircraft* Player() {
    Aircraft* a = Plane("P51", 0, 1000, 0);
    a->fuelLoad = 1;
    FlightInitAircraft(a);
    AircraftSetAI(a, 0);
    a->flags |= kEntityLocalPlayer;
    a->airspeed = 130;
    a->velocity[2] = 130;
    a->flightStep = FlightStepAirborne;
    a->flightIndex = kDefaultFlight;  // its pilot steers to a waypoint, as in any mission
    PlayerAircraft = a;
    return a;
  }
  std::vector<uint32_t> Stack() const {
    std::vector<uint32_t> s;
    for (uint32_t i = 0; i < GameStates.count; i++) s.push_back(GameStates.entries[i].stateId);
    return s;
  }
  static int Count(const std::string& prefix) {
    const auto& c = CallNotes();
    return static_cast<int>(std::count_if(c.begin(), c.end(), [&](const std::string& s) { return s.rfind(prefix, 0) == 0; }));
  }
  // A text for the overlay's next draw, and whether it still waits (the draw empties it).
  static void Queue() { HudTextPrintAt(HudText, "probe", 10, 10, 0xFFFFFFFFu); }
  static bool Queued() { return HudText && std::strcmp(HudText->positionedText[0], "probe") == 0; }
  // The log lines of the overlay that end so.
  static int LogCount(const std::string& end) {
    int n = 0;
    for (const std::string& line : hudtest::LogLines())
      n += line.size() >= end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0;
    return n;
  }
  static int Index(const std::string& prefix) {
    const auto& c = CallNotes();
    for (size_t i = 0; i < c.size(); i++)
      if (c[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
    return -1;
  }
  Aggregate* Group(uint32_t kind, float x, float y, float z) {
    auto* g = EntityNew<Aggregate>();
    g->type = EntityTypeGetByCodes(kClassAggregate, kind);
    EXPECT_NE(g->type, nullptr);
    g->position[0] = x, g->position[1] = y, g->position[2] = z;
    EntityAdd(g, 1, -1);
    return g;
  }
};

TEST_F(FlightSession, EnterFramesAndAKeyExitInTheSamePassReturnToTheShell) {
  Aircraft* a = Player();
  Enter();
  EXPECT_EQ(Stack(), std::vector<uint32_t>{kStateFlight});
  EXPECT_EQ(GXCurrentContext, &GfxContext);
  ASSERT_NE(HudText, nullptr);
  EXPECT_EQ(ViewedEntity, a);
  uint32_t frames = GfxContext.frameCounter;
  Pass();
  Pass();
  EXPECT_EQ(GfxContext.frameCounter, frames + 2);
  EXPECT_GT(a->position[2], 5.0f);  // two frames at 130 m/s
  EXPECT_EQ(FlightFirstFrame, 0);
  Pass(true);  // the key pushes the leave, which runs in this same pass
  EXPECT_EQ(Stack(), std::vector<uint32_t>{kStateShellEntry});
  EXPECT_EQ(GameStates.entries[0].handler, ShellStateEnter);
  EXPECT_EQ(GXCurrentContext, nullptr);
  EXPECT_EQ(PoolQ5GX, nullptr);
  EXPECT_EQ(HudText, nullptr);
  EXPECT_EQ(ViewedEntity, nullptr);  // nothing keeps pointing at the flight's entities
  EXPECT_EQ(PlayerAircraft, nullptr);
  EXPECT_FALSE(SessionIsLive());
  EXPECT_EQ(FlightFirstFrame, 1);
  EXPECT_EQ(MissionResult, 1);
  EXPECT_GE(Count("SoundStopAll"), 1);
  PlayerAircraft = nullptr;
}

TEST_F(FlightSession, ATriggerExitLetsTheFrameFinishAndAQuitKeyAfterItLeavesOnce) {
  Player();
  Enter();
  Pass();
  FlightRequestExit();  // the trigger action at the end of that frame
  EXPECT_EQ(Stack(), (std::vector<uint32_t>{kStateFlight, kStateFlightLeave}));
  Pass(true);  // the quit key in the next pass asks again: the leave state is not stacked twice
  EXPECT_EQ(Stack(), std::vector<uint32_t>{kStateShellEntry});
  PlayerAircraft = nullptr;
}

TEST_F(FlightSession, ExitAfterFlightByTheSwitchOrANetworkSession) {
  for (int how = 0; how < 2; how++) {
    if (!SessionIsLive()) SessionReset();
    StateStackInit(&GameStates);
    QuitAfterFlight = how == 0 ? 1 : 0;
    NetDriver = NetDriverTable{};
    if (how == 1) NetDriver.Send = [](int, const void*, int length, int) { return length; };
    Player();
    Enter();
    Pass();
    Pass(true);
    EXPECT_EQ(QuitAfterFlight, 1) << how;
    EXPECT_EQ(Stack(), (std::vector<uint32_t>{kStateFlight, kStateFlightLeave, kStateExit})) << how;
    EXPECT_EQ(GameStates.entries[2].handler, NoOp);
    NetDriver = NetDriverTable{};
    PlayerAircraft = nullptr;
  }
}

TEST_F(FlightSession, APauseDrawsAndPresentsButMovesNothingAndDispatchesNothing) {
  Aircraft* a = Player();
  Enter();
  SimClock.timeScale = 0;
  ChatEvent chat;
  chat.sender = a->id;
  std::strcpy(chat.text, "hello");
  unsigned char payload[kChatSize];
  EncodeChat(chat, payload);
  EventPost(kChatSize, kEventChat, payload, kEventLocal);
  float z = a->position[2];
  uint32_t frames = GfxContext.frameCounter;
  CallNotes().clear();
  for (int i = 0; i < 2; i++) {
    Queue();
    Pass();
    EXPECT_FALSE(Queued()) << "the overlay draws in pass " << i;
  }
  EXPECT_EQ(a->position[2], z);
  EXPECT_EQ(GfxContext.frameCounter, frames + 2);
  EXPECT_EQ(Count("SoundUpdateFrame"), 2);
  EXPECT_EQ(Count("TriggerUpdate"), 0);
  EXPECT_EQ(LogCount("hello"), 0);  // the chat line waits in its queue
  SimClock.timeScale = 1;
  Pass();
  EXPECT_GT(a->position[2], z);
  EXPECT_EQ(Count("TriggerUpdate"), 1);
  EXPECT_EQ(LogCount("hello"), 1);
}

TEST_F(FlightSession, AFrameStepsCollidesJudgesDrawsSoundsAndThenSavesTheFirstFrame) {
  Player();
  // Two aircraft 30 m under the ground: the one with a flight step meets the ground contact,
  // which puts it back on the ground; the one without is skipped whole, collisions included.
  auto buried = [&](float x, bool flying) {
    Aircraft* b = Plane("P51", x, 0, 3000);
    b->position[1] = TerrainHeightAt(b->position, nullptr) - 30;
    b->fuelLoad = 1;
    FlightInitAircraft(b);
    AircraftSetAI(b, 0);
    b->airspeed = 100;
    b->velocity[2] = 100;
    b->flightStep = flying ? FlightStepAirborne : nullptr;
    return b;
  };
  Aircraft* flying = buried(-3000, true);
  Aircraft* still = buried(3000, false);
  float stillAt[3] = {still->position[0], still->position[1], still->position[2]};
  Enter();
  CallNotes().clear();
  Queue();
  Pass();
  // The triggers are judged while the overlay's text still waits; the overlay draws it in
  // the same frame; the sound is updated after the triggers.
  int judged = Index("TriggerUpdate queued");
  EXPECT_GE(judged, 0);
  EXPECT_GT(Index("SoundUpdateFrame"), judged);
  EXPECT_FALSE(Queued());
  EXPECT_GT(flying->position[1] - TerrainHeightAt(flying->position, nullptr), -1.0f);  // put back on the ground
  EXPECT_EQ(still->flightStep, nullptr);
  for (int i = 0; i < 3; i++) EXPECT_EQ(still->position[i], stillAt[i]);
  CallNotes().clear();
  Pass();
  std::string copy = FilesHostPath("missions\\previous.mis", true);
  ASSERT_FALSE(copy.empty());
  std::filesystem::remove(copy);
  Pass();
  EXPECT_FALSE(std::filesystem::exists(copy));  // only the first frame
}

TEST_F(FlightSession, FirstFrameMissionCopyBySwitchesAndMissionKind) {
  struct Case {
    const char* label;
    uint8_t host, mission;
    int kind;
    bool folder;
    bool saved;
  } cases[] = {
      {"plain", 0, 0, 0, true, true},  {"-h", 1, 0, 0, true, false}, {"-s", 2, 0, 0, true, false},
      {"-m", 0, 1, 0, true, false},    {"kind 5", 0, 0, 5, true, false}, {"kind 6", 0, 0, 6, true, false},
      {"kind 3", 0, 0, 3, true, true}, {"no folder", 0, 0, 0, false, false},
  };
  Player();
  for (const Case& c : cases) {
    // The sample installation has its folder "MISSIONS" (the look-up ignores case); it is put
    // aside for the case without one, the last.
    if (!c.folder) std::filesystem::rename("MISSIONS", "MISSIONS.aside");
    StartHostFlag = c.host;
    StartMissionFlag = c.mission;
    MissionKind = c.kind;
    FlightFirstFrame = 1;
    std::strcpy(PreviousMissionPath, "earlier");
    StateStackInit(&GameStates);
    Enter();
    std::string copy = FilesHostPath("missions\\previous.mis", true);
    if (!copy.empty()) std::filesystem::remove(copy);
    CallNotes().clear();
    Pass();
    Pass();
    EXPECT_EQ(!FilesHostPath("missions\\previous.mis", true).empty(), c.saved) << c.label;
    if (c.saved)
      EXPECT_STREQ(PreviousMissionPath, "missions\\previous.mis") << c.label;
    else if (c.folder)
      EXPECT_STREQ(PreviousMissionPath, "earlier") << c.label;  // a skipped save keeps the old name
    else
      EXPECT_STREQ(PreviousMissionPath, "") << c.label;
    EXPECT_EQ(FlightFirstFrame, 0);
    GXDestroyContext(&GfxContext);
    MemPoolRelease(PoolQ5GX);
    PoolQ5GX = nullptr;
    HudTextDestroy();
  }
  std::filesystem::rename("MISSIONS.aside", "MISSIONS");
  PlayerAircraft = nullptr;
}

TEST(FlightMissionCopy, TheNameMustFitItsBuffer) {
  char out[260] = "earlier";
  EXPECT_TRUE(FlightMissionCopyName("D:\\kq7\\", out, sizeof out));
  EXPECT_STREQ(out, "D:\\kq7\\missions\\previous.mis");
  EXPECT_TRUE(FlightMissionCopyName("", out, sizeof out));
  EXPECT_STREQ(out, "missions\\previous.mis");
  std::string deep(240, 'x');
  deep += "\\";
  std::strcpy(out, "earlier");
  EXPECT_FALSE(FlightMissionCopyName(deep.c_str(), out, sizeof out));  // 262 characters
  EXPECT_STREQ(out, "earlier");
  std::string fits(238, 'x');
  EXPECT_TRUE(FlightMissionCopyName(fits.c_str(), out, sizeof out));  // 259 and the zero
  EXPECT_EQ(std::strlen(out), 259u);
}

TEST_F(FlightSession, GroupsNearAnEyeAreActiveFlightsAlways) {
  ViewMain.eye[0] = ViewMain.eye[1] = ViewMain.eye[2] = 0;
  ViewPopup.changed = 0;
  ViewPopup.eye[0] = 20000, ViewPopup.eye[1] = 0, ViewPopup.eye[2] = 0;
  Aggregate* justInside = Group(0x6002, 4999.9f, 0, 0);
  Aggregate* atTheLimit = Group(0x6002, 3000, 4000, 0);  // exactly 5000 m away in three dimensions
  Aggregate* flight = Group(0x6000, 90000, 0, 0);
  Aggregate* byPopUp = Group(0x6001, 20000, 0, 4000);
  atTheLimit->active = 1;
  FlightActivateNearGroups();
  EXPECT_EQ(justInside->active, 1u);
  EXPECT_EQ(atTheLimit->active, 0u);
  EXPECT_EQ(flight->active, 1u);
  EXPECT_EQ(byPopUp->active, 0u);  // the pop-up view counts only while it is marked changed
  ViewPopup.changed = 1;
  FlightActivateNearGroups();
  EXPECT_EQ(byPopUp->active, 1u);
  ViewPopup.changed = 0;
}

TEST_F(FlightSession, AFarDivisionStandsAndMovesTheFrameAfterAnEyeComesNear) {
  Aircraft* a = Player();
  Aggregate* division = Group(0x6002, 0, 0, 9000);
  division->capacity = division->count = 1;
  division->members = static_cast<Entity**>(PoolAlloc(PoolSimNoFree, sizeof(Entity*), 1));
  auto* tank = EntityNew<GroundVehicle>();
  tank->type = EntityTypeGetByCodes(kClassVehicle, 0x3000);
  ASSERT_NE(tank->type, nullptr);
  tank->position[2] = 9000;
  GroundVehicleSetAI(tank, 1);
  VehicleCreatePhysics(tank);
  tank->drive = VehicleStepDrive;
  tank->parent = division;
  // Advancing without a route: its controller drives it straight on at full throttle.
  tank->route = -1;
  static_cast<VehicleAI*>(tank->ai)->state = kVehicleAdvance;
  EntityAdd(tank, 1, -1);
  division->members[0] = tank;
  Enter();
  Pass();
  Pass();
  EXPECT_EQ(tank->position[2], 9000);  // more than 5000 m from the eye behind the aircraft
  a->position[2] = 8000;  // the next camera is near it: active after that frame, moving the next
  Pass();
  EXPECT_EQ(tank->position[2], 9000);
  Pass();
  EXPECT_GT(tank->position[2], 9000);
  PlayerAircraft = nullptr;
}

TEST_F(FlightSession, RemoteRoundsFlyBallisticallyUntilTheirLifeEnds) {
  auto remote = [&](float life) {
    auto* r = EntityNew<GunRound>();
    r->type = EntityTypeGet("50CAL");
    r->id = 0x03000007;
    r->life = life;
    r->position[1] = 500;
    r->velocity[2] = 800;
    EntityAddRemote(r);
    return r;
  };
  GunRound* ending = remote(0.01f);
  GunRound* flying = remote(1.0f);
  SimClock.scaledStep = 0.02f;
  FlightSyncNetMotion();
  EXPECT_EQ(ending->position[2], 0);  // removed, not moved
  EXPECT_EQ(ending->position[1], 500);
  EXPECT_FLOAT_EQ(flying->position[2], 16);
  EXPECT_FLOAT_EQ(flying->velocity[2], 800 * (1 - 0.02f * 0.7f));
  EXPECT_FLOAT_EQ(flying->velocity[1], -0.02f * 9.8f);
  int destroyed = 0;
  while (const GameEvent* e = EventNext(EventGameQueue))
    if (e->Type() == kEventEntityDestroyed) {
      EXPECT_EQ(LeU32(e->Payload()), ending->id);
      destroyed++;
    }
  EXPECT_EQ(destroyed, 1);
}

TEST_F(FlightSession, MotionRecordsAreMadeOnceAndReceivedStatesReachTheirEntity) {
  Aircraft* own = Plane("P51", 0, 1000, 0);
  auto* peer = EntityNew<Aircraft>();
  peer->type = EntityTypeGet("BF109");
  peer->id = 0x02000005;
  EntityAddRemote(peer);
  FlightSyncNetMotion();
  ASSERT_NE(own->motion, nullptr);
  ASSERT_NE(peer->motion, nullptr);
  DeadReckonState* kept = own->motion;
  unsigned char block[kMotionStateSize] = {};
  for (uint32_t id : {peer->id, 0x02000099u}) {  // the second names no entity: dropped
    PutLeU32(block, id);
    PutLeF32(block + 96, 2.0f);
    EventPost(kMotionStateSize, kEventMotionState, block, kEventLocal);
  }
  EventPost(8, kEventMotionState, block, kEventLocal);  // too short: dropped
  CallNotes().clear();
  FlightSyncNetMotion();
  EXPECT_EQ(own->motion, kept);
  EXPECT_EQ(peer->motion->received[24], 0x40000000u);
  EXPECT_EQ(peer->motion->pending, 0u);
  EXPECT_FLOAT_EQ(peer->motion->lastTime, 2.0f);  // taken by the peer's record
  EXPECT_FLOAT_EQ(own->motion->lastTime, 0.0f);
}

}  // namespace
