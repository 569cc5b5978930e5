// Airbases: the built-in table, "airbases.dat" and the runway test.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "app/mem.h"
#include "app/token.h"
#include "world/classes.h"
#include "world/registry.h"
#include "world/terrain.h"
#include "world/types.h"
#include "world/upcalls.h"
#include "world/worlddata.h"

// Reads the airbase list, puts an aggregate entity into the world for each record and answers
// whether a point lies on a runway. Parsing only collects records and problems; AirbasesLoad then
// creates the entities and copies centre and id into the table row whose name matches. The runway
// test reads those centres, so it depends on the load having run. Names link file and table,
// without regard to case.
AirbaseEntry AirbaseTable[kAirbaseCount] = {
    {0, "Florennes", {}}, {0, "Namur", {}},  {0, "St. Truiden", {}}, {0, "Bonn", {}},
    {0, "Koblenz", {}},   {0, "Koln", {}},   {0, "Aachen", {}},      {0, "Bitburg", {}},
    {0, "Duren", {}},     {0, "Liege", {}},  {0, "Maastritch", {}},  {0, "Euskirchen", {}},
    {0, "Mayen", {}},
};

// Returns the row in AirbaseTable, or -1 for a name it does not hold.
int AirbaseNumber(const char* name) {
  for (int i = 0; i < kAirbaseCount; i++)
    if (strcasecmp(AirbaseTable[i].name, name) == 0) return i;
  return -1;
}

bool AirbasesParse(TokenFile* f, std::vector<AirbaseRecord>* out, WorldDataProblems* problems) {
  char token[kTokenSize], a[kTokenSize], b[kTokenSize];
  auto next = [&](char* t) { return TokenFileNextToken(f, t) == 1; };
  int record = 0;
  std::string name;
  // Two parts joined: the comma written as a thousands separator is whitespace to the reader.
  auto coordinate = [&](float* v, const char* what) {
    // With the comma as whitespace, "123,456.0" arrives as "123" and "456.0" and is joined to
    // "123456.0". Each coordinate must therefore be written in two parts.
    if (!next(a) || !next(b)) return false;
    std::string joined = std::string(a) + b;
    if (!WorldDataFloat(joined.c_str(), v))
      WorldDataProblem(problems, record, name, "%s \"%s %s\" is not a number", what, a, b);
    return true;
  };
  if (!next(token)) return false;  // header
  if (!next(token)) return false;  // first introducer
  while (strcasecmp(token, ".endairbases") != 0) {
    AirbaseRecord r;
    record++;
    char nameToken[kTokenSize];
    // The two tokens after the name are read and dropped to keep the reader in step; two more are
    // dropped after the side.
    if (!next(nameToken) || !next(a) || !next(a)) return false;
    r.name = name = nameToken;
    if (!coordinate(&r.x, "x") || !coordinate(&r.z, "z")) return false;
    char side[kTokenSize];
    if (!next(side)) return false;
    r.side = strcasecmp(side, "ALLIED") == 0 ? 1 : 2;
    if (r.side == 2 && strcasecmp(side, "AXIS") != 0)
      WorldDataProblem(problems, record, name, "side word \"%s\" (read as Axis)", side);
    if (!next(a) || !next(a)) return false;
    // Tested before any tile number is computed, as infinity or NaN cannot be turned into one. A
    // finite position outside the grid is reported but kept.
    bool finite = std::isfinite(r.x) && std::isfinite(r.z);
    if (!finite)
      WorldDataProblem(problems, record, name, "a coordinate is not a finite number: the airbase is left out");
    else if (!(std::fabs(r.x) < 1e9f && std::fabs(r.z) < 1e9f) ||
             !TerrainTileExists(TerrainTileNumber(r.x), TerrainTileNumber(r.z)))
      WorldDataProblem(problems, record, name, "(%.0f, %.0f) lies outside the tile grid", r.x, r.z);
    if (finite) out->push_back(r);
    // A file without ".endairbases" ends here, with the records read so far.
    if (!next(token)) return false;
  }
  return true;
}

void AirbasesLoad() {
  TokenFile f;
  TokenFileInit(&f, 0);
  // AirbasesParse relies on this to split the coordinates.
  TokenizerAddWhitespace(&f.tokenizer, ',');
  std::vector<AirbaseRecord> records;
  WorldDataProblems problems;
  if (TokenFileOpen(&f, "airbases.dat", 0)) {
    if (!AirbasesParse(&f, &records, &problems)) problems.push_back("the list does not end with .endairbases");
    TokenFileClose(&f);
  }
  WorldDataReport("airbases.dat", problems);
  TokenFileDestroy(&f);
  EntityType* type = EntityTypeGetByCodes(kClassAggregate, 0x6003);
  if (!type) return;
  for (const AirbaseRecord& r : records) {
    auto* base = EntityNew<Aggregate>();
    base->type = type;
    auto* number = static_cast<int32_t*>(PoolAlloc(PoolSimNoFree, sizeof(int32_t), 0));
    base->extra = number;
    WorldUp.EntitySetupVisual(base, 0);
    *number = AirbaseNumber(r.name.c_str());
    base->position[0] = r.x;
    base->position[2] = r.z;
    // The height lookup uses x and z, so those are set first.
    base->position[1] = TerrainHeightAt(base->position, nullptr);
    base->side = r.side;
    base->flags |= kEntityKeep;
    EntityAdd(base, 1, -1);
    // An airbase with an unknown name still stands in the world but fills no table row, so the
    // runway test does not see it.
    if (*number >= 0) {
      AirbaseEntry& e = AirbaseTable[*number];
      for (int i = 0; i < 3; i++) e.centre[i] = base->position[i];
      e.id = static_cast<int32_t>(base->id);
    }
  }
}

int AirbaseRunwayContains(const float p[3]) {
  // Height is ignored, and a point exactly on an edge counts as outside.
  for (const AirbaseEntry& e : AirbaseTable)
    if (e.centre[0] - kRunwayHalfX < p[0] && p[0] < e.centre[0] + kRunwayHalfX && e.centre[2] - kRunwayHalfZ < p[2] &&
        p[2] < e.centre[2] + kRunwayHalfZ)
      return 1;
  return 0;
}

int AirbaseRunwayContainsPoint(const float p[3]) { return AirbaseRunwayContains(p); }
