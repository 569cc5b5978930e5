// What an aircraft's airborne step asks of the sound while the sound is closed (the notes of
// calls that went nowhere are the sound's closed-door record): a computer-flown aircraft in
// clean cruise asks nothing, step after step; one that owns a voice still has its flap wind
// stopped.
#include <string>

#include "flight/flight_fixture.h"
#include "sound/soundstate.h"
#include "world/callnotes.h"

namespace {

class AirborneStepSound : public FlightTest {
 protected:
  void SetUp() override {
    FlightTest::SetUp();
    ASSERT_FALSE(SoundState.open);
    CallNotes().clear();
  }
};

TEST_F(AirborneStepSound, ACleanAircraftAsksTheClosedSoundNothing) {
  struct Case {
    const char* what;
    uint32_t voices;       // voices the aircraft owns
    size_t notes;          // notes left by a second of steps
  } cases[] = {{"no voice: nothing to stop", 0, 0}, {"a voice: its flap wind is stopped", 1, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CallNotes().clear();
    Aircraft* a = MakeAircraft(P51(), 2000);
    a->airspeed = 150, a->velocity[2] = 150;
    a->flapSetting = 0, a->flap = 0;
    a->soundVoices = c.voices;
    for (int i = 0; i < 30; i++) FlightStepAirborne(a, kFrame);
    a->soundVoices = 0;  // (no slot holds it: its destructor has nothing to stop)
    size_t flapWind = 0;
    const std::string stop = "SfxStopEffect 87 " + std::to_string(a->id);
    for (const std::string& n : CallNotes()) flapWind += n == stop;
    EXPECT_EQ(CallNotes().size(), c.notes);
    EXPECT_EQ(flapWind, c.notes);
  }
}

}  // namespace
