// The game-state stack, the command line and the start-up's folder cut.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flight/pilot.h"
#include "app/app.h"
#include "app/gameflags.h"
#include "app/mem.h"
#include "app/statestack.h"
#include "game/gamemain.h"
#include "missions/mission.h"

namespace {

// Filled by Recording and shared between tests, so a test that compares it clears it first.
std::vector<std::pair<uint32_t, uint32_t>> calls;
void Recording(uint32_t stateId, uint32_t argument) { calls.emplace_back(stateId, argument); }
// Acts on the global GameStates, whichever stack runs it, so it belongs on that stack.
void PopsItself(uint32_t, uint32_t) { StateStackPop(&GameStates); }

TEST(GameStateStack, OperationsTable) {
  GameStateStack s;
  StateStackInit(&s);
  EXPECT_EQ(s.capacity, 20u);
  struct Step {
    char op;  // u push, o pop, c clear
    uint32_t state;
    uint32_t topAfter;
    uint32_t countAfter;
  };
  const Step steps[] = {
      {'o', 0, 0, 0},  // an empty stack stays empty
      {'u', 2, 2, 1}, {'u', 1, 1, 2}, {'u', 8, 8, 3}, {'o', 0, 1, 2},
      {'u', 4, 4, 3}, {'c', 0, 0, 0}, {'u', 3, 3, 1}, {'o', 0, 0, 0}, {'o', 0, 0, 0},
  };
  // Handlers are pushed but not run here. After the pushes of 2, 1 and 8, the pop leaves 1 on top
  // with a count of 2; an empty stack reports 0 as its top state.
  for (const Step& step : steps) {
    if (step.op == 'u') StateStackPush(&s, step.state, Recording, step.state * 10);
    if (step.op == 'o') StateStackPop(&s);
    if (step.op == 'c') StateStackClear(&s);
    EXPECT_EQ(StateStackTop(&s), step.topAfter) << step.op << step.state;
    EXPECT_EQ(s.count, step.countAfter) << step.op << step.state;
  }
}

TEST(GameStateStack, RunTopCallsTheTopHandlerAndPushesExitOnAnEmptyStack) {
  GameStateStack s;
  StateStackInit(&s);
  calls.clear();
  StateStackPush(&s, 2, Recording, 0);
  StateStackPush(&s, 8, Recording, 77);
  StateStackRunTop(&s);
  EXPECT_EQ(calls, (std::vector<std::pair<uint32_t, uint32_t>>{{8, 77}}));

  StateStackClear(&s);
  StateStackRunTop(&s);
  EXPECT_EQ(StateStackTop(&s), kStateExit);
  EXPECT_EQ(s.count, 1u);

  // A handler that pops the last entry leaves the exit state for the next pass.
  StateStackInit(&GameStates);
  StateStackPush(&GameStates, 1, PopsItself, 0);
  StateStackRunTop(&GameStates);
  // The pass in which the handler empties the stack does not add the exit state itself; the top
  // reads 0 until the next pass finds nothing to run.
  EXPECT_EQ(StateStackTop(&GameStates), 0u);
  StateStackRunTop(&GameStates);
  EXPECT_EQ(StateStackTop(&GameStates), kStateExit);
  // Pushes although the exit state is already on top, so it is now there twice.
  StateStackPushExit();
  EXPECT_EQ(GameStates.count, 2u);
}

TEST(GameStateStackDeathTest, PushBeyondTwentyEntriesIsFatal) {
  // The threadsafe style starts the test program again and runs this test from its beginning in
  // the child, so the twenty pushes happen there too.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  GameStateStack s;
  StateStackInit(&s);
  // Twenty pushes fill the capacity exactly and must succeed; the 21st ends the program with code
  // 255.
  for (uint32_t i = 0; i < 20; ++i) StateStackPush(&s, 1, Recording, i);
  EXPECT_EQ(s.count, 20u);
  EXPECT_EXIT(StateStackPush(&s, 8, Recording, 0), ::testing::ExitedWithCode(255),
              "Fatal Error: Game state stack overflow");
}

TEST(CommandLine, SwitchesTable) {
  struct Case {
    std::vector<std::string> args;
    uint8_t host, mission, quit;
  };
  const Case cases[] = {
      {{}, 0, 0, 0},
      {{"-h"}, 1, 0, 0},
      {{"-s"}, 2, 0, 0},
      {{"-m"}, 0, 1, 1},
      {{"-c"}, 0, 0, 0},
      {{"my-host.mis"}, 1, 0, 0},  // contained anywhere
      {{"-h-s"}, 2, 0, 0},         // both in one argument: the later test wins
      {{"-s", "-h"}, 1, 0, 0},     // in order of the arguments
      {{"-H", "-S", "-M"}, 0, 0, 0},  // case-sensitive
      {{"-hm"}, 1, 0, 0},
      {{"x-mx", "-c"}, 0, 1, 1},
  };
  // A switch counts wherever its text occurs in an argument: "x-mx" holds "-m", but "-hm" holds
  // only "-h". The flags are zeroed before each case so that an expected 0 does not depend on the
  // case before.
  for (const Case& c : cases) {
    StartHostFlag = StartMissionFlag = QuitAfterFlight = 0;
    std::vector<char*> argv{const_cast<char*>("kq7")};
    for (const auto& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
    CmdLineParse(static_cast<int>(argv.size()), argv.data());
    std::string label = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(StartHostFlag, c.host) << label;
    EXPECT_EQ(StartMissionFlag, c.mission) << label;
    EXPECT_EQ(QuitAfterFlight, c.quit) << label;
  }
}

TEST(StartFolder, CutAtTheLastSeparator) {
  struct Case {
    const char* in;
    const char* out;
    bool cut;
  };
  const Case cases[] = {
      {"C:\\Games\\Sim", "C:\\Games", true},
      {"/home/pilot/kq7/BIN", "/home/pilot/kq7", true},
      {"/kq7", "/", true},
      {"/", "/", true},
      {"relative", "relative", false},
      {"/mixed\\path/last", "/mixed\\path", true},
  };
  // The cut is made in place, hence the writable copy. The last separator of either kind counts,
  // and one at the very start is kept: "/kq7" becomes "/", and "/" stays as it is but still
  // reports true.
  for (const Case& c : cases) {
    char buffer[260];
    std::snprintf(buffer, sizeof buffer, "%s", c.in);
    EXPECT_EQ(FolderCutAtLastSeparator(buffer), c.cut) << c.in;
    EXPECT_STREQ(buffer, c.out) << c.in;
  }
}

}  // namespace

namespace {

int frames = 0;
int seenPending = -1, seenAutopilot = -1, seenCinema = -1;

void FlightFrameProbe(uint32_t, uint32_t) {
  // The flags are sampled in the first frame because the loop has to load the mission and reset
  // them before it calls the handler; -1 would mean that no frame ran.
  if (++frames == 1) {
    seenPending = static_cast<int>(PendingMissionLoad);
    seenAutopilot = AutopilotFlag;
    seenCinema = TriggerCinemaFlag;
  }
  if (frames == 3) StateStackPop(&GameStates);  // leaves the stack empty
}

TEST(MainLoop, ScheduledMissionLoadsBeforeTheFrameAndAnEmptiedStackEndsTheLoop) {
  // The mission reader takes its line buffer from the file pool: memory as the program has it
  // (whatever an earlier test of the process left).
  MemShutdown();
  ASSERT_EQ(MemInit(), 1);
  PoolFILM = PoolCreate(PoolFlagSerialize);
  // Nothing else sets these two here, as the test has no window thread: the loop needs the game
  // marked as running and not halted.
  GameRunning = 1;
  GameHalted = 0;
  StateStackInit(&GameStates);
  StateStackPush(&GameStates, kStateFlight, FlightFrameProbe, 0);
  PendingMissionLoad = 1;
  AutopilotFlag = 1;
  TriggerCinemaFlag = 1;
  GameMainLoop();
  EXPECT_EQ(frames, 3);
  EXPECT_EQ(seenPending, 0);
  EXPECT_EQ(seenAutopilot, 0) << "the autopilot is off after a scheduled mission";
  EXPECT_EQ(seenCinema, 0);
  // The pop in frame 3 empties the stack; the next pass pushes the exit state and the loop ends
  // without another frame, so the count of frames stays at 3.
  EXPECT_EQ(StateStackTop(&GameStates), kStateExit);
  EXPECT_EQ(GameStates.count, 1u);
  GameRunning = 0;
  PoolDestroy(PoolFILM);
  PoolFILM = nullptr;
  MemShutdown();
}

}  // namespace
