// Game sound in the sample flight: the engine loops of the P-51 and the B-17 sound from the
// start, the guns held for half a second sound well above them as a train of shots; the sound
// library the data kit writes holds every wave the effects name.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "datakit/lib/effectsounds.h"
#include "datakit/lib/fly.h"
#include "datakit/lib/flysound.h"
#include "datakit/lib/sounds.h"
#include "datakit/lib/voicedata.h"
#include "flight/flightmodel.h"
#include "flight/flightrecords.h"
#include "flight/sampleflight.h"
#include "world/classes.h"
#include "world/registry.h"
#include "views/input.h"
#include "qavlen/qavlen.h"
#include "support/sample_world.h"
#include "support/wav_read.h"

namespace {

namespace fs = std::filesystem;

using testsupport::ReadWav;
using testsupport::Rms;

// A short flight of the sample world at 160x120 writing its sound to `wav` in `dir`.
datakit::FlyOptions SoundFlight(const fs::path& dir, float seconds, const char* wav) {
  datakit::FlyOptions o;
  o.seconds = seconds;
  o.width = 160, o.height = 120;
  o.out = dir / "last.bmp";
  if (wav) o.wav = dir / wav;
  o.world = testsupport::SampleWorldOnce::Folder();
  return o;
}

using Settings = std::vector<std::pair<std::string, std::string>>;

// The player's engine heard alone: one engine sound, every other category silent.
const Settings kEngineAlone = {{"SingleEngineSound", "1"}, {"SimEffectVolume", "0"}, {"SimMusicVolume", "0"}, {"SimVoiceVolume", "0"}};

// A flight of `seconds` whose throttle the input script's keys set (`player` flies it, the
// sample's P-51 when null), with the kq7.ini keys set first; answers its sound and rate.
std::vector<float> ThrottledSound(const fs::path& dir, float seconds, const char* player, const char* script,
                                  Settings settings, uint32_t* rate) {
  datakit::FlyOptions o = SoundFlight(dir, seconds, "sound.wav");
  if (player) o.player = player;
  o.settings = std::move(settings);
  o.input = dir / "throttle.txt";
  std::ofstream(o.input) << script;
  datakit::FlyReport r;
  std::string error;
  EXPECT_TRUE(datakit::RunFly(o, &r, &error)) << error;
  return ReadWav(o.wav, rate);
}

float Db(float rms) { return 20 * std::log10(std::max(rms, 1e-9f)); }

// The frequency of the strongest spectral line between `low` and `high` Hz in the stretch of
// the samples (a Hann window, the power looked up at every half hertz).
float StrongestLine(const std::vector<float>& s, uint32_t rate, float from, float to, float low, float high) {
  const size_t a = size_t(from * rate), b = std::min(s.size(), size_t(to * rate));
  std::vector<double> x;
  for (size_t i = a; i < b; i++) x.push_back(s[i] * (0.5 - 0.5 * std::cos(2 * M_PI * double(i - a) / double(b - a - 1))));
  float best = 0;
  double bestPower = -1;
  for (float f = low; f <= high; f += 0.5f) {
    const double c = 2 * std::cos(2 * M_PI * f / rate);
    double s1 = 0, s2 = 0;
    for (double v : x) {
      const double s0 = v + c * s1 - s2;
      s2 = s1, s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    if (power > bestPower) bestPower = power, best = f;
  }
  return best;
}

class FlySound : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testsupport::SampleWorldOnce::Write("flysound"); }
  static void TearDownTestSuite() { testsupport::SampleWorldOnce::Remove(); }
};

TEST_F(FlySound, EnginesHumAndTheGunsFireAboveThem) {
  fs::path dir = testsupport::UniqueTempDir("flysound");
  datakit::FlyOptions o = SoundFlight(dir, 2, "sound.wav");
  o.settings = {{"ComplexEngineSound", "0"}};
  o.input = dir / "guns.txt";
  std::ofstream(o.input) << "1.0 down TAB\n1.5 up TAB\n";
  datakit::FlyReport r;
  std::string error;
  ASSERT_TRUE(datakit::RunFly(o, &r, &error)) << error;
  EXPECT_EQ(r.sound.rfind("sound started ", 0), 0u) << r.sound;
  EXPECT_NE(r.sound.find(" 90:2"), std::string::npos) << r.sound;  // the P-51's and the B-17's loops
  EXPECT_NE(r.sound.find(" 121:1"), std::string::npos) << r.sound;
  uint32_t rate = 0;
  std::vector<float> s = ReadWav(o.wav, &rate);
  ASSERT_GT(rate, 0u);
  EXPECT_NEAR(double(s.size()) / rate, 2.0, 0.05);
  float engines = Rms(s, rate, 0.2f, 1.0f), guns = Rms(s, rate, 1.05f, 1.5f);
  EXPECT_GT(engines, 0.01f);
  EXPECT_GT(guns, 2 * engines);
  for (float t = 0.0f; t + 0.25f <= 1.0f; t += 0.25f) EXPECT_GT(Rms(s, rate, t, t + 0.25f), engines / 4) << t;
}

