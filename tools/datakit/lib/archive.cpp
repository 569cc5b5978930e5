// Data kit: resource archives and packed files.
#include "datakit/lib/archive.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <sstream>
#include <stdexcept>

#include "app/packed.h"
#include "app/res.h"
#include "datakit/lib/shellart.h"
#include "datakit/lib/sounds.h"
#include "platform/dcl.h"
#include "platform/bytes.h"

namespace datakit {

namespace {


// Members gathered per archive, keyed by path relative to the installation root.
// AddWorldArchiveMember and PackDataFolder fill the map and WriteArchives empties it. The
// function-local static is built at first use, so no caller can reach it before it exists.
std::map<std::string, std::vector<ArchiveMember>>& WorldArchives() {
  static std::map<std::string, std::vector<ArchiveMember>> archives;
  return archives;
}

// `capacity` bounds the output, which is then cut to the bytes actually written. The bytes are
// returned on failure too, so the caller must look at `result` before using them.
std::vector<uint8_t> ExplodeAll(const std::vector<uint8_t>& image, size_t capacity, DclResult* result) {
  std::vector<uint8_t> out(capacity);
  size_t written = 0;
  *result = DclExplode(image.data(), image.size(), out.data(), out.size(), &written);
  out.resize(written);
  return out;
}

bool IsArchiveName(const fs::path& p) {
  for (const char* e : {".sqi", ".sqd", ".sqs", ".sqg", ".sqm", ".tzk"})
    if (HasExtension(p, e)) return true;
  return false;
}

// Reads the directory first, then expands or copies each member. A bad member only marks the
// archive as failed and the loop goes on, so one report covers all the entries the reader
// returned.
bool CheckArchive(const fs::path& path, std::string& report) {
  std::vector<unsigned char> bytes = ReadFile(path);
  std::vector<ArchiveEntry> entries;
  std::string error;
  ArchiveCheck check = ArchiveReadDirectory(bytes.data(), bytes.size(), bytes.size(), &entries, &error);
  if (check == ArchiveCheck::NotArchive) {
    report = "not an archive: the header is not {16, 1, 1, count > 0}";
    return false;
  }
  if (check == ArchiveCheck::Bad) {
    report = error;
    return false;
  }
  std::ostringstream out;
  bool ok = error.empty();  // entries the reader skips are reported
  out << error;
  for (const auto& e : entries) {
    out << "  " << e.name << ": " << e.size << " bytes";
    std::vector<uint8_t> data;
    bool whole = true;
    // A stored size below the full size is the only mark of an imploded member: 400 stored for 720
    // is expanded, 720 for 720 is copied as it is.
    if (e.storedSize < e.size) {
      out << ", imploded to " << e.storedSize;
      std::vector<uint8_t> stored(bytes.begin() + e.dataOffset, bytes.begin() + e.dataOffset + e.storedSize);
      DclResult r;
      data = ExplodeAll(stored, e.size, &r);
      // Both tests are needed: a stream can end properly and still give fewer bytes than the
      // directory promises.
      if (r != DclResult::Ok || data.size() != e.size) {
        out << ": does not expand to its size (" << DclResultText(r) << ", " << data.size() << " bytes)";
        ok = false;
        whole = false;
      }
    } else {
      data.assign(bytes.begin() + e.dataOffset, bytes.begin() + e.dataOffset + e.size);
    }
    out << ", type " << (e.flags & 15) << "\n";
    // The shell's pictures are read with the shell's own loader.
    if (whole && IsShellArtName(e.name)) {
      std::string line;
      if (!CheckShellArt(e.name, data, &line)) ok = false;
      out << "    " << line << "\n";
    }
  }
  report = out.str();
  return ok;
}

// The image does not carry its original size, so the output is bounded by kPackedMissionMaxSize
// and the size found is only reported, not compared.
bool CheckPacked(const fs::path& path, std::string& report) {
  std::vector<unsigned char> bytes = ReadFile(path);
  DclResult r;
  std::vector<uint8_t> data = ExplodeAll(bytes, kPackedMissionMaxSize, &r);
  if (r != DclResult::Ok) {
    report = std::string("does not expand: ") + DclResultText(r);
    return false;
  }
  report = "expands from " + std::to_string(bytes.size()) + " to " + std::to_string(data.size()) + " bytes";
  return true;
}

const char kSampleText[] =
    "; sample data of the installation\r\n"
    ".name demo\r\n"
    ".text This file is read from an archive member.\r\n";

// The program finds its data only through what it mounts ("*.sqi", "demo.sqd", "terrain.sqs"
// and a few more), so the files the other writers laid loose in DATA also go into the archives:
// terrain tiles and their pictures into "terrain.sqs", everything else into "demo.sqd". The
// loose copies stay for the tests that mount the folder itself.
void PackDataFolder(const Layout& layout) {
  auto upper = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  };
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(layout.data))
    if (entry.is_regular_file()) files.push_back(entry.path());
  // Directory iteration has no set order; sorting gives the archives the same member order on each
  // run.
  std::sort(files.begin(), files.end());
  for (const fs::path& path : files) {
    std::string name = path.filename().string();
    // A ".tzk" file is an archive itself, and loose.txt has to exist only as a loose file.
    if (HasExtension(path, ".tzk") || name == "loose.txt") continue;
    // A tile name has at least ten characters, starts with x and has an underscore as its fifth:
    // "x012_034.bmp" goes to terrain.sqs, "x1_2.bmp" to demo.sqd.
    bool tile = name.size() > 9 && (name[0] == 'x' || name[0] == 'X') && name[4] == '_';
    std::vector<ArchiveMember>& members = WorldArchives()[tile ? "terrain.sqs" : "demo.sqd"];
    // A member that a writer added under this name stays and the loose file is skipped. Case is
    // ignored, so "Demo.txt" and "DEMO.TXT" count as one.
    bool present = false;
    for (const ArchiveMember& m : members) present |= upper(m.name) == upper(name);
    if (!present) members.push_back({name, ReadFile(path), false});
  }
}

