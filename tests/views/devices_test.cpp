// The keyboard, mouse and joystick devices: scan codes through SDL, key repeats, the modifier
// mask, a full queue, the focus, axis scaling, polls, the hat, and unplugging.
#include "input_fixture.h"

namespace {

using viewstest::InputTest;
using viewstest::TestNow;

TEST(ScanCodes, EveryKeyNameThroughSdlAndBack) {
  for (int i = 0; i < kKeyNameRows; ++i) {
    int scan = KeyNameTable[i].scan;
    int sdl = InputSdlFromScan(scan);
    EXPECT_NE(sdl, 0) << KeyNameTable[i].name;
    EXPECT_EQ(InputScanFromSdl(sdl), scan) << KeyNameTable[i].name;
  }
  // The extended keys and the modifiers that the game reads by number.
  for (int scan : {156, 157, 181, 183, 184, 199, 200, 201, 203, 205, 207, 208, 209, 210, 211, 42, 54, 29, 56})
    EXPECT_EQ(InputScanFromSdl(InputSdlFromScan(scan)), scan) << scan;
  EXPECT_EQ(InputScanFromSdl(SDL_SCANCODE_APPLICATION), 0);
}

TEST_F(InputTest, HeldKeyRepeatsAfter250ThenEvery50AtTwentyMillisecondPolls) {
  Key(30, true);
  std::vector<uint32_t> times;
  for (int poll = 0; poll < 30; ++poll, TestNow += 20) {
    ASSERT_EQ(KeyboardPoll(), 1);
    for (const GuiInputEvent& e : Drain()) {
      EXPECT_EQ(e.kind, 1u);
      EXPECT_EQ(int(e.a), 30 | 0x4000);
      times.push_back(TestNow - 1000);
    }
  }
  // Press at 0; repeat at the first poll past 250 (260), then past each +50.
  std::vector<uint32_t> want = {0, 260, 320, 380, 440, 500, 560};
  EXPECT_EQ(times, want);
  Key(30, false);
  KeyboardPoll();
  auto ev = Drain();
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(int(ev[0].a), 30 | 0x8000);
  EXPECT_EQ(KeyRepeatDeadline[30], 0u);
}

TEST_F(InputTest, ShiftAloneQueuesNothingAndMarksTheNextKey) {
  Key(42, true);
  KeyboardPoll();
  EXPECT_TRUE(Drain().empty());
  EXPECT_EQ(KeyModifierMask, 0x100u);
  Key(30, true);
  Key(54, true);
  Key(31, true);
  KeyboardPoll();
  auto ev = Drain();
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_EQ(int(ev[0].a), 30 | 0x100 | 0x4000);
  EXPECT_EQ(int(ev[1].a), 31 | 0x300 | 0x4000);  // the mask as it stood after the events before it
  EXPECT_EQ(KeyboardScanToChar(30, 0x100), 'A');
  EXPECT_EQ(KeyboardScanToChar(30, 0x400), 'a');
  EXPECT_EQ(KeyboardScanToChar(59, 0), 0);
}

TEST_F(InputTest, AFullQueueLeavesEventsInTheDeviceForTheNextPoll) {
  GuiInputEvent filler{2, 9, 0};
  for (int i = 0; i < kGuiInputQueueSize - 1; ++i) GuiPushInputEvent(&filler);
  EXPECT_EQ(GuiGetFreeInputSlots(), 1);
  for (int k = 16; k < 19; ++k) Key(k, true);
  KeyboardPoll();
  EXPECT_EQ(GuiGetFreeInputSlots(), 0);
  GuiPushInputEvent(&filler);  // dropped
  auto ev = Drain();
  ASSERT_EQ(ev.size(), 128u);
  EXPECT_EQ(int(ev.back().a), 16 | 0x4000);
  KeyboardPoll();
  ev = Drain();
  ASSERT_EQ(ev.size(), 2u);  // the two that waited in the device
  EXPECT_EQ(int(ev[0].a), 17 | 0x4000);
  EXPECT_EQ(int(ev[1].a), 18 | 0x4000);
}

TEST_F(InputTest, LosingTheFocusReleasesHeldKeysSoNoModifierSticks) {
  Key(42, true);
  Key(30, true);
  KeyboardPoll();
  Drain();
  EXPECT_EQ(KeyModifierMask, 0x100u);
  Focus(false);
  EXPECT_EQ(KeyboardPoll(), 0);  // lost while the window has no focus
  Focus(true);
  EXPECT_EQ(KeyboardPoll(), 1);
  EXPECT_EQ(KeyModifierMask, 0u);
  EXPECT_EQ(KeyState[42], 0);
  EXPECT_EQ(KeyState[30], 0);
  auto ev = Drain();
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(int(ev[0].a), 30 | 0x100 | 0x8000);  // released in code order, Shift after it
}

TEST_F(InputTest, MouseMotionClampsToTheDisplayAndTheWheelDoesNot) {
  MouseSetFlight(true);  // raw counts
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.xrel = 5000;
  e.motion.yrel = 30;
  SDL_PushEvent(&e);
  e = {};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = -3;
  SDL_PushEvent(&e);
  e = {};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_RIGHT;
  SDL_PushEvent(&e);
  ASSERT_EQ(MousePoll(), 1);
  EXPECT_EQ(MouseState.x, 639);
  EXPECT_EQ(MouseState.y, 30);
  EXPECT_EQ(MouseState.z, -360);
  EXPECT_EQ(MouseState.dx, 5000);
  auto ev = Drain();
  ASSERT_EQ(ev.size(), 4u);
  EXPECT_EQ(int(ev[0].a), 9);
  EXPECT_EQ(int(ev[0].b), (639 << 16) | 0);
  EXPECT_EQ(int(ev[3].a), 3);
  EXPECT_EQ(int(ev[3].b), (639 << 16) | 30);
  MousePoll();
  EXPECT_EQ(MouseState.dx, 0);  // the motion is that of the latest poll
}

// Two fast moves in one poll: the poll's motion saturates instead of wrapping to the other way.
TEST_F(InputTest, MouseMotionSumsSaturate) {
  struct Case {
    int32_t first, second;
    int16_t want;
  } cases[] = {{32767, 32767, 32767}, {-32768, -32768, -32768}, {20000, -30000, -10000}, {-40000, 100, -32768}};
  MouseSetFlight(true);  // raw counts
  for (const Case& c : cases) {
    for (int32_t rel : {c.first, c.second}) {
      SDL_Event e{};
      e.type = SDL_MOUSEMOTION;
      e.motion.xrel = rel;
      e.motion.yrel = -rel;
      SDL_PushEvent(&e);
    }
    ASSERT_EQ(MousePoll(), 1);
    Drain();
    EXPECT_EQ(MouseState.dx, c.want) << c.first << " " << c.second;
    EXPECT_EQ(MouseState.dy, c.want == -32768 ? 32767 : c.want == 32767 ? -32768 : int16_t(-c.want)) << c.first;
  }
}

// On the menu screens the game's pointer goes where the desktop pointer is (an absolute move
// carries no raw count), from wherever the game put its own; in flight only the raw counts move
// it, and back on the menus it follows the desktop pointer again.
TEST_F(InputTest, OnTheMenusThePointerFollowsTheDesktopPointerInFlightTheCounts) {
  auto move = [](int x, int y, int xrel, int yrel) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x, e.motion.y = y, e.motion.xrel = xrel, e.motion.yrel = yrel;
    SDL_PushEvent(&e);
    MousePoll();
    return std::pair<int, int>(MouseState.x, MouseState.y);
  };
  using P = std::pair<int, int>;
  MouseSetPosition(400, 300, 0);
  EXPECT_EQ(move(60, 200, 0, 0), P(60, 200));
  EXPECT_EQ(move(70, 190, 10, -10), P(70, 190));
  MouseSetPosition(400, 300, 0);  // the game puts its pointer elsewhere: the next move brings it back
  EXPECT_EQ(move(75, 190, 5, 0), P(75, 190));
  MouseSetFlight(true);
  EXPECT_EQ(move(0, 0, 20, 30), P(95, 220));  // a held pointer: the counts alone
  EXPECT_EQ(move(0, 0, -5, 0), P(90, 220));
  MouseSetFlight(false);
  EXPECT_EQ(move(300, 100, 0, 0), P(300, 100));
  Drain();
}

