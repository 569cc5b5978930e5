// Data kit: game sound in the sample flight.
#include "datakit/lib/flysound.h"

#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/config.h"
#include "platform/audio.h"
#include "qavlen/mixer/mixoutput.h"
#include "qavlen/timer/tmclock.h"
#include "qavlen/timer/tmservice.h"
#include "sound/effects/sfxeffects.h"
#include "sound/sound.h"
#include "sound/soundstate.h"

namespace datakit {
namespace {

// How far the sound has been run, in milliseconds and in output frames. FlySoundFrame moves both
// on together, and FlySoundStart sets them back to zero.
uint32_t LibraryMs = 0;
uint64_t DeviceFrames = 0;
uint32_t OutputRate = 22050;
bool Open = false;

// Ignores case and passes over section entries; the table ends at an entry with a null name.
const ConfigKey* FindKey(const std::string& name) {
  for (const ConfigKey* k = ConfigKeys; k->name; k++)
    if (k->type != kConfigSection && strcasecmp(k->name, name.c_str()) == 0) return k;
  return nullptr;
}

}  // namespace

// Splits at the first '=', so "A=b=c" gives "A" and "b=c". Blanks are refused because
// ApplyFlySettings writes the pair as one config line, where a blank divides name from value.
bool ParseFlySetting(const std::string& text, std::pair<std::string, std::string>* out, std::string* error) {
  size_t eq = text.find('=');
  if (eq == std::string::npos || eq == 0 || eq + 1 >= text.size()) {
    if (error) *error = "a setting is NAME=VALUE: " + text;
    return false;
  }
  for (char c : text)
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ';') {
      if (error) *error = "a setting holds no blanks or separators: " + text;
      return false;
    }
  *out = {text.substr(0, eq), text.substr(eq + 1)};
  return true;
}

// Settings take effect one by one; when one fails, those before it stay applied.
bool ApplyFlySettings(const std::vector<std::pair<std::string, std::string>>& settings, std::string* error) {
  for (const auto& [name, given] : settings) {
    const ConfigKey* key = FindKey(name);
    if (!key) {
      if (error) *error = "unknown setting " + name;
      return false;
    }
    std::string value = given;
    if (key->type == kConfigYesNo && (value == "1" || value == "0")) value = value == "1" ? "Yes" : "No";
    std::string line = "." + std::string(key->name) + " " + value + "\n";
    // ConfigRead wants a stream, so the line is read from memory. The stream uses the string's own
    // buffer, which must stay alive and unchanged until fclose.
    std::FILE* in = fmemopen(line.data(), line.size(), "r");
    if (!in) {
      if (error) *error = "the setting could not be read";
      return false;
    }
    std::string problems;
    int read = ConfigRead(in, ConfigKeys, &problems);
    std::fclose(in);
    // Exactly one setting must have been taken, with no problem reported.
    if (read != 1 || !problems.empty()) {
      if (error) *error = "bad value for " + name + ": " + given;
      return false;
    }
  }
  return true;
}

// The output device and the manual clock are set before SoundStartup so that it starts on them,
// and the start counts are cleared so that FlySoundStop reports this run only. An empty path picks
// the null sink.
int FlySoundStart(const fs::path& wav) {
  audio::DeviceDesc desc;
  desc.sink = wav.empty() ? audio::Sink::Null : audio::Sink::WavFile;
  desc.clock = audio::Clock::Manual;
  desc.wavPath = wav.string();
  MixSetOutputDevice(desc);
  LibraryMs = 0;
  DeviceFrames = 0;
  TmSetManualClock(true, 0);
  std::memset(SfxStartCounts, 0, sizeof SfxStartCounts);
  int r = SoundStartup(MainWindow);
  Open = r != 0;
  uint32_t rate = 0;
  OutputRate = QAVLEN_GetPref(302, &rate) == 0 && rate ? rate : 22050;
  return r;
}

// Takes the total time since the start, not a step; a time already reached does nothing. Going
// from 0 to 33 ms runs steps to 10, 20, 30 and 33, each setting the clock, then advancing the
// device, then running the timer service.
void FlySoundFrame(uint32_t milliseconds) {
  if (!Open) return;
  audio::Device* device = MixOutputDevice();
  while (LibraryMs < milliseconds) {
    uint32_t next = milliseconds - LibraryMs > 10 ? LibraryMs + 10 : milliseconds;
    TmSetManualClock(true, next);
    // Worked out from the total time, so rounding does not add up: at 22050 Hz the first 10 ms
    // give 220 frames and the next 221, which makes 441 at 20 ms.
    uint64_t target = uint64_t(next) * OutputRate / 1000;
    if (device && target > DeviceFrames) audio::DeviceAdvance(device, static_cast<uint32_t>(target - DeviceFrames));
    DeviceFrames = target;
    if (device) audio::DeviceTakeCapture(device);  // the null sink's capture is not kept
    TmServicePass();
    LibraryMs = next;
  }
}

// The ready flag and the start counts are read before SoundShutdown, so the report does not depend
// on what the shutdown clears. After that the timer leaves manual mode.
std::string FlySoundStop() {
  bool wasOpen = Open && SoundState.effectsReady;
  std::string line = "sound started";
  bool any = false;
  for (int id = 0; id < kSfxCount; id++)
    if (SfxStartCounts[id]) {
      line += " " + std::to_string(id) + ":" + std::to_string(SfxStartCounts[id]);
      any = true;
    }
  SoundShutdown();
  TmSetManualClock(false, 0);
  audio::DeviceDesc card;  // the program's own output again
  card.sink = audio::Sink::Card;
  card.clock = audio::Clock::RealTime;
  MixSetOutputDevice(card);
  Open = false;
  if (!wasOpen) return "sound off";
  return any ? line : "sound started (no voices)";
}

}  // namespace datakit
