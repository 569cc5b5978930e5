// Data kit: game sound in the sample flight. The sound opens as the program opens it, on a
// WAV sink (or the null sink) with the manual clock; every frame the library's clock, the
// output device and one service pass follow the flight's clock in chunks of at most 10 ms.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "datakit/lib/datakit.h"

namespace datakit {

// "NAME=VALUE" into a key of kq7.ini; false, with the reason, when the text is not one.
bool ParseFlySetting(const std::string& text, std::pair<std::string, std::string>* out, std::string* error);
// Applies the settings over the configuration; false, with the reason, for an unknown key or
// a value the key refuses.
bool ApplyFlySettings(const std::vector<std::pair<std::string, std::string>>& settings, std::string* error);

// Opens game sound on the output: a WAV file when a path is given, else the null sink.
// Answers SoundStartup's result.
int FlySoundStart(const fs::path& wav);
// Moves the sound on to the flight's millisecond clock.
void FlySoundFrame(uint32_t milliseconds);
// Closes game sound (the WAV file is completed) and answers the report line: "sound started
// ID:N ..." (voices started per effect id) or "sound off".
std::string FlySoundStop();

}  // namespace datakit
