// The in-flight input frame and the command layer, the keyboard flight controls and the head.
#include <cmath>
#include <memory>

#include "flight/pilot.h"
#include "ai/controllers.h"
#include "app/clock.h"
#include "app/statestack.h"
#include "input_fixture.h"
#include "views/view.h"
#include "views/viewstate.h"
#include "world/classes.h"
#include "world/registry.h"
#include "world/types.h"

namespace {

using viewstest::TestNow;

constexpr int kLeft = 203, kRight = 205, kUp = 200, kDown = 208, kLShift = 42, kLCtrl = 29;

class Frame : public viewstest::InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    type_.classWord = kClassAircraft;
    type_.subtype = 0x1000;
    aircraft_ = std::make_unique<Aircraft>();
    aircraft_->type = &type_;
    aircraft_->ai = &pilot_;
    PlayerAircraft = aircraft_.get();
    StateStackInit(&GameStates);
    StateStackPush(&GameStates, kStateFlight, NoOp, 0);
    *FlightInputVector() = FlightInput{0, 0, 0, 0, 0, 0};
    SimClock.timeScale = 1;
    SimClock.step = SimClock.scaledStep = 0.05f;
    AutopilotFlag = 0;
    ViewMain.mode = 6;
    HeadYaw = HeadPitch = 0;
    ViewPadlock = 0;
    CockpitShown = 1;
    ViewHeadSetAngles(&ViewHeadMain, 0, 0, 0);
    ViewHeadForget();
    for (auto& row : SeatOffsetTable) row[0] = row[1] = row[2] = 0;
  }
  void TearDown() override {
    PlayerAircraft = nullptr;
    ViewedEntity = nullptr;
    ViewTarget = nullptr;
    ViewMain.mode = 0;
    ViewPadlock = 0;
    aircraft_.reset();
    *FlightInputVector() = FlightInput{0, 0, 256, 0, 0, 0};
    InputTest::TearDown();
  }
  // Keys pushed, then one input frame.
  void FrameWith(std::initializer_list<std::pair<int, bool>> keys) {
    for (auto [scan, down] : keys) Key(scan, down);
    TestNow += 33;
    SimInputFrame();
  }
  EntityType type_{};
  AIPilot pilot_;
  std::unique_ptr<Aircraft> aircraft_;
};

TEST_F(Frame, SdlKeysReachThePilotCommandsAndTheStick) {
  // RIGHT_ARROW held: roll right while it is down, centred the frame after.
  FrameWith({{kRight, true}});
  EXPECT_EQ(FlightInputVector()->roll, 256);
  FrameWith({});
  EXPECT_EQ(FlightInputVector()->roll, 256);
  FrameWith({{kRight, false}});
  EXPECT_EQ(FlightInputVector()->roll, 0);
  // "5" is FullThrottle through the pilot commands; "1" ZeroThrottle.
  FrameWith({{6, true}, {6, false}});
  EXPECT_EQ(FlightInputVector()->throttle, -256);
  FrameWith({{2, true}});
  EXPECT_EQ(FlightInputVector()->throttle, 256);
  // Its repeats do not press it again.
  FlightInputVector()->throttle = 0;
  TestNow += 400;
  FrameWith({});
  EXPECT_EQ(FlightInputVector()->throttle, 0);
  // A release and a new press inside one poll: the key is down again when the release is
  // handled, so the command stays latched.
  FrameWith({{2, false}, {2, true}});
  EXPECT_EQ(FlightInputVector()->throttle, 0);
  FrameWith({{2, false}});
  FrameWith({{2, true}});
  EXPECT_EQ(FlightInputVector()->throttle, 256);
  // Both roll keys: the later test (left) wins.
  FrameWith({{kLeft, true}, {kRight, true}});
  EXPECT_EQ(FlightInputVector()->roll, -256);
}

