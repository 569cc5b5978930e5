// Bridges: "bridges.dat", the table of bridge locations named by missions, and the three
// sections along a bridge that bomb impacts are resolved against.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "app/maths.h"
#include "app/token.h"
#include "world/bridges.h"
#include "world/classes.h"
#include "world/registry.h"
#include "world/terrain.h"
#include "world/types.h"
#include "world/upcalls.h"
#include "world/worlddata.h"

// Loads the bridges into the world, links their names to entity ids and measures how far a point
// is from each bridge's three sections. BridgesParse turns the file into records, and BridgesLoad
// makes a structure of each one and stores its id in LocationTable under the record's name. Later
// lookups go from name to id or back through that table, which holds -1 until a bridge claims the
// row. The kind table supplies the type name for loading and the length factor for the section
// distances.
const BridgeKind BridgeKinds[3] = {
    {"Combo", "COMBOBRIDGE", 0x2002, 169.0f},
    {"Wood", "WOODBRIDGE", 0x2004, 119.0f},
    {"Stone", "STONEBRIDGE", 0x2000, 160.0f},
};

LocationEntry LocationTable[kLocationCount] = {
    {"Beringer_1", -1},   {"Beringer_2", -1},    {"Bitburg", -1},       {"Bonn_1", -1},         {"Bonn_2", -1},
    {"Bonn_3", -1},       {"Dinant", -1},        {"Duren_1", -1},       {"Duren_2", -1},        {"Duren_3", -1},
    {"Duren_3", -1},      {"Duren_4", -1},       {"Ettlebruck", -1},    {"Euskirchen_1", -1},   {"Euskirchen_2", -1},
    {"Euskirchen_3", -1}, {"Euskirchen_4", -1},  {"Euskirchen_5", -1},  {"Euskirchen_6", -1},   {"Hasselt", -1},
    {"Houffalize_1", -1}, {"Houffalize_2", -1},  {"Koblenz_1", -1},     {"Koblenz_2", -1},      {"Koblenz_3", -1},
    {"Koblenz_4", -1},    {"Koln_1", -1},        {"Koln_2", -1},        {"Koln_3", -1},         {"Leverkusen_1", -1},
    {"Leverkusen_2", -1}, {"Leverkusen_3", -1},  {"Liege_1", -1},       {"Liege_2", -1},        {"Liege_3", -1},
    {"Liege_4", -1},      {"Lieramont", -1},     {"Malmedy_1", -1},     {"Malmedy_2", -1},      {"Malmedy_3", -1},
    {"Malmedy_4", -1},    {"Malmedy_5", -1},     {"Malmedy_6", -1},     {"Namur", -1},          {"Neufchateau_1", -1},
    {"Neufchateau_2", -1}, {"Ortheville", -1},   {"Remagen", -1},       {"Rochefort", -1},      {"Sittard", -1},
    {"Spa_1", -1},        {"Spa_2", -1},         {"St_Vith_1", -1},     {"St_Vith_2", -1},      {"Trois_Ponts", -1},
    {"Vervier_1", -1},    {"Vervier_2", -1},     {"Werebemont", -1},
};

namespace {

bool LocationsSorted = false;

// Runs on the first name lookup and reorders the table in place, so row numbers must not be kept
// across it.
void SortLocations() {
  if (LocationsSorted) return;
  // The order must come from the same comparison the binary search uses, or names would be missed.
  std::sort(LocationTable, LocationTable + kLocationCount,
            [](const LocationEntry& a, const LocationEntry& b) { return NameCompareNoCase(&a, &b) < 0; });
  LocationsSorted = true;
}

// Gives the index into BridgeKinds, or -1 for an unknown word.
int KindOf(const char* word) {
  for (int i = 0; i < 3; i++)
    if (strcasecmp(word, BridgeKinds[i].word) == 0) return i;
  return -1;
}

}  // namespace

int NameCompareNoCase(const void* a, const void* b) {
  // The arguments may point at whole LocationEntry rows: the name pointer is their first member,
  // so a row's address can be read as the address of its name.
  return strcasecmp(*static_cast<const char* const*>(a), *static_cast<const char* const*>(b));
}

const char* LocationNameByCode(int32_t code) {
  // The table is sorted by name, not by code, so this is a linear search. Pass a real id, since -1
  // is also the mark of an unclaimed row.
  for (const LocationEntry& e : LocationTable)
    if (e.code == code) return e.name;
  return nullptr;
}

int32_t LocationFindByName(const char* name, int32_t newCode) {
  if (!name) return -1;
  SortLocations();
  LocationEntry key{name, 0};
  auto* hit = static_cast<LocationEntry*>(
      std::bsearch(&key, LocationTable, kLocationCount, sizeof(LocationEntry), NameCompareNoCase));
  if (!hit) return -1;
  // A newCode of -1 makes this a plain lookup; any other value is stored and returned. An unknown
  // name gives -1 and changes nothing.
  if (newCode != -1) hit->code = newCode;
  return hit->code;
}

