// Voice requests and sequence lists: writers, the sample world's files, their checks through
// the audio library's readers, and the seeds of the streams fuzz target.
#include "datakit/lib/streamdata.h"

#include <cstring>

#include "datakit/lib/sounds.h"
#include "platform/bytes.h"
#include "qavlen/digout/dorecords.h"

namespace datakit {

// Builds a fixed record of 88 bytes: 16 bytes of leading fields, the 32-byte group name, seven
// 32-bit values (28), the limit with its padding (4) and two flags (8). CheckVoiceRequest relies
// on the group name being at byte 16, so a change in the order has to be made there too.
std::vector<uint8_t> VoiceRequest(const DoVoiceSpec& s) {
  std::vector<uint8_t> out;
  AppendLeU16(out, s.voice);
  AppendLeU16(out, 0);
  AppendLeU32(out, s.is3D);
  AppendLeU32(out, s.isStatic);
  AppendLeU32(out, s.user);
  char group[32] = {};
  // Copies at most 31 characters into a zeroed array, so the name is terminated even when it is
  // cut.
  std::strncpy(group, s.group, sizeof group - 1);
  out.insert(out.end(), group, group + sizeof group);
  // The casts give the list a single type, which the loop needs. Negative values keep their two's
  // complement bits: a volume of -1200 is written as 0xFFFFFB50.
  for (uint32_t v : {s.priority, s.minimumPriority, s.decay, s.volumeWeight, uint32_t(s.volume), s.frequency,
                     uint32_t(s.pan)})
    AppendLeU32(out, v);
  AppendLeU16(out, s.instanceLimit);
  AppendLeU16(out, 0);
  AppendLeU32(out, s.keepOpen);
  AppendLeU32(out, s.reuse);
  return out;
}

// A count followed by entries of 260 bytes: the pause (4), the file name (128) and the record name
// (128). Three entries take 4 + 3 * 260 = 784 bytes.
std::vector<uint8_t> SequenceList(const std::vector<SequenceEntry>& entries) {
  std::vector<uint8_t> out;
  AppendLeU32(out, uint32_t(entries.size()));
  for (const SequenceEntry& e : entries) {
    AppendLeU32(out, e.pauseMs);
    char name[256] = {};
    // Each name gets at most 127 characters, so the last byte of its 128-byte field stays zero.
    std::strncpy(name, e.file.c_str(), 127);
    std::strncpy(name + 128, e.record.c_str(), 127);
    out.insert(out.end(), name, name + sizeof name);
  }
  return out;
}

DoVoiceSpec SampleEngineRequest() {
  // The braces zero all fields not set below, among them volume and pan.
  DoVoiceSpec s{};
  std::strcpy(s.group, QAVLEN_NOGROUP);
  s.priority = s.minimumPriority = 0xFFFFFFFFu;
  s.instanceLimit = 1;
  s.keepOpen = 1;
  return s;
}

DoVoiceSpec SampleWindRequest() {
  DoVoiceSpec s = SampleEngineRequest();
  s.volume = -1200;
  return s;
}

namespace {

// Looks at no more than size bytes, so it can be used on raw file data that may have no
// terminator.
bool Terminated(const char* text, size_t size) { return strnlen(text, size) < size; }

bool CheckVoiceRequest(const fs::path& path, std::string& report) {
  const std::vector<unsigned char> bytes = ReadFile(path);
  DoVoiceSpec s{};
  if (!DoGetVoiceSpec(bytes.data(), uint32_t(bytes.size()), &s)) {
    report = "shorter than a voice request (" + std::to_string(bytes.size()) + " of 88 bytes)";
    return false;
  }
  report = "group " + std::string(s.group) + ", priority " + std::to_string(s.priority) + "/" +
           std::to_string(s.minimumPriority) + ", volume " + std::to_string(s.volume) + ", pan " +
           std::to_string(s.pan) + ", limit " + std::to_string(s.instanceLimit);
  // Tests the file's own bytes at offset 16 and not only the parsed copy, so that a field without
  // a terminator is noticed. An empty group name is refused too.
  if (!Terminated(reinterpret_cast<const char*>(bytes.data()) + 16, 32) || s.group[0] == 0) {
    report += ": group name not a terminated name";
    return false;
  }
  // The limits themselves are allowed: volume from -10000 to 0, pan from -10000 to 10000.
  if (s.volume < -10000 || s.volume > 0 || s.pan < -10000 || s.pan > 10000) {
    report += ": volume or pan out of range";
    return false;
  }
  return true;
}

bool CheckSequenceList(const fs::path& path, std::string& report) {
  const std::vector<unsigned char> bytes = ReadFile(path);
  uint32_t count = 0;
  if (!DoGetSequenceCount(bytes.data(), uint32_t(bytes.size()), &count)) {
    report = "shorter than its count of entries";
    return false;
  }
  report = std::to_string(count) + " entries";
  // A list without entries is readable but fails the check.
  bool ok = count > 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t pause = 0;
    NamePair sound{};
    DoGetSequenceEntry(bytes.data(), i, &pause, &sound);
    // The names of entry i start after the count (4), i whole entries and the entry's own pause
    // (4): byte 8 for the first, 268 for the second. The file name is required; the record name
    // may be empty but must be terminated.
    const char* raw = reinterpret_cast<const char*>(bytes.data()) + 8 + size_t(i) * 260;
    const bool named = Terminated(raw, 128) && Terminated(raw + 128, 128) && sound.file[0] != 0;
    report += "\n  " + std::to_string(pause) + " ms, " + sound.file + (sound.record[0] ? ":" : "") + sound.record +
              (named ? "" : " (not a terminated name)");
    ok = ok && named;
  }
  return ok;
}


// Writes both the voice requests and the sequence list, so sequenceListFormat has no writer.
void WriteStreamData(const Layout& layout) {
  const std::vector<uint8_t> engine = VoiceRequest(SampleEngineRequest());
  const std::vector<uint8_t> wind = VoiceRequest(SampleWindRequest());
  WriteFile(SoundFolder(layout) / "ENGINE.WCS", engine.data(), engine.size());
  WriteFile(SoundFolder(layout) / "WIND.WCS", wind.data(), wind.size());
  const std::string library = "DATA\\demo.tzk";
  // The record names are in upper case, as SoundLibrary stores them. Each number is the pause in
  // milliseconds before its sound.
  const std::vector<uint8_t> list =
      SequenceList({{0, library, "BOOM.WAV"}, {250, library, "HIT2.WAV"}, {100, library, "FLAK.AIF"}});
  WriteFile(SoundFolder(layout) / "RADIO.SLS", list.data(), list.size());
}

void SeedStreams(const fs::path& dir) {
  const std::vector<uint8_t> engine = VoiceRequest(SampleEngineRequest());
  WriteFile(dir / "engine.wcs", engine.data(), engine.size());
  // Mixes entries with and without a record name, so that the seeds reach both cases.
  const std::vector<uint8_t> list = SequenceList({{0, "A", ""}, {20, "B", "R"}, {5, "C", ""}});
  WriteFile(dir / "three.sls", list.data(), list.size());
  const std::vector<uint8_t> one = SequenceList({{0, "A", ""}});
  WriteFile(dir / "one.sls", one.data(), one.size());
}

const Registrar voiceRequestFormat{Format{
    "wavecontrol",
    "voice requests of the audio driver (*.WCS): group, priorities, volume, pan and limits of a stream's voice",
    WriteStreamData,
    110,
    [](const fs::path& p) { return HasExtension(p, ".wcs"); },
    CheckVoiceRequest,
    {{"qavlen_streams", SeedStreams}},
}};

const Registrar sequenceListFormat{Format{
    "seqlist",
    "sequence lists of multi-streams (*.SLS): sounds with the silence played before each",
    nullptr,
    110,
    [](const fs::path& p) { return HasExtension(p, ".sls"); },
    CheckSequenceList,
    {},
}};

}  // namespace
}  // namespace datakit
