// The radio queue on the null sink with a manual clock, over the data kit's voice scripts,
// voice sound table and phrase waves: repeat intervals, eleven messages, expiry (x1.3 for
// German speaking German), voice volume 0, captions off, pause, voice sets and prefixes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/clock.h"
#include "app/config.h"
#include "app/mem.h"
#include "app/res.h"
#include "datakit/lib/datakit.h"
#include "datakit/lib/sounds.h"
#include "datakit/lib/voicedata.h"
#include "platform/audio.h"
#include "qavlen/mixer/mixoutput.h"
#include "qavlen/timer/tmclock.h"
#include "qavlen/timer/tmservice.h"
#include "sky/hudtext.h"
#include "sound/radio.h"
#include "sound/sound_fixture.h"
#include "sound/radio/radiostate.h"
#include "sound/sound.h"
#include "sound/soundstate.h"
#include "support/hud_overlay.h"
#include "support/radio_log.h"
#include "support/tempdir.h"
#include "world/classes.h"
#include "world/registry.h"
#include "world/types.h"

namespace {

namespace fs = std::filesystem;

int64_t Now = 0;
int64_t ReadNow() { return Now; }

const std::vector<uint8_t>& VoiceLibrary() {
  static const std::vector<uint8_t> bytes = datakit::SoundLibrary(datakit::VoiceWaveMembers());
  return bytes;
}

using soundtest::TypeOf;

class RadioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = fs::current_path();
    dir_ = testsupport::UniqueTempDir("radio");
    fs::create_directories(dir_ / "DATA");
    datakit::WriteFile(dir_ / "DATA" / "demo.tzk", VoiceLibrary().data(), VoiceLibrary().size());
    std::vector<uint8_t> table = datakit::VoiceSoundsFile(datakit::SampleVoiceSounds());
    datakit::WriteFile(dir_ / "DATA" / "voicesounds.bin", table.data(), table.size());
    for (const auto& [name, bytes] : datakit::SampleVoiceScripts()) datakit::WriteFile(dir_ / "DATA" / name, bytes.data(), bytes.size());
    fs::current_path(dir_);
    MemInit();
    ResMount("DATA\\*.*");
    ConfigSetDefaults();
    Now = 0;
    TimerSetCounter(ReadNow, 1000000);
    TimerInit();  // the flight's clock: 0 at its entry
    audio::DeviceDesc desc;
    desc.sink = audio::Sink::Null;
    desc.clock = audio::Clock::Manual;
    MixSetOutputDevice(desc);
    TmSetManualClock(true, 1000);
    PlayerAircraft = nullptr;
    hudtest::Open();
    ASSERT_EQ(SoundStartup(nullptr), 1);
    PoolSimNoFree = PoolCreate(PoolFlagSerialize);
    ASSERT_EQ(RadioInit(), 1);
    ASSERT_NE(Radio.sounds.data, nullptr);
    AdvanceMs(100000);  // every kind's repeat interval has passed
  }

  void TearDown() override {
    RadioShutdown();
    PoolDestroy(PoolSimNoFree);
    PoolSimNoFree = nullptr;
    SoundShutdown();
    hudtest::Close();
    PlayerAircraft = nullptr;
    TmSetManualClock(false, 0);
    audio::DeviceDesc card;
    card.sink = audio::Sink::Card;
    card.clock = audio::Clock::RealTime;
    MixSetOutputDevice(card);
    TimerSetCounter(nullptr, 0);
    ResShutdown();
    MemShutdown();
    fs::current_path(saved_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  void AdvanceMs(uint32_t ms) { Now += int64_t(ms) * 1000; }
  uint32_t Ms() { return SoundMilliseconds(); }
  // Plays the output on for `ms` milliseconds in service passes of 10 ms (the radio's frame
  // update with each).
  void PlayOn(uint32_t ms) {
    for (uint32_t t = 0; t < ms; t += 10) {
      libraryMs_ += 10;
      AdvanceMs(10);
      TmSetManualClock(true, libraryMs_);
      if (audio::Device* d = MixOutputDevice()) {
        audio::DeviceAdvance(d, 221);
        audio::DeviceTakeCapture(d);
      }
      TmServicePass();
      RadioUpdate();
    }
  }
  RadioQueue& Q() { return *Radio.queue; }
  int Kind(const RadioQueueSlot* s) { return s && s->kind ? int(s->kind->id) : 0; }
  std::vector<int> Pending() {
    std::vector<int> kinds;
    for (RadioQueueSlot* s = Q().pending; s; s = s->next) kinds.push_back(Kind(s));
    return kinds;
  }
  // An aircraft of the type for the player, in a flight of its own with wingmen named by callsign.
  Aircraft* Player(uint32_t subtype) {
    for (int i = 0; i < 3; i++) {
      planes_[i] = std::make_unique<Aircraft>();
      planes_[i]->type = TypeOf(kClassAircraft, subtype);
      planes_[i]->side = kSideAllied;
      std::snprintf(planes_[i]->callSign, sizeof planes_[i]->callSign, "Falcon %d", i + 1);
    }
    flight_.type = TypeOf(kClassAggregate, 0x6000);
    radiolog::MakeFlight(&flight_, {planes_[0].get(), planes_[1].get(), planes_[2].get()}, members_, 4);
    PlayerAircraft = planes_[0].get();
    return PlayerAircraft;
  }

  fs::path dir_, saved_;
  uint32_t libraryMs_ = 1000;
  std::unique_ptr<Aircraft> planes_[3];
  Aggregate flight_;
  Entity* members_[4] = {};
};

TEST_F(RadioTest, RepeatIntervalsRefuseByKindAndRestartWithEveryFlight) {
  struct Case {
    int kind;
    uint32_t after;
    bool again;
  } cases[] = {{8, 89999, false}, {8, 90000, true}, {4, 2999, false}, {4, 3000, true}, {1, 29999, false}};
  for (const Case& c : cases) {
    RadioStopAll();
    RadioSay(c.kind, 9, 0);
    uint32_t first = Ms();
    EXPECT_EQ(RadioKinds[c.kind].lastSpoken, first);
    AdvanceMs(c.after);
    RadioSay(c.kind, 9, 0);
    EXPECT_EQ(RadioKinds[c.kind].lastSpoken == Ms(), c.again) << c.kind << " after " << c.after;
    AdvanceMs(100000);
  }
  // A new flight: the clock starts at 0 again; kind 8, last spoken long into the previous
  // flight, is heard as soon as its interval has passed in this one.
  RadioSay(8, 9, 0);
  RadioShutdown();
  ASSERT_EQ(RadioInit(), 1);
  Now = 0;
  TimerInit();
  RadioSay(8, 9, 0);  // refused: 90 s have not passed in this flight
  EXPECT_EQ(RadioKinds[8].lastSpoken, 0u);
  AdvanceMs(90000);
  RadioSay(8, 9, 0);
  EXPECT_EQ(RadioKinds[8].lastSpoken, 90000u);
}

TEST_F(RadioTest, ElevenMessagesOnePlaysNineWaitTheEleventhDropsTheOldestOrIsLost) {
  const int kinds[10] = {4, 5, 7, 9, 10, 12, 13, 16, 18, 19};  // all of priority 2
  for (int k : kinds) RadioSay(k, 5, 2, 1, 1);
  EXPECT_EQ(Kind(Q().playing), 4);
  EXPECT_EQ(Pending(), (std::vector<int>{5, 7, 9, 10, 12, 13, 16, 18, 19}));
  RadioSay(22, 5, 0);  // priority 1, no free slot: lost
  EXPECT_EQ(Pending(), (std::vector<int>{5, 7, 9, 10, 12, 13, 16, 18, 19}));
  RadioSay(20, 5, 4, 18, 24, 3, 1);  // priority 2: the oldest waiting message makes room
  EXPECT_EQ(Pending(), (std::vector<int>{7, 9, 10, 12, 13, 16, 18, 19, 20}));
  RadioSay(15, 5, 0);  // priority 3 likewise
  EXPECT_EQ(Pending(), (std::vector<int>{9, 10, 12, 13, 16, 18, 19, 20, 15}));
  // More than twenty arguments (as a peer may send) are refused before admission.
  std::vector<int32_t> many(21, 1);
  RadioSayArgs(31, 7, 21, many.data());
  EXPECT_NE(RadioKinds[31].lastSpoken, Ms());
  // When the playing message ends the head starts.
  uint32_t heard = Radio.heardCount;
  RadioStop();
  EXPECT_EQ(Q().playing, nullptr);
  PlayOn(20);
  EXPECT_EQ(Kind(Q().playing), 9);
  EXPECT_EQ(Radio.heardCount, heard + 1);
  // A message that ends by itself: its stream's end starts the next one. The library's own
  // service thread runs passes beside these, so the output plays on (the game's clock standing,
  // so that the waiting message does not expire meanwhile) until the next message plays, read
  // under the radio's lock. Its end callback is called once, whichever pass finds the end: a
  // second call dropped the next message as well, and nothing played again.
  RadioStopAll();
  RadioSay(31, 7, 0);
  RadioSay(39, 7, 0);
  ASSERT_EQ(Kind(Q().playing), 31);
  // A late end of another voice (a stopped message's, whose callback the service thread read
  // before the stop) leaves the playing message and the waiting one alone.
  RadioStreamEnded(Q().voice == 0 ? 1 : 0, 1);
  ASSERT_EQ(Kind(Q().playing), 31);
  ASSERT_EQ(Pending(), std::vector<int>{39});
  auto playing = [&] {
    SfxScopedLock hold(SoundState.radioLock);
    return Kind(Q().playing);
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (playing() != 39 && std::chrono::steady_clock::now() < deadline) {
    libraryMs_ += 10;
    TmSetManualClock(true, libraryMs_);
    if (audio::Device* d = MixOutputDevice()) {
      audio::DeviceAdvance(d, 221);
      audio::DeviceTakeCapture(d);
    }
    TmServicePass();
  }
  EXPECT_EQ(playing(), 39);
}

TEST_F(RadioTest, WaitingMessagesExpireAfterTheirDurationLongerForGermanSpeakingGerman) {
  struct Case {
    uint32_t subtype;
    uint32_t voiceNatural;
    uint32_t life;  // kind 33: 6000 ms
  } cases[] = {{0x1000, 1, 6000}, {0x1003, 1, 7800}, {0x1003, 0, 6000}};
  for (const Case& c : cases) {
    ConfigValues.voiceNatural = c.voiceNatural;
    Player(c.subtype);
    RadioStopAll();
    AdvanceMs(10000);
    RadioSay(4, 5, 0);
    RadioSay(33, 5, 0);
    ASSERT_EQ(Pending(), std::vector<int>{33});
    AdvanceMs(c.life - 1);
    RadioUpdate();
    EXPECT_EQ(Pending(), std::vector<int>{33}) << c.subtype;
    AdvanceMs(1);
    RadioUpdate();
    EXPECT_EQ(Pending(), std::vector<int>{}) << c.subtype;
    EXPECT_EQ(Kind(Q().playing), 4);
    AdvanceMs(30000);  // a message sounding for more than 30 s is cut
    RadioUpdate();
    EXPECT_EQ(Q().playing, nullptr);
  }
}

TEST_F(RadioTest, VoiceVolumeZeroOnlyLogsAndCaptionsOffOnlySounds) {
  SoundState.voiceVolume = 0;
  RadioSay(31, 7, 0);
  const RadioHeard* h = RadioLatestHeard();
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(h->captioned);
  EXPECT_FALSE(h->started);
  EXPECT_STREQ(h->caption, "Control Tower: Good luck, and good hunting");
  EXPECT_EQ(h->colour, kRadioColourOther);
  EXPECT_EQ(Q().playing, nullptr);
  EXPECT_EQ(hudtest::LogLines(), std::vector<std::string>{"FF00FF00 Control Tower: Good luck, and good hunting"});
  SoundState.voiceVolume = 127;
  ConfigValues.captions = 0;
  RadioSay(33, 7, 0);
  h = RadioLatestHeard();
  EXPECT_FALSE(h->captioned);
  EXPECT_TRUE(h->started);
  EXPECT_EQ(Kind(Q().playing), 33);
  EXPECT_EQ(hudtest::LogLines().size(), 1u);  // nothing more in the log
}

TEST_F(RadioTest, PauseHoldsTheMessageAndFreezesTheWaitingOnes) {
  RadioUpdate();
  RadioSay(4, 5, 0);
  RadioSay(33, 5, 0);
  RadioPause();
  for (int i = 0; i < 40; i++) {
    AdvanceMs(1000);
    RadioUpdate();
  }
  EXPECT_EQ(Kind(Q().playing), 4);  // neither cut nor expired
  EXPECT_EQ(Pending(), std::vector<int>{33});
  RadioResume();
  uint16_t status = 0;
  ASSERT_EQ(QAVLEN_GetDOVoiceStatus(Q().voice, &status), 0u);
  EXPECT_EQ(status, 3);  // playing again
  AdvanceMs(5999);
  RadioUpdate();
  EXPECT_EQ(Pending(), std::vector<int>{33});
  // A pause whose stop fails drops the held message; resuming clears the flag, so the waiting
  // messages go on.
  QAVLEN_SetMIXCallback(Q().voice, nullptr, 1);
  QAVLEN_CloseDOStream(Q().voice);  // the voice goes behind the radio's back
  RadioPause();
  EXPECT_EQ(Q().playing, nullptr);
  EXPECT_EQ(Q().paused, 1u);
  RadioResume();
  EXPECT_EQ(Q().paused, 0u);
  RadioUpdate();
  EXPECT_EQ(Kind(Q().playing), 33);
}

TEST_F(RadioTest, VoiceSetsAndCaptionPrefixes) {
  struct Case {
    uint32_t subtype;
    uint32_t natural;
    const char* callsignWave;
    const char* numberWave;
  } cases[] = {{0x1000, 1, "am_cs_2.wav", "p1num_7.wav"},
               {0x100c, 1, "br_cs_2.wav", "p1num_7.wav"},
               {0x1003, 1, "de_cs_2.wav", "p1zahl_7.wav"},
               {0x1003, 0, "de_cs_2.wav", "p1num_7.wav"}};
  for (const Case& c : cases) {
    ConfigValues.voiceNatural = c.natural;
    Player(c.subtype);
    RadioStopAll();
    AdvanceMs(10000);
    RadioSay(14, 9, 7, 2, 7, 3, 2, 26, 8, 4);
    ASSERT_NE(Q().playing, nullptr);
    const DoSequenceList* w = Q().playing->waves;
    ASSERT_GE(w->count, 2u);
    EXPECT_STREQ(w->entries[0].sound.record, c.callsignWave);
    EXPECT_STREQ(w->entries[1].sound.record, c.numberWave);
  }
  Player(0x1000);
  planes_[2]->callSign[0] = 0;
  struct Prefix {
    int speaker;
    const char* caption;
    uint32_t colour;
  } prefixes[] = {{9, "Roger.", kRadioColourOther},           {2, "Falcon 2: Roger.", kRadioColourOther},
                  {1, "Falcon 1: Roger.", kRadioColourOwn},   {4, "Roger.", kRadioColourOther},
                  {3, "Roger.", kRadioColourOther},  // a wingman without a call sign: no bare ":"
                  {5, "Air Control: Roger.", kRadioColourOther}, {6, "Ground Control: Roger.", kRadioColourOther},
                  {7, "Control Tower: Roger.", kRadioColourOther}, {8, "Bomber: Roger.", kRadioColourOther}};
  for (const Prefix& p : prefixes) {
    RadioStopAll();
    AdvanceMs(10000);
    RadioSay(22, p.speaker, 0);
    const RadioHeard* h = RadioLatestHeard();
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ(h->caption, p.caption) << p.speaker;
    EXPECT_EQ(h->colour, p.colour) << p.speaker;
  }
}

TEST_F(RadioTest, ASlotStartsItsNextMessageWithoutTheLastOnesPause) {
  RadioSay(31, 7, 0);  // good luck, 300 ms, and good hunting
  ASSERT_NE(Q().playing, nullptr);
  RadioQueueSlot* slot = Q().playing;
  EXPECT_EQ(slot->waves->entries[1].pauseMs, 300u);
  RadioStop();
  RadioSay(37, 7, 0);  // tally ho, 200 ms, the whoop
  ASSERT_EQ(Q().playing, slot);
  EXPECT_EQ(slot->waves->entries[0].pauseMs, 0u);
  EXPECT_EQ(slot->waves->entries[1].pauseMs, 200u);
}

}  // namespace
