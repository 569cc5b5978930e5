// Fuzz target: the voice sound table "voicesounds.bin" read whole (entry table and every
// string checked), then its names and captions used as the radio uses them: one of the data
// kit's scripts run over it in each voice set, and every entry's names expanded.
#include <cstdint>
#include <cstring>
#include <vector>

#include "datakit/lib/voicedata.h"
#include "sound/radio/voicescript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const auto scripts = datakit::SampleVoiceScripts();
  if (size > (1u << 20)) return 0;
  std::vector<uint8_t> bytes(data, data + size);
  VoiceSoundTable table;
  if (!VoiceSoundsParse(&table, bytes.data(), uint32_t(bytes.size()), nullptr)) return 0;
  for (uint32_t id = 0; id < table.count && id < 4096; id++) {
    for (uint32_t set = 0; set < 4; set++) {
      char name[128];
      if (const char* n = VoiceSoundWave(&table, id, set)) VoiceSoundExpandName(n, set, name, sizeof name);
    }
    VoiceSoundCaption(&table, id);
  }
  // The pilot's report speaks numbers, callsigns, kinds, clock, heading and range.
  std::vector<uint8_t> scriptBytes;
  for (const auto& [name, b] : scripts)
    if (name == "pilot_reports.vo") scriptBytes = b;
  VoiceScript script;
  if (!VoiceScriptParse(&script, scriptBytes.data(), uint32_t(scriptBytes.size()), nullptr)) return 0;
  std::vector<uint8_t> waves(kRadioWaveListBytes);
  VoiceScriptArg args[7];
  const int32_t values[7] = {2, 7, 3, 2, 26, 8, 4};
  for (int i = 0; i < 7; i++) args[i] = VoiceScriptArg{1, values[i], i + 1 < 7 ? &args[i + 1] : nullptr};
  for (uint32_t set = 0; set < 4; set++) {
    std::memset(waves.data(), 0, waves.size());
    RadioCaption caption;
    VoiceScriptRun(reinterpret_cast<DoSequenceList*>(waves.data()), &caption, &script, &table, RadioVoiceInfo{set, 2, 0},
                   args);
  }
  return 0;
}