// The flight ends on Esc's press and the key's release is read after the flight has gone (a
// slow frame, a key held a moment): the next flight's first Esc still ends it.
TEST_F(Frame, EscWhoseReleaseCameAfterTheFlightEndsTheNextFlightAtOnce) {
  FrameWith({{1, true}});
  ASSERT_EQ(StateStackTop(&GameStates), kStateFlightLeave);
  StateStackClear(&GameStates);
  StateStackPush(&GameStates, kStateShell, NoOp, 0);
  KeyboardReset();  // the flight's tear-down
  FrameWith({{1, false}});
  StateStackClear(&GameStates);
  StateStackPush(&GameStates, kStateFlight, NoOp, 0);
  KeyboardReset();  // the next flight's set-up
  FrameWith({{1, true}, {1, false}});
  EXPECT_EQ(StateStackTop(&GameStates), kStateFlightLeave);
}

TEST_F(Frame, CommandLayerPressesAndHolds) {
  // Two commands on one key both fire on one press.
  uint32_t tab[16] = {0, 0, 0, 15};
  KeyBindingSet(44, 1, tab);
  EXPECT_EQ(KeyCommandPressed(44, 15, 0, 0, 0), 1);
  EXPECT_EQ(KeyCommandPressed(47, 15, 0, 0, 0), 1);
  EXPECT_EQ(KeyCommandPressed(47, 15, 0, 0, 0), 0);  // a repeat
  EXPECT_EQ(KeyCommandPressed(47, 0, 0, 0, 0), 0);   // the release unlatches
  EXPECT_EQ(KeyCommandPressed(47, 15, 0, 0, 0), 1);
  // Modifiers must match exactly.
  EXPECT_EQ(KeyCommandPressed(104, 46, 0, 0, 0), 0);      // SHIFT c not without Shift
  EXPECT_EQ(KeyCommandPressed(103, 46, 0x100, 0, 0), 0);  // c not with Shift
  EXPECT_EQ(KeyCommandPressed(104, 46, 0x200, 0, 0), 1);
  // A key of unknown name (scan 0) never fires and is never held.
  uint32_t none[16] = {0, 0, 0, 0};
  KeyBindingSet(30, 1, none);
  EXPECT_EQ(KeyCommandPressed(30, 0, 0, 0, 0), 0);
  KeyState[0] = 0x80;
  EXPECT_EQ(KeyCommandHeld(30), 0);
  KeyState[0] = 0;
  // Ids outside the table answer 0 and touch nothing.
  for (int id : {-1, 133, 100000}) {
    EXPECT_EQ(KeyCommandPressed(id, 15, 0, 0, 0), 0);
    EXPECT_EQ(KeyCommandHeld(id), 0);
    KeyCommandInject(id);
    KeyCommandHoldFlight(id);
  }
  // Held needs exactly the modifiers of the binding.
  KeyState[kLeft] = 0x80;
  EXPECT_EQ(KeyCommandHeld(93), 1);
  KeyState[kLShift] = 0x80;
  EXPECT_EQ(KeyCommandHeld(93), 0);
  EXPECT_EQ(KeyCommandHeld(16), 1);  // YawHeadLeft is SHIFT LEFT_ARROW
  KeyState[kLeft] = KeyState[kLShift] = 0;
}

TEST_F(Frame, ThrottleKeysStepWithoutAThrottleAxis) {
  KeyState[9] = 0x80;  // "8" IncreaseThrottle
  std::vector<int32_t> got;
  for (int i = 0; i < 11; ++i) {
    FlightKeysFrame();
    got.push_back(FlightInputVector()->throttle);
  }
  EXPECT_EQ(got, (std::vector<int32_t>{-25, -50, -75, -100, -125, -150, -175, -200, -225, -250, -256}));
  KeyState[9] = 0;
  // Paused, with the autopilot on, or with the pilot gone: no stick keys, but the seat works.
  SimClock.timeScale = 0;
  KeyState[kRight] = 0x80;
  FlightInputVector()->roll = 0;
  FlightKeysFrame();
  EXPECT_EQ(FlightInputVector()->roll, 0);
  SimClock.timeScale = 1;
  AutopilotFlag = 1;
  FlightKeysFrame();
  EXPECT_EQ(FlightInputVector()->roll, 0);
  AutopilotFlag = 0;
  KeyState[kRight] = 0;
  KeyState[kLCtrl] = KeyState[kUp] = 0x80;  // ShiftSeatUp in the virtual cockpit
  pilot_.status = 2;
  FlightKeysFrame();
  EXPECT_FLOAT_EQ(SeatOffsetTable[1][1], 0.01f);
  ViewMain.mode = 7;  // outside the cockpit nothing moves
  FlightKeysFrame();
  EXPECT_FLOAT_EQ(SeatOffsetTable[1][1], 0.01f);
  KeyState[kLCtrl] = KeyState[kUp] = 0;
  pilot_.status = 3;
}