// The desktop pointer crosses the window while the game reads nothing (another program has the
// focus), with more moves than the device buffer holds: once the focus is back, the next move
// puts the game's pointer on the desktop pointer again, and a click lands there.
TEST_F(InputTest, OnTheMenusMovesBeyondAFullBufferLeaveThePointerOnTheDesktopPointer) {
  auto push = [](int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x, e.motion.y = y, e.motion.xrel = 1, e.motion.yrel = 1;
    SDL_PushEvent(&e);
  };
  MouseSetPosition(30, 200, 0);
  Focus(false);
  for (int i = 1; i <= 60; ++i) push(100 + 5 * i, 100 + 3 * i);  // 120 counts: the buffer holds 64
  push(560, 200);
  EXPECT_EQ(MousePoll(), 0);  // no focus: nothing read
  Focus(true);
  ASSERT_EQ(MousePoll(), 1);
  Drain();
  push(550, 205);
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  SDL_PushEvent(&e);
  ASSERT_EQ(MousePoll(), 1);
  EXPECT_EQ(MouseState.x, 550);
  EXPECT_EQ(MouseState.y, 205);
  auto ev = Drain();
  ASSERT_FALSE(ev.empty());
  EXPECT_EQ(int(ev.back().a), 1);  // the left button down
  EXPECT_EQ(ev.back().b, (550u << 16) | 205u);
}

