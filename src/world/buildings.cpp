// Town buildings: "demobuildings.dat", the building words, the per-town limit by terrain
// detail, and the extents look-up of every structure creator.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "app/config.h"
#include "app/token.h"
#include "world/classes.h"
#include "world/registry.h"
#include "world/terrain.h"
#include "world/types.h"
#include "world/upcalls.h"
#include "world/worlddata.h"

// Turns the town building file into structures standing in the world. BuildingsLoad drives the
// path: BuildingsParse walks the tokens and fills plain records, with BuildingTypeForWord
// translating the first word of a line, and the load loop then looks up the entity type, places
// the structure on the terrain and adds it. Parsing creates no entities, so faulty input ends as a
// problem note rather than a half-built structure. The array here is indexed by the terrain detail
// held to 0..4, so it needs an entry for each of those settings.
const int BuildingLimits[5] = {6, 12, 30, 45, 70};

namespace {

struct BuildingWord {
  const char* word;
  const char* typeName;
};

// Several words may lead to one type: "SmallChurch" and "SmChrchL1" both give SMCHRCH. The search
// ignores case and takes the first match, so a new word that differs from an earlier one only in
// case would never be reached.
const BuildingWord kBuildingWords[] = {
    {"CityBlock1", "CITYBLOCK1"},
    {"CityBlock2", "CITYBLOCK2"},
    {"CityBlk3", "CITYBLOCK3"},
    {"CityBlk4", "CITYBLOCK4"},
    {"Chateau", "CHATEAU"},
    {"SmallChurch", "SMCHRCH"},
    {"SmChrchL1", "SMCHRCH"},
    {"Windmill", "WNDMIL"},
    {"SmallWarehouse", "SMWAREHSE"},
    {"SmallAxisHanger", "SMGMHNGR"},
    {"SmGmHngr", "SMGMHNGR"},
    {"SmallGothicChurch", "SMGOTHCH"},
    {"SmallAxisBarracks", "SMGMBKS"},
    {"SmGmBks", "SMGMBKS"},
    {"Silo", "SILO"},
    {"AxisHQ", "GRMNHQ"},
    {"Grmnhq", "GRMNHQ"},
    {"RadioTower", "RADIOTWR"},
    {"RadioTwr", "RADIOTWR"},
    {"FuelDump", "FUELDMP"},
    {"FuelDmp", "FUELDMP"},
    {"FuelComplex1", "FULCMPLX1"},
    {"FulCmplx1", "FULCMPLX1"},
    {"FuelComplex2", "FULCMPLX2"},
    {"FulCmplx2", "FULCMPLX2"},
    {"FuelComplex3", "FULCMPLX3"},
    {"FulCmplx3", "FULCMPLX3"},
    {"FarmHouse1", "FARMHSE1"},
    {"FarmHse1", "FARMHSE1"},
    {"FarmHouse2", "FARMHSE2"},
    {"FarmHse2", "FARMHSE2"},
    {"LargeHouse1", "LHOUSE1"},
    {"LHouse1", "LHOUSE1"},
    {"LargeHouse2", "LHOUSE2"},
    {"LHouse2", "LHOUSE2"},
    {"LargeHouse3", "LHOUSE3"},
    {"LHouse3", "LHOUSE3"},
    {"LargeHouse4", "LHOUSE4"},
    {"LHouse4", "LHOUSE4"},
    {"SmallHouse1", "SMHSE1"},
    {"SmHse1", "SMHSE1"},
    {"SmallHouse2", "SMHSE2"},
    {"SmHse2", "SMHSE2"},
    {"SmallHouse3", "SMHSE3"},
    {"SmHse3", "SMHSE3"},
    {"SmallHouse4", "SMHSE4"},
    {"SmHse4", "SMHSE4"},
    {"ChemPlant1", "CHEMPLANT1"},
    {"CemCmplx1", "CHEMPLANT1"},
    {"ChemPlant2", "CHEMPLANT2"},
    {"CemCmplx2", "CHEMPLANT2"},
    {"ChemPlant3", "CHEMPLANT3"},
    {"CemCmplx3", "CHEMPLANT3"},
    {"ChemPlant4", "CHEMPLANT4"},
    {"CemCmplx4", "CHEMPLANT4"},
    {"LgGermanBarracks", "LGGERMANBARRACKS"},
    {"LgGmBrks", "LGGERMANBARRACKS"},
    {"Apartment1", "APARTMENT1"},
    {"Apartment2", "APARTMENT2"},
    {"Apartment3", "APARTMENT3"},
    {"Apartment4", "APARTMENT4"},
    {"Apartment5", "APARTMENT5"},
    {"LgGermanHangar", "LGGERMANHANGAR"},
    {"LgGmHngr", "LGGERMANHANGAR"},
    {"Barn1", "BARN1"},
    {"Barn2", "BARN2"},
    {"Cologn", "COLOGN"},
    {"MedChurch", "MEDCHURCH"},
    {"CityBuilding1", "CITYBILD1"},
    {"CityBuilding2", "CITYBILD2"},
    {"CityBuilding3", "CITYBILD3"},
    {"CityBuilding4", "CITYBILD4"},
    {"CityBuilding5", "CITYBILD5"},
    {"ControlTower", "CNTRLTWR"},
    {"CntrlTwr", "CNTRLTWR"},
    {"ComBuilding1", "COMBILD1"},
    {"ComBuilding2", "COMBILD2"},
    {"ComBuilding3", "COMBILD3"},
    {"ComBuilding4", "COMBILD4"},
    {"ComBuilding5", "COMBILD5"},
    {"Factory1", "FACTORY1"},
    {"Factory2", "FACTORY2"},
    {"Factory3", "FACTORY3"},
    {"LgBarracks1", "LGBARRACKS1"},
    {"AmHngrLg", "LGAMHANGAR"},
    {"AmmoDump", "AMMODUMP"},
    {"Artillery", "ARTILLERY"},
    {"CivEngineL1", "CIVENGINE"},
    {"CIVENGINE", "CIVENGINE"},
    {"CntrlTwrAm1", "AMCNTRLTWR"},
    {"Engine", "ENGINE"},
    {"FrghtCar1L1", "FRGHTCAR1"},
    {"FRGHTCAR1", "FRGHTCAR1"},
    {"FrghtCar1L2", "FRGHTCAR2"},
    {"FRGHTCAR2", "FRGHTCAR2"},
    {"FrghtCar1L3", "FRGHTCAR3"},
    {"FRGHTCAR3", "FRGHTCAR3"},
    {"HngrSmAm1", "HNGRSMAM"},
    {"TrnBldg1", "TRNBLDG1"},
    {"TrnBldg2", "TRNBLDG2"},
    {"TrnBldg3", "TRNBLDG3"},
    {"TrnBldg4", "TRNBLDG4"},
    {"Wpntrprt1L1", "WPNTRPRT1"},
    {"WPNTRPT1", "WPNTRPRT1"},
    {"Wpntrprt2", "WPNTRPRT2"},
    {"WPNTRPT2", "WPNTRPRT2"},
    {"TrksStrtL1", "TRKSSTRT"},
    {"TRKSSTRT", "TRKSSTRT"},
    {"TrksCrvdL1", "TRKSCRVD"},
    {"TRKSCRVD", "TRKSCRVD"},
    {"TRAINYD", "TRAINYD"},
    {"SmTentAm1", "SMTENTAM"},
    {"SmAmBrcks1", "SMAMBRKS"},
    {"RailStnL1", "RAILSTN"},
    {"RAILSTN", "RAILSTN"},
    {"RadioTwrAm1", "RADIOTWRAM"},
    {"OpHqAm1", "OPHQAM"},
    {"LgTentAm1", "LGTENTAM"},
};

}  // namespace