// The player's engine and wind networks and the in-flight music, each heard alone.
TEST_F(FlySound, TheEngineRisesWithTheThrottleAndTheWindAndMusicStartOnTime) {
  fs::path dir = testsupport::UniqueTempDir("flysound");
  auto fly = [&](float seconds, Settings settings, uint32_t* rate) {
    return ThrottledSound(dir, seconds, nullptr, "1.0 press 1\n7.0 press 5\n", std::move(settings), rate);
  };
  uint32_t rate = 0;
  // The throttle at idle from 1 s, full from 7 s: the engine alone is much louder at full.
  auto s = fly(13, kEngineAlone, &rate);
  ASSERT_GT(rate, 0u);
  const float idle = Rms(s, rate, 4.5f, 6.5f), full = Rms(s, rate, 10.5f, 12.5f);
  EXPECT_GT(idle, 0);
  EXPECT_GE(full, 1.6f * idle) << idle << " " << full;
  // Its note rises with the RPM (about 880 at idle, 2950 at full): the strongest line of the
  // engine's spectrum stood within 30 percent (81 and 104 Hz).
  const float idleLine = StrongestLine(s, rate, 4.5f, 6.5f, 30, 400), fullLine = StrongestLine(s, rate, 10.5f, 12.5f, 30, 400);
  EXPECT_GE(fullLine, 2 * idleLine) << idleLine << " Hz at idle, " << fullLine << " Hz at full";
  // The engine all but silent: the wind at cruise sounds steadily from 1.5 s (the effects, also
  // heard, come and go above it).
  s = fly(2, {{"SimEngineVolume", "1"}, {"SimMusicVolume", "0"}, {"SimVoiceVolume", "0"}}, &rate);
  for (float t = 1.5f; t + 0.1f <= 2.0f; t += 0.1f) EXPECT_GT(Rms(s, rate, t, t + 0.1f), 0.003f) << t;
  // The music alone: silent before 4 s, playing from 5.5 s.
  s = fly(6, {{"SimEngineVolume", "0"}, {"SimEffectVolume", "0"}, {"SimVoiceVolume", "0"}}, &rate);
  EXPECT_LT(Rms(s, rate, 0, 4.0f), 0.002f);
  const float music = Rms(s, rate, 5.5f, 6.0f);
  EXPECT_GT(music, 0.01f);
  // Under the engine at cruise, as music in flight is (at 16 dB above it, it buried the other
  // aircraft's engines).
  EXPECT_LT(music, full) << music << " " << full;
  fs::remove_all(dir);
}

// The jet's note over its range of RPM (a quarter of the throttle 2185; full 8740, which the
// engines reach slowly): four seconds after full throttle its strongest line stands 40 percent
// and more above the quarter's (the pitch, 0.8 to 1.2 over 0 to 3000 RPM, stood still from a
// third of the throttle on: 458 and 504 Hz).
TEST_F(FlySound, TheJetsNoteRisesWithTheThrottle) {
  fs::path dir = testsupport::UniqueTempDir("flysound");
  uint32_t rate = 0;
  const std::vector<float> s = ThrottledSound(dir, 13, "ME262", "1.0 press 2\n9.0 press 5\n", kEngineAlone, &rate);
  ASSERT_GT(rate, 0u);
  const float quarter = StrongestLine(s, rate, 8.0f, 9.0f, 150, 900), full = StrongestLine(s, rate, 12.0f, 13.0f, 150, 900);
  EXPECT_GE(full, 1.4f * quarter) << quarter << " Hz at a quarter, " << full << " Hz at full";
  fs::remove_all(dir);
}

