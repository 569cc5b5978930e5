// Fuzz target: a compiled voice script (".vo") run in each voice set over the data kit's voice
// sound table, with arguments, as the radio runs it: every statement, operand, case and
// subroutine index is checked, nesting and work are bounded, nothing is read outside the file.
#include <cstdint>
#include <cstring>
#include <vector>

#include "datakit/lib/voicedata.h"
#include "sound/radio/voicescript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::vector<uint8_t> tableBytes = datakit::VoiceSoundsFile(datakit::SampleVoiceSounds());
  static VoiceSoundTable table;
  static bool ready = VoiceSoundsParse(&table, tableBytes.data(), uint32_t(tableBytes.size()), nullptr);
  if (!ready || size > (1u << 20)) return 0;
  std::vector<uint8_t> bytes(data, data + size);  // exactly the file: reads past it are caught
  VoiceScript script;
  if (!VoiceScriptParse(&script, bytes.data(), uint32_t(bytes.size()), nullptr)) return 0;
  VoiceScriptSetErrorHandler([](int) {});  // an "error" statement ends the run here, not the process
  std::vector<uint8_t> waves(kRadioWaveListBytes);
  VoiceScriptArg args[3] = {{1, -1, &args[1]}, {1, 7, &args[2]}, {1, 36, nullptr}};
  for (uint32_t set = 0; set < 4; set++) {
    std::memset(waves.data(), 0, waves.size());
    RadioCaption caption;
    VoiceScriptRun(reinterpret_cast<DoSequenceList*>(waves.data()), &caption, &script, &table,
                   RadioVoiceInfo{set, 1 + set, set}, set & 1 ? args : nullptr);
  }
  VoiceScriptSetErrorHandler(nullptr);
  return 0;
}
