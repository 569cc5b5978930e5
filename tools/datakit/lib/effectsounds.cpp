// Data kit: synthesized effect waves.
#include "datakit/lib/effectsounds.h"

#include <array>
#include <cctype>
#include <cmath>
#include <set>

#include "datakit/lib/sounds.h"
#include "sound/effects/sfxeffects.h"
#include "sound/music.h"
#include "sound/engine/enginenets.h"
#include "datakit/lib/lnkdata.h"

namespace datakit {
namespace {

constexpr uint32_t kRate = 11025;
constexpr float kTwoPi = 6.2831853f;

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool StartsWith(const std::string& s, const char* prefix) { return Upper(s).rfind(prefix, 0) == 0; }

// Engine loop names: a family prefix, I or E, a state code, ".AIF".
bool IsEngine(const std::string& name) {
  static const char* const kFamilies[] = {"AR234", "B17", "B24", "B26", "BF109", "FW190", "HE111",
                                          "JU88",  "ME262", "P38", "P47", "P51",  "SPIT",  "V1"};
  std::string u = Upper(name);
  for (const char* f : kFamilies) {
    std::string p = f;
    if (u.rfind(p, 0) == 0 && u.size() == p.size() + 7 && (u[p.size()] == 'I' || u[p.size()] == 'E')) return true;
  }
  return false;
}

// The engine networks' looping waves: the propeller, the jet's engine, damage and rumble, the
// wind's flaps and dive noise.
bool IsNetworkLoop(const std::string& name) {
  std::string u = Upper(name);
  return u.rfind("LOOP_", 0) == 0 || u.rfind("ME262ENGINE", 0) == 0 || u.rfind("ME262DAMAGE", 0) == 0 ||
         u.rfind("ME262RUMBLE", 0) == 0 || u == "FLAPS.WAV" || u == "DIVE.WAV";
}

// The piston network's firing waves, played once per ignition or compression stroke.
bool IsFiring(const std::string& name) {
  std::string u = Upper(name);
  return u.rfind("IGNITION", 0) == 0 || u.rfind("COMPRESS", 0) == 0;
}

bool IsWind(const std::string& name) {
  std::string u = Upper(name);
  return u.find("WIND") != std::string::npos || u.rfind("WARDST", 0) == 0 || u == "ROADRUME.AIF" ||
         u == "ROADRUMI.AIF";
}

// A small deterministic noise source.
struct Noise {
  uint32_t state;
  explicit Noise(const std::string& name) : state(2166136261u) {
    for (char c : Upper(name)) state = (state ^ static_cast<uint8_t>(c)) * 16777619u;
  }
  float Next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(static_cast<int32_t>(state >> 8) - (1 << 23)) / float(1 << 23);
  }
};

int16_t Clip(float v) { return static_cast<int16_t>(std::lround(std::fmax(-32767.0f, std::fmin(32767.0f, v)))); }

// One second of a hum whose partials (base, twice and three times) all complete whole cycles,
// so that the wave loops without a seam. The third partial is in opposite phase: the steepest
// step of the sum is then less than twice its typical step (in phase, three times).
void Hum(std::vector<int16_t>& out, uint32_t base, float level) {
  for (uint32_t f = 0; f < kRate; f++) {
    float t = static_cast<float>(f) / kRate;
    float v = 0.55f * std::sin(kTwoPi * base * t) + 0.3f * std::sin(kTwoPi * 2 * base * t) -
              0.15f * std::sin(kTwoPi * 3 * base * t);
    out.push_back(Clip(v * level));
  }
}

// One second of noise through a one-pole low-pass filter of coefficient k, filtered round the
// loop (the filter runs over the noise twice and the second pass is kept), so that the last
// sample leads into the first as any sample into the next.
std::vector<float> LoopNoise(Noise& noise, float k) {
  std::vector<float> white(kRate), out(kRate);
  for (float& w : white) w = noise.Next();
  float low = 0;
  for (int pass = 0; pass < 2; pass++)
    for (uint32_t f = 0; f < kRate; f++) {
      low += (white[f] - low) * k;
      out[f] = low;
    }
  return out;
}

std::vector<int16_t> Signal(const std::string& name) {
  Noise noise(name);
  std::vector<int16_t> out;
  int shots = EffectWaveShotsPerSecond(name);
  if (IsEngine(name)) {
    // A steady hum; the fundamental differs a little by family and state. An aircraft passing
    // near is heard over the player's own engine, whose network mixes three sources at a third
    // each: the loop's hum is twice the propeller's level.
    Hum(out, 50 + (static_cast<uint32_t>(noise.Next() * 8.0f + 8.0f) % 16) * 2, 10000.0f);
  } else if (IsNetworkLoop(name)) {
    // The engine networks' loops were quarter-second bursts fading to silence, so a looping
    // server clicked four times a second. They are one-second seamless loops: the propeller
    // and the jet a hum (the jet's high and with a breath of noise), the damage, rumble,
    // flaps and dive waves low-passed noise.
    const std::string u = Upper(name);
    if (u.rfind("LOOP_", 0) == 0) {
      Hum(out, 60 + (static_cast<uint32_t>(noise.Next() * 8.0f + 8.0f) % 16) * 2, 6300.0f);
    } else if (u.rfind("ME262ENGINE", 0) == 0) {
      std::vector<float> breath = LoopNoise(noise, 0.3f);
      Hum(out, 420, 3500.0f);
      for (uint32_t f = 0; f < kRate; f++) out[f] = Clip(out[f] + breath[f] * 2500.0f);
    } else {
      const bool low = u.rfind("ME262RUMBLE", 0) == 0 || u.rfind("ME262DAMAGE", 0) == 0;
      for (float v : LoopNoise(noise, low ? 0.05f : 0.15f)) out.push_back(Clip(v * (low ? 11000.0f : 7000.0f)));
    }
  } else if (IsFiring(name)) {
    // One stroke: a 15 ms thump of a low tone under a raised-cosine envelope, so it starts and
    // ends at silence and strokes following each other at any rate join without a step.
    const uint32_t frames = kRate * 15 / 1000;
    const float tone = 70.0f + 30.0f * (noise.Next() * 0.5f + 0.5f);
    for (uint32_t f = 0; f < frames; f++) {
      float t = static_cast<float>(f) / kRate;
      float env = 0.5f - 0.5f * std::cos(kTwoPi * static_cast<float>(f) / static_cast<float>(frames));
      out.push_back(Clip(std::sin(kTwoPi * tone * t) * env * 11300.0f));
    }
  } else if (shots > 0) {
    // One second of shots, each a sharp noise burst; 10 dB above the engines' hum.
    uint32_t period = kRate / static_cast<uint32_t>(shots);
    for (uint32_t f = 0; f < period * static_cast<uint32_t>(shots); f++) {
      uint32_t at = f % period;
      float env = std::exp(-static_cast<float>(at) / (0.025f * kRate));
      out.push_back(Clip(noise.Next() * env * 32000.0f));
    }
  } else if (IsWind(name)) {
    // Filtered round the loop: the old wave ended where its noise happened to be and stepped
    // back to its start at every turn.
    for (float v : LoopNoise(noise, 0.08f)) out.push_back(Clip(v * 9000.0f));
  } else {
    // A quarter-second burst: a tone under noise, fading out.
    uint32_t frames = kRate / 4;
    float tone = 200.0f + 600.0f * (noise.Next() * 0.5f + 0.5f);
    for (uint32_t f = 0; f < frames; f++) {
      float t = static_cast<float>(f) / kRate;
      float env = 1.0f - static_cast<float>(f) / frames;
      out.push_back(Clip((0.5f * std::sin(kTwoPi * tone * t) + 0.5f * noise.Next()) * env * 12000.0f));
    }
  }
  return out;
}

}  // namespace

