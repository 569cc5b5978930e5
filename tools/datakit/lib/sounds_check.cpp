// Sound files and the sound library: the sample world's files, their checks through the audio
// library's own readers, and the fuzz seeds of those readers.
#include <cctype>
#include <cstdio>
#include <set>
#include <cstring>
#include <string>

#include "datakit/lib/effectsounds.h"
#include "datakit/lib/lnkdata.h"
#include "datakit/lib/sounds.h"
#include "datakit/lib/voicedata.h"
#include "qavlen/qavlen.h"

namespace datakit {
namespace {

// Reads one sound form that ctx is set up on: format, loops and every sample.
bool CheckSoundForm(IffContext* ctx, std::string& report) {
  WaveFormat format{};
  uint32_t frames = 0, bytes = 0;
  // The reader calls return 0 for success. Messages are appended and not assigned, because
  // CheckLibrary has already put the record's name in the report.
  if (uint32_t r = IFF_Audio_GetSpecs(ctx, &format, &frames, &bytes)) {
    report += "specs refused (" + std::to_string(r) + ")";
    return false;
  }
  uint16_t sustain = 0, release = 0;
  uint32_t s0 = 0, s1 = 0, r0 = 0, r1 = 0;
  if (uint32_t r = IFF_Audio_GetLoops(ctx, &sustain, &s0, &s1, &release, &r0, &r1)) {
    report += "loops refused (" + std::to_string(r) + ")";
    return false;
  }
  if (uint32_t r = IFF_Audio_FindStart(ctx)) {
    report += "no sample data (" + std::to_string(r) + ")";
    return false;
  }
  // The size the sound data chunk declares: the readers hold it to what the file holds.
  uint32_t declared = 0;
  const uint32_t dataAt = ctx->position;
  // Steps back to the size field, 4 bytes into the chunk that FindStart stopped in. The position
  // is put back afterwards because LoadSamples goes on from there.
  ctx->position = ctx->chunkStart + 4;
  if (IFF_Read32(ctx, 1, &declared) != 0) declared = 0;
  ctx->position = dataAt;
  // In AIFF and AIFF-C the chunk starts with 8 bytes of offset and block size that are not
  // samples. The test keeps a smaller size from wrapping round below zero.
  if (ctx->fileType != IFF_TYPE_WAVE) declared = declared >= 8 ? declared - 8 : 0;
  // The 16 extra bytes also keep the buffer from being empty when bytes is 0.
  std::vector<uint8_t> samples(bytes + 16);
  uint32_t read = 0;
  uint32_t r = IFF_Audio_LoadSamples(ctx, &format, bytes, samples.data(), &read);
  // Reaching the end of the chunk early is not a refusal: read tells how much arrived, and the
  // comparison further down decides whether the sound is cut.
  if (r != 0 && r != QAVLEN_ERR_IFF_END_OF_CHUNK) {
    report += "samples refused (" + std::to_string(r) + ")";
    return false;
  }
  char line[200];
  std::snprintf(line, sizeof line, "tag %u, %u ch, %u bits, %u Hz, %u frames, %u bytes (%u read), loop %u %u..%u",
                format.formatTag, format.channels, format.bitsPerSample, format.samplesPerSec, frames, bytes, read,
                sustain, s0, s1);
  report += line;
  // A cut file plays what it holds; the check says how much of it is there.
  const uint32_t align = format.blockAlign ? format.blockAlign : 1;
  const bool pcm = ctx->fileType == IFF_TYPE_AIFF || format.formatTag == QAVLEN_WAVE_PCM;
  // A WAVE's full length follows from its declared data size, an AIFF's from the frame count in
  // its header. A stereo 16-bit WAVE declaring 2804 bytes has 701 frames; if only 2000 bytes are
  // read, 500 are present.
  uint64_t whole = ctx->fileType == IFF_TYPE_WAVE ? declared / align : frames;
  uint64_t present = read / align;
  if (!pcm) {  // compressed: the frames present in proportion to the bytes present
    whole = frames ? frames : declared / align;
    // If 350 of 700 declared bytes were read for 1400 frames, 1400 * 350 / 700 = 700 frames are
    // present. whole is 64 bits wide, so the product cannot overflow.
    present = declared ? whole * read / declared : 0;
  }
  // The second test compares bytes, leaving out an incomplete block at the end: with 1103 declared
  // bytes and blocks of 4, only 1100 are required.
  if (present < whole || read < declared - declared % align) {
    report += "\ntruncated: " + std::to_string(present) + " of " + std::to_string(whole) + " frames";
    return false;
  }
  // The amount read may fall short of the announced size by less than one block: for 2804 bytes in
  // blocks of 4, 2801 passes and 2800 does not.
  return read + format.blockAlign > bytes;
}

bool OpenFile(const fs::path& path, IffContext* ctx, std::string& report) {
  std::memset(ctx, 0, sizeof *ctx);
  std::string p = path.string();
  // A path exactly as long as the field is refused too, since the copy below needs one more byte
  // for the terminator.
  if (p.size() >= sizeof ctx->name) {
    report = "path too long for the audio library";
    return false;
  }
  std::memcpy(ctx->name, p.c_str(), p.size() + 1);
  if (uint32_t r = IFF_OpenFile(ctx)) {
    report = "not an IFF file (" + std::to_string(r) + ")";
    return false;
  }
  // From here on the context is open, and the caller must close it with IFF_CloseFile on every way
  // out. After a false return the callers do not close it.
  return true;
}

bool CheckSound(const fs::path& path, std::string& report) {
  IffContext ctx;
  if (!OpenFile(path, &ctx, report)) return false;
  bool ok = CheckSoundForm(&ctx, report);
  IFF_CloseFile(&ctx);
  return ok;
}

bool CheckLibrary(const fs::path& path, std::string& report) {
  IffContext ctx;
  if (!OpenFile(path, &ctx, report)) return false;
  std::vector<std::string> names;
  bool ok = ctx.fileType == IFF_TYPE_LIBRARY && IFF_FindChunk(&ctx, QAVLEN_FOURCC('Q', 'V', 'L', 'D')) == 0;
  // The directory ends after its 8-byte chunk header and its data. The names are all collected
  // before any record is visited, because visiting records moves the same context.
  uint32_t end = ctx.chunkStart + 8 + ctx.chunkSize;
  while (ok && ctx.position < end) {
    uint32_t entry[2];
    char name[256];
    // The offset and size are read only to get past them to the name; the records are looked up by
    // name later. One unreadable entry ends the loop and rejects the whole library, while an empty
    // directory passes with 0 records.
    ok = IFF_Read32(&ctx, 2, entry) == 0 && IFF_ReadPString(&ctx, name) == 0;
    if (ok) names.push_back(name);
  }
  if (!ok) {
    report = "not a library of named records";
    IFF_CloseFile(&ctx);
    return false;
  }
  report = std::to_string(names.size()) + " records";
  for (const std::string& name : names) {
    report += "\n  " + name + ": ";
    ctx.formStart = 0;  // back to the library's own form from the previous record's
    // r is either the fixed error for a form that cannot be set up again or the result of the
    // lookup. A record that is not found fails the check, but the loop goes on so that the report
    // covers every name.
    if (uint32_t r = IFF_SetupForm(&ctx) ? QAVLEN_ERR_LIB_NOT_LIBRARY : QAVLEN_FindLIBRec(&ctx, name.c_str())) {
      report += "not found (" + std::to_string(r) + ")";
      ok = false;
      continue;
    }
    // The lookup leaves chunkStart at the record, which is now read as a form of its own inside
    // the library.
    ctx.formStart = ctx.chunkStart;
    // A record that is not a sound form is accepted and only noted. CheckSoundForm stands before
    // "&& ok" so that it still runs and reports after an earlier record has failed.
    if (IFF_SetupForm(&ctx) == 0 && (ctx.fileType == IFF_TYPE_WAVE || ctx.fileType == IFF_TYPE_AIFF ||
                                     ctx.fileType == IFF_TYPE_AIFC))
      ok = CheckSoundForm(&ctx, report) && ok;
    else
      report += "a plain record";
  }
  IFF_CloseFile(&ctx);
  // The game's own sound library: every wave the effects name must be there.
  std::string file = path.filename().string();
  // Upper-casing makes the comparison ignore case; SoundLibraryPath itself writes the name as
  // "demo.tzk".
  for (char& c : file) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (file == "DEMO.TZK") {
    std::set<std::string> present;
    for (std::string n : names) {
      for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      present.insert(n);
    }
    const std::vector<std::string> wanted = EffectWaveNames();
    size_t found = 0;
    std::string missing;
    // Compares in upper case but reports a missing wave in the spelling of the effects list. One
    // missing wave is enough to fail the check.
    for (const std::string& w : wanted) {
      std::string u = w;
      for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (present.count(u)) found++;
      else missing += "\nmissing effect wave " + w;
    }
    report += "\neffect waves: " + std::to_string(found) + " of " + std::to_string(wanted.size()) + " present" + missing;
    ok = ok && missing.empty();
    size_t records = 0;
    std::string absent;
    // The three name lists are joined and tested like the effect waves; an absent record fails the
    // check as well.
    std::vector<std::string> named = EngineRecordNameList();
    for (const std::string& n : MusicWaveNameList()) named.push_back(n);
    for (const std::string& n : VoiceWaveNameList()) named.push_back(n);
    for (const std::string& w : named) {
      std::string u = w;
      for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (present.count(u)) records++;
      else absent += "\nmissing record " + w;
    }
    report += "\nnetwork, music and voice records: " + std::to_string(records) + " of " +
              std::to_string(named.size()) + " present" + absent;
    ok = ok && absent.empty();
  }
  return ok;
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> SampleMembers() {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> members;
  std::set<std::string> networkNames;
  for (std::string n : EngineRecordNameList()) {
    // Upper case, because SoundLibrary upper-cases record names: two names that differ only in
    // case would become the same record.
    for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    networkNames.insert(n);
  }
  // A sample sound named like a network record (the stereo "wind.wav") stays a loose file: in
  // the library the record is the network's.
  for (const SoundSpec& s : SampleSounds()) {
    std::string u = s.name;
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!networkNames.count(u)) members.emplace_back(s.name, SoundFile(s));
  }
  for (auto& record : ControlRecords()) members.push_back(std::move(record));
  for (auto& record : EffectWaveMembers()) members.push_back(std::move(record));
  for (auto& record : MusicWaveMembers()) members.push_back(std::move(record));
  for (auto& record : VoiceWaveMembers()) members.push_back(std::move(record));
  // Gathers every name taken so far and hands the set to EngineRecordMembers. That call must stay
  // last, or the set would lack the names added after it.
  std::set<std::string> have;
  for (const auto& m : members) {
    std::string u = m.first;
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    have.insert(u);
  }
  for (auto& record : EngineRecordMembers(have)) members.push_back(std::move(record));
  return members;
}

void WriteSounds(const Layout& layout) {
  for (const SoundSpec& s : SampleSounds()) {
    std::vector<uint8_t> bytes = SoundFile(s);
    WriteFile(SoundFolder(layout) / s.name, bytes.data(), bytes.size());
  }
  // The library is written here together with the loose files, which is why soundLibraryFormat
  // below has no writer of its own.
  std::vector<uint8_t> library = SoundLibrary(SampleMembers());
  WriteFile(SoundLibraryPath(layout), library.data(), library.size());
}

void SeedSounds(const fs::path& dir) {
  for (const SoundSpec& s : SampleSounds()) {
    std::vector<uint8_t> bytes = SoundFile(s);
    WriteFile(dir / s.name, bytes.data(), bytes.size());
  }
}

void SeedLibraries(const fs::path& dir) {
  auto members = SampleMembers();
  // Keeps the first four members; the sample sounds are added first in SampleMembers, so they are
  // at the front. The seeds thus cover several records, one record and none.
  members.resize(4);
  std::vector<uint8_t> library = SoundLibrary(members);
  WriteFile(dir / "four.tzk", library.data(), library.size());
  members.resize(1);
  library = SoundLibrary(members);
  WriteFile(dir / "one.tzk", library.data(), library.size());
  // Without members the file is just its 28 bytes of headers with two empty chunks.
  std::vector<uint8_t> empty = SoundLibrary({});
  WriteFile(dir / "empty.tzk", empty.data(), empty.size());
}

// Goes by the extension alone; whether the content is a sound is left to CheckSound.
bool ClaimsSound(const fs::path& p) {
  return HasExtension(p, ".wav") || HasExtension(p, ".aif") || HasExtension(p, ".aiff") || HasExtension(p, ".aifc");
}

const Registrar soundFormat{Format{
    "sound",
    "WAVE, AIFF and AIFF-C sounds (DATA\\SOUNDS): 8- and 16-bit, mono and stereo, with and without loops",
    WriteSounds,
    100,
    ClaimsSound,
    CheckSound,
    {{"qavlen_audio", SeedSounds}, {"qavlen_iff", SeedSounds}},
}};

// The extension is tested before IsSoundLibraryFile, so only .tzk files are opened to find out
// whether they are sound libraries.
const Registrar soundLibraryFormat{Format{
    "soundlib",
    "sound library files of named records (*.tzk; DATA\\demo.tzk holds every sample sound and every effect wave; its check counts them)",
    nullptr,
    100,
    [](const fs::path& p) { return HasExtension(p, ".tzk") && IsSoundLibraryFile(p); },
    CheckLibrary,
    {{"qavlen_lib", SeedLibraries}, {"qavlen_iff", SeedLibraries}},
}};

}  // namespace
}  // namespace datakit