bool BridgesParse(TokenFile* f, std::vector<BridgeRecord>* out, WorldDataProblems* problems) {
  char token[kTokenSize], t[kTokenSize];
  auto next = [&](char* s) { return TokenFileNextToken(f, s) == 1; };
  // A missing header is a failure, while a header with nothing after it is a valid empty list.
  if (!next(token)) return false;  // header
  if (!next(token)) return true;   // no records
  static const char* const kFloatNames[5] = {"offset x", "offset z", "altitude", "heading", "section length"};
  for (int record = 1;; record++) {
    BridgeRecord r;
    // The kind word was already read, by the line before the loop or at the end of the previous
    // round. The file may thus end cleanly only between records; running out inside one returns
    // false.
    r.kind = KindOf(token);
    char name[kTokenSize], side[kTokenSize];
    if (!next(name) || !next(side)) return false;
    r.name = name;
    // The remaining fields are still read, so that the next record starts at the right token.
    if (r.kind < 0) WorldDataProblem(problems, record, r.name, "unknown bridge kind \"%s\": the record is skipped", token);
    r.side = strcasecmp(side, "AXIS") == 0 ? 2 : 1;
    if (r.side == 1 && strcasecmp(side, "ALLIED") != 0)
      WorldDataProblem(problems, record, r.name, "side word \"%s\" (read as Allied)", side);
    float v[5];
    int* tiles[2] = {&r.tileX, &r.tileZ};
    for (int i = 0; i < 2; i++) {
      if (!next(t)) return false;
      if (!WorldDataInt(t, tiles[i]))
        WorldDataProblem(problems, record, r.name, "tile %s \"%s\" is not a whole number", i ? "z" : "x", t);
    }
    // Only reported; the record itself is kept.
    if (!TerrainTileExists(r.tileX, r.tileZ))
      WorldDataProblem(problems, record, r.name, "tile (%d, %d) lies outside the tile grid", r.tileX, r.tileZ);
    bool finite = true;
    for (int i = 0; i < 5; i++) {
      if (!next(t)) return false;
      if (!WorldDataFloat(t, &v[i]))
        WorldDataProblem(problems, record, r.name, "%s \"%s\" is not a number", kFloatNames[i], t);
      else if (!std::isfinite(v[i]))
        WorldDataProblem(problems, record, r.name, "%s is not a finite number: the bridge is left out", kFloatNames[i]),
            finite = false;
    }
    r.offsetX = v[0], r.offsetZ = v[1], r.altitude = v[2], r.heading = v[3], r.sectionLength = v[4];
    // A record of an unknown kind is skipped rather than given the previous record's type.
    if (r.kind >= 0 && finite) out->push_back(r);
    if (!next(token)) return true;
  }
}

void BridgesLoad() {
  TokenFile f;
  TokenFileInit(&f, 0);
  std::vector<BridgeRecord> records;
  WorldDataProblems problems;
  if (TokenFileOpen(&f, "bridges.dat", 0)) {
    if (!BridgesParse(&f, &records, &problems)) problems.push_back("the last record is cut short");
    TokenFileClose(&f);
  }
  WorldDataReport("bridges.dat", problems);
  TokenFileDestroy(&f);
  for (const BridgeRecord& r : records) {
    // The index is valid because BridgesParse passes on only records of a known kind.
    EntityType* type = EntityTypeGet(BridgeKinds[r.kind].typeName);
    if (!type) continue;
    auto* s = EntityNew<Structure>();
    s->type = type;
    WorldUp.EntitySetupVisual(s, 0);
    s->tileX = static_cast<uint8_t>(r.tileX);
    s->tileZ = static_cast<uint8_t>(r.tileZ);
    s->damagePercent = 0;
    s->damage2[0] = s->damage2[1] = 0;
    s->words[0] = s->words[1] = 0;
    // Degrees to radians: a heading of 90 becomes 0.25 * 2 * 3.14159 = 1.5708.
    s->attitude[0] = r.heading * (1.0f / 360.0f) * 2.0f * 3.14159265f;
    s->attitude[1] = s->attitude[2] = 0;
    std::strncpy(s->city, r.name.c_str(), sizeof s->city - 1);
    // strncpy writes no terminator when the name fills the space, so the last byte is set here.
    s->city[sizeof s->city - 1] = 0;
    s->scale = r.sectionLength;
    BuildingGetExtents(type->subtype, s->extents);
    s->side = r.side;
    s->position[0] = TileOffset(r.tileX, r.offsetX);
    // The altitude comes from the file, not from the terrain as for airbases.
    s->position[1] = r.altitude;
    s->position[2] = TileOffset(r.tileZ, r.offsetZ);
    s->flags |= kEntityKeep;
    EntityAdd(s, 1, -1);
    // Done after EntityAdd, so that missions naming this location find the id of the added entity.
    LocationFindByName(r.name.c_str(), static_cast<int32_t>(s->id));
  }
}

void BridgeSectionGeometry(const float point[3], Entity* bridge, float out[3]) {
  float d[3] = {point[0] - bridge->position[0], point[1] - bridge->position[1], point[2] - bridge->position[2]};
  float l[3];
  // In the bridge's own axes z runs along it and x across it. The height l[1] is not used below,
  // so the distances are measured in the plane of the deck.
  MathWorldToBody(bridge->attitude, d, l);
  // A subtype outside the kind table is measured with the same factor as a wooden bridge.
  float factor = 119.0f;
  for (const BridgeKind& k : BridgeKinds)
    if (bridge->Subtype() == k.subtype) factor = k.sectionFactor;
  float scale = bridge->ClassWord() == kClassStructure ? static_cast<Structure*>(bridge)->scale : 1.0f;
  for (int i = 0; i < 3; i++) {
    // Gives the centres of three equal sections: -1/3, 0 and +1/3 of scale * factor. With scale 1
    // and factor 169 they lie at -56.3, 0 and 56.3; a point 3 across and 4 along is 5 from the
    // middle one.
    float z = static_cast<float>(2 * i - 2) * scale * factor / 6.0f;
    out[i] = std::sqrt((z - l[2]) * (z - l[2]) + l[0] * l[0]);
  }
}