int EffectWaveShotsPerSecond(const std::string& name) {
  if (StartsWith(name, "MGNFIRE")) return 15;
  if (StartsWith(name, "CANFIRE")) return 12;
  return 0;
}

std::vector<std::string> EffectWaveNames() {
  std::vector<std::string> names;
  std::set<std::string> seen;
  auto add = [&](const char* n) {
    if (n && *n && seen.insert(Upper(n)).second) names.emplace_back(n);
  };
  for (const SoundEffect& e : SfxEffects) {
    // The loop rows' wave fields are written at run time: their waves are the loop tables'.
    if (e.id == kSfxEngineLoop || e.id == kSfxEngineWeapon || (e.id >= kSfxPlugin1 && e.id <= kSfxPlugin4)) continue;
    add(e.wave);
    add(e.secondWave);
  }
  for (const char* const* n = SfxLoopWaveNames(); *n; n++) add(*n);
  return names;
}

std::vector<uint8_t> EffectWaveFile(const std::string& name) {
  SoundSpec s;
  s.name = name;
  std::string u = Upper(name);
  s.kind = u.size() > 4 && u.compare(u.size() - 4, 4, ".WAV") == 0 ? SoundKind::Wave : SoundKind::Aiff;
  s.channels = 1;
  s.bits = 16;
  s.rate = kRate;
  s.signal = Signal(name);
  s.frames = static_cast<uint32_t>(s.signal.size());
  return SoundFile(s);
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> EffectWaveMembers() {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> members;
  for (const std::string& n : EffectWaveNames()) members.emplace_back(n, EffectWaveFile(n));
  return members;
}

std::vector<uint8_t> MusicWaveFile(const std::string& name) {
  // A title: two seconds of a tune of eight notes; a narration: a second of syllable-like
  // bursts of a voiced tone. Both start and end at silence.
  Noise noise(name);
  const bool title = MusicWaveIsTitle(name);
  const uint32_t frames = title ? 2 * kRate : kRate;
  const uint32_t step = title ? frames / 8 : kRate / 6;
  // The music of the flight plays under the engines (as loud as the shell's music, it stood
  // 16 dB above the player's engine and buried every other aircraft).
  const float level = MusicWaveIsInFlight(name) ? 1500.0f : 9000.0f;
  std::vector<int16_t> out;
  float pitch = 0;
  for (uint32_t f = 0; f < frames; f++) {
    if (f % step == 0) pitch = (title ? 220.0f : 110.0f) * std::pow(2.0f, std::floor((noise.Next() * 0.5f + 0.5f) * 12.0f) / 12.0f);
    float t = static_cast<float>(f) / kRate;
    float at = static_cast<float>(f % step) / step;
    float env = title ? std::sin(3.14159265f * at) : std::sin(3.14159265f * std::fmin(1.0f, at * 1.4f));
    float v = 0.6f * std::sin(kTwoPi * pitch * t) + 0.25f * std::sin(kTwoPi * 2 * pitch * t) +
              0.15f * std::sin(kTwoPi * 3 * pitch * t);
    out.push_back(Clip(v * env * level));
  }
  SoundSpec s;
  s.name = name;
  s.kind = SoundKind::Wave;
  s.rate = kRate;
  s.signal = out;
  s.frames = frames;
  return SoundFile(s);
}

bool MusicWaveIsInFlight(const std::string& name) {
  for (const MusicSet& set : MusicSets)
    if (set.kind == 3)
      for (const auto& row : set.rows)
        for (const char* n : row)
          if (n && Upper(n) == Upper(name)) return true;
  return false;
}

bool MusicWaveIsTitle(const std::string& name) {
  for (const MusicSet& set : MusicSets)
    for (const auto& row : set.rows)
      for (const char* n : row)
        if (n && Upper(n) == Upper(name)) return true;
  return false;
}

std::vector<std::string> MusicWaveNameList() {
  std::vector<std::string> out;
  for (const char* const* n = MusicWaveNames(); *n; n++) out.emplace_back(*n);
  return out;
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> MusicWaveMembers() {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> members;
  for (const std::string& n : MusicWaveNameList()) members.emplace_back(n, MusicWaveFile(n));
  return members;
}

std::vector<std::string> EngineRecordNameList() {
  std::vector<std::string> out;
  for (const char* const* n = EngineSoundRecordNames(); *n; n++) out.emplace_back(*n);
  return out;
}

std::vector<uint8_t> EngineRecordFile(const std::string& name) {
  constexpr uint32_t kOne = 65536;
  const std::string u = Upper(name);
  auto ends = [&](const char* x) { return u.size() > 4 && u.compare(u.size() - 4, 4, x) == 0; };
  if (ends(".WAV")) return EffectWaveFile(name);
  if (ends(".PRE")) return PresetRecord(u == "MODE0.PRE" ? 0 : u == "MODE2.PRE" ? 2 * kOne : kOne);
  if (ends(".TBL")) {
    std::array<uint8_t, 256> identity{};
    for (int i = 0; i < 256; i++) identity[i] = static_cast<uint8_t>(i);
    return TableRecord(identity);
  }
  // Envelopes: volumes and pitches are 16.16 factors. Engine volumes double (6 dB) and the
  // firing rate grows from idle to full RPM; the wind is heard from the slowest airspeed on;
  // flaps and dive noise are silent at 0.
  auto has = [&](const char* x) { return u.find(x) != std::string::npos; };
  const bool windFamily = has("WIND");
  const bool zeroQuiet = has("FLAPS") || has("DIVE");
  const uint32_t top = windFamily || zeroQuiet ? 500 : 3000;
  if (u == "RPM1.ENV" || u == "RPM2.ENV" || u == "RPM3.ENV")
    return EnvelopeRecord({{0, 2 * kOne}, {1000 * kOne, 10 * kOne}, {3000 * kOne, 50 * kOne}});
  if (has("VOL")) {
    if (zeroQuiet) return EnvelopeRecord({{0, 0}, {100 * kOne, kOne}});
    if (u.rfind("ME262ENGINEVOL", 0) == 0 || u.rfind("ME262DAMAGEVOL", 0) == 0)
      return EnvelopeRecord({{0, kOne}, {100 * kOne, kOne / 2}});
    if (windFamily) return EnvelopeRecord({{0, kOne * 3 / 10}, {125 * kOne, kOne / 2}, {500 * kOne, kOne}});
    return EnvelopeRecord({{0, kOne / 4}, {1000 * kOne, kOne / 2}, {3000 * kOne, kOne}});
  }
  // The propeller's note follows the engine as a firing note does, nearly in proportion to the
  // RPM: an eighth of the wave's own pitch at rest, twice it at 3000 RPM (from 880 to 2950 RPM
  // it rises by a factor of 2.9). Between 0.8 and 1.2 it stood all but still.
  if (u.rfind("PROP-PITCH", 0) == 0) return EnvelopeRecord({{0, kOne / 8}, {3000 * kOne, 2 * kOne}});
  // The jet's sounds over its whole range of RPM (to 8740 at full throttle): half their pitch
  // at rest, one and a half times it at full. Over 0 to 3000 RPM they stood still from a third
  // of the throttle on.
  if (u.rfind("ME262", 0) == 0 && has("PITCH")) return EnvelopeRecord({{0, kOne / 2}, {8740 * kOne, kOne * 3 / 2}});
  if (has("PITCH")) return EnvelopeRecord({{0, kOne * 8 / 10}, {top * kOne, kOne * 12 / 10}});
  return EnvelopeRecord({{0, 0}, {3000 * kOne, kOne}});
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> EngineRecordMembers(const std::set<std::string>& skip) {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> members;
  for (const std::string& n : EngineRecordNameList())
    if (!skip.count(Upper(n))) members.emplace_back(n, EngineRecordFile(n));
  return members;
}

}  // namespace datakit