TEST_F(Frame, ZoomIsHeldInsideItsLimits) {
  SimClock.step = 0.05f;
  CameraDistance = 15.5f;
  KeyState[13] = 0x80;  // "+" ZoomIn
  FlightKeysFrame();
  EXPECT_FLOAT_EQ(CameraDistance, 15.0f);
  KeyState[13] = 0;
  KeyState[12] = 0x80;  // "-" ZoomOut
  CameraDistance = 3900;
  FlightKeysFrame();
  EXPECT_FLOAT_EQ(CameraDistance, 4000.0f);
  KeyState[12] = 0;
}

TEST_F(Frame, HeadTurnsOneRadianASecondAndStopsAtItsLimits) {
  KeyState[kLShift] = 0x80;
  struct Case {
    int key;
    float* angle;
    float limit;
  } cases[] = {{kRight, &HeadYaw, 2.9f}, {kLeft, &HeadYaw, 3.3831853f}, {kUp, &HeadPitch, 1.51f},
               {kDown, &HeadPitch, 5.3331853f}};
  for (const Case& c : cases) {
    HeadYaw = HeadPitch = 0;
    ViewHeadSetAngles(&ViewHeadMain, 0, 0, 0);
    KeyState[c.key] = 0x80;
    ViewHeadStep();
    float first = *c.angle > 3.14159f ? *c.angle - 6.2831853f : *c.angle;
    EXPECT_NEAR(std::fabs(first), 0.05f, 1e-3f) << c.key;
    for (int i = 0; i < 200; ++i) ViewHeadStep();
    EXPECT_NEAR(*c.angle, c.limit, 1e-4f) << c.key;
    KeyState[c.key] = 0;
  }
  KeyState[kLShift] = 0;
  // A mouse jerk turns at most 0.2 radian.
  ConfigValues.activeMouse = 1;
  HeadYaw = HeadPitch = 0;
  ViewHeadSetAngles(&ViewHeadMain, 0, 0, 0);
  MouseState.dx = 200;
  ViewHeadStep();
  EXPECT_NEAR(HeadYaw, 0.2f, 1e-3f);
  MouseState.dx = 0;
  ConfigValues.activeMouse = 0;
}

TEST_F(Frame, PadlockLooksAheadWhenTheTargetIsOutOfReach) {
  Aircraft target;
  ViewTarget = &target;
  ViewPadlock = 1;
  ViewHeadSetAngles(&ViewHeadLookDown, 0, -0.37f, 0);  // as the flight start sets it
  // 170 degrees round to the right and level: out of the head's reach.
  target.position[0] = 1000 * std::sin(2.967f);
  target.position[2] = 1000 * std::cos(2.967f);
  ViewHeadStep();
  EXPECT_NEAR(HeadYaw, 0, 1e-5f);
  // 45 degrees right: the head follows it.
  target.position[0] = 1000, target.position[2] = 1000;
  ViewHeadStep();
  EXPECT_NEAR(HeadYaw, 0.7854f, 1e-3f);
  // Shift+Down swings the head to the instruments and holds it there.
  KeyState[kLShift] = KeyState[kDown] = 0x80;
  for (int i = 0; i < 60; ++i) ViewHeadStep();
  EXPECT_NEAR(HeadYaw, 0, 1e-3f);
  EXPECT_NEAR(HeadPitch, 6.2831853f - 0.37f, 1e-3f);
  KeyState[kLShift] = KeyState[kDown] = 0;
  ViewHeadStep();
  EXPECT_NEAR(HeadYaw, 0.7854f, 1e-3f);
  ViewTarget = nullptr;
}

