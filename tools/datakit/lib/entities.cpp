// The entity table and the parameter files: writers, checkers and fuzz seeds.
#include "datakit/lib/entities.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <set>

#include "app/mem.h"
#include "app/res.h"
#include "app/token.h"
#include "datakit/lib/archive.h"
#include "datakit/lib/models_world.h"
#include "world/events.h"
#include "world/types.h"

namespace datakit {
namespace {

std::string Lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Num(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.4f", v);
  return b;
}

struct AircraftFigures {
  const char* name;
  int engines, engineKind;
  double S, b, cBar, weight, propD, maxRPM, power;
  // Parasite drag; 0 takes a single engine's 0.017 or the twins' 0.024. The Bf 109 and the
  // Fw 190 carry more than their wings' size suggests (with 0.017 they ran 670 km/h at sea
  // level, where their real counterparts made under 600); the P-51's 0.018 holds its top speed
  // at 604 km/h at 1000 m with its smaller drag due to lift.
  double cd0 = 0;
  // Drag due to lift as a wing of this span efficiency has it; 0 takes 0.8. The P-51's 1.5 is
  // what its sustained turn needs in this model: with 0.8 it held 2.5 g level at full throttle
  // (35 s a circle), where the P-51D holds 3.5 to 4 g (about 20 s).
  double spanEfficiency = 0;
  // Propeller efficiency by advance ratio 0, 0.2, .. 2.0; null takes the common curve.
  const double* propeller = nullptr;
};

// A constant-speed propeller's efficiency: it keeps near its best from the advance ratios of a
// climb (0.4 to 0.6) on, where the common curve is still rising (the P-51 climbed 12.5 m/s at
// 2000 m on it, the P-51D 16 to 17).
const double kConstantSpeedPropeller[11] = {0.001, 0.45, 0.70, 0.82, 0.84, 0.83, 0.85, 0.86, 0.85, 0.82, 0.78};

// Plausible figures (wing area ft^2, span ft, chord ft, mass slugs, propeller ft, rpm, sea-level
// power of one piston engine in hp; 0 for jets).
const AircraftFigures kAircraft[] = {
    {"P51", 1, 1, 233, 37.0, 6.6, 286, 11.2, 3000, 1490, 0.018, 1.5, kConstantSpeedPropeller},
    {"P47", 1, 3, 300, 40.8, 7.8, 404, 13.0, 2700, 2000},
    {"P38", 2, 1, 328, 52.0, 6.8, 485, 11.5, 3000, 1425},    {"SPITFIRE", 1, 1, 242, 36.8, 6.9, 233, 10.9, 3000, 1470},
    {"BF109", 1, 1, 173, 32.6, 5.6, 210, 9.8, 2800, 1475, 0.026}, {"FW190", 1, 3, 197, 34.5, 6.0, 278, 10.8, 2700, 1700, 0.024},
    {"ME262", 2, 2, 234, 41.0, 6.1, 440, 0, 8700, 0},        {"B17", 4, 3, 1420, 103.8, 14.8, 1710, 11.6, 2500, 1200},
    {"B24", 4, 3, 1048, 110.0, 10.0, 1740, 11.6, 2700, 1200}, {"B26", 2, 3, 659, 71.0, 9.8, 1150, 13.5, 2400, 1900},
    {"C47", 2, 3, 987, 95.0, 11.5, 1010, 11.5, 2700, 1200},  {"AR234", 2, 2, 284, 47.3, 6.3, 650, 0, 8700, 0},
    {"HE111", 2, 1, 942, 74.1, 13.0, 870, 11.5, 2400, 1350}, {"JU88", 2, 1, 586, 65.8, 9.0, 880, 11.0, 2500, 1340},
    {"V1", 1, 2, 55, 17.6, 3.2, 150, 0, 0, 0},
};

const AircraftFigures* FindAircraft(const std::string& kind) {
  for (const auto& a : kAircraft)
    if (Lower(a.name) == Lower(kind)) return &a;
  return nullptr;
}

// Top speed (m/s at full throttle), turn rate, acceleration, turn rate per radian of heading
// error (1/s), mass and bumpiness.
struct VehicleFigures {
  double speed, turnRate, accel, turnGain, mass, bumpy;
};

// Driving figures by kind of vehicle: tanks, wheeled vehicles, guns, soldiers.
VehicleFigures VehicleFor(uint32_t subtype) {
  switch (subtype) {
    case 0x3000: case 0x3002: case 0x3004: case 0x3005: case 0x3006: case 0x3007: case 0x3008: case 0x300e:
    case 0x300f: case 0x3010: case 0x3016: case 0x301a: case 0x3020:
      return {9.0, 0.35, 1.5, 1.0, 40000, 0.05};
    case 0x3001: case 0x300a: case 0x300b: case 0x300c: case 0x300d: case 0x3015: case 0x3018: case 0x3019:
    case 0x301b: case 0x301c: case 0x3021: case 0x3022:
      return {20.0, 0.6, 3.0, 0.8, 4000, 0.15};
    case 0x301d: case 0x3025:
      return {5.0, 2.0, 3.0, 0.5, 80, 0.3};
    case 0x3023:
      return {4.0, 0.5, 1.0, 0.7, 1500, 0.25};
    default:  // guns, towers, the runway: they stand
      return {1.0, 0.2, 0.5, 1.0, 5000, 0.0};
  }
}

std::string Row(const std::vector<std::string>& cells) {
  std::string s;
  for (size_t i = 0; i < cells.size(); i++) s += (i ? "," : "") + cells[i];
  return s + "\r\n";
}

std::string ShortName(const char* name) { return std::string(name).substr(0, 8); }

// Rows of 12 values for coefficient tables: a smooth curve over 12 angle-of-attack steps.
void EnsurePools() {
  if (!MemReady) MemInit();
  if (!PoolFILM) PoolFILM = PoolCreate(PoolFlagSerialize);
  if (!PoolSimNoFree) PoolSimNoFree = PoolCreate(PoolFlagSerialize);
}

std::string FileText(const fs::path& path) {
  auto bytes = ReadFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// Names of the files beside the table and of the members of the archives there, lower case:
// what the game finds under the table's own folder.
std::set<std::string> FilesBeside(const fs::path& table) {
  std::set<std::string> names;
  std::error_code ec;
  fs::path folder = table.has_parent_path() ? table.parent_path() : fs::path(".");
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (!entry.is_regular_file(ec)) continue;
    names.insert(Lower(entry.path().filename().string()));
    if (!HasExtension(entry.path(), ".tzk")) continue;
    std::vector<unsigned char> bytes = ReadFile(entry.path());
    std::vector<ArchiveEntry> members;
    std::string error;
    if (ArchiveReadDirectory(bytes.data(), bytes.size(), bytes.size(), &members, &error) == ArchiveCheck::Ok)
      for (const ArchiveEntry& m : members) names.insert(Lower(m.name));
  }
  return names;
}

bool CheckTable(const fs::path& path, std::string& report) {
  EnsurePools();
  std::string text = FileText(path);
  // Walk the rows with the game's tokenizer rules: "," and "=" separate tokens.
  TokenFile f;
  TokenFileInit(&f, 1);
  TokenizerAddWhitespace(&f.tokenizer, ',');
  TokenizerAddWhitespace(&f.tokenizer, '=');
  if (!TokenFileOpen(&f, path.string().c_str(), 1)) {
    TokenFileDestroy(&f);
    report = "cannot open the file\n";
    return false;
  }
  std::vector<std::string> names;
  char token[kTokenSize];
  bool afterType = false;
  while (TokenFileNextToken(&f, token, sizeof token) >= 0) {
    if (afterType) names.emplace_back(token);
    afterType = std::strcmp(token, "Type") == 0;
  }
  TokenFileDestroy(&f);
  std::string problems;
  std::set<std::string> seen;
  std::map<uint32_t, int> perClass;
  std::set<std::string> models;
  for (const auto& name : names) {
    if (!seen.insert(Lower(name)).second) problems += "row " + name + " appears twice\n";
    EntityType* type = EntityTableParse(text.data(), static_cast<uint32_t>(text.size()), name.c_str());
    if (!type) {
      problems += "row " + name + ": no such kind in the type-name table\n";
      continue;
    }
    perClass[type->classWord]++;
    if (type->classWord != 0x6000 && !type->modelName[0]) problems += "row " + name + ": no model name\n";
    if (type->modelName[0]) models.insert(Lower(type->modelName));
    if ((type->classWord == 0x1000 || type->classWord == 0x3000) && !type->dataFile[0])
      problems += "row " + name + ": no parameter file\n";
    if (type->classWord == 0x1000 && (type->valueD < 1 || type->valueD > 4))
      problems += "row " + name + ": engine count " + std::to_string(type->valueD) + " is not 1 to 4\n";
  }
  report = std::to_string(names.size()) + " rows";
  for (auto [cls, n] : perClass) {
    char b[32];
    std::snprintf(b, sizeof b, ", %d of class 0x%x", n, cls);
    report += b;
  }
  report += "\n" + problems;
  // The model files the rows name that the installation lacks are listed, not refused: the
  // game asks for a model only when an entity of that kind is made.
  std::set<std::string> present = FilesBeside(path);
  std::string missing;
  int absent = 0;
  for (const std::string& m : models)
    if (!present.count(m)) missing += (absent++ % 8 ? ", " : "\n  ") + m;
  report += std::to_string(models.size()) + " model files named, " + std::to_string(models.size() - absent) +
            " of them beside the table";
  report += absent ? "; not found there (" + std::to_string(absent) + "):" + missing + "\n" : "\n";
  return problems.empty() && !names.empty();
}

bool CheckFlightModel(const fs::path& path, std::string& report) {
  EnsurePools();
  std::string text = FileText(path);
  FlightModelData fm;
  float nan = std::numeric_limits<float>::quiet_NaN();
  float* all = reinterpret_cast<float*>(&fm);
  for (size_t i = 0; i < sizeof fm / sizeof(float); i++) all[i] = nan;
  FlightModelParse(text.data(), static_cast<uint32_t>(text.size()), &fm);
  size_t unset = 0;
  for (size_t i = 0; i < sizeof fm / sizeof(float); i++) unset += std::isnan(all[i]);
  report = "S " + Num(fm.S) + ", span " + Num(fm.b) + ", mass " + Num(fm.weight) + ", max rpm " + Num(fm.maxRPM) + "\n";
  if (unset) report += std::to_string(unset) + " values not given by the file\n";
  return unset == 0;
}

bool CheckVehicle(const fs::path& path, std::string& report) {
  EnsurePools();
  std::string text = FileText(path);
  VehicleTypeParams p;
  float nan = std::numeric_limits<float>::quiet_NaN();
  p = {nan, nan, nan, nan, nan, nan, nan};
  VehicleParamsParse(text.data(), static_cast<uint32_t>(text.size()), &p);
  const float* all = &p.gasScaleFactor;
  int unset = 0;
  for (int i = 0; i < 7; i++) unset += std::isnan(all[i]);
  report = "speed factor " + Num(p.gasScaleFactor) + ", mass " + Num(p.mass) + "\n";
  if (unset) report += std::to_string(unset) + " values not given by the file\n";
  return unset == 0;
}

bool IsVehicleFile(const fs::path& path) {
  if (!HasExtension(path, ".dat")) return false;
  try {
    std::string text = FileText(path);
    return text.find(".gasScaleFactor") != std::string::npos;
  } catch (...) {
    return false;
  }
}

// Loose in DATA (where the data patterns mount parameter files) and as members of the
// archive "demo.sqd", which the game mounts at start before its first session.
void WriteEntities(const Layout& layout) {
  for (const auto& [name, text] : EntityDataFiles()) {
    WriteText(layout.data / name, text);
    bool table = name == kEntityTableName;
    AddWorldArchiveMember("demo.sqd", {name, Bytes(text), table && CodecAvailable()});
  }
}

void SeedTable(const fs::path& dir) {
  WriteText(dir / "table.csv", EntityTableText());
  WriteText(dir / "odd.csv", "Type,P51\r\nType,BF109,BF109,1,bf109.q5d\nType=Flight,,Type,NOSUCH,x\nType,50CAL,a,b,c,d,e,f,g,h,i,nan,99999999999\n");
}

void SeedParams(const fs::path& dir) {
  WriteText(dir / "p51.flt", "F" + FlightModelText("P51"));
  WriteText(dir / "tiger.dat", "V" + VehicleFileText("KINGTIGER"));
  WriteText(dir / "short.flt", "F.CX 1 2\n.CMq 0.5 0.6\n.AIL 223 223\n.prop");
}

void SeedNet(const fs::path& dir) {
  // Wire records as a peer would send them: an announcement, damage, chat, and a bad length.
  auto record = [](uint32_t type, const std::vector<unsigned char>& payload) {
    std::vector<unsigned char> out(payload.size() + kWireOverhead);
    EncodeWireRecord(type, static_cast<uint32_t>(payload.size()), payload.data(), out.data());
    return out;
  };
  EntityAnnouncement a;
  a.id = 0x01000005;
  a.classWord = 0x1000;
  a.subtype = 0x1000;
  std::strcpy(a.mpCallSign, "Red Leader");
  std::vector<unsigned char> ann(kAnnouncementSize);
  EncodeAnnouncement(a, ann.data());
  DamageEvent d;
  d.attacker = 0x01000005;
  d.target = 0x00000001;
  d.location = 2;
  d.kind = 4;
  d.amount = 20;
  std::vector<unsigned char> dmg(kDamageSize);
  EncodeDamage(d, dmg.data());
  ChatEvent c;
  c.sender = 0x01000005;
  std::strcpy(c.text, "hello");
  std::vector<unsigned char> chat(kChatSize);
  EncodeChat(c, chat.data());
  std::vector<unsigned char> all;
  for (auto& r : {record(kEventEntityCreated, ann), record(kEventDamage, dmg), record(kEventChat, chat)})
    all.insert(all.end(), r.begin(), r.end());
  WriteFile(dir / "records.bin", all.data(), all.size());
  unsigned char bad[] = {3, 1, 0, 2, 0};
  WriteFile(dir / "bad.bin", bad, sizeof bad);
}

const Registrar tableFormat{Format{
    "entities",
    "the entity table KQ7EntData.csv (DATA)",
    WriteEntities,
    100,
    [](const fs::path& p) { return Lower(p.filename().string()) == "kq7entdata.csv"; },
    CheckTable,
    {{"entity_table", SeedTable}, {"param_files", SeedParams}, {"event_net", SeedNet}},
}};

const Registrar flightFormat{Format{
    "flightmodel",
    "aircraft flight-model files (*.flt, DATA)",
    nullptr,
    100,
    [](const fs::path& p) { return HasExtension(p, ".flt"); },
    CheckFlightModel,
    {},
}};

const Registrar vehicleFormat{Format{
    "vehicle",
    "ground-vehicle parameter files (*.dat holding .gasScaleFactor, DATA)",
    nullptr,
    100,
    IsVehicleFile,
    CheckVehicle,
    {},
}};

}  // namespace

std::string ParameterFileName(const std::string& kind) {
  if (FindAircraft(kind)) return Lower(kind) + ".flt";
  uint32_t cls = 0, subtype = 0;
  if (EntityTypeLookupCodes(kind.c_str(), &cls, &subtype) && cls == 0x3000) return Lower(kind) + ".dat";
  return "";
}

std::string EntityTableText() {
  std::string s = "// Entity table of the sample world: Type, name, then the columns of its class\r\n";
  for (const TypeNameRow& row : TypeNameTable) {
    if (!row.classWord) break;
    std::string name = row.name, model = WorldModelFileName(row.name, row.subtype), shortName = ShortName(row.name);
    switch (row.classWord) {
      case 0x1000: {
        const AircraftFigures* a = FindAircraft(name);
        int engines = a ? a->engines : 1, kind = a ? a->engineKind : 1;
        s += Row({"Type", name, shortName, "1", model, std::to_string(engines), "0", std::to_string(kind),
                  ParameterFileName(name), "0", "0"});
        break;
      }
      case 0x3000:
        s += Row({"Type", name, shortName, "1", model, "0", "0", "0", ParameterFileName(name), "0", "0"});
        break;
      case 0x5000: {
        bool bomb = row.subtype <= 0x5005;
        s += Row({"Type", name, shortName, bomb ? "1" : "0", model, "0", "0", bomb ? "1" : "0", "0", "0", "0"});
        break;
      }
      case 0x7000: {
        static const char* damage[] = {"1.5", "1.0", "2.5", "4.0", "1.2", "3.0"};
        s += Row({"Type", name, shortName, "0", model, "0", "0", "0", "0", "1", "0",
                  damage[(row.subtype & 7) % 6], "1"});
        break;
      }
      case 0x6000:
        s += Row({"Type", name});
        break;
      default:
        s += Row({"Type", name, shortName, "0", model, "0", "0", "0", "0", "0", "0", "0", "0"});
        break;
    }
  }
  return s;
}

namespace {

// A table of rows x columns, one row per line, values by f(row, column).
template <class Fn>
std::string Rows(const char* keyword, int rows, int columns, Fn f) {
  std::string s = std::string(keyword) + "\n";
  for (int r = 0; r < rows; r++) {
    for (int c = 0; c < columns; c++) s += (c ? " " : "") + Num(f(r, c));
    s += "\n";
  }
  return s;
}

std::string Precise(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.8g", v);
  return b;
}

constexpr double kRad = 3.14159265358979 / 180;

// Lift of the wing and elevator by angle of attack and elevator (degrees): rising with the angle
// to the stall at 15 degrees, then falling away.
double Lift(double alpha, double elevator) {
  double cl = alpha <= 15 ? 0.3 + 0.08 * alpha : 1.5 - 0.03 * (alpha - 15);
  if (alpha < -10) cl = 0.3 - 0.8 - 0.03 * (alpha + 10);
  return cl + 0.004 * elevator;
}

// Drag polar: parasite drag, induced drag and the drag of the separated flow past the stall.
double Drag(double cl, double alpha, double cd0, double k, double elevator) {
  double separated = alpha > 14 ? 1.2 * std::pow(std::sin((alpha - 14) * kRad), 2) : 0;
  return cd0 + k * cl * cl + separated + 0.0002 * std::fabs(elevator);
}

}  // namespace

// The flight-model file of an aircraft kind: body-axis coefficient tables (CX forward, CZ down)
// from a lift curve and a drag polar, a stable pitching moment, dihedral, weathercock stability,
// aileron and rudder power, propeller efficiency, engine power falling with altitude, and the
// inertia coefficients of the moment equations from the moments of inertia.
std::string FlightModelText(const std::string& kind) {
  const AircraftFigures* a = FindAircraft(kind);
  if (!a) return "";
  double w = a->weight, b = a->b, S = a->S;
  bool bomber = a->engines > 1;
  double cd0 = a->cd0 > 0 ? a->cd0 : bomber ? 0.024 : 0.017;
  double k = 1 / (3.14159265358979 * (a->spanEfficiency > 0 ? a->spanEfficiency : 0.8) * b * b / S);
  std::string s = "// Flight model of " + std::string(a->name) + "\n";
  s += ".S " + Num(S) + "\n.b " + Num(b) + "\n.cBar " + Num(a->cBar) + "\n.weight " + Num(w) + "\n";
  s += ".propD " + Num(a->propD) + "\n.maxRPM " + Num(a->maxRPM) + "\n";
  static const double common[11] = {0.001, 0.45, 0.62, 0.72, 0.79, 0.83, 0.85, 0.86, 0.85, 0.82, 0.78};
  const double* eta = a->propeller ? a->propeller : common;
  s += Rows(".prop", 2, 11, [&](int r, int c) { return r == 0 ? 0.2 * c : eta[c]; });
  static const double altitude[6] = {0, 5000, 10000, 15000, 20000, 30000};
  static const double lapse[6] = {1.0, 1.0, 0.97, 0.92, 0.82, 0.55};
  double power = a->power > 0 ? a->power : 1000;
  s += Rows(".engine", 2, 6, [&](int r, int c) { return r == 0 ? altitude[c] : power * lapse[c]; });
  // Columns by angle of attack -10 .. 45 (5j - 10); rows by elevator -24 .. 24 (12i - 24).
  auto cx = [&](double alpha, double cl, double cd) { return -cd * std::cos(alpha * kRad) + cl * std::sin(alpha * kRad); };
  auto cz = [&](double alpha, double cl, double cd) { return -cl * std::cos(alpha * kRad) - cd * std::sin(alpha * kRad); };
  auto axes = [&](double alpha, double elevator, bool axial) {
    double cl = Lift(alpha, elevator), cd = Drag(cl, alpha, cd0, k, elevator);
    return axial ? cx(alpha, cl, cd) : cz(alpha, cl, cd);
  };
  // The flight model reads the columns by straight lines between them. Along the body axis the
  // lift's share (cl sin alpha) bends with the angle, and a straight line between columns 5
  // degrees apart lies above it: at the trims of fast flight (-3 to 0 degrees) the fighters
  // lost up to a third of their drag and flew 15 to 30 % above their top speeds. Over the
  // attached flow each axial column gives up the mean of that bend over its two spans, so
  // that the lines keep the drag of each span on average.
  auto polar = [&](int r, int c, bool axial) {
    double alpha = 5.0 * c - 10, elevator = 12.0 * r - 24, v = axes(alpha, elevator, axial);
    if (axial && alpha >= -5 && alpha <= 10)
      v -= (axes(alpha - 5, elevator, true) - 2 * v + axes(alpha + 5, elevator, true)) / 12;
    return v;
  };
  // Flap rows by flap angle 0 .. 83.5 (i / 0.059880238): increments of lift and drag.
  auto flap = [&](int r, int c, bool axial) {
    double alpha = 5.0 * c - 10, angle = r / 0.059880238;
    double dcl = 0.9 * std::sin(std::min(angle, 60.0) * kRad), dcd = 0.1 * std::pow(angle / 40, 2);
    return axial ? cx(alpha, dcl, dcd) : cz(alpha, dcl, dcd);
  };
  s += Rows(".CX", 5, 12, [&](int r, int c) { return polar(r, c, true); });
  s += Rows(".CxFlap", 6, 12, [&](int r, int c) { return flap(r, c, true); });
  s += ".CYB -0.3500\n.CYdr 0.1200\n";
  s += Rows(".CZ", 5, 12, [&](int r, int c) { return polar(r, c, false); });
  s += Rows(".CzFlap", 6, 12, [&](int r, int c) { return flap(r, c, false); });
  // Pitching moment by angle of attack -6 .. 27 (3j - 6): nose down as the angle grows, more so
  // as the wing nears the stall (from 9 degrees) and past it; a trailing-edge-up (negative)
  // elevator raises the nose. Stability and elevator power are a fighter's: the 6 degrees of
  // elevator that the player's load limit leaves at a combat speed of 140 m/s pull 5 g in every
  // fighter, and the 5 left at any higher speed stay under 8 g (0.02 per degree held the P-47,
  // P-38 and Fw 190 to 4.2 to 4.5 g at 140 m/s and the Me 262 to 4.6 g at 190; a weaker
  // elevator against a stiffer nose held the P-51 to 2.6 g at 175), while a slow pull still
  // bleeds the speed to the stall before the wing lets go.
  s += Rows(".CM", 5, 12, [&](int r, int c) {
    double alpha = 3.0 * c - 6, elevator = 12.0 * r - 24;
    return 0.025 - 0.01 * alpha - (alpha > 9 ? 0.03 * (alpha - 9) : 0) - (alpha > 16 ? 0.01 * (alpha - 16) : 0) -
           0.026 * elevator;
  });
  // Rows by sideslip magnitude 0 .. 30 (5i), or by sideslip -30 .. 30 (10i - 30).
  auto highAlpha = [](int c) { return c <= 5 ? 1.0 : 1.0 - 0.08 * (c - 5); };
  s += Rows(".CLB", 7, 12, [&](int r, int c) { return -0.0012 * 5 * r * highAlpha(c); });
  s += Rows(".CLda", 7, 12, [&](int, int c) { return -0.03 * highAlpha(c); });
  s += Rows(".CLrdr", 7, 12, [&](int, int) { return -0.005; });
  s += Rows(".CNB", 7, 12, [&](int r, int c) { return 0.0012 * 5 * r * highAlpha(c); });
  s += Rows(".CNda", 7, 12, [&](int, int) { return 0.002; });
  s += Rows(".CNrdr", 7, 12, [&](int, int c) { return -0.035 * highAlpha(c); });
  s += ".VStabCL 0.0500\n.VStabCN 0.0800\n";
  s += Rows(".CXq", 1, 12, [](int, int) { return 0.0; });
  for (const char* key : {".CYR", ".CYP", ".CNR", ".CNP", ".CLR"}) s += Rows(key, 7, 12, [](int, int) { return 0.1; });
  s += Rows(".Czq", 1, 12, [](int, int) { return -3.5; });
  s += ".CLP -0.4500\n.CMq -12.0000\n";
  // Moments of inertia about the pitch (x), yaw (y) and roll (z) axes, no product of inertia.
  double wb2 = w * b * b, ixx = wb2 * 0.024, iyy = wb2 * 0.042, izz = wb2 * 0.022;
  double c[9] = {(ixx - iyy) / izz, 0, 1 / izz, 0, (iyy - izz) / ixx, 0, 1 / ixx, (izz - ixx) / iyy, 1 / iyy};
  s += ".Cdamp\n";
  for (int i = 0; i < 9; i++) s += (i ? " " : "") + Precise(c[i]);
  s += "\n.Ixx " + Num(ixx) + "\n.Iyy " + Num(iyy) + "\n.Izz " + Num(izz) + "\n";
  s += ".Iprop " + Num(a->propD > 0 ? 0.5 * a->propD * a->propD : 0.0) + "\n";
  s += ".ELV 350 650\n.AIL 300 600\n.RUD 300 600\n";
  return s;
}

std::string VehicleFileText(const std::string& kind) {
  uint32_t cls = 0, subtype = 0;
  if (!EntityTypeLookupCodes(kind.c_str(), &cls, &subtype) || cls != 0x3000) return "";
  VehicleFigures v = VehicleFor(subtype);
  // The drive reads the gas scale factor per throttle unit (full throttle 255) and the turn
  // tightness per steering unit (the AI steers 100 units per radian of heading error): the top
  // speed and the turn gain are written in those units, not as they stand (a tank at 2295 m/s
  // whose heading overshot every frame).
  return "// Driving of " + kind + "\n.gasScaleFactor " + Num(v.speed / 255) + "\n.maxTurnRate " + Num(v.turnRate) +
         "\n.maxAccel " + Num(v.accel) + "\n.turnTightness " + Num(v.turnGain / 100) + "\n.mass " + Num(v.mass) +
         "\n.momentOfInertia " + Num(v.mass * 2.5) + "\n.bumpyFactor " + Num(v.bumpy) + "\n";
}

std::vector<std::pair<std::string, std::string>> EntityDataFiles() {
  std::vector<std::pair<std::string, std::string>> files{{kEntityTableName, EntityTableText()}};
  for (const TypeNameRow& row : TypeNameTable) {
    if (!row.classWord) break;
    if (row.classWord == 0x1000) files.emplace_back(ParameterFileName(row.name), FlightModelText(row.name));
    if (row.classWord == 0x3000) files.emplace_back(ParameterFileName(row.name), VehicleFileText(row.name));
  }
  return files;
}

}  // namespace datakit