// Axis positions in the joystick's own units (0 .. 65535) and what the game reads.
TEST_F(InputTest, AxesScaleFromTheWholeRange) {
  int index = AttachStick(SDL_JOYSTICK_TYPE_FLIGHT_STICK, 4, 10, 1);
  SDL_Joystick* stick = SDL_JoystickOpen(index);
  ASSERT_NE(JoystickDetect(), 0);
  EXPECT_EQ(JoystickRoles.bits, 31u);  // stick, throttle (Z), rudder (R) and hat on one device
  struct Case {
    uint32_t position;
    int32_t want;
  } cases[] = {{0, -256}, {32767, 0}, {32768, 0}, {65535, 256}, {16384, -128}};
  for (const Case& c : cases) {
    SDL_JoystickSetVirtualAxis(stick, 0, static_cast<Sint16>(static_cast<int32_t>(c.position) - 32768));
    SDL_JoystickSetVirtualAxis(stick, 3, static_cast<Sint16>(static_cast<int32_t>(c.position) - 32768));
    SDL_JoystickUpdate();
    InputPump();
    TestNow += 30;
    JoystickPollAll();
    int32_t x = 99, y = 99, t = 99, r = 99;
    ASSERT_EQ(JoystickReadAxes(&x, &y, &t, &r), 1);
    EXPECT_EQ(x, c.want) << c.position;
    EXPECT_EQ(r, c.want) << c.position;
  }
  // A poll 10 ms after the last reads nothing new.
  SDL_JoystickSetVirtualAxis(stick, 0, -32768);
  SDL_JoystickUpdate();
  InputPump();
  TestNow += 10;
  JoystickPollAll();
  int32_t x = 0;
  JoystickReadAxes(&x, nullptr, nullptr, nullptr);
  EXPECT_EQ(x, -128);
  TestNow += 20;
  JoystickPollAll();
  JoystickReadAxes(&x, nullptr, nullptr, nullptr);
  EXPECT_EQ(x, -256);
  SDL_JoystickClose(stick);
}

TEST_F(InputTest, HatGivesArrowKeysAndNothingOnADiagonal) {
  int index = AttachStick(SDL_JOYSTICK_TYPE_FLIGHT_STICK, 4, 10, 1);
  SDL_Joystick* stick = SDL_JoystickOpen(index);
  JoystickDetect();
  struct Case {
    Uint8 hat;
    int key;
  } cases[] = {{SDL_HAT_UP, 200}, {SDL_HAT_RIGHT, 205}, {SDL_HAT_DOWN, 208}, {SDL_HAT_LEFT, 203},
               {SDL_HAT_RIGHTUP, 0}, {SDL_HAT_CENTERED, 0}};
  for (const Case& c : cases) {
    SDL_JoystickSetVirtualHat(stick, 0, c.hat);
    SDL_JoystickUpdate();
    InputPump();
    TestNow += 30;
    EXPECT_EQ(JoystickHatKey(), c.key) << int(c.hat);
  }
  SDL_JoystickClose(stick);
}

