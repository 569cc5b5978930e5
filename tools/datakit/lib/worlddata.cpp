// Data kit: world data files and their checks.
#include "datakit/lib/worlddata.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <tuple>
#include <strings.h>

#include "app/mem.h"
#include "app/token.h"
#include "datakit/lib/terrain.h"
#include "world/worlddata.h"

namespace datakit {

namespace {

// The edge length of a ground tile, in the unit of the world coordinates. The two helpers below
// split a coordinate into a tile number and an offset, the form in which the bridge and building
// lines give places.
constexpr float kTile = 4004.0f;
// Tiles count from 1: 78500 / 4004 is 19.6, cut to 19, so the tile is 20. The cast cuts towards
// zero, so coordinates are expected to be zero or more.
int TileOf(float c) { return static_cast<int>(c / kTile) + 1; }
// The offset is measured from the tile's centre, half a tile or 2002 in from its edge. For 78500
// in tile 20 the centre is 19 * 4004 + 2002 = 78078, which leaves 422. Offsets run from -2002 up
// to just under 2002.
float OffsetIn(float c) { return c - (static_cast<float>(TileOf(c) - 1) * kTile + 2002.0f); }

// "78,044": a coordinate as the airbase file writes it, with a thousands comma.
std::string Thousands(float v) {
  // The remainder is padded to three digits, so 20000 becomes "20,000" and not "20,0". Values
  // under a thousand get a leading "0,".
  int n = static_cast<int>(std::lround(v));
  char text[32];
  std::snprintf(text, sizeof text, "%d,%03d", n / 1000, n % 1000);
  return text;
}

// The place is in world coordinates and is written that way, without the split into tile and
// offset that bridges and buildings go through.
struct Base {
  const char* name;
  float x, z;
  const char* side;
};

// The place is held in world coordinates and split into tile and offset only when the line is
// written. The altitude is not stored but taken from the ground at that place.
struct BridgeAt {
  const char* kind;
  const char* location;
  const char* side;
  float x, z, heading, length;
};

struct Building {
  const char* word;
  float dx, dz, heading, size;
};

}  // namespace

std::string AirbasesText() {
  // Liege lies on the sample tiles, away from the river; the others at their places in the
  // theatre, where the sample has no ground.
  const Base bases[] = {
      {"Liege", 78500, 93500, "ALLIED"},     {"St. Truiden", 54054, 118120, "ALLIED"},
      {"Florennes", 20000, 60000, "ALLIED"}, {"Aachen", 117974, 116160, "AXIS"},
      {"Koln", 176176, 140140, "AXIS"},      {"Bonn", 186186, 112112, "AXIS"},
      {"Koblenz", 228228, 72072, "AXIS"},
  };
  std::ostringstream out;
  out << "Airbases\n";
  for (const Base& b : bases)
    out << "Airbase \"" << b.name << "\" Runway 27 " << Thousands(b.x) << " " << Thousands(b.z) << " " << b.side
        << " Fighter 2\n";
  // This closing word is required: the check rejects a list that stops without it.
  out << ".endairbases\n";
  return out.str();
}

std::string BridgesText() {
  const BridgeAt bridges[] = {
      {"Stone", "Liege_1", "ALLIED", 80000, 96920, 0, 1.0f},
      {"Wood", "Liege_2", "ALLIED", 84000, 99403, 0, 1.0f},
      {"Combo", "Liege_3", "ALLIED", 76500, 96355, 0, 1.2f},
      {"Stone", "Malmedy_1", "AXIS", 141000, 72500, 90, 1.0f},
      {"Wood", "Houffalize_1", "AXIS", 112000, 40000, 45, 0.8f},
      {"Stone", "St_Vith_1", "AXIS", 126000, 54000, 0, 1.0f},
      {"Combo", "Remagen", "AXIS", 200200, 92092, 90, 2.0f},
  };
  std::ostringstream out;
  out << "Bridges\n";
  for (const BridgeAt& b : bridges) {
    // The height follows the sample terrain, so a bridge that is moved in the table stays 8 above
    // the ground at its new place.
    float altitude = SampleHeight(b.x, b.z) + 8.0f;
    char line[200];
    // Both tile numbers come first, then both offsets. Liege_1 at 80000, 96920 is written as tiles
    // 20 25 with offsets 1922.0 -1178.0.
    std::snprintf(line, sizeof line, "%s %s %s %d %d %.1f %.1f %.1f %.1f %.2f\n", b.kind, b.location, b.side,
                  TileOf(b.x), TileOf(b.z), OffsetIn(b.x), OffsetIn(b.z), altitude, b.heading, b.length);
    out << line;
  }
  return out.str();
}

std::string BuildingsText() {
  static const Building kinds[] = {
      {"CityBlock1", 0, 0, 0, 1.0f},    {"SmallChurch", 0, 0, 90, 1.0f}, {"LargeHouse1", 0, 0, 0, 1.0f},
      {"SmHse2", 0, 0, 180, 1.0f},      {"Apartment1", 0, 0, 0, 1.0f},   {"FarmHouse1", 0, 0, 270, 1.0f},
      {"Factory1", 0, 0, 0, 1.0f},      {"RadioTower", 0, 0, 0, 1.0f},
  };
  std::ostringstream out;
  out << "Buildings\n";
  auto town = [&](const char* name, const char* side, float cx, float cz, int count) {
    out << ".CityName \"" << name << "\" 0 0\n";
    // Seven buildings fill a row along x before z steps on by 60. Building 0 stands at -180, -180
    // from the given centre and building 24 exactly on it; the sample town's last, number 39,
    // lands at +60, +120.
    for (int i = 0; i < count; i++) {
      // The eight kinds repeat in order, so a town of 8 has one of each and a town of 12 has the
      // first four twice.
      const Building& k = kinds[i % 8];
      // A grid of blocks 60 m apart, the first ones nearest the centre.
      float x = cx + static_cast<float>((i % 7) - 3) * 60.0f, z = cz + static_cast<float>((i / 7) - 3) * 60.0f;
      char line[200];
      // The last column is 0.0 except for the sixth building of a town, which gets 85.0. All four
      // towns have more than five buildings, so the value occurs once in each.
      std::snprintf(line, sizeof line, "%s %s %d %d %.1f %.1f %.1f %.2f %.1f\n", k.word, side, TileOf(x), TileOf(z),
                    OffsetIn(x), OffsetIn(z), k.heading, k.size, i == 5 ? 85.0f : 0.0f);
      out << line;
    }
  };
  town(kSampleTown, "ALLIED", 79300, 91000, kSampleTownBuildings);
  town("Malmedy", "AXIS", 140140, 70072, 12);
  town("St. Vith", "AXIS", 124124, 50052, 9);
  town("Houffalize", "AXIS", 110110, 38038, 8);
  // Liege airfield's buildings: a city name beginning with "af" marks an airfield, which the
  // quick missions take as the way home and as the "Airbase" target.
  out << ".CityName \"afLiege\" 0 0\n";
  // Both tuples must deduce the same type for the list to form, hence the f suffix on the numbers.
  // The places lie within 250 of the Liege airbase in AirbasesText, so moving that base means
  // moving these too.
  for (const auto& [word, x, z, heading] : {std::tuple{"RadioTower", 78300.0f, 93650.0f, 0.0f},
                                             std::tuple{"Factory1", 78420.0f, 93680.0f, 180.0f}}) {
    char line[200];
    std::snprintf(line, sizeof line, "%s ALLIED %d %d %.1f %.1f %.1f 1.00 0.0\n", word, TileOf(x), TileOf(z), OffsetIn(x),
                  OffsetIn(z), heading);
    out << line;
  }
  return out.str();
}

namespace {

// Runs a reader over a text, the way the game reads the file.
template <class Fn>
bool OverText(const std::string& text, bool commas, Fn read) {
  // The scope is opened first because the image below is allocated from the film pool. Being
  // declared before the token file, it is also the last of the two to go.
  FilmPoolScope pool;
  TokenFile f;
  TokenFileInit(&f, 0);
  // With the comma as whitespace, "78,500" reaches the reader as the two tokens 78 and 500. Only
  // the airbase list asks for this, as its coordinates are written by Thousands.
  if (commas) TokenizerAddWhitespace(&f.tokenizer, ',');
  // One byte more than the text is allocated, which keeps the request above zero for an empty
  // file. The size handed to the token file does not count that byte.
  void* image = PoolAlloc(PoolFILM, text.size() + 1, 0);
  std::memcpy(image, text.data(), text.size());
  TokenFileAdoptImage(&f, image, static_cast<uint32_t>(text.size()));
  bool ok = read(&f);
  TokenFileDestroy(&f);
  return ok;
}

std::string Text(const fs::path& p) {
  std::vector<unsigned char> d = ReadFile(p);
  return std::string(d.begin(), d.end());
}

// Case is ignored, so a bridge named in other capitals than the table's entry still counts as
// known.
bool LocationKnown(const std::string& name) {
  for (const LocationEntry& e : LocationTable)
    if (strcasecmp(e.name, name.c_str()) == 0) return true;
  return false;
}

// The findings of a reader, then the notes: a check fails on any finding.
bool Verdict(bool readToTheEnd, const char* cut, const WorldDataProblems& problems, const std::vector<std::string>& notes,
             std::string& report) {
  // Adds to the report and does not clear it, so callers put their summary line in first. Notes
  // are printed but leave the result alone.
  if (!readToTheEnd) report += std::string("rejected: ") + cut + "\n";
  for (const std::string& p : problems) report += p + "\n";
  for (const std::string& n : notes) report += "note: " + n + "\n";
  return readToTheEnd && problems.empty();
}

// A base with a name that AirbaseNumber does not know is only noted. The check fails on the
// parser's problems or on a list that has no proper end.
bool CheckAirbases(const fs::path& p, std::string& report) {
  std::vector<AirbaseRecord> r;
  WorldDataProblems problems;
  bool ended = OverText(Text(p), true, [&](TokenFile* f) { return AirbasesParse(f, &r, &problems); });
  int known = 0;
  std::vector<std::string> notes;
  for (const AirbaseRecord& a : r) {
    if (AirbaseNumber(a.name.c_str()) >= 0)
      known++;
    else
      notes.push_back("airbase \"" + a.name + "\" is not one of the built-in airbases: placed, but no entry records it");
  }
  report = std::to_string(r.size()) + " airbases, " + std::to_string(known) + " of them known by name\n";
  return Verdict(ended, "the list does not end with .endairbases", problems, notes, report);
}

bool CheckBridges(const fs::path& p, std::string& report) {
  std::vector<BridgeRecord> r;
  WorldDataProblems problems;
  bool ok = OverText(Text(p), false, [&](TokenFile* f) { return BridgesParse(f, &r, &problems); });
  std::vector<std::string> notes;
  for (const BridgeRecord& b : r)
    if (!LocationKnown(b.name))
      notes.push_back("location \"" + b.name + "\" is not in the location table: placed, but missions cannot name it");
  report = std::to_string(r.size()) + " bridges\n";
  // Binary bytes in which no record was found are not a bridge list.
  if (r.empty() && !LooksLikeText(ReadFile(p))) problems.push_back("not a text file, and no bridge read");
  return Verdict(ok, "the last record is cut short", problems, notes, report);
}

bool CheckBuildings(const fs::path& p, std::string& report) {
  std::vector<BuildingRecord> r;
  WorldDataProblems problems;
  // The 4 is the detail level the report line calls the highest, so the count is the one for that
  // level.
  bool ok = OverText(Text(p), false, [&](TokenFile* f) { return BuildingsParse(f, 4, &r, &problems); });
  report = std::to_string(r.size()) + " buildings at the highest detail\n";
  // Binary bytes in which no record was found are not a building list.
  if (r.empty() && !LooksLikeText(ReadFile(p))) problems.push_back("not a text file, and no building read");
  return Verdict(ok, "the last line is cut short", problems, {}, report);
}

// Only the path's name is lowered, so the name to compare with must be given in lower case. The
// sizes are compared first, which keeps the index valid for both strings.
bool Named(const fs::path& p, const char* name) {
  std::string a = p.filename().string(), b = name;
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++)
    if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  return true;
}

const Registrar regAirbases{Format{
    "airbases", "the airbase list airbases.dat (DATA)",
    [](const Layout& l) { WriteText(l.data / "airbases.dat", AirbasesText()); }, 70,
    [](const fs::path& p) { return Named(p, "airbases.dat"); }, CheckAirbases,
    {{"airbases", [](const fs::path& d) {
        // The second seed is a short list without the closing .endairbases, which gives the fuzz
        // target an unfinished input beside the complete one.
        WriteText(d / "airbases.dat", AirbasesText());
        WriteText(d / "short.dat", "A\nBase Namur x y 1,000 2,000 AXIS a b\n");
      }}},
}};

// The writer, the claim and the seed spell out the same file name, and a rename has to change all
// three or the written file would no longer be claimed by its check.
const Registrar regBridges{Format{
    "bridges", "the bridge list bridges.dat (DATA)",
    [](const Layout& l) { WriteText(l.data / "bridges.dat", BridgesText()); }, 70,
    [](const fs::path& p) { return Named(p, "bridges.dat"); }, CheckBridges,
    {{"bridges", [](const fs::path& d) { WriteText(d / "bridges.dat", BridgesText()); }}},
}};

const Registrar regBuildings{Format{
    "buildings", "the town buildings demobuildings.dat (DATA)",
    [](const Layout& l) { WriteText(l.data / "demobuildings.dat", BuildingsText()); }, 70,
    [](const fs::path& p) { return Named(p, "demobuildings.dat"); }, CheckBuildings,
    {{"buildings", [](const fs::path& d) { WriteText(d / "demobuildings.dat", BuildingsText()); }}},
}};

}  // namespace

}  // namespace datakit
