// The view keys: the start camera's block, the rows a dead pilot keeps, the pop-up instrument
// slots, the corners in a network game, the target views; and SDL keys through the input frame.
#include <SDL.h>

#include "app/statestack.h"
#include "gui/gui.h"
#include "platform/input.h"
#include "sky/cockpit.h"
#include "views/keys.h"
#include "views_fixture.h"
#include "world/netdriver.h"

namespace {

using viewtest::ViewWorld;

// Scan codes in the game's own numbering, not SDL's. F1 to F10 run from 59 to 68 without a gap,
// but F12 is 88, so it cannot be counted on from F10.
constexpr int kF1 = 59, kF3 = 61, kF5 = 63, kF10 = 68, kF12 = 88, kH = 35;

class Keys : public ViewWorld {
 protected:
  // The bindings are global and the tests press default keys, so the table is reset in case an
  // earlier test changed it.
  void SetUp() override {
    ViewWorld::SetUp();
    KeyBindingsDefaults();
  }
  // One press and its release.
  static void Press(int scan, int shift = 0) {
    ViewHandleKeys(scan, shift, 0, 0);
    ViewHandleKeys(0, 0, 0, 0);
  }
};

// Mode 12 is the start camera. F5 would otherwise change the mode and F12 open the pop-up, so both
// effects are checked.
TEST_F(Keys, StartCameraBlocksEveryKey) {
  ViewMain.mode = 12;
  Press(kF5);
  Press(kF12);
  EXPECT_EQ(ViewMain.mode, 12);
  EXPECT_EQ(PopupOpen, 0u);
}

TEST_F(Keys, ADeadPilotKeepsTheExternalViewsOnly) {
  // Only the status changes between the two F3 presses: the first leaves the head at 0, the
  // second, with the pilot flying again, enters mode 6 looking left (270 degrees, 4.71237
  // radians).
  pilot_.status = kPilotDead;
  Press(kF3);  // LeftView: a pilot row
  EXPECT_EQ(HeadYaw, 0.0f);
  Press(kF5);  // ChaseView
  EXPECT_EQ(ViewMain.mode, 1);
  Press(kF12);  // the pop-up window
  EXPECT_EQ(PopupOpen, 1u);
  pilot_.status = kPilotFlying;
  Press(kF3);
  EXPECT_EQ(ViewMain.mode, 6);
  EXPECT_EQ(HeadYaw, 4.71237f);
}

TEST_F(Keys, PopupSlotsSkipTheOthersInstruments) {
  // Each row gives the slots, the slot to advance and its new value. From {1, 2, 3} slot 0 passes
  // 2 and 3, which the others hold, and lands on 4. After 6 comes 0, which several slots may
  // share. The out-of-range 9 starts again from the bottom, passes 1 and 2 and gives 3.
  struct Case {
    int slots[3];
    int k;
    int expect;
  } cases[] = {{{1, 2, 3}, 0, 4}, {{6, 0, 0}, 0, 0}, {{0, 0, 0}, 2, 1}, {{2, 3, 6}, 2, 0}, {{9, 1, 2}, 0, 3}};
  for (const Case& c : cases) {
    for (int i = 0; i < 3; i++) PopupGaugeSlots[i] = c.slots[i];
    PopupGaugeAdvance(c.k);
    EXPECT_EQ(PopupGaugeSlots[c.k], c.expect) << c.slots[0] << c.slots[1] << c.slots[2];
  }
  // 7 and -1 lie outside 0 to 6 and load as 0; 5 is valid and kept.
  ConfigValues.popUp1 = 7, ConfigValues.popUp2 = -1, ConfigValues.popUp3 = 5;
  PopupGaugesFromSettings();
  EXPECT_EQ(PopupGaugeSlots[0], 0);
  EXPECT_EQ(PopupGaugeSlots[1], 0);
  EXPECT_EQ(PopupGaugeSlots[2], 5);
  PopupGaugeSlots[0] = 3;
  PopupGaugesSaveDefaults();
  EXPECT_EQ(ConfigValues.popUp1, 3);
  // The slots are global, so they are emptied for the tests that follow.
  for (int& s : PopupGaugeSlots) s = 0;
}

TEST_F(Keys, CornersSkipTheTopLeftInANetworkGame) {
  // Runs the corner command three times and collects where the window lands after each; 1 is
  // returned every time.
  auto corners = [&] {
    std::vector<int> seen;
    for (int i = 0; i < 3; i++) {
      EXPECT_EQ(ViewRunCommand(27), 1);
      seen.push_back(PopupCorner);
    }
    return seen;
  };
  ViewRunCommand(27);  // closed: nothing
  EXPECT_EQ(PopupCorner, 0);
  PopupOpen = 1;
  std::vector<int> alone, network;
  alone = corners();
  // A ListPlayers that is set is enough to make this a network game, so an empty function will do.
  // It is put back to null below because NetDriver is global.
  NetDriver.ListPlayers = [](NetPlayerList*) {};
  PopupCorner = 0;
  network = corners();
  NetDriver.ListPlayers = nullptr;
  EXPECT_EQ(alone, (std::vector<int>{1, 2, 0}));
  // Corner 2 is the top left. From 1 the network cycle goes straight to 0, where the game alone
  // stops at 2.
  EXPECT_EQ(network, (std::vector<int>{1, 0, 1}));
}

TEST_F(Keys, TargetViewsAndTheTrackKey) {
  // No enemy in reach: "No Targets Found" and the track view of the player.
  ViewRunCommand(62);
  EXPECT_EQ(ViewMain.mode, 7);
  EXPECT_EQ(ViewedEntity, player_);
  EXPECT_EQ(Said().back(), "No Targets Found 3.0");
  Aircraft* enemy = Plane(bf109_, kSideAxis, 0, 1000, 700);
  ViewRunCommand(61);
  EXPECT_EQ(TargetViewOn, 1);
  EXPECT_EQ(ViewTarget, enemy);
  Forget();
  // Leaving the target view speaks once; the second press finds the track view already active and
  // stays silent.
  Press(kF10);
  EXPECT_EQ(TargetViewOn, 0);
  EXPECT_EQ(Said(), std::vector<std::string>{"Track View 3.0"});
  Forget();
  Press(kF10);
  EXPECT_TRUE(Said().empty());
  // With an enemy in reach the same command reverses the roles: the camera sits on the enemy and
  // the player becomes the target.
  ViewRunCommand(62);
  EXPECT_EQ(ViewedEntity, enemy);
  EXPECT_EQ(ViewTarget, player_);
  // The weapon camera with nothing in flight keeps the view and still says so.
  Forget();
  ViewRunCommand(35);
  EXPECT_EQ(ViewMain.mode, 7);
  EXPECT_EQ(Said(), std::vector<std::string>{"Weapon Camera 3.0"});
}

// SDL key events through the input frame switch the views.
class KeysInFlight : public Keys {
 protected:
  // The clock is replaced before the devices start, so time moves only in Frame(). The empty frame
  // and the flush then discard waiting events, and the flight state is pushed last so that keys
  // reach the flight's handlers.
  void SetUp() override {
    Keys::SetUp();
    if (!PoolFILM) PoolFILM = PoolCreate(PoolFlagSerialize);
    now_ = 1000;
    InputSetClock([] { return now_; });
    ASSERT_EQ(KeyboardInit(nullptr, nullptr), 1);
    ASSERT_EQ(MouseInit(nullptr), 1);
    Frame({});
    GuiFlushInputEvents();
    StateStackInit(&GameStates);
    StateStackPush(&GameStates, kStateFlight, NoOp, 0);
  }
  // The devices stop before the default clock returns, and the state stack is cleared before
  // PoolFILM and the world go.
  void TearDown() override {
    KeyboardShutdown();
    MouseShutdown();
    InputSetClock(nullptr);
    GuiFlushInputEvents();
    StateStackClear(&GameStates);
    PoolDestroy(PoolFILM);
    PoolFILM = nullptr;
    Keys::TearDown();
  }
  // Queues all the events, then runs a single input frame. A key pressed and released in the same
  // list must therefore still count as a press.
  static void Frame(std::initializer_list<std::pair<int, bool>> keys) {
    for (auto [scan, down] : keys) {
      SDL_Event e{};
      e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
      e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
      e.key.keysym.scancode = static_cast<SDL_Scancode>(InputSdlFromScan(scan));
      SDL_PushEvent(&e);
    }
    now_ += 33;
    SimInputFrame();
  }
  // Static because the clock callback is a lambda without captures and can reach only static data.
  static inline uint32_t now_ = 1000;
};

TEST_F(KeysInFlight, SdlKeysSwitchTheViews) {
  Aircraft* bomber = Plane(b17_, kSideAllied, 0, 1015, 250);
  Frame({{kF5, true}, {kF5, false}});
  EXPECT_EQ(ViewMain.mode, 1);
  // 42 is the left SHIFT. It goes down before h and up after it, so the modifier is held for the
  // whole press.
  Frame({{42, true}, {kH, true}, {kH, false}, {42, false}});  // SHIFT h: the friendly aircraft
  EXPECT_EQ(ViewTarget, bomber);
  EXPECT_EQ(PopupOpen, 1u);
  EXPECT_EQ(PopupViewedEntity, bomber);
  Frame({{kF1, true}, {kF1, false}});
  EXPECT_EQ(ViewMain.mode, 6);
}

}  // namespace