TEST_F(InputTest, AnUnpluggedStickReadsCentredAndComesBackToItsSlot) {
  int index = AttachStick(SDL_JOYSTICK_TYPE_FLIGHT_STICK, 4, 10, 1);
  SDL_Joystick* stick = SDL_JoystickOpen(index);
  ASSERT_EQ(JoystickDetect(), 1);
  SDL_JoystickSetVirtualAxis(stick, 0, 32767);
  SDL_JoystickSetVirtualButton(stick, 0, 1);
  SDL_JoystickUpdate();
  InputPump();
  TestNow += 30;
  JoystickPollAll();
  JoystickReadButtons();
  int32_t x = 0;
  JoystickReadAxes(&x, nullptr, nullptr, nullptr);
  EXPECT_EQ(x, 256);
  EXPECT_EQ(JoystickButtonWord, 1u);
  SDL_JoystickClose(stick);
  SDL_JoystickDetachVirtual(index);
  virtuals_.clear();
  InputPump();
  TestNow += 30;
  JoystickPollAll();
  JoystickReadButtons();
  JoystickReadAxes(&x, nullptr, nullptr, nullptr);
  EXPECT_EQ(x, 0);  // centred, not the last deflection
  EXPECT_EQ(JoystickButtonWord, 0u);
  JoyPosition pos{};
  EXPECT_EQ(JoyGetPos(0, &pos), kJoyErrUnplugged);
  // Plugged in again it answers in its old slot; detection is not run again.
  index = AttachStick(SDL_JOYSTICK_TYPE_FLIGHT_STICK, 4, 10, 1);
  stick = SDL_JoystickOpen(index);
  SDL_JoystickSetVirtualAxis(stick, 0, -32768);
  SDL_JoystickUpdate();
  InputPump();
  EXPECT_EQ(JoyGetPos(0, &pos), kJoyOk);
  TestNow += 30;
  JoystickPollAll();
  JoystickReadAxes(&x, nullptr, nullptr, nullptr);
  EXPECT_EQ(x, -256);
  SDL_JoystickClose(stick);
}

TEST_F(InputTest, NoJoystickWritesOnlyTheRudder) {
  EXPECT_EQ(JoystickDetect(), 0);
  int32_t x = 7, r = 7;
  EXPECT_EQ(JoystickReadAxes(&x, nullptr, nullptr, &r), 1);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(JoystickHatKey(), 0);
}

// A small device (two axes, two buttons) is read through its basic record, which has no
// point of view: holding the hat role, its extended record is polled too.
TEST_F(InputTest, ABasicDeviceWithTheHatRoleReadsItsHat) {
  int index = AttachStick(SDL_JOYSTICK_TYPE_ARCADE_STICK, 2, 2, 1);
  SDL_Joystick* stick = SDL_JoystickOpen(index);
  ASSERT_EQ(JoystickDetect(), 1);
  EXPECT_EQ(JoystickRoles.bits, 3u | 16u);
  SDL_JoystickSetVirtualHat(stick, 0, SDL_HAT_LEFT);
  SDL_JoystickSetVirtualAxis(stick, 0, 32767);
  SDL_JoystickUpdate();
  InputPump();
  TestNow += 30;
  JoystickPollAll();
  EXPECT_EQ(JoystickHatKey(), 203);
  int32_t x = 0, t = 55;
  JoystickReadAxes(&x, nullptr, &t, nullptr);
  EXPECT_EQ(x, 256);
  EXPECT_EQ(t, 55);  // no throttle role: left alone
  SDL_JoystickClose(stick);
}

// A game controller reads through SDL's mapping: left stick X Y, right stick R U, no Z, its
// face buttons as buttons 1.., the d-pad as the hat.
TEST_F(InputTest, AGameControllerReadsThroughItsMapping) {
  int index = AttachStick(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
  if (!SDL_IsGameController(index)) GTEST_SKIP() << "SDL gives this virtual device no mapping";
  SDL_GameController* pad = SDL_GameControllerOpen(index);
  ASSERT_EQ(JoystickDetect(), 1);
  EXPECT_EQ(JoystickRoles.bits, 3u | 8u | 16u);
  SDL_Joystick* stick = SDL_GameControllerGetJoystick(pad);
  SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_RIGHTX, 32767);
  SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 1);
  SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 1);
  SDL_JoystickUpdate();
  InputPump();
  TestNow += 30;
  JoystickPollAll();
  JoystickReadButtons();
  int32_t r = 0;
  JoystickReadAxes(nullptr, nullptr, nullptr, &r);
  EXPECT_EQ(r, 256);
  EXPECT_EQ(JoystickButtonWord, 1u);
  EXPECT_EQ(JoystickHatKey(), 208);
  SDL_GameControllerClose(pad);
}

}  // namespace
