// The world's fixtures read at every mission reset: airbases ("airbases.dat"), bridges
// ("bridges.dat") and town buildings ("demobuildings.dat"). Each file is read with the token
// reader into records first, then the records become keep-flagged entities of the registry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Entity;
struct TokenFile;

// What a world data reader found amiss in its file, one line each ("record 3 (Liege): ...").
// The readers take an optional list; the loaders print what they find on the error stream.
// A record with a number that is not finite is left out (it would place a fixture at a
// position that is not a number); every other finding keeps the record as the game reads it.
using WorldDataProblems = std::vector<std::string>;
// A number token, read as the game reads it (strtof; atoi for whole numbers): false when the
// token is not wholly a number. *out holds what the game reads either way (0 for no number).
bool WorldDataFloat(const char* token, float* out);
bool WorldDataInt(const char* token, int* out);
void WorldDataProblem(WorldDataProblems* problems, int record, const std::string& name, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void WorldDataReport(const char* fileName, const WorldDataProblems& problems);

// ---- Airbases ------------------------------------------------------------------------------

constexpr int kAirbaseCount = 13;
constexpr float kRunwayHalfX = 600.0f, kRunwayHalfZ = 35.0f;

struct AirbaseEntry {
  int32_t id;         // entity id of the placed airbase; 0 until placed
  char name[20];
  float centre[3];    // runway centre; 0 until placed
};
extern AirbaseEntry AirbaseTable[kAirbaseCount];

struct AirbaseRecord {
  std::string name;
  float x, z;
  int side;  // 1 Allied, 2 Axis
};
// Reads records until ".endairbases"; a file that ends before it stops at its end, keeping
// the complete records read so far. False when the end marker was missing.
bool AirbasesParse(TokenFile* file, std::vector<AirbaseRecord>* out, WorldDataProblems* problems = nullptr);
int AirbaseNumber(const char* name);  // index in the table (case ignored), -1 when absent
void AirbasesLoad();
int AirbaseRunwayContains(const float position[3]);
int AirbaseRunwayContainsPoint(const float position[3]);

// ---- Bridges -------------------------------------------------------------------------------

constexpr int kLocationCount = 58;

struct LocationEntry {
  const char* name;
  int32_t code;  // entity id of the bridge placed there; -1 until placed
};
extern LocationEntry LocationTable[kLocationCount];

struct BridgeKind {
  const char* word;
  const char* typeName;
  uint32_t subtype;
  float sectionFactor;
};
extern const BridgeKind BridgeKinds[3];

struct BridgeRecord {
  int kind;  // index into BridgeKinds
  std::string name;
  int side;
  int tileX, tileZ;
  float offsetX, offsetZ, altitude, heading, sectionLength;
};
// Reads records until the end of the file; records with an unknown kind word are skipped.
bool BridgesParse(TokenFile* file, std::vector<BridgeRecord>* out, WorldDataProblems* problems = nullptr);
void BridgesLoad();
int NameCompareNoCase(const void* a, const void* b);
const char* LocationNameByCode(int32_t code);
int32_t LocationFindByName(const char* name, int32_t newCode);
void BridgeSectionGeometry(const float point[3], Entity* bridge, float out[3]);

// ---- Town buildings ------------------------------------------------------------------------

constexpr int kTownNameSize = 32;
extern const int BuildingLimits[5];  // buildings per town by TerrainDetail 0..4 (plus one)

struct BuildingRecord {
  std::string typeName;
  std::string town;
  int side;
  int tileX, tileZ;
  float offsetX, offsetZ, heading, size, damage;
};
// Reads the lines until the end of the file, keeping at most limit + 1 buildings per town.
// Lines before the first ".CityName" and lines whose first word is no building word are
// skipped; town names are cut to 31 characters.
bool BuildingsParse(TokenFile* file, int terrainDetail, std::vector<BuildingRecord>* out,
                    WorldDataProblems* problems = nullptr);
const char* BuildingTypeForWord(const char* word);  // entity type name, null for no building word
void BuildingsLoad();
void BuildingGetExtents(uint32_t subtype, float out[3]);

// Position of an offset from the centre of tile (tx, tz).
inline float TileOffset(int t, float offset) { return static_cast<float>(t) * 4004.0f + offset - 2002.0f; }