// A Bf 109 passing the player's P-51 head-on, 21 m to its right and 25 m below, at a closing
// speed of about 230 m/s: heard from the cockpit, the pass rises 7 dB and more above what is
// heard while the fighter is 400 m and more away, and sounds on the right by 3 dB and more.
// Over an engine's range of 1000 m the fighter 400 m away sounded within 4 dB of its pass.
TEST_F(FlySound, AnAircraftPassingNearIsHeardOnItsSide) {
  fs::path dir = testsupport::UniqueTempDir("flysound");
  Aircraft* fighter = nullptr;
  datakit::FlyOptions o = SoundFlight(dir, 3.4f, "pass.wav");
  o.settings = {{"SimMusicVolume", "0"}, {"SimVoiceVolume", "0"}};
  o.placeScene = [&](std::string* error) -> Aircraft* {
    *FlightInputVector() = FlightInput{0, 0, 0, 0, 0, 0};
    FlightTrim trim;
    Aircraft* own = SampleFlightPlaceAircraft("P51", kSideAllied, SampleFlightStart, 0, true, &trim);
    const float at[3] = {SampleFlightStart[0] + 21, SampleFlightStart[1] - 25, SampleFlightStart[2] + 700};
    fighter = SampleFlightPlaceAircraft("BF109", kSideAxis, at, 0, false, nullptr);
    if (!own || !trim.reachable || !fighter || !fighter->flightStep) {
      *error = "the aircraft could not be placed";
      return nullptr;
    }
    FlightInputVector()->throttle = trim.throttleWord;
    const float speed = std::hypot(fighter->velocity[0], fighter->velocity[2]);
    fighter->attitude[0] = 3.14159265f;
    fighter->velocity[0] = 0, fighter->velocity[2] = -speed;
    FlightSetOrientation(fighter);
    SampleFlightMakeFlight(kSideAxis, {fighter}, {{at[0], at[1], at[2] - 20000}}, speed / 0.44704f);
    return own;
  };
  float closest = 1e9f, closestAt = 0;
  o.afterFrame = [&](int frame) {
    Aircraft* own = PlayerAircraft;
    if (!own || !fighter) return;
    float d2 = 0;
    for (int i = 0; i < 3; i++) d2 += (fighter->position[i] - own->position[i]) * (fighter->position[i] - own->position[i]);
    if (std::sqrt(d2) < closest) closest = std::sqrt(d2), closestAt = float(frame + 1) * o.step;
  };
  datakit::FlyReport r;
  std::string error;
  ASSERT_TRUE(datakit::RunFly(o, &r, &error)) << error;
  ASSERT_LT(closest, 60.0f);
  ASSERT_GT(closestAt, 2.3f);
  ASSERT_LT(closestAt, 3.2f);
  uint32_t rate = 0;
  const std::vector<float> both = ReadWav(o.wav, &rate), left = ReadWav(o.wav, nullptr, 0), right = ReadWav(o.wav, nullptr, 1);
  ASSERT_GT(rate, 0u);
  const float from = closestAt - 0.15f, to = closestAt + 0.15f;
  const float far = Db(Rms(both, rate, 1.0f, 1.3f)), pass = Db(Rms(both, rate, from, to));
  const float balance = Db(Rms(right, rate, from, to)) - Db(Rms(left, rate, from, to));
  EXPECT_GE(pass - far, 7.0f) << "at 400 m and more " << far << " dB, passing " << pass << " dB";
  EXPECT_GE(balance, 3.0f) << "right over left";
  fs::remove_all(dir);
}

// The engine alone at a steady throttle, captured at 16 bits, for the four engine families'
// sample waves (the P-51's, the P-47's and the Spitfire's propellers play at their own pitches,
// the jet has its own network): no sample steps from the one before by more than four times
// the typical step (a propeller loop whose pitch converter came up a frame short played a
// silent sample, heard as a click every few hundred milliseconds), and the wave bends nowhere
// by more than fifteen times its typical bend (a voice whose level changed from one sample to
// the next, as the engine loops' levels do while the flight goes on, clicked there).
TEST_F(FlySound, TheEngineAtASteadyThrottlePlaysWithoutSpikes) {
  fs::path dir = testsupport::UniqueTempDir("flysound");
  ASSERT_EQ(QAVLEN_SetPref(303, 16), 0);
  struct EightBitsAfter {
    ~EightBitsAfter() { QAVLEN_SetPref(303, 8); }
  } restore;
  for (const char* type : {"P51", "P47", "SPITFIRE", "ME262"}) {
    SCOPED_TRACE(type);
    datakit::FlyOptions o = SoundFlight(dir, 4, "engine.wav");
    o.player = type;
    o.settings = {{"SimEffectVolume", "0"}, {"SimMusicVolume", "0"}, {"SimVoiceVolume", "0"}};
    datakit::FlyReport r;
    std::string error;
    ASSERT_TRUE(datakit::RunFly(o, &r, &error)) << error;
    uint32_t rate = 0;
    const std::vector<float> s = ReadWav(o.wav, &rate);
    ASSERT_GT(rate, 0u);
    ASSERT_GT(s.size(), size_t(3 * rate));
    double sum = 0;
    std::vector<double> steps;
    for (size_t i = rate + 1; i < s.size(); i++) steps.push_back(std::fabs(double(s[i]) - s[i - 1]));
    for (double d : steps) sum += d;
    const double typical = sum / double(steps.size());
    EXPECT_GT(typical, 1e-4);  // the engine sounds, and at 16 bits
    int spikes = 0;
    double largest = 0;
    for (double d : steps) spikes += d > 4 * typical, largest = std::max(largest, d);
    EXPECT_EQ(spikes, 0) << "largest step " << largest / typical << " times the typical";
    double bends = 0, sharpest = 0, at = 0;
    for (size_t i = rate + 1; i + 1 < s.size(); i++) bends += std::fabs(double(s[i + 1]) - 2.0 * s[i] + s[i - 1]);
    const double bend = bends / double(s.size() - rate - 2);
    for (size_t i = rate + 1; i + 1 < s.size(); i++) {
      const double b = std::fabs(double(s[i + 1]) - 2.0 * s[i] + s[i - 1]);
      if (b > sharpest) sharpest = b, at = double(i) / rate;
    }
    EXPECT_LE(sharpest, 15 * bend) << "a bend of " << sharpest / bend << " times the typical at " << at << " s";
  }
  fs::remove_all(dir);
}

