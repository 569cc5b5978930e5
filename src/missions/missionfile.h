// Mission files: the value tables of the format, the mission tables the readers fill, the
// two readers, the two writers and the name indexes the trigger blocks use.
#pragma once

#include <cstdint>
#include <cstdio>

class Entity;
class Aggregate;
struct TokenFile;
struct EntityType;

// ---- Value tables ----------------------------------------------------------------------------

constexpr int kNationCount = 4;
extern const char* const NationNames[kNationCount];          // codes 1..4
extern const char* const SkillNames[4];                      // skills 1..4
extern const char* const WaypointKindNames[6];               // kinds 0..5
extern const char* const TargetClassNames[9];                // classes 0..8
extern const char* const RouteActionNames[4];                // actions 6..9
extern const char* const SpreadNames[2];                     // spreads 1..2
extern const char* const SquadNamesA[10];
extern const char* const SquadNamesB[10];
extern const char* const FlightNamesA[4];
extern const char* const FlightNamesB[4];
constexpr int kDivisionNames = 35;
extern const char* const AlliedDivisionNames[kDivisionNames];
extern const char* const AxisDivisionNames[kDivisionNames];

// ---- Info records of the three aggregate kinds ----------------------------------------------

// A flight's record (its aggregate's extra record); the second word is also the flight's unit
// marking index.
struct FlightInfo {
  int32_t squad;   // 0..9
  int32_t flight;  // 0..3
  int32_t spread;  // 1 V formation, 2 box formation
  int32_t spare;
};

struct ArmyGroupInfo {
  char name[40];
  int32_t number;
  int32_t waypoint;
  int32_t nextWaypoint;
  float value;  // the real field, written under the label "Strength"
  int32_t speed;
  int32_t side;
  int32_t fuel;
  int32_t orders;  // 1 advance, 2 hold, 3 retreat, 0 none
  int32_t objectiveId;
  float worldX, worldY;
};

// A division's record is the group's GroupExtra (world/groups.h): `division` is the name index,
// `strength` the total health, words[0] the stance and words[1] the total size.

// ---- Mission tables --------------------------------------------------------------------------

constexpr int kMissionNameSize = 128;
constexpr int kSummarySize = 8192;

struct ZoomInfo {
  int32_t present;
  float centreX, centreY;
  int32_t level;
};

struct MissionTag {
  char name[20];
  uint32_t id;
  MissionTag* next;
};

extern char MissionFileName[kMissionNameSize];
extern char MissionSummary[kSummarySize];
extern ZoomInfo MissionZoom;
extern int MissionLoaded;
extern MissionTag* MissionTags;
// Nonzero while the in-flight edit mode is on: flights are written where their leaders are.
extern int MissionEditMode;

// ---- Readers ---------------------------------------------------------------------------------

// Modes: 0 the whole mission, 1 a ground file (no flights, no flight waypoints), 2 an air file
// read on top of a ground file. 1 when the file was read; 0 when it cannot be opened, is empty,
// is no mission file or is a pair file naming a file that cannot be read, with the reason in
// MissionReadFault.
int MissionRead(const char* fileName, int mode);
constexpr int kMissionFaultSize = 320;
extern char MissionReadFault[kMissionFaultSize];
// `name` in the folder of the file `beside` (as written, '/' or '\\' separated).
void MissionNameBeside(const char* beside, const char* name, char* out, size_t size);
// Player 8 reads for the host, 0..7 for that player's slot; any other player is refused (0).
int MissionReadMulti(const char* fileName, int player);
int MissionClearTables();
void MissionFreeWaypoints();
int MissionResetState();
// Forgets the tag list (its nodes go with the session's pool).
void MissionTagsForget();

int NationCodeByName(const char* name);
// Positions in list A, else list B; `list` (when given) receives 1 or 2; -1 when in neither.
int FlightNameIndex(const char* name, FlightInfo* info, int* list);
int SquadNameIndex(const char* name, FlightInfo* info, int* list);
int DivisionNameIndex(const char* name, int* index);

// The block readers (the token after the block's keyword still unread).
Entity* MissionReadEntity(TokenFile* file, int member);
Aggregate* MissionReadAggregate(TokenFile* file, int keepFlights);
void MissionReadWaypoint(TokenFile* file, int keep);
void MissionReadVehicleWaypoint(TokenFile* file);

// ---- Writers ---------------------------------------------------------------------------------

// 1 when written, 0 when the file cannot be created or written. ".mis" is appended unless the
// name's last extension begins with it.
int MissionSave(const char* name);
int QuickMissionSave(const char* name);
int MissionWriteFlight(std::FILE* file, Aggregate* flight);
int MissionWriteGroup(std::FILE* file, Aggregate* group);
int MissionWriteEntity(std::FILE* file, Entity* entity);
int QuickMissionWriteFlight(std::FILE* file, Aggregate* flight);
int QuickMissionWriteEntity(std::FILE* file, Entity* entity);
int MissionWriteGroupInfoArmy(std::FILE* file, Aggregate* group);
int MissionWriteGroupInfoDivision(std::FILE* file, Aggregate* group);
// The row of the static type-name table with the type's class and subtype; null when none.
const char* EntTypeStaticFind(const EntityType* type);
// The file name a writer uses for `name` (into out, size bytes).
void MissionSaveName(const char* name, char* out, int size);
