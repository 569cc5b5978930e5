// Logical voices: allocation by priority with groups and instance limits, the stealing rules,
// the settings and their limits, and the MIDI scales.
#include <gtest/gtest.h>

#include <atomic>

#include "session.h"

namespace {

using qavmix::Name;
using qavmix::Pcm;
using qavmix::Request;
using qavmix::Session;

const WaveFormat kFormat = Pcm(1, 22050, 8);

uint32_t Open(const NamePair* name, DoVoiceSpec spec, uint16_t* voice = nullptr) {
  const uint32_t rc = QAVLEN_OpenDOVoice(name, &spec, &kFormat, 1000);
  if (voice) *voice = spec.voice;
  return rc;
}

void Define(const char* name, uint32_t value, uint16_t maxVoices) {
  DoGroupRecord g{};
  std::strncpy(g.name, name, sizeof g.name - 1);
  g.value = value;
  g.maxVoices = maxVoices;
  ASSERT_EQ(QAVLEN_DefineDOGroup(&g), 0u);
}

DoVoiceRecord* Record(uint16_t voice) {
  DoVoiceRecord* r = nullptr;
  EXPECT_EQ(QAVLEN_GetDOStruct(voice, &r), 0u);
  return r;
}

TEST(DoVoice, NoGroupTakesFreeVoicesThenTheLowest) {
  Session s;
  for (int i = 0; i < 16; ++i) {
    uint16_t v = 99;
    ASSERT_EQ(Open(nullptr, Request(QAVLEN_NOGROUP, 100), &v), 0u);
    EXPECT_EQ(v, i);
  }
  EXPECT_EQ(Open(nullptr, Request(QAVLEN_NOGROUP, 100)), 602u);
  uint16_t v = 99;
  EXPECT_EQ(Open(nullptr, Request(QAVLEN_NOGROUP, 101), &v), 0u);
  EXPECT_EQ(v, 0);
  // An unknown reuse value is refused; reuse 1 reopens the named voice as it is asked.
  DoVoiceSpec again = Request(QAVLEN_NOGROUP, 1);
  again.reuse = 2;
  EXPECT_EQ(Open(nullptr, again), 602u);
  again.reuse = 1;
  again.voice = 7;
  EXPECT_EQ(Open(nullptr, again, &v), 0u);
  EXPECT_EQ(v, 7);
  again.voice = 16;
  EXPECT_EQ(Open(nullptr, again), 605u);
}

TEST(DoVoice, GroupLimitsAndValues) {
  Session s;
  Define("GUNS", 5, 2);
  Define("RADIO", 6, 3);
  const NamePair gun = Name("GUN.WAV"), shot = Name("SHOT.WAV"), talk = Name("TALK.WAV");
  uint16_t a = 0, b = 0, c = 0;
  ASSERT_EQ(Open(&gun, Request("GUNS", 50), &a), 0u);
  ASSERT_EQ(Open(&shot, Request("GUNS", 40), &b), 0u);
  // The group is full: the third takes its lowest voice when below its priority, never a free one.
  EXPECT_EQ(Open(&gun, Request("GUNS", 40)), 602u);
  ASSERT_EQ(Open(&gun, Request("GUNS", 41), &c), 0u);
  EXPECT_EQ(c, b);
  // An undefined group is refused; a request without a name has no group.
  EXPECT_EQ(Open(&gun, Request("NONE", 41)), 613u);
  // Fill every other voice with a group of higher value that cannot be taken.
  for (int i = 2; i < 16; ++i) ASSERT_EQ(Open(nullptr, Request(QAVLEN_NOGROUP, 0xFFFFFFFF)), 0u);
  // RADIO (value 6) may take a voice of GUNS (value 5) when nothing is free.
  uint16_t r = 99;
  ASSERT_EQ(Open(&talk, Request("RADIO", 1000), &r), 0u);
  EXPECT_TRUE(r == a || r == b);
  // GUNS never takes a voice of RADIO: its own lowest voice is the only one it may take.
  uint16_t g = 99;
  ASSERT_EQ(Open(&gun, Request("GUNS", 1000), &g), 0u);
  EXPECT_NE(g, r);
  EXPECT_EQ(std::string(Record(r)->group), "RADIO");
}

TEST(DoVoice, InstanceLimitKeepsASoundToItsOwnVoices) {
  Session s;
  Define("FX", 10, 8);
  const NamePair boom = Name("BOOM.WAV", "HIT"), other = Name("BOOM.WAV", "MISS");
  DoVoiceSpec once = Request("FX", 100);
  once.instanceLimit = 1;
  uint16_t first = 0, second = 0;
  ASSERT_EQ(Open(&boom, once, &first), 0u);
  // Another sound of the group is free to take a free voice.
  ASSERT_EQ(Open(&other, once, &second), 0u);
  EXPECT_NE(second, first);
  // The same sound again may only take the voice that plays it, when it is below the request.
  EXPECT_EQ(Open(&boom, once), 602u);
  once.priority = 101;
  uint16_t third = 99;
  ASSERT_EQ(Open(&boom, once, &third), 0u);
  EXPECT_EQ(third, first);
}

TEST(DoVoice, PriorityFallsWithVolumeAndAge) {
  Session s;
  DoVoiceSpec quiet = Request(QAVLEN_NOGROUP, 5000);
  quiet.volume = -10000;
  quiet.volumeWeight = 1000;
  uint16_t a = 0, b = 0, c = 0;
  ASSERT_EQ(Open(nullptr, quiet, &a), 0u);
  quiet.minimumPriority = 4500;
  ASSERT_EQ(Open(nullptr, quiet, &b), 0u);
  DoVoiceSpec aging = Request(QAVLEN_NOGROUP, 5000);
  aging.decay = 1;
  ASSERT_EQ(Open(nullptr, aging, &c), 0u);
  ASSERT_EQ(QAVLEN_StartDOVoice(c, 1), 0u);
  TmSetManualClock(true, 3000);  // 2000 ms later
  ASSERT_EQ(Open(nullptr, Request(QAVLEN_NOGROUP, 1)), 0u);
  EXPECT_EQ(Record(a)->currentPriority, 4000u);
  EXPECT_EQ(Record(b)->currentPriority, 4500u);
  EXPECT_EQ(Record(c)->currentPriority, 3000u);
}

std::atomic<int> endedVoice{-1};
std::atomic<int> endedCalls{0};
void OnEnd(uint32_t voice, uint32_t reason) {
  endedVoice = static_cast<int>(voice);
  endedCalls += reason == 1 ? 1 : 100;
}

TEST(DoVoice, StealingTellsTheOwner) {
  Session s;
  QAVLEN_SetPref(305, 16);
  for (int i = 0; i < 16; ++i) ASSERT_EQ(Open(nullptr, Request(QAVLEN_NOGROUP, 100 + i)), 0u);
  ASSERT_EQ(QAVLEN_SetMIXCallback(0, OnEnd, 7), 0u);
  endedVoice = -1;
  endedCalls = 0;
  uint16_t v = 99;
  ASSERT_EQ(Open(nullptr, Request(QAVLEN_NOGROUP, 500), &v), 0u);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(endedVoice.load(), 0);
  EXPECT_EQ(endedCalls.load(), 1);
  // The new sound starts without the old owner's callback.
  ASSERT_EQ(Open(nullptr, Request(QAVLEN_NOGROUP, 600), &v), 0u);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(endedCalls.load(), 1);
}

TEST(DoVoice, StartStopCloseAndStatus) {
  Session s;
  uint16_t v = 0, status = 9;
  EXPECT_EQ(QAVLEN_StartDOVoice(3, 0), 604u);
  EXPECT_EQ(QAVLEN_CloseDOVoice(16), 605u);
  EXPECT_EQ(QAVLEN_GetDOVoiceStatus(32, &status), 605u);
  EXPECT_EQ(QAVLEN_GetDOVoiceStatus(20, &status), 0u);
  EXPECT_EQ(status, 0u);
  ASSERT_EQ(Open(nullptr, Request(QAVLEN_NOGROUP, 1), &v), 0u);
  EXPECT_EQ(QAVLEN_GetDOVoiceStatus(v, &status), 0u);
  EXPECT_EQ(status, 1u);
  ASSERT_EQ(QAVLEN_StartDOVoice(v, 1), 0u);
  EXPECT_EQ(QAVLEN_GetDOVoiceStatus(v, &status), 0u);
  EXPECT_EQ(status, 3u);
  EXPECT_EQ(Record(v)->startTime, 1000u);
  ASSERT_EQ(QAVLEN_StopDOVoice(v), 0u);
  EXPECT_EQ(QAVLEN_GetDOVoiceStatus(v, &status), 0u);
  EXPECT_EQ(status, 1u);
  EXPECT_EQ(Record(v)->state, 2u);
  ASSERT_EQ(QAVLEN_CloseDOVoice(v), 0u);
  EXPECT_EQ(QAVLEN_CloseDOVoice(v), 604u);
  ASSERT_EQ(Open(nullptr, Request(QAVLEN_NOGROUP, 1)), 0u);
  ASSERT_EQ(Open(nullptr, Request(QAVLEN_NOGROUP, 1)), 0u);
  EXPECT_EQ(QAVLEN_DOQuiet(), 0u);
  EXPECT_EQ(QAVLEN_GetDOVoiceStatus(1, &status), 0u);
  EXPECT_EQ(status, 0u);
}

TEST(DoVoice, SettingsAndTheirLimits) {
  Session s;
  uint16_t v = 0;
  ASSERT_EQ(Open(nullptr, Request(QAVLEN_NOGROUP, 1), &v), 0u);
  EXPECT_EQ(QAVLEN_SetDOVoiceVolume(v, 128), 610u);
  EXPECT_EQ(QAVLEN_SetDOVoicePan(v, 128), 612u);
  EXPECT_EQ(QAVLEN_SetDOVoiceFreq(v, 99), 611u);
  EXPECT_EQ(QAVLEN_SetDOVoiceFreq(v, 100001), 611u);
  EXPECT_EQ(QAVLEN_SetDOVoiceVolume(20, 64), 708u);
  ASSERT_EQ(QAVLEN_SetDOVoiceVolume(v, 64), 0u);
  ASSERT_EQ(QAVLEN_SetDOVoicePan(v, 0), 0u);
  int32_t volume = 0, pan = 0;
  QAVLEN_GetMIXVoiceVolume(v, &volume);
  QAVLEN_GetMIXVoicePan(v, &pan);
  EXPECT_EQ(volume, -1023);
  EXPECT_EQ(pan, -10000);
  EXPECT_EQ(Record(v)->midiVolume, 64);
  // Out-of-range MIDI values leave their setting; the frequency always applies.
  ASSERT_EQ(QAVLEN_SetDOVoiceParms(v, 200, 22050, 200), 0u);
  uint32_t hz = 0;
  QAVLEN_GetMIXVoiceFreq(v, &hz);
  QAVLEN_GetMIXVoiceVolume(v, &volume);
  QAVLEN_GetMIXVoicePan(v, &pan);
  EXPECT_EQ(hz, 22050u);
  EXPECT_EQ(volume, -1023);
  EXPECT_EQ(pan, -10000);
  EXPECT_EQ(QAVLEN_SetDOVoiceParms(5, 1, 1, 1), 604u);
  EXPECT_EQ(QAVLEN_SetDOVoiceParms(32, 1, 1, 1), 605u);
}

TEST(DoVoice, FindBySoundName) {
  Session s;
  const NamePair boom = Name("C:\\SND\\BOOM.WAV", "HIT");
  uint16_t v = 0, found = 99;
  ASSERT_EQ(Open(nullptr, Request(QAVLEN_NOGROUP, 1)), 0u);
  ASSERT_EQ(Open(&boom, Request(QAVLEN_NOGROUP, 1), &v), 0u);
  const NamePair lower = Name("c:\\snd\\boom.wav", "HIT");
  EXPECT_EQ(QAVLEN_FindDOVoice(&lower, 0, &found), 0u);
  EXPECT_EQ(found, v);
  EXPECT_EQ(QAVLEN_FindDOVoice(&lower, static_cast<uint16_t>(v + 1), &found), 311u);
  EXPECT_EQ(QAVLEN_FindDOVoice(&lower, 16, &found), 311u);
  EXPECT_EQ(QAVLEN_FindDOVoice(&lower, 32, &found), 605u);
}

TEST(DoGroups, DefineLookUpReplace) {
  DoGroupRecord out{};
  EXPECT_EQ(QAVLEN_GetDOGroup(QAVLEN_NOGROUP, &out), 0u);
  EXPECT_EQ(out.value, 0xFFFFFFFFu);
  EXPECT_EQ(out.maxVoices, 0u);
  {
    Session s;
    EXPECT_EQ(QAVLEN_GetDOGroup("ENGINE", &out), 613u);
    Define("ENGINE", 3, 4);
    Define("ENGINE", 9, 1);
    ASSERT_EQ(QAVLEN_GetDOGroup("ENGINE", &out), 0u);
    EXPECT_EQ(out.value, 9u);
    EXPECT_EQ(out.maxVoices, 1u);
  }
  // The service's close forgets the groups.
  EXPECT_EQ(QAVLEN_GetDOGroup("ENGINE", &out), 613u);
}

TEST(Midi, Conversions) {
  const std::pair<uint8_t, int32_t> volumes[] = {{0, -10000}, {1, -9650}, {2, -9312}, {16, -5656},
                                                 {64, -1023}, {126, -112}, {127, 0},   {200, 0}};
  for (auto [m, v] : volumes) EXPECT_EQ(MIDIVolToMIXVol(m), v) << int(m);
  const std::pair<int32_t, uint8_t> back[] = {{-110, 127}, {-111, 126}, {-20000, 0}, {50, 127},
                                              {-10000, 0}, {-1023, 64}, {0, 127}};
  for (auto [v, m] : back) EXPECT_EQ(MIXVolToMIDIVol(v), m) << v;
  const std::pair<uint8_t, int32_t> pans[] = {{64, 0}, {0, -10000}, {127, 10000}, {63, -112}, {65, 121}};
  for (auto [m, p] : pans) EXPECT_EQ(MIDIPanToMIXPan(m), p) << int(m);
  const std::pair<int32_t, uint8_t> panBack[] = {{0, 64}, {-10000, 0}, {10000, 127}, {20000, 127}, {-20000, 0}};
  for (auto [p, m] : panBack) EXPECT_EQ(MIXPanToMIDIPan(p), m) << p;
  // Every MIDI step converts back to itself.
  for (int m = 0; m < 128; ++m) {
    EXPECT_EQ(MIXVolToMIDIVol(MIDIVolToMIXVol(static_cast<uint8_t>(m))), m);
    EXPECT_EQ(MIXPanToMIDIPan(MIDIPanToMIXPan(static_cast<uint8_t>(m))), m);
  }
}

TEST(DoService, OpenAndCloseWithTheMixer) {
  EXPECT_EQ(QAVLEN_CloseDOServices(), 600u);
  EXPECT_EQ(Open(nullptr, Request(QAVLEN_NOGROUP, 1)), 600u);
  Session s;
  EXPECT_EQ(QAVLEN_OpenDOServices(nullptr), 601u);
  EXPECT_EQ(QAVLEN_OpenMIXServices(nullptr), 701u);
}

}  // namespace