// The steps depend on their order: the fixed members and the packed DATA folder must be in the map
// before it is taken, since nothing added later reaches these archives.
void WriteArchives(const Layout& layout) {
  // The sample world's own files: a loose file in DATA, and two archives, one of them in the
  // installation folder, one in DATA.
  std::string longText;
  for (int i = 0; i < 40; ++i) longText += "line " + std::to_string(i % 7) + " of the imploded sample member\r\n";
  AddWorldArchiveMember("base.sqi", {"readme.txt", Bytes(kSampleText), false});
  // The lines repeat every seven, so the text shrinks well. Without the codec the member is stored
  // plain, as asking for implosion would throw.
  AddWorldArchiveMember("base.sqi", {"packed.txt", Bytes(longText), CodecAvailable()});
  AddWorldArchiveMember("DATA/demo.sqg", {"demo.txt", Bytes(kSampleText), false});
  WriteText(layout.data / "loose.txt", "a loose file in the data folder\r\n");
  PackDataFolder(layout);
  // The map is taken and cleared before any file is written, so a second world made in the same
  // process starts empty, even when a write throws. The clear is needed because a moved-from map
  // may hold anything.
  auto archives = std::move(WorldArchives());
  WorldArchives().clear();
  for (const auto& [name, members] : archives) WriteArchive(layout.root / name, members);
}

// Each line is 18 bytes and the values repeat every five lines: 3 lines give 54 bytes, 40 give
// 720. More lines mean more repetition for the codec to use.
std::vector<uint8_t> SeedText(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) text += ".keyword value " + std::to_string(i % 5) + "\r\n";
  return Bytes(text);
}

void SeedArchives(const fs::path& dir) {
  std::vector<uint8_t> bmp = {'B', 'M', 20, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0, 1, 2, 3, 4, 5, 6};
  auto stored = ArchiveBytes({{"A.TXT", SeedText(3), false}, {"B.BMP", bmp, false}});
  WriteFile(dir / "stored.sqi", stored.data(), stored.size());
  // The mixed seed pairs an imploded member with a plain one, so it can be made only where the
  // codec is present.
  if (CodecAvailable()) {
    auto mixed = ArchiveBytes({{"A.TXT", SeedText(40), true}, {"C.TXT", SeedText(2), false}});
    WriteFile(dir / "mixed.sqi", mixed.data(), mixed.size());
  }
}

// Seeds of the packed-file target: u32 size, u8 name length, the name, then the image.
void SeedPacked(const fs::path& dir) {
  if (!CodecAvailable()) return;
  int n = 0;
  for (int lines : {3, 40, 400}) {
    std::vector<uint8_t> text = SeedText(lines);
    std::vector<uint8_t> image;
    // Implode throws when a text does not shrink, which a short one may not. That seed is left
    // out, and since `n` advances only on a write, the file numbers stay without gaps.
    try {
      image = PackedImage(text);
    } catch (const std::exception&) {
      continue;
    }
    std::string name = "seed" + std::to_string(n) + ".mis";
    std::vector<uint8_t> input(4);
    PutLeU32(input.data(), static_cast<uint32_t>(text.size()));
    input.push_back(static_cast<uint8_t>(name.size()));
    input.insert(input.end(), name.begin(), name.end());
    input.insert(input.end(), image.begin(), image.end());
    WriteFile(dir / ("packed" + std::to_string(n++)), input.data(), input.size());
  }
}

