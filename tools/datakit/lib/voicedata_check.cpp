// Data kit: the radio's voice data in the sample world (DATA, packed into demo.sqd with the
// other data files) and its check: the table read whole, and every script run in each voice
// set over the table beside it, naming the waves that the sound library beside it lacks.
#include <cctype>
#include <cstring>
#include <set>
#include <string>

#include "datakit/lib/datakit.h"
#include "datakit/lib/sounds.h"
#include "datakit/lib/voicedata.h"
#include "qavlen/qavlen.h"
#include "sound/radio/voicescript.h"

namespace datakit {
namespace {

// Name comparisons here ignore case, so both sides go through this before they meet. The cast to
// unsigned char is needed because toupper is undefined for negative values, which a plain char
// above 127 can be.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Writes the table together with the scripts, which is why the voicesounds format below registers
// no writer of its own.
void WriteVoiceData(const Layout& layout) {
  std::vector<uint8_t> table = VoiceSoundsFile(SampleVoiceSounds());
  WriteFile(layout.data / "voicesounds.bin", table.data(), table.size());
  for (const auto& [name, bytes] : SampleVoiceScripts()) WriteFile(layout.data / name, bytes.data(), bytes.size());
}

// The record names of the sound library in the folder (upper case); empty when there is none.
std::set<std::string> LibraryRecords(const fs::path& folder, bool* found) {
  // The found flag turns true only once the QVLD chunk has been located. An absent or unopenable
  // library therefore leaves it false, and the callers then skip the lookup instead of reporting
  // the waves as missing.
  std::set<std::string> names;
  *found = false;
  for (const auto& entry : fs::directory_iterator(folder))
    if (Upper(entry.path().filename().string()) == "DEMO.TZK") {
      IffContext ctx{};
      std::string p = entry.path().string();
      // The copy below takes the terminating null as well, so a path as long as the name field is
      // already too long and ends the search.
      if (p.size() >= sizeof ctx.name) return names;
      std::memcpy(ctx.name, p.c_str(), p.size() + 1);
      if (IFF_OpenFile(&ctx) != 0) return names;
      if (ctx.fileType == IFF_TYPE_LIBRARY && IFF_FindChunk(&ctx, QAVLEN_FOURCC('Q', 'V', 'L', 'D')) == 0) {
        *found = true;
        // The end is counted from chunkStart: 8 bytes of chunk header, then the chunk's size. The
        // loop compares the read position with it so as not to run on into a following chunk.
        uint32_t end = ctx.chunkStart + 8 + ctx.chunkSize;
        while (ctx.position < end) {
          // The two words are read only to get past them to the name. A failed read ends the loop
          // but keeps the names gathered so far.
          uint32_t words[2];
          char name[256];
          if (IFF_Read32(&ctx, 2, words) != 0 || IFF_ReadPString(&ctx, name) != 0) break;
          names.insert(Upper(name));
        }
      }
      IFF_CloseFile(&ctx);
    }
  return names;
}

// The caller passes in the byte buffer as well as the table, so the bytes that were parsed live as
// long as the table does.
bool ReadTable(const fs::path& path, std::vector<uint8_t>* bytes, VoiceSoundTable* table, std::string& report) {
  std::vector<unsigned char> data = ReadFile(path);
  bytes->assign(data.begin(), data.end());
  const char* why = "";
  if (!VoiceSoundsParse(table, bytes->data(), uint32_t(bytes->size()), &why)) {
    report = std::string("damaged voice sound table: ") + why;
    return false;
  }
  return true;
}

// The line of the last script error, 0 for none. It lives outside the function because the handler
// is a lambda without captures, and it is cleared before each voice set runs.
int ErrorLine = 0;

bool CheckScript(const fs::path& path, std::string& report) {
  std::vector<unsigned char> data = ReadFile(path);
  std::vector<uint8_t> bytes(data.begin(), data.end());
  VoiceScript script;
  const char* why = "";
  if (!VoiceScriptParse(&script, bytes.data(), uint32_t(bytes.size()), &why)) {
    report = std::string("not a voice script: ") + why;
    return false;
  }
  // A bare file name has an empty parent path, which cannot be listed as a folder, so "." takes
  // its place.
  const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  std::vector<uint8_t> tableBytes;
  VoiceSoundTable table;
  if (!fs::exists(folder / "voicesounds.bin")) {
    report = "no voicesounds.bin beside the script";
    return false;
  }
  if (!ReadTable(folder / "voicesounds.bin", &tableBytes, &table, report)) return false;
  bool haveLibrary = false;
  std::set<std::string> records = LibraryRecords(folder, &haveLibrary);
  // The arguments its callers pass, by the kind whose script this is.
  const std::vector<int32_t> args = SampleVoiceArgs(VoiceScriptKind(path.filename().string()));
  bool ok = true;
  std::string missing;
  report = std::to_string(bytes.size()) + " bytes";
  std::vector<uint8_t> waveBuffer(kRadioWaveListBytes);
  for (uint32_t set = 0; set < 4; set++) {
    std::vector<VoiceScriptArg> nodes;
    for (int32_t v : args) nodes.push_back(VoiceScriptArg{1, v, nullptr});
    // Linking waits until the vector is full, since push_back may move the nodes and leave earlier
    // next pointers dangling. With three arguments, 0 points to 1, 1 to 2, and the last keeps
    // null. Writing i + 1 on the left also avoids an underflow when there are none.
    for (size_t i = 0; i + 1 < nodes.size(); i++) nodes[i].next = &nodes[i + 1];
    auto* waves = reinterpret_cast<DoSequenceList*>(waveBuffer.data());
    std::memset(waves, 0, waveBuffer.size());
    RadioCaption caption;
    ErrorLine = 0;
    VoiceScriptSetErrorHandler([](int line) { ErrorLine = line; });
    // The last field follows the set: 0 gives 0, 1 gives 1, and both 2 and 3 give 2. A script
    // without arguments gets a null list.
    VoiceScriptRun(waves, &caption, &script, &table, RadioVoiceInfo{set, 9, set == 1 ? 1u : (set >= 2 ? 2u : 0u)},
                   nodes.empty() ? nullptr : nodes.data());
    VoiceScriptSetErrorHandler(nullptr);
    report += "\n  voice set " + std::to_string(set) + ": " + std::to_string(waves->count) + " waves, caption \"" +
              caption.text + "\"";
    // An error or a missing wave fails the script, but the remaining voice sets still run, so one
    // report covers all four.
    if (ErrorLine) {
      report += " (error() on line " + std::to_string(ErrorLine) + ")";
      ok = false;
    }
    for (uint32_t i = 0; i < waves->count; i++) {
      std::string record = waves->entries[i].sound.record;
      if (haveLibrary && !records.count(Upper(record))) {
        missing += "\nmissing wave " + record + " (voice set " + std::to_string(set) + ")";
        ok = false;
      }
    }
  }
  if (!haveLibrary) report += "\nno sound library (demo.tzk) beside it: waves not looked up";
  report += missing;
  return ok;
}

bool CheckTable(const fs::path& path, std::string& report) {
  std::vector<uint8_t> bytes;
  VoiceSoundTable table;
  if (!ReadTable(path, &bytes, &table, report)) return false;
  const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  bool haveLibrary = false;
  std::set<std::string> records = LibraryRecords(folder, &haveLibrary);
  report = std::to_string(table.count) + " voice sounds";
  std::string missing;
  size_t waves = 0;
  for (uint32_t id = 0; id < table.count; id++)
    for (uint32_t set = 0; set < 4; set++) {
      const char* name = VoiceSoundWave(&table, id, set);
      if (!name) continue;
      char expanded[128];
      // The name is expanded for the set before the lookup, as one table name can stand for
      // different waves. One that does not fit the buffer is noted in the missing text, which is
      // enough to fail the check at the end.
      if (!VoiceSoundExpandName(name, set, expanded, sizeof expanded)) {
        missing += "\nsound " + std::to_string(id) + ": wave name too long";
        continue;
      }
      waves++;
      if (haveLibrary && !records.count(Upper(expanded)))
        missing += "\nmissing wave " + std::string(expanded) + " (sound " + std::to_string(id) + ", voice set " +
                   std::to_string(set) + ")";
    }
  report += ", " + std::to_string(waves) + " waves named";
  if (!haveLibrary) report += "\nno sound library (demo.tzk) beside it: waves not looked up";
  report += missing;
  return missing.empty();
}

void SeedScripts(const fs::path& dir) {
  for (const auto& [name, bytes] : SampleVoiceScripts()) WriteFile(dir / name, bytes.data(), bytes.size());
}

void SeedTable(const fs::path& dir) {
  std::vector<uint8_t> table = VoiceSoundsFile(SampleVoiceSounds());
  WriteFile(dir / "voicesounds.bin", table.data(), table.size());
}

const Registrar voiceScriptFormat{Format{
    "voicescript",
    "compiled voice scripts (DATA\\*.vo, one per radio message kind): run in each voice set over the table beside them",
    WriteVoiceData,
    100,
    [](const fs::path& p) { return HasExtension(p, ".vo"); },
    CheckScript,
    {{"voice_script", SeedScripts}},
}};

// The whole file name is compared in upper case, so any spelling of it is claimed, while another
// .bin file is not.
const Registrar voiceSoundsFormat{Format{
    "voicesounds",
    "the voice sound table (DATA\\voicesounds.bin): every wave name in the sound library beside it",
    nullptr,
    100,
    [](const fs::path& p) { return Upper(p.filename().string()) == "VOICESOUNDS.BIN"; },
    CheckTable,
    {{"voice_sounds", SeedTable}},
}};

}  // namespace
}  // namespace datakit