// The capture follows the flight's clock alone. The same short flight is written with the
// sound library's service thread coming round only once at its open (its period made a minute
// long), and with its usual period while the flight is held up before its first frame or
// before every frame (time in which the thread comes round several times): the bytes are the
// same each time. The thread's passes topped up the engine and wind streams between the
// flight's own steps when they came round in time, so the sound came out one of two ways.
TEST_F(FlySound, TheCaptureIsTheSameWhateverTheServiceThreadsTiming) {
  fs::path dir = testsupport::UniqueTempDir("flysound");
  uint32_t period = 0;
  ASSERT_EQ(QAVLEN_GetPref(500, &period), 0);
  struct PeriodAfter {
    uint32_t ms;
    ~PeriodAfter() { QAVLEN_SetPref(500, ms); }
  } restore{period};
  auto capture = [&](uint32_t periodMs, int holdMs, bool everyFrame) {
    EXPECT_EQ(QAVLEN_SetPref(500, periodMs), 0);
    datakit::FlyOptions o = SoundFlight(dir, 0.2f, "sound.wav");
    o.beforeFrame = [=](int frame) {
      if (frame == 0 || everyFrame) std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
      return true;
    };
    datakit::FlyReport r;
    std::string error;
    EXPECT_TRUE(datakit::RunFly(o, &r, &error)) << error;
    std::ifstream in(o.wav, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const std::vector<char> once = capture(60000, 0, false);
  ASSERT_GT(once.size(), 4000u);
  EXPECT_TRUE(capture(period, 80, false) == once) << "held up 80 ms before the first frame";
  EXPECT_TRUE(capture(period, 25, true) == once) << "held up 25 ms before every frame";
  fs::remove_all(dir);
}

TEST_F(FlySound, SettingsAreCheckedAndTheNullSinkServesWithoutAFile) {
  std::pair<std::string, std::string> setting;
  std::string error;
  EXPECT_TRUE(datakit::ParseFlySetting("EngineSound=0", &setting, &error));
  EXPECT_EQ(setting.first, "EngineSound");
  for (const char* bad : {"EngineSound", "=1", "EngineSound=", "A B=1", "X=1\n.Gamma 5"})
    EXPECT_FALSE(datakit::ParseFlySetting(bad, &setting, &error)) << bad;
  EXPECT_FALSE(datakit::ApplyFlySettings({{"NoSuchKey", "1"}}, &error));
  EXPECT_NE(error.find("unknown setting"), std::string::npos);
  EXPECT_FALSE(datakit::ApplyFlySettings({{"SimEffectVolume", "loud"}}, &error));

  fs::path dir = testsupport::UniqueTempDir("flysound");
  datakit::FlyOptions o = SoundFlight(dir, 0.5f, nullptr);
  o.settings = {{"EngineSound", "0"}};
  datakit::FlyReport r;
  ASSERT_TRUE(datakit::RunFly(o, &r, &error)) << error;
  EXPECT_EQ(r.sound.find(" 90:"), std::string::npos) << r.sound;  // no engine loops
  o.settings = {{"NoSuchKey", "1"}};
  EXPECT_FALSE(datakit::RunFly(o, &r, &error));
  EXPECT_NE(error.find("NoSuchKey"), std::string::npos) << error;
}

TEST(EffectWaves, TheLibraryCheckCountsThemAndNamesWhatIsMissing) {
  fs::path dir = testsupport::UniqueTempDir("effectwaves");
  const auto& formats = datakit::Formats();
  const datakit::Format* lib = nullptr;
  for (const auto& f : formats)
    if (f.name == "soundlib") lib = &f;
  ASSERT_NE(lib, nullptr);
  auto members = datakit::EffectWaveMembers();
  const size_t n = members.size();
  EXPECT_GT(n, 200u);
  // With the music and network records, which the check counts on their own line.
  auto full = members;
  for (auto& record : datakit::MusicWaveMembers()) full.push_back(std::move(record));
  for (auto& record : datakit::VoiceWaveMembers()) full.push_back(std::move(record));
  std::set<std::string> have;
  for (const auto& m : full) {
    std::string u = m.first;
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    have.insert(u);
  }
  for (auto& record : datakit::EngineRecordMembers(have)) full.push_back(std::move(record));
  const size_t records = datakit::MusicWaveNameList().size() + datakit::EngineRecordNameList().size() +
                         datakit::VoiceWaveNameList().size();
  auto bytes = datakit::SoundLibrary(full);
  datakit::WriteFile(dir / "demo.tzk", bytes.data(), bytes.size());
  std::string report;
  EXPECT_TRUE(lib->check(dir / "demo.tzk", report)) << report;
  EXPECT_NE(report.find("effect waves: " + std::to_string(n) + " of " + std::to_string(n) + " present"), std::string::npos);
  EXPECT_NE(report.find("network, music and voice records: " + std::to_string(records) + " of " +
                        std::to_string(records) + " present"),
            std::string::npos)
      << report;
  // A hand-made library lacking one of them.
  std::string missing = members.back().first;
  members.pop_back();
  bytes = datakit::SoundLibrary(members);
  datakit::WriteFile(dir / "DEMO.TZK", bytes.data(), bytes.size());
  report.clear();
  EXPECT_FALSE(lib->check(dir / "DEMO.TZK", report));
  EXPECT_NE(report.find("missing effect wave " + missing), std::string::npos) << report;
  fs::remove_all(dir);
}

// The engine networks' waves as a looping server plays them: a loop (propeller, jet, damage,
// rumble, wind, flaps, dive) played twice in a row steps from its end into its start like any
// sample into the next, and no step is above four times its typical step; a firing stroke
// starts and ends at silence within the 20 ms between strokes at the fastest firing rate.
TEST(EffectWaves, EngineLoopsAreSeamlessAndStrokesShort) {
  int loops = 0, strokes = 0;
  for (const std::string& name : datakit::EngineRecordNameList()) {
    std::string u = name;
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (u.size() < 4 || u.compare(u.size() - 4, 4, ".WAV") != 0) continue;
    SCOPED_TRACE(name);
    const fs::path file = testsupport::UniqueTempDir("enginewaves") / "wave.wav";
    const std::vector<uint8_t> bytes = datakit::EngineRecordFile(name);
    datakit::WriteFile(file, bytes.data(), bytes.size());
    uint32_t rate = 0;
    const std::vector<float> s = ReadWav(file, &rate);
    fs::remove_all(file.parent_path());
    ASSERT_GT(s.size(), 8u);
    if (u.rfind("IGNITION", 0) == 0 || u.rfind("COMPRESS", 0) == 0) {
      ++strokes;
      EXPECT_LE(double(s.size()) / rate, 0.02);
      EXPECT_LT(std::fabs(s.front()), 0.01f);
      EXPECT_LT(std::fabs(s.back()), 0.01f);
      continue;
    }
    ++loops;
    std::vector<float> twice = s;
    twice.insert(twice.end(), s.begin(), s.end());
    double sum = 0, largest = 0;
    for (size_t i = 1; i < twice.size(); i++) {
      const double step = std::fabs(double(twice[i]) - twice[i - 1]);
      sum += step;
      largest = std::max(largest, step);
    }
    const double typical = sum / double(twice.size() - 1);
    EXPECT_GT(typical, 0.0);
    EXPECT_LE(largest, 4 * typical);
    EXPECT_LE(std::fabs(double(s.front()) - s.back()), 4 * typical) << "the seam";
  }
  EXPECT_GE(loops, 9);  // the propeller of each piston type, the jet's six, wind, flaps, dive
  EXPECT_EQ(strokes, 8 * 6);
}

}  // namespace