TEST_F(Frame, KeypadSnapLooks) {
  struct Case {
    std::vector<int> keys;
    float yaw, pitch;
    uint32_t active;
  } cases[] = {{{71, 72}, -0.392f, 0, 1}, {{76}, 0, 1.48f, 1}, {{82, 75}, -1.57079f, -0.5236f, 1},
               {{80}, 3.14158f, 0.5236f, 1}, {{79, 73}, 0, 0, 0}};
  ConfigValues.useStickyViewKeys = 0;
  for (const Case& c : cases) {
    ViewHeadForget();
    ViewMain.mode = 7;
    for (int k : c.keys) KeyState[k] = 0x80;
    ViewNumpadLook();
    EXPECT_NEAR(HeadYaw, c.yaw, 1e-5f);
    EXPECT_NEAR(HeadPitch, c.pitch, 1e-5f);
    EXPECT_EQ(ViewLookActive(), c.active);
    EXPECT_EQ(ViewMain.mode, 6);  // the cockpit while the key is held
    for (int k : c.keys) KeyState[k] = 0;
    ViewNumpadLook();  // the release: back to the front
    EXPECT_EQ(ViewLookActive(), 0u);
    EXPECT_EQ(HeadYaw, 0);
  }
  // Sticky keys keep the look after the release.
  ConfigValues.useStickyViewKeys = 1;
  KeyState[75] = 0x80;
  ViewNumpadLook();
  KeyState[75] = 0;
  ViewNumpadLook();
  EXPECT_NEAR(HeadYaw, -1.57079f, 1e-5f);
  EXPECT_EQ(ViewLookActive(), 1u);
  ConfigValues.useStickyViewKeys = 0;
}

TEST_F(Frame, JoystickButtonsHoldAndInjectCommands) {
  int index = AttachStick(SDL_JOYSTICK_TYPE_FLIGHT_STICK, 4, 10, 1);
  SDL_Joystick* stick = SDL_JoystickOpen(index);
  ASSERT_EQ(JoystickDetect(), 1);
  // Preset 0: button 1 FireMainGun (held), button 3 VirtualView (a press per push).
  SDL_JoystickSetVirtualButton(stick, 0, 1);
  SDL_JoystickSetVirtualButton(stick, 2, 1);
  SDL_JoystickUpdate();
  TestNow += 30;
  SimInputFrame();
  EXPECT_EQ(FlightInputVector()->buttons, 5);
  EXPECT_EQ(KeyBindings[47].heldByButton, 1u);
  EXPECT_EQ(KeyCommandHeld(47), 1);
  EXPECT_EQ(KeyBindings[3].heldByButton, 1u);
  SDL_JoystickSetVirtualButton(stick, 0, 0);
  SDL_JoystickSetVirtualButton(stick, 2, 0);
  SDL_JoystickUpdate();
  TestNow += 30;
  SimInputFrame();
  EXPECT_EQ(KeyBindings[47].heldByButton, 0u);
  EXPECT_EQ(KeyBindings[3].heldByButton, 0u);
  EXPECT_EQ(KeyCommandHeld(47), 0);
  // With a joystick the stick is not centred by the frame; its axes fill the words.
  SDL_JoystickSetVirtualAxis(stick, 1, 32767);
  SDL_JoystickUpdate();
  TestNow += 30;
  SimInputFrame();
  EXPECT_EQ(FlightInputVector()->pitch, 256);
  EXPECT_EQ(JoystickThrottleAssigned(), 1);
  SDL_JoystickClose(stick);
}

}  // namespace
