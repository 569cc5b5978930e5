// Data kit writers for the records that the audio library's wavesample functions read: voice
// requests (".WCS", read by the driver) and sequence lists (".SLS", read by the multiple
// wavesample server), each written field by field in little-endian order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "datakit/lib/datakit.h"
#include "qavlen/qavlen.h"

namespace datakit {

// The 88-byte voice request.
std::vector<uint8_t> VoiceRequest(const DoVoiceSpec& spec);

struct SequenceEntry {
  uint32_t pauseMs = 0;
  std::string file, record;  // the sound: a file, or a library and its record
};
// The sequence list: the count, then 260 bytes per entry.
std::vector<uint8_t> SequenceList(const std::vector<SequenceEntry>& entries);

// The sample world's requests: the engine's and the wind's, as the game's networks name them.
DoVoiceSpec SampleEngineRequest();
DoVoiceSpec SampleWindRequest();

}  // namespace datakit