// Returns a pointer to a string literal of the table, which stays valid for the whole run and must
// not be freed; null means the word is unknown.
const char* BuildingTypeForWord(const char* word) {
  for (const BuildingWord& w : kBuildingWords)
    if (strcasecmp(w.word, word) == 0) return w.typeName;
  return nullptr;
}

// Returns true when the input ends between entries and false when it ends inside one or before the
// header. Records completed before the cut stay in the output, and the unfinished one is not
// added.
bool BuildingsParse(TokenFile* f, int terrainDetail, std::vector<BuildingRecord>* out, WorldDataProblems* problems) {
  // Settings outside 0..4 are held to the nearest limit.
  int limit = BuildingLimits[std::clamp(terrainDetail, 0, 4)];
  char token[kTokenSize], t[kTokenSize];
  auto next = [&](char* s) { return TokenFileNextToken(f, s) == 1; };
  if (!next(token)) return false;  // header
  // A file with nothing after its header is valid and yields no buildings.
  if (!next(token)) return true;
  bool haveTown = false;
  char town[kTownNameSize] = {};
  // The side lives outside the loop because an unknown side word keeps the last one, even across
  // towns; until a valid word is seen it is 0. The record number counts building lines, skipped
  // ones included, but not town lines.
  int count = 0, side = 0, record = 0;
  static const char* const kFloatNames[5] = {"offset x", "offset z", "heading", "size", "damage"};
  for (;;) {
    if (strcasecmp(token, ".CityName") == 0) {
      if (!next(t)) return false;
      std::strncpy(town, t, sizeof town - 1);  // town names are cut to fit their field
      town[sizeof town - 1] = 0;
      haveTown = true;
      // The limit applies per town heading, so the count starts again here even if the same name
      // appears twice.
      count = 0;
      // Two more tokens follow the town name; they are read and dropped so that the next token
      // starts a new entry.
      if (!next(t) || !next(t)) return false;
      if (!next(token)) return true;
      continue;
    }
    record++;
    std::string word = token;
    const char* type = BuildingTypeForWord(token);
    // The line is not abandoned here: its remaining eight tokens (side, two tiles, five numbers)
    // must still be consumed, or the next entry would start in the middle of this one.
    if (!type) WorldDataProblem(problems, record, word, "no building has this word: the line is skipped");
    else if (!haveTown) WorldDataProblem(problems, record, word, "the line comes before any .CityName: it is skipped");
    char sideWord[kTokenSize];
    if (!next(sideWord)) return false;
    if (strcasecmp(sideWord, "AXIS") == 0) side = 2;
    else if (strcasecmp(sideWord, "ALLIED") == 0) side = 1;
    else WorldDataProblem(problems, record, word, "side word \"%s\" (the previous side stays)", sideWord);
    BuildingRecord r;
    r.side = side;
    int ints[2];
    float floats[5];
    for (int i = 0; i < 2; i++) {
      if (!next(t)) return false;
      if (!WorldDataInt(t, &ints[i]))
        WorldDataProblem(problems, record, word, "tile %s \"%s\" is not a whole number", i ? "z" : "x", t);
    }
    if (!TerrainTileExists(ints[0], ints[1]))
      WorldDataProblem(problems, record, word, "tile (%d, %d) lies outside the tile grid", ints[0], ints[1]);
    // Infinity and NaN can pass as numbers, so they are tested apart; one such value would
    // otherwise spread into the position, heading or size of the structure.
    bool finite = true;
    for (int i = 0; i < 5; i++) {
      if (!next(t)) return false;
      if (!WorldDataFloat(t, &floats[i]))
        WorldDataProblem(problems, record, word, "%s \"%s\" is not a number", kFloatNames[i], t);
      else if (!std::isfinite(floats[i]))
        WorldDataProblem(problems, record, word, "%s is not a finite number: the building is left out", kFloatNames[i]),
            finite = false;
    }
    // The next entry's first token is read before this record is stored, and the result is acted
    // on only afterwards, so the last building of the file is kept.
    bool more = next(token);
    // A line before any town, or whose first word is no building word, is read and skipped.
    if (type && haveTown && count <= limit && finite) {
      r.typeName = type;
      r.town = town;
      r.tileX = ints[0], r.tileZ = ints[1];
      r.offsetX = floats[0], r.offsetZ = floats[1], r.heading = floats[2], r.size = floats[3], r.damage = floats[4];
      out->push_back(r);
      // Only stored buildings count towards the town's limit; skipped lines use up none of it.
      count++;
    }
    if (!more) return true;
  }
}

