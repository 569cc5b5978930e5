// The pilot commands: the flap stages and their speed limits, the flap jam, pause, autopilot,
// auto trim, throttle presets, the weapon commands and the revive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "flight/pilot.h"
#include "ai/controllers.h"
#include "app/statestack.h"
#include "flight/flight.h"
#include "flight/flightmodel.h"
#include "flight/flightsession.h"
#include "flight/pilot.h"
#include "flight_fixture.h"
#include "world/netdriver.h"
#include "sky/hudtext.h"
#include "views/input.h"
#include "views/keys.h"
#include "views/view.h"
#include "views/viewstate.h"
#include "world/events.h"
#include "world/callnotes.h"

namespace {

class Pilot : public FlightTest {
 protected:
  void SetUp() override {
    FlightTest::SetUp();
    EventBusInit();
    a_ = MakeAircraft(P51(), 1000);
    a_->id = 0x12;
    std::strcpy(a_->callSign, "Blue 1");
    a_->flightStep = FlightStepAirborne;
    pilot_ = new (PoolAlloc(PoolSimNoFree, sizeof(AIPilot), 1)) AIPilot;
    a_->ai = pilot_;
    PlayerAircraft = a_;
    ViewedEntity = a_;
    AutopilotFlag = 0;
    AutoTrimFlag = 0;
    PlayerReviveCount = 0;
    PilotSavedTimeScale = 0;
    NetDriver = NetDriverTable{};
    FlightInputVector()->throttle = 256;
    KeyBindingsDefaults();
    CallNotes().clear();
  }
  void TearDown() override {
    EventBusShutdown();
    ViewedEntity = nullptr;
    AutopilotFlag = 0;
    AutoTrimFlag = 0;
    FlightInputVector()->throttle = 256;
    StateStackClear(&GameStates);
    FlightTest::TearDown();
  }
  // One press of the command's first default key, then its release.
  static void Press(int command) {
    const KeyBindingKey& k = KeyBindings[command].keys[0];
    int shift = static_cast<int>(k.shift), ctrl = static_cast<int>(k.ctrl), alt = static_cast<int>(k.alt);
    PilotHandleKey(static_cast<int>(k.scan), shift, ctrl, alt);
    PilotHandleKey(0, shift, ctrl, alt);
  }
  static int Count(const std::string& prefix) {
    const auto& c = CallNotes();
    return static_cast<int>(std::count_if(c.begin(), c.end(), [&](const std::string& s) { return s.rfind(prefix, 0) == 0; }));
  }
  // The status line as "text seconds", "" when none is shown.
  static std::string LastStatus() { return hudtest::Status(); }
  // Forgets the noted calls and what the overlay shows.
  static void Clear() {
    CallNotes().clear();
    hudtest::Forget();
  }
  Aircraft* a_ = nullptr;
  AIPilot* pilot_ = nullptr;
};

TEST_F(Pilot, FlapStagesBySettingAndSpeed) {
  struct Case {
    int setting;
    float speed;
    bool down;
    int result;
    const char* status;
  } cases[] = {
      {0, 26.9f, true, 20, "Takeoff Flaps 3.0"},        {0, 27.0f, true, 7, "Combat Flaps 3.0"},
      {7, 73.8f, true, 20, "Takeoff Flaps 3.0"},        {7, 73.81f, true, 7, "Flap Redline 165MPH 3.0"},
      {20, 73.8f, true, 40, "Landing Flaps 3.0"},       {20, 74.0f, true, 20, "Flap Redline 165MPH 3.0"},
      {40, 10.0f, true, 40, "Flaps Fully Extended 3.0"}, {40, 150.0f, false, 0, "Flaps Up 3.0"},
      {0, 50.0f, false, 0, "Flaps Fully Retracted 3.0"},
  };
  for (const Case& c : cases) {
    a_->flapSetting = static_cast<uint8_t>(c.setting);
    a_->airspeed = c.speed;
    Clear();
    Press(c.down ? kCmdFlapExtend : kCmdFlapRetract);
    EXPECT_EQ(a_->flapSetting, c.result) << c.setting << " at " << c.speed;
    EXPECT_EQ(LastStatus(), c.status) << c.setting << " at " << c.speed;
    bool moved = c.result != c.setting;
    EXPECT_EQ(Count("SfxPlayEffect 9 "), moved ? 1 : 0) << c.setting << " at " << c.speed;
  }
  a_->flapSetting = 13;  // an unknown setting: nothing at all
  Clear();
  Press(kCmdFlapExtend);
  EXPECT_EQ(a_->flapSetting, 13);
  EXPECT_EQ(LastStatus(), "");
}

TEST_F(Pilot, DamagedFlapsTearFurtherAndJamFromAThreshold) {
  a_->airspeed = 50;
  // 57 and 0: j = 0.2437, below 0.25: no sound, no damage, never jammed.
  for (int i = 0; i < 20; i++) {
    a_->damage.leftFlap = 57, a_->damage.rightFlap = 0, a_->flapSetting = 0;
    Clear();
    PilotFlapsDown();
    EXPECT_EQ(a_->flapSetting, 7);
    EXPECT_EQ(Count("SfxPlayEffect 31 "), 0);
    EXPECT_EQ(a_->damage.leftFlap, 57);
    EXPECT_EQ(a_->damage.rightFlap, 0);
  }
  // 58: every attempt rips metal and adds 2 to 7 to both flaps; about one in four jams.
  int jams = 0;
  for (int i = 0; i < 400; i++) {
    a_->damage.leftFlap = 58, a_->damage.rightFlap = 0, a_->flapSetting = 0;
    Clear();
    PilotFlapsDown();
    EXPECT_EQ(Count("SfxPlayEffect 31 "), 1);
    EXPECT_GE(a_->damage.leftFlap, 60);
    EXPECT_LE(a_->damage.leftFlap, 65);
    EXPECT_GE(a_->damage.rightFlap, 2);
    EXPECT_LE(a_->damage.rightFlap, 7);
    if (a_->flapSetting == 0) {
      jams++;
      EXPECT_EQ(LastStatus(), "Flaps Jammed! 3.0");
    }
  }
  EXPECT_GT(jams, 60);
  EXPECT_LT(jams, 150);
  // Both at 100: j = 1.5, the flaps never move again, either way.
  a_->damage.leftFlap = a_->damage.rightFlap = 100;
  a_->flapSetting = 20;
  for (int i = 0; i < 20; i++) {
    PilotFlapsDown();
    PilotFlapsUp();
  }
  EXPECT_EQ(a_->flapSetting, 20);
}

TEST_F(Pilot, PauseRestoresTheSavedScaleAndLeavesOnlyFourCommandsWorking) {
  SimClock.timeScale = 2.0f;
  Press(kCmdStopTime);
  EXPECT_EQ(SimClock.timeScale, 0);
  EXPECT_EQ(LastStatus(), "Simulation Paused 1.0");
  EXPECT_EQ(Count("SoundPause"), 1);
  a_->airspeed = 20;
  Press(kCmdFlapExtend);  // paused: no flaps
  EXPECT_EQ(a_->flapSetting, 0);
  Press(kCmdTextOnOffToggle);  // but the overlay toggles
  EXPECT_EQ(HudText->hidden, 1);
  Press(kCmdStopTime);
  EXPECT_EQ(SimClock.timeScale, 2.0f);
  EXPECT_EQ(LastStatus(), "  1.0");
  EXPECT_EQ(Count("SoundResume"), 1);
  // In a network session there is no pause.
  NetDriver.Receive = [](int, void*, int, int) { return 0; };
  Press(kCmdStopTime);
  EXPECT_EQ(SimClock.timeScale, 2.0f);
  NetDriver = NetDriverTable{};
  // A scale of 0 for another reason counts as a resume of the saved scale.
  SimClock.timeScale = 0;
  PilotSavedTimeScale = 0;
  Press(kCmdStopTime);
  EXPECT_EQ(SimClock.timeScale, 0);
  EXPECT_EQ(LastStatus(), "  1.0");
  SimClock.timeScale = 1;
}

TEST_F(Pilot, AutopilotAndADeadPilotStopTheLaterCommands) {
  Press(kCmdAutoPilotToggle);
  EXPECT_EQ(AutopilotFlag, 1);
  EXPECT_EQ(LastStatus(), "Autopilot On 2.0");
  Press(kCmdFullThrottle);
  Press(kCmdStabilityToggle);
  EXPECT_EQ(FlightInputVector()->throttle, 256);
  EXPECT_EQ(AutoTrimFlag, 0);
  Press(kCmdAutoPilotToggle);
  EXPECT_EQ(AutopilotFlag, 0);
  EXPECT_EQ(LastStatus(), "Autopilot Off 2.0");
  Press(kCmdStabilityToggle);
  EXPECT_EQ(AutoTrimFlag, 1);
  EXPECT_EQ(LastStatus(), "Auto Trim On 2.0");
  Press(kCmdStabilityToggle);
  EXPECT_EQ(AutoTrimFlag, 0);
  EXPECT_EQ(LastStatus(), "Auto Trim Off 2.0");
  pilot_->status = 2;  // dead: no autopilot, no throttle
  Press(kCmdAutoPilotToggle);
  Press(kCmdHalfThrottle);
  EXPECT_EQ(AutopilotFlag, 0);
  EXPECT_EQ(FlightInputVector()->throttle, 256);
}

TEST_F(Pilot, ThrottlePresets) {
  struct Case {
    int command, word;
  } cases[] = {{kCmdFullThrottle, -256}, {kCmdThreeQuarterThrottle, -128}, {kCmdHalfThrottle, 0},
               {kCmdQuarterThrottle, 128}, {kCmdZeroThrottle, 256}};
  for (const Case& c : cases) {
    Press(c.command);
    EXPECT_EQ(FlightInputVector()->throttle, c.word) << c.command;
  }
}

TEST_F(Pilot, WeaponCommandsOnlyWhileViewingThePlayer) {
  ViewedEntity = nullptr;
  Clear();
  Press(kCmdSwitchGuns);
  Press(kCmdSwitchWeapons);
  EXPECT_EQ(Count("SfxPlayEffect 10 "), 0);
}

TEST_F(Pilot, QuitPushesTheLeaveStateOnce) {
  StateStackClear(&GameStates);
  StateStackPush(&GameStates, kStateFlight, FlightStateRun, 0);
  Press(kCmdQuitFlight);
  FlightRequestExit();  // a trigger's end in the same flight
  ASSERT_EQ(GameStates.count, 2u);
  EXPECT_EQ(StateStackTop(&GameStates), kStateFlightLeave);
  EXPECT_EQ(GameStates.entries[1].handler, FlightLeave);
  EXPECT_EQ(Count("MusicStopAll"), 1);
}

TEST_F(Pilot, ReviveByHeightWithCountChatAndState) {
  ConfigValues.playerRevive = 0;
  a_->position[1] = 50;
  Press(kCmdRevivePlane);
  EXPECT_EQ(PlayerReviveCount, 0);  // off: nothing
  EXPECT_EQ(a_->position[1], 50);

  ConfigValues.playerRevive = 1;
  SimClock.timeScale = 0;  // works while paused
  pilot_->status = 2;      // and for a dead pilot
  a_->attitude[0] = 0.5f;
  a_->flapSetting = 40;
  a_->damage.leftWing = 80;
  a_->flightStep = nullptr;
  Press(kCmdRevivePlane);
  SimClock.timeScale = 1;
  EXPECT_EQ(PlayerReviveCount, 1);
  EXPECT_FLOAT_EQ(a_->position[1], 170);  // the ground is at 0 here
  EXPECT_FLOAT_EQ(a_->airspeed, 130);
  EXPECT_FLOAT_EQ(a_->attitude[1], 0.17f);
  EXPECT_EQ(a_->attitude[0], 0.5f);
  EXPECT_NEAR(a_->velocity[1], 130 * std::sin(0.17f - 5 * 0.017453292f), 1e-3f);
  EXPECT_NEAR(a_->velocity[0], 130 * std::cos(0.17f - 0.0872665f) * std::sin(0.5f), 1e-3f);
  EXPECT_NEAR(a_->velocity[1], 10.7f, 0.1f);
  EXPECT_EQ(a_->flightStep, FlightStepAirborne);
  EXPECT_EQ(a_->flapSetting, 0);
  EXPECT_EQ(a_->damage.leftWing, 0);
  EXPECT_EQ(pilot_->status, 3);
  EXPECT_FLOAT_EQ(a_->throttle, 0.9f);
  EXPECT_EQ(ViewMain.mode, 6);

  // The chat line of the revive is in the local queue, cut to its field.
  const GameEvent* e = EventNext(EventGameQueue);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Type(), uint32_t(kEventChat));
  ChatEvent chat;
  ASSERT_TRUE(DecodeChat(e->Payload(), e->Size(), &chat));
  EXPECT_STREQ(chat.text, "Blue 1 has revived 1 time.");
  EXPECT_EQ(EventNext(EventGameQueue), nullptr);  // the state went to the peers only

  a_->position[1] = 500;
  std::strcpy(a_->callSign, "A call sign of twenty-nine ch");
  PlayerReviveCount = 99;  // the hundredth revive makes a line of 52 characters
  Press(kCmdRevivePlane);
  EXPECT_FLOAT_EQ(a_->position[1], 500);
  e = EventNext(EventGameQueue);
  ASSERT_NE(e, nullptr);
  ASSERT_TRUE(DecodeChat(e->Payload(), e->Size(), &chat));
  EXPECT_EQ(std::strlen(chat.text), 51u);
  EXPECT_EQ(std::string(chat.text), std::string("A call sign of twenty-nine ch has revived 100 times.").substr(0, 51));
}

}  // namespace
