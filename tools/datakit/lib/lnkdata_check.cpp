// Envelopes, conversion tables, presets and network descriptions: the sample world's files,
// their checks through the audio library's own readers, and the seeds of their fuzz target.
#include <cstdio>
#include <string>

#include "datakit/lib/lnkdata.h"
#include "datakit/lib/sounds.h"
#include "qavlen/builtins/resources.h"

namespace datakit {
namespace {

// Registers four file formats with the data kit, each with a check that loads the whole file and
// hands its bytes to a reader. Envelopes, tables and presets go to the audio library's parsers; a
// network description is decoded by ReadNetworkFile and then built in the library for a trial. The
// envelope entry alone carries a writer and a seeder, and these serve all four formats. Each check
// returns its verdict and leaves the reason or a short summary in the report.
std::vector<uint8_t> Bytes(const fs::path& path) {
  std::vector<unsigned char> b = ReadFile(path);
  return std::vector<uint8_t>(b.begin(), b.end());
}

// Divides a 16.16 value by 65536 to print it: 0x00018000 gives "1.5000". The value counts as
// unsigned, so 0xFFFF0000 prints as 65535.0000, not as -1.
std::string Fixed(uint32_t v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", v / 65536.0);
  return text;
}

bool CheckEnvelope(const fs::path& path, std::string& report) {
  const std::vector<uint8_t> b = Bytes(path);
  qavlen::LnkEnvelope e{};
  if (qavlen::LnkParseEnvelope(b.data(), static_cast<uint32_t>(b.size()), &e) != QAVLEN_OK) {
    report = "not an envelope of 1 to 8 points";
    return false;
  }
  report = std::to_string(e.pointCount) + " points:";
  for (uint32_t i = 0; i < e.pointCount; ++i) {
    report += " (" + Fixed(e.points[i].input) + ", " + Fixed(e.points[i].output) + ")";
    // Inputs must rise strictly, so two equal neighbours fail as well. Point 0 has no predecessor,
    // hence the test of i first. The report then ends at the offending point.
    if (i && e.points[i].input <= e.points[i - 1].input) {
      report += ": inputs not in ascending order";
      return false;
    }
  }
  return true;
}

bool CheckTable(const fs::path& path, std::string& report) {
  const std::vector<uint8_t> b = Bytes(path);
  uint8_t table[qavlen::kLnkTableEntries];
  if (qavlen::LnkParseTable(b.data(), static_cast<uint32_t>(b.size()), table) != QAVLEN_OK) {
    report = "not a conversion table of 256 entries";
    return false;
  }
  report = "256 entries, 0 -> " + std::to_string(table[0]) + ", 128 -> " + std::to_string(table[128]) +
           ", 255 -> " + std::to_string(table[255]);
  return true;
}

bool CheckPreset(const fs::path& path, std::string& report) {
  const std::vector<uint8_t> b = Bytes(path);
  uint32_t value = 0;
  if (qavlen::LnkParsePreset(b.data(), static_cast<uint32_t>(b.size()), &value) != QAVLEN_OK) {
    report = "a preset holds at least 12 bytes";
    return false;
  }
  // The data kit writes presets of 12 bytes, the constant at byte 8: a file of another size
  // is not one (16 random bytes checked as a constant).
  if (b.size() != 12) {
    report = "a preset is 12 bytes long, this file " + std::to_string(b.size());
    return false;
  }
  report = "constant " + Fixed(value);
  return true;
}

// Creates the network in the library (which finds every function) and asks each joined port of
// a function for its record (which finds every port), then destroys it again.
bool CreateInLibrary(const NetworkDescription& n, std::string& report) {
  // The two flags remember which services this call opened, so that only those are closed at the
  // end, in reverse order.
  const bool ownMem = QAVLEN_OpenMEMServices() == QAVLEN_OK;
  const bool ownLnk = QAVLEN_OpenLNKServices() == QAVLEN_OK;
  // These vectors own the bytes that the list pointers below look into, so they must stay alive
  // through the creation call.
  const std::vector<uint8_t> objects = ObjectListOf(n), nets = NetListOf(n);
  uint32_t network = 0;
  QAVLEN_Result rc = QAVLEN_CreateLNKNetwork(reinterpret_cast<const LnkObjectList*>(objects.data()),
                                             reinterpret_cast<const LnkNetList*>(nets.data()), &network);
  bool ok = rc == QAVLEN_OK;
  if (!ok) report += "; the library refuses it (" + std::to_string(rc) + ")";
  void* at = nullptr;
  if (ok && QAVLEN_LockMEMBuffer(nullptr, network, QAVLEN_LOCK_SHARED, &at) == QAVLEN_OK) {
    auto* block = static_cast<LnkNetworkBlock*>(at);
    for (size_t i = 0; i < n.nets.size(); ++i) {
      const LnkNetRecord& r = n.nets[i];
      // Both ends of the net are looked up. The object number indexes n.objects without a range
      // test, so a net naming an object outside the list must have been refused before, as
      // ReadNetworkFile does.
      for (auto [object, port] : {std::pair{r.objectA, r.portA}, std::pair{r.objectB, r.portB}}) {
        LnkPortRecord record{};
        // Only function objects are asked for a port; an end at another kind of object passes. A
        // missing port does not stop the loop, so the report names each one.
        if (n.objects[object].kind == LNKOBJ_FUNCTION && QAVLEN_GetLNKPort(block, object, port, &record) != QAVLEN_OK) {
          report += "; net " + std::to_string(i) + ": object " + std::to_string(object) + " has no port " +
                    std::to_string(port);
          ok = false;
        }
      }
    }
    QAVLEN_UnlockMEMBuffer(nullptr, network, QAVLEN_LOCK_SHARED);
  }
  // This tests rc and not ok: a missing port clears ok, yet the network exists and still has to be
  // destroyed.
  if (rc == QAVLEN_OK) QAVLEN_DestroyLNKNetwork(network);
  if (ownLnk) QAVLEN_CloseLNKServices();
  if (ownMem) QAVLEN_CloseMEMServices();
  return ok;
}

bool CheckNetwork(const fs::path& path, std::string& report) {
  const std::vector<uint8_t> b = Bytes(path);
  NetworkDescription n;
  std::string error;
  if (!ReadNetworkFile(b.data(), b.size(), &n, &error)) {
    report = "not a network description: " + error;
    return false;
  }
  report = std::to_string(n.objects.size()) + " objects, " + std::to_string(n.nets.size()) + " nets";
  // CreateInLibrary appends its findings, so the counts stay at the front of the report.
  return CreateInLibrary(n, report);
}

// Writes the files of all four formats, which is why the other three registrations pass no writer.
void WriteControls(const Layout& layout) {
  for (const auto& [name, bytes] : ControlRecords()) WriteFile(SoundFolder(layout) / name, bytes.data(), bytes.size());
  const std::vector<uint8_t> net = NetworkFile(SampleNetwork());
  WriteFile(SampleNetworkPath(layout), net.data(), net.size());
}

// Seeds of the fuzz target: its first byte picks the reader (0 envelope, 1 table, 2 preset,
// 3 network description).
void SeedControls(const fs::path& dir) {
  // A seed is the reader's number followed by the unchanged file bytes: a 12-byte preset becomes
  // 13 bytes starting with 2.
  auto seed = [&dir](const std::string& name, uint8_t reader, const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> input{reader};
    input.insert(input.end(), bytes.begin(), bytes.end());
    WriteFile(dir / name, input.data(), input.size());
  };
  for (const auto& [name, bytes] : ControlRecords()) {
    // Whatever is neither .env nor .tbl goes to the preset reader, so a new kind of record needs
    // its own case here.
    const uint8_t reader = HasExtension(name, ".env") ? 0 : HasExtension(name, ".tbl") ? 1 : 2;
    seed(name, reader, bytes);
  }
  seed("control.net", 3, NetworkFile(SampleNetwork()));
}

const Registrar controlsFormat{Format{
    "envelope",
    "envelopes of 1 to 8 points (*.ENV), also records of DATA\\demo.tzk; writes the tables, presets "
    "and the sample network too",
    WriteControls,
    90,
    [](const fs::path& p) { return HasExtension(p, ".env"); },
    CheckEnvelope,
    {{"qavlen_controls", SeedControls}},
}};

const Registrar tableFormat{Format{
    "table", "conversion tables of 256 entries (*.TBL), also records of the sound library", nullptr, 100,
    [](const fs::path& p) { return HasExtension(p, ".tbl"); }, CheckTable, {}}};

const Registrar presetFormat{Format{
    "preset", "constant control values (*.PRE), also records of the sound library", nullptr, 100,
    [](const fs::path& p) { return HasExtension(p, ".pre"); }, CheckPreset, {}}};

const Registrar networkFormat{Format{
    "network",
    "network descriptions (*.NET): object and net lists of link functions (DATA\\SOUNDS\\control.net)",
    nullptr,
    100,
    [](const fs::path& p) { return HasExtension(p, ".net"); },
    CheckNetwork,
    {},
}};

}  // namespace
}  // namespace datakit