// Leaves the output untouched when no row has the subtype, so the caller must fill it beforehand;
// a new Structure starts with zeros.
void BuildingGetExtents(uint32_t subtype, float out[3]) {
  for (const TypeNameRow& row : TypeNameTable)
    if (row.subtype == subtype) {
      for (int i = 0; i < 3; i++) out[i] = row.extents[i];
      return;
    }
}

void BuildingsLoad() {
  TokenFile f;
  TokenFileInit(&f, 0);
  std::vector<BuildingRecord> records;
  WorldDataProblems problems;
  // If the file does not open, the record list stays empty and the report and clean-up below still
  // run.
  if (TokenFileOpen(&f, "demobuildings.dat", 0)) {
    // A cut-off file is only noted as a problem: the records read before the cut are still built.
    if (!BuildingsParse(&f, ConfigValues.terrainDetail, &records, &problems))
      problems.push_back("the last line is cut short");
    TokenFileClose(&f);
  }
  WorldDataReport("demobuildings.dat", problems);
  TokenFileDestroy(&f);
  for (const BuildingRecord& r : records) {
    EntityType* type = EntityTypeGet(r.typeName.c_str());
    // A type name without an entity type drops the building before a pool block is taken, so there
    // is nothing to release.
    if (!type) continue;
    auto* s = EntityNew<Structure>();
    s->type = type;
    WorldUp.EntitySetupVisual(s, 0);
    s->tileX = static_cast<uint8_t>(r.tileX);
    s->tileZ = static_cast<uint8_t>(r.tileZ);
    s->damagePercent = r.damage;
    s->damage2[0] = s->damage2[1] = 0;
    s->position[0] = TileOffset(r.tileX, r.offsetX);
    s->position[2] = TileOffset(r.tileZ, r.offsetZ);
    // The height comes after x and z because the terrain look-up reads them from the same position
    // array.
    s->position[1] = TerrainHeightAt(s->position, nullptr);
    // Buildings face the opposite way from the file's angle.
    s->attitude[0] = r.heading * (1.0f / 360.0f) * 2.0f * 3.14159265f + 3.14159265f;
    s->attitude[1] = s->attitude[2] = 0;
    s->scale = r.size;
    BuildingGetExtents(type->subtype, s->extents);
    s->side = r.side;
    std::strncpy(s->city, r.town.c_str(), sizeof s->city - 1);
    s->city[sizeof s->city - 1] = 0;
    // The flag must be set before EntityAdd, so that the entity is already marked as a fixture
    // when it is listed.
    s->flags |= kEntityKeep;
    EntityAdd(s, 1, -1);
  }
}