// Order 900 places this writer behind those with the default 100, whose files and members it
// collects. Sound libraries are left to another format although their names can match here.
const Registrar archiveFormat{Format{
    "archive",
    "resource archives (.sqi .sqd .sqs .sqg .sqm .tzk) with stored and imploded members",
    WriteArchives,
    900,
    [](const fs::path& p) { return IsArchiveName(p) && !IsSoundLibraryFile(p); },
    CheckArchive,
    {{"archive_dir", SeedArchives}},
}};

// With no writer, WriteWorld passes this format over; it serves only checks and seeds.
const Registrar packedFormat{Format{
    "packed",
    "packed files (.pkd): the imploded image of a file as sent to peers",
    nullptr,
    100,
    [](const fs::path& p) { return HasExtension(p, ".pkd"); },
    CheckPacked,
    {{"packed", SeedPacked}},
}};

}  // namespace

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Implodes 256 equal bytes, which any working codec can do; an empty result therefore means there
// is no codec. The probe runs again at each call.
bool CodecAvailable() {
  std::vector<uint8_t> probe(256, 'a');
  return !DclImplode(probe.data(), probe.size(), DclMode::Binary, 1024).empty();
}

// Output as large as the input is refused too, because a reader would take equal sizes for a plain
// member. Empty data always throws, as no result is smaller than nothing.
std::vector<uint8_t> Implode(const std::vector<uint8_t>& data, bool binary) {
  std::vector<uint8_t> out = DclImplode(data.data(), data.size(), binary ? DclMode::Binary : DclMode::Ascii,
                                        ResImplodeDictionary(static_cast<uint32_t>(data.size())));
  if (out.empty() || out.size() >= data.size())
    throw std::runtime_error("implode does not shrink " + std::to_string(data.size()) + " bytes" +
                             (CodecAvailable() ? "" : " (no codec in this build)"));
  return out;
}

std::vector<uint8_t> PackedImage(const std::vector<uint8_t>& data) { return Implode(data, false); }

// Reserves a zeroed header and directory, then appends each member's data and fills in its entry.
// With two plain members of 10 and 20 bytes, the first lies at `dirEnd` and the second at `dirEnd`
// + 10.
std::vector<uint8_t> ArchiveBytes(const std::vector<ArchiveMember>& members) {
  size_t dirEnd = kArchiveHeaderSize + kArchiveEntrySize * members.size();
  std::vector<uint8_t> out(dirEnd);
  PutLeU32(out.data(), kArchiveHeaderSize);
  PutLeU32(out.data() + 4, 1);
  PutLeU32(out.data() + 8, 1);
  PutLeU32(out.data() + 12, static_cast<uint32_t>(members.size()));
  for (size_t i = 0; i < members.size(); ++i) {
    const ArchiveMember& m = members[i];
    if (m.name.size() > kResNameMax) throw std::runtime_error("archive member name too long: " + m.name);
    std::vector<uint8_t> stored = m.implode ? Implode(m.data, true) : m.data;
    // An index rather than a pointer: the insert at the end of each turn may move the buffer.
    size_t at = kArchiveHeaderSize + kArchiveEntrySize * i;
    PutLeU32(out.data() + at, static_cast<uint32_t>(m.data.size()));
    PutLeU32(out.data() + at + 4, static_cast<uint32_t>(stored.size()));
    // The type is sniffed from the member's full data, since imploded bytes would no longer show
    // it.
    PutLeU32(out.data() + at + 8, ResSniffType(m.data.data(), m.data.size()));
    // The current end of the buffer is this member's offset, so it must be recorded before the
    // data is appended.
    PutLeU32(out.data() + at + 12, static_cast<uint32_t>(out.size()));
    // No terminator is copied; the bytes after the name are still zero from the buffer's creation.
    std::memcpy(out.data() + at + 16, m.name.c_str(), m.name.size());
    out.insert(out.end(), stored.begin(), stored.end());
  }
  return out;
}

// The bytes are complete before the file is opened, so a member that throws leaves an existing
// file untouched.
void WriteArchive(const fs::path& path, const std::vector<ArchiveMember>& members) {
  std::vector<uint8_t> bytes = ArchiveBytes(members);
  WriteFile(path, bytes.data(), bytes.size());
}

// Names are not compared here, so adding one twice gives two entries. The order of calls is the
// order in the directory.
void AddWorldArchiveMember(const std::string& archive, ArchiveMember member) {
  WorldArchives()[archive].push_back(std::move(member));
}

}  // namespace datakit
