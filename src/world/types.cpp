// The entity type database.
#include "world/types.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "app/mem.h"
#include "app/token.h"
#include "world/entity.h"
#include "world/events.h"

namespace {

EntityType* CacheHead;

bool Same(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

// Copies at most size - 1 characters and terminates.
void CopyBounded(char* out, size_t size, const char* in) {
  size_t n = strnlen(in, size - 1);
  std::memcpy(out, in, n);
  out[n] = 0;
}

int32_t ParseInt(const char* token) {
  long v = std::strtol(token, nullptr, 10);
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

// "%f": a token that does not start with a number leaves the value as it was.
void ParseFloat(const char* token, float* out) {
  char* end;
  float v = std::strtof(token, &end);
  if (end != token) *out = v;
}

struct Tokens {
  TokenFile* file;
  char token[kTokenSize];
  const char* name = "(text)";  // the file's name, for what is said about it
  bool Next() { return TokenFileNextToken(file, token, sizeof token) >= 0; }
  // Reads n values of the keyword into out[0..n); false at the end of the file. A value that
  // is not a finite number is said with the file and the keyword (the record keeps it, and
  // the flight and driving models refuse the type).
  bool Floats(float* out, int n, const char* keyword) {
    for (int i = 0; i < n; i++) {
      if (!Next()) return false;
      ParseFloat(token, &out[i]);
      if (!std::isfinite(out[i]))
        std::fprintf(stderr, "%s: %s value %d \"%s\" is not a finite number\n", name, keyword, i + 1, token);
    }
    return true;
  }
};

void ReadFlightModel(Tokens& t, FlightModelData* fm) {
  struct Key {
    const char* word;
    float* dest;
    int count;    // values read
    int mode;     // 0 stored as read; 1 only values 36..47; 2 one value into 12; 3 scaled
  };
  const Key keys[] = {
      {".CX", &fm->CX[0][0], 60, 0},      {".CZ", &fm->CZ[0][0], 60, 0},        {".CM", &fm->CM[0][0], 60, 0},
      {".CxFlap", &fm->CxFlap[0][0], 72, 0}, {".CzFlap", &fm->CzFlap[0][0], 72, 0},
      {".CLB", &fm->CLB[0][0], 84, 0},    {".CLda", &fm->CLda[0][0], 84, 0},    {".CLrdr", &fm->CLrdr[0][0], 84, 0},
      {".CNB", &fm->CNB[0][0], 84, 0},    {".CNda", &fm->CNda[0][0], 84, 0},    {".CNrdr", &fm->CNrdr[0][0], 84, 0},
      {".CYR", fm->CYR, 84, 1},           {".CYP", fm->CYP, 84, 1},             {".CNP", fm->CNP, 84, 1},
      {".CNR", fm->CNR, 84, 1},           {".CLR", fm->CLR, 84, 1},
      {".Czq", fm->Czq, 12, 0},           {".CXq", fm->CXq, 12, 0},
      {".CMq", fm->CMq, 1, 2},            {".CLP", fm->CLP, 1, 2},
      {".S", &fm->S, 1, 0},               {".b", &fm->b, 1, 0},                 {".maxRPM", &fm->maxRPM, 1, 0},
      {".propD", &fm->propD, 1, 0},       {".cBar", &fm->cBar, 1, 0},           {".weight", &fm->weight, 1, 0},
      {".CYB", &fm->CYB, 1, 0},           {".CYdr", &fm->CYdr, 1, 0},           {".Ixx", &fm->Ixx, 1, 0},
      {".Iyy", &fm->Iyy, 1, 0},           {".Izz", &fm->Izz, 1, 0},             {".Iprop", &fm->Iprop, 1, 0},
      {".VStabCN", &fm->VStabCN, 1, 0},   {".VStabCL", &fm->VStabCL, 1, 0},
      {".AIL", fm->AIL, 2, 3},            {".ELV", fm->ELV, 2, 3},              {".RUD", fm->RUD, 2, 3},
      {".engine", &fm->engine[0][0], 12, 0}, {".prop", &fm->prop[0][0], 22, 0}, {".Cdamp", fm->Cdamp, 9, 0},
  };
  while (t.Next()) {
    const Key* key = nullptr;
    for (const Key& k : keys)
      if (Same(t.token, k.word)) key = &k;
    if (!key) continue;
    switch (key->mode) {
      case 0:
        if (!t.Floats(key->dest, key->count, key->word)) return;
        break;
      case 1: {
        float rows[84];
        std::memcpy(rows + 36, key->dest, 12 * sizeof(float));
        if (!t.Floats(rows, 84, key->word)) return;
        std::memcpy(key->dest, rows + 36, 12 * sizeof(float));
        break;
      }
      case 2: {
        float v = key->dest[0];
        if (!t.Floats(&v, 1, key->word)) return;
        for (int i = 0; i < 12; i++) key->dest[i] = v;
        break;
      }
      case 3:
        for (int i = 0; i < 2; i++) {
          float v = key->dest[i] / 0.44843048f;
          if (!t.Floats(&v, 1, key->word)) return;
          key->dest[i] = v * 0.44843048f;
        }
        break;
    }
  }
}

void ReadVehicle(Tokens& t, VehicleTypeParams* p) {
  struct Key {
    const char* word;
    float* dest;
  };
  const Key keys[] = {{".gasScaleFactor", &p->gasScaleFactor}, {".maxTurnRate", &p->maxTurnRate},
                      {".maxAccel", &p->maxAccel},             {".mass", &p->mass},
                      {".turnTightness", &p->turnTightness},   {".bumpyFactor", &p->bumpyFactor},
                      {".momentOfInertia", &p->momentOfInertia}};
  while (t.Next())
    for (const Key& k : keys)
      if (Same(t.token, k.word)) {
        if (!t.Floats(k.dest, 1, k.word)) return;
        break;
      }
}

template <class Fn>
void ReadParameterFile(const char* name, Fn read) {
  if (!name[0]) return;
  TokenFile f;
  TokenFileInit(&f, 0);
  if (TokenFileOpen(&f, name, 0)) {
    Tokens t{&f, {}, name};
    read(t);
    TokenFileClose(&f);
  }
  TokenFileDestroy(&f);
}

const TypeNameRow* RowByName(const char* name) {
  for (const TypeNameRow& row : TypeNameTable) {
    if (row.classWord == 0) break;
    if (Same(row.name, name)) return &row;
  }
  return nullptr;
}

// Finds the row of the name (the current token is the second of the file at the start) and
// builds the record from it; null when the name or its class is unknown.
EntityType* ReadRow(Tokens& t, const char* name, bool readParameterFiles) {
  if (!t.Next() || !t.Next()) return nullptr;
  while (!Same(t.token, name)) {
    do {
      if (!t.Next()) return nullptr;
    } while (!Same(t.token, "Type"));
    if (!t.Next()) return nullptr;
  }
  const TypeNameRow* row = RowByName(t.token);
  uint32_t cls = row ? row->classWord : 0, subtype = row ? row->subtype : 0;

  TypeNeededEvent needed;
  needed.classWord = cls;
  needed.subtype = subtype;
  CopyBounded(needed.name, sizeof needed.name, name);
  unsigned char payload[kTypeNeededSize];
  EncodeTypeNeeded(needed, payload);
  EventPost(kTypeNeededSize, kEventTypeNeeded, payload, kEventLocal);
  if (!cls) return nullptr;

  // Records start zeroed: values that the row or the parameter file do not give read as 0.
  size_t bytes = cls == 0x1000 ? sizeof(AircraftType) : cls == 0x3000 ? sizeof(VehicleType) : sizeof(EntityType);
  auto* type = static_cast<EntityType*>(PoolAlloc(PoolSimNoFree, bytes, 1));
  type->classWord = cls;
  type->subtype = subtype;
  CopyBounded(type->name, sizeof type->name, name);
  if (cls == 0x6000) return type;

  // Columns after the name; each class takes what it needs (0 = read and ignored).
  enum { Skip, Short, A, Model, D, B, E, Data, C, BFloat };
  static const int aircraft[] = {Short, A, Model, D, B, E, Data, C, Skip};
  static const int vehicle[] = {Short, A, Model, Skip, Skip, Skip, Data, C, Skip};
  static const int store[] = {Short, A, Model, Skip, Skip, E, Skip, D, Skip};
  static const int round[] = {Short, Skip, Model, Skip, Skip, Skip, Skip, D, Skip, BFloat, C};
  static const int other[] = {Short, Skip, Model, Skip, Skip, Skip, Skip, Skip, Skip, Skip, Skip};
  const int* columns = other;
  int count = 11;
  if (cls == 0x1000) columns = aircraft, count = 9;
  if (cls == 0x3000) columns = vehicle, count = 9;
  if (cls == 0x5000) columns = store, count = 9;
  if (cls == 0x7000) columns = round, count = 11;
  for (int i = 0; i < count && t.Next(); i++) {
    switch (columns[i]) {
      // Eight characters at most, and terminated, so that no reader runs past the field.
      case Short: CopyBounded(type->shortName, sizeof type->shortName, t.token); break;
      case A: type->valueA = ParseInt(t.token); break;
      case Model: CopyBounded(type->modelName, sizeof type->modelName, t.token); break;
      case D: type->valueD = ParseInt(t.token); break;
      case B: type->valueB.i = ParseInt(t.token); break;
      case E: type->valueE = ParseInt(t.token); break;
      case Data: CopyBounded(type->dataFile, sizeof type->dataFile, t.token); break;
      case C: type->valueC = ParseInt(t.token); break;
      case BFloat: ParseFloat(t.token, &type->valueB.f); break;
      default: break;
    }
  }
  if (readParameterFiles && cls == 0x1000)
    ReadParameterFile(type->dataFile, [&](Tokens& p) { ReadFlightModel(p, &static_cast<AircraftType*>(type)->fm); });
  if (readParameterFiles && cls == 0x3000)
    ReadParameterFile(type->dataFile, [&](Tokens& p) { ReadVehicle(p, &static_cast<VehicleType*>(type)->params); });
  return type;
}

void TableTokenizer(TokenFile* f) {
  TokenizerAddWhitespace(&f->tokenizer, ',');
  TokenizerAddWhitespace(&f->tokenizer, '=');
}

}  // namespace

EntityType* EntityTypeGet(const char* requested) {
  if (!requested) return nullptr;
  // The caller's name is not rewritten: the alias is resolved on a copy.
  char name[32];
  CopyBounded(name, sizeof name, requested);
  if (Same(name, "ME109")) std::strcpy(name, "BF109");
  EntityType* last = nullptr;
  for (EntityType* t = CacheHead; t; t = t->next) {
    if (Same(t->name, name)) return t;
    last = t;
  }
  TokenFile f;
  TokenFileInit(&f, 0);
  TableTokenizer(&f);
  EntityType* type = nullptr;
  if (TokenFileOpen(&f, kEntityTableName, 0)) {
    Tokens t{&f, {}, kEntityTableName};
    type = ReadRow(t, name, true);
    TokenFileClose(&f);
  }
  TokenFileDestroy(&f);
  if (!type) return nullptr;
  if (last)
    last->next = type;
  else
    CacheHead = type;
  return type;
}

EntityType* EntityTypeGetByCodes(uint32_t classWord, uint32_t subtype) {
  for (const TypeNameRow& row : TypeNameTable) {
    if (row.classWord == 0) break;
    if (row.classWord == classWord && row.subtype == subtype) return EntityTypeGet(row.name);
  }
  return nullptr;
}

int EntityTypeLookupCodes(const char* name, uint32_t* classWord, uint32_t* subtype) {
  const TypeNameRow* row = name ? RowByName(name) : nullptr;
  if (!row) return 0;
  *classWord = row->classWord;
  *subtype = row->subtype;
  return 1;
}

const char* EntityTypeStaticRecord(const Entity* entity) {
  if (!entity || !entity->type) return nullptr;
  for (const TypeNameRow& row : TypeNameTable) {
    if (row.classWord == 0) break;
    if (row.classWord == entity->type->classWord && row.subtype == entity->type->subtype) return row.displayName;
  }
  return nullptr;
}

void EntityTypeCacheReset() { CacheHead = nullptr; }

namespace {
// Runs a reader over a copy of the text adopted by a token file.
template <class Fn>
void OverText(const char* text, uint32_t size, bool table, Fn read) {
  TokenFile f;
  TokenFileInit(&f, 0);
  if (table) TableTokenizer(&f);
  // The terminator is counted in 64 bits: a size of 2^32 - 1 would wrap to nothing.
  auto* image = static_cast<char*>(PoolAlloc(PoolFILM, size_t{size} + 1, 0));
  std::memcpy(image, text, size);
  image[size] = 0;
  if (TokenFileAdoptImage(&f, image, size)) {
    Tokens t{&f, {}};
    read(t);
    TokenFileClose(&f);
  } else {
    PoolFree(image);
  }
  TokenFileDestroy(&f);
}
}  // namespace

void FlightModelParse(const char* text, uint32_t size, FlightModelData* out) {
  OverText(text, size, false, [&](Tokens& t) { ReadFlightModel(t, out); });
}

void VehicleParamsParse(const char* text, uint32_t size, VehicleTypeParams* out) {
  OverText(text, size, false, [&](Tokens& t) { ReadVehicle(t, out); });
}

EntityType* EntityTableParse(const char* text, uint32_t size, const char* name) {
  char wanted[32];
  CopyBounded(wanted, sizeof wanted, name);
  EntityType* type = nullptr;
  OverText(text, size, true, [&](Tokens& t) { type = ReadRow(t, wanted, false); });
  return type;
}
