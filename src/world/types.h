// The entity type database: type records built on first use from a row of "KQ7EntData.csv"
// and, for aircraft and ground vehicles, the parameter file the row names; cached for the
// session. A static type-name table maps names to codes and codes to names.
#pragma once

#include <cstdint>

class Entity;

struct EntityType {
  uint32_t classWord;
  uint32_t subtype;
  char name[32];       // zero-terminated
  char shortName[9];   // first column, at most 8 characters; always terminated here
  char modelName[32];
  char dataFile[32];   // flight-model file (aircraft) or vehicle file (ground vehicles)
  EntityType* next;    // cache list
  int32_t valueA;
  union {
    int32_t i;
    float f;
  } valueB;            // aircraft: int; gun rounds: float
  int32_t valueC;
  int32_t valueD;      // aircraft: engine count
  int32_t valueE;      // aircraft: engine kind (1 or 3 piston, 2 jet)
};

// The flight-model values of an aircraft's flight-model file.
struct FlightModelData {
  float S, b, cBar, weight, propD;
  float prop[2][11];
  float maxRPM;
  float engine[2][6];
  float CX[5][12];
  float CxFlap[6][12];
  float CYB, CYdr;
  float CZ[5][12];
  float CzFlap[6][12];
  float CM[5][12];
  float CLB[7][12], CLda[7][12], CLrdr[7][12], CNB[7][12], CNda[7][12], CNrdr[7][12];
  float VStabCL, VStabCN;
  float CXq[12], CYR[12], CYP[12], Czq[12], CLR[12], CLP[12], CMq[12], CNR[12], CNP[12];
  float Cdamp[9];
  float Ixx, Iyy, Izz, Iprop;
  float ELV[2], AIL[2], RUD[2];
};

struct AircraftType : EntityType {
  FlightModelData fm;
};

// The driving parameters of a ground vehicle's vehicle file.
struct VehicleTypeParams {
  float gasScaleFactor, maxTurnRate, maxAccel, turnTightness, mass, momentOfInertia, bumpyFactor;
};

struct VehicleType : EntityType {
  VehicleTypeParams params;
};

// One row of the static type-name table.
struct TypeNameRow {
  char name[32];
  uint32_t classWord;
  uint32_t subtype;
  float extents[3];  // buildings: width, height, depth in metres
  char displayName[64];
};

constexpr int kTypeNameRows = 203;
extern const TypeNameRow TypeNameTable[kTypeNameRows];

constexpr const char* kEntityTableName = "KQ7EntData.csv";

EntityType* EntityTypeGet(const char* name);
EntityType* EntityTypeGetByCodes(uint32_t classWord, uint32_t subtype);
int EntityTypeLookupCodes(const char* name, uint32_t* classWord, uint32_t* subtype);
const char* EntityTypeStaticRecord(const Entity* entity);
// Forgets the cache list (its records went with the session's pool).
void EntityTypeCacheReset();

// The readers, on a file loaded whole (exposed for the data kit's checks and the fuzzers).
// Each fills the record field by field; values a file does not set stay as they are.
void FlightModelParse(const char* text, uint32_t size, FlightModelData* out);
void VehicleParamsParse(const char* text, uint32_t size, VehicleTypeParams* out);
// Builds the record of one name from an entity table held in memory, without reading its
// parameter file and without caching it (null when the name or its class is unknown).
EntityType* EntityTableParse(const char* text, uint32_t size, const char* name);
