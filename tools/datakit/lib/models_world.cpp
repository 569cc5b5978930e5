// Data kit: a model for every kind the entity table names, and the fixed models and textures
// that the flight view loads by name (shadows, damaged models, the shell case, tracers, flak
// frames, blasts, gunsight and propeller discs). Simple shapes of ours, with the node names
// that the part services and the kind callbacks look for.
#include "datakit/lib/models_world.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "datakit/lib/models_aircraft.h"
#include "datakit/lib/textures.h"
#include "world/types.h"

namespace datakit {

namespace {

using Verts = std::vector<ModelVertexDesc>;
using Tris = std::vector<uint16_t>;

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A node owning one box, its corners relative to the node.
int BoxNode(ModelDesc& m, const std::string& name, int parent, const float offset[3], float x0, float y0, float z0,
            float x1, float y1, float z1, uint8_t texture = 0) {
  Verts v;
  Tris t;
  AddBox(v, t, x0, y0, z0, x1, y1, z1);
  return m.AddNode(name, parent, offset, v, t, {texture});
}

int GroupNode(ModelDesc& m, const std::string& name, int parent, const float offset[3]) {
  return m.AddNode(name, parent, offset, {}, {}, {});
}

// What sets a vehicle kind's model apart: the group its gun turns with, its flame points, a
// part shown only once damaged, a cockpit part.
struct VehicleShape {
  const char* aimGroup;       // the group turned by the gun's yaw
  bool quadFlames;            // four flame points (left and right, top and bottom)
  bool sideFlames;            // flame points at the left and right top beside the centre one
  bool damagePart;            // a part with the damage bit
  bool cockpit;
};

VehicleShape ShapeOf(uint32_t kind) {
  switch (kind) {
    case 0x3009: case 0x301f: case 0x3024: return {"Base_Grp", false, false, true, false};  // flak guns
    case 0x3011: case 0x3012: case 0x3013: case 0x3014: return {"TurretTop_Grp", false, false, true, false};  // artillery
    case 0x3005: case 0x300f: return {"TurretTop_Grp", false, false, false, false};
    case 0x3020: return {"TurretTop_Grp", true, false, false, false};  // quad gun on a turret top
    case 0x300b: return {"Turret_Grp", true, false, false, false};     // quad gun
    case 0x300c: case 0x3021: return {"Turret_Grp", false, true, false, false};  // half-tracks
    case 0x301a: return {"Turret_Grp", false, false, true, true};      // tank destroyer
    default: return {"Turret_Grp", false, false, false, false};
  }
}

// A ground vehicle: hull, the aiming group with the gun group and its gun, the flame points.
ModelDesc Vehicle(float length, const char* texture, const VehicleShape& shape) {
  ModelDesc m;
  m.textures = {texture};
  float w = length * 0.45f, h = length * 0.3f;
  const float zero[3] = {0, 0, 0};
  int root = BoxNode(m, "Hull", -1, zero, -w / 2, 0, -length / 2, w / 2, h, length / 2);
  const float turretAt[3] = {0, h, 0};
  int turret = GroupNode(m, shape.aimGroup, root, turretAt);
  BoxNode(m, "Turret", turret, zero, -w / 3, 0, -w / 3, w / 3, h * 0.6f, w / 3);
  const float gunAt[3] = {0, h * 0.3f, w / 3};
  int gun = GroupNode(m, "Gun_Grp", turret, gunAt);
  BoxNode(m, "Gun", gun, zero, -0.08f, -0.08f, 0, 0.08f, 0.08f, length * 0.4f);
  const float muzzle[3] = {0, 0, length * 0.4f};
  GroupNode(m, "FlmPnt_Ctr", gun, muzzle);
  if (shape.quadFlames || shape.sideFlames) {
    for (int side = 0; side < 2; side++) {
      std::string lr = side ? "Rgt" : "Lft";
      const float top[3] = {side ? -0.3f : 0.3f, 0.15f, length * 0.4f}, bottom[3] = {top[0], -0.15f, top[2]};
      GroupNode(m, "FlmPnt_" + lr + "Top", gun, top);
      if (shape.quadFlames) GroupNode(m, "FlmPnt_" + lr + "Bot", gun, bottom);
    }
  }
  if (shape.damagePart) {
    const float at[3] = {0, h, -length / 3};
    BoxNode(m, "HullDam", root, at, -w / 4, 0, -0.3f, w / 4, 0.4f, 0.3f);
  }
  if (shape.cockpit) {
    const float at[3] = {0, h, length / 4};
    BoxNode(m, "Cockpit", root, at, -w / 4, 0, -0.3f, w / 4, 0.3f, 0.3f);
  }
  return m;
}

// A rocket: the body with the point of its motor flame at the tail.
ModelDesc Rocket() {
  ModelDesc m;
  m.textures = {"kitstore"};
  const float zero[3] = {0, 0, 0}, tail[3] = {0, 0, -0.8f};
  int root = BoxNode(m, "Base", -1, zero, -0.2f, -0.2f, -0.8f, 0.2f, 0.2f, 0.8f);
  GroupNode(m, "RocketFlm", root, tail);
  return m;
}

// A tree: an empty root whose first child is the one mesh the group draw repeats.
ModelDesc Tree(float height) {
  ModelDesc m;
  m.textures = {"grass"};
  const float zero[3] = {0, 0, 0};
  int root = GroupNode(m, "Pine_Grp", -1, zero);
  BoxNode(m, "Pine", root, zero, -height * 0.15f, 0, -height * 0.15f, height * 0.15f, height, height * 0.15f);
  return m;
}

// An animal: the root mesh itself is what the group draw repeats.
ModelDesc Animal(float length) {
  ModelDesc m;
  m.textures = {"grass"};
  const float zero[3] = {0, 0, 0};
  BoxNode(m, "Body", -1, zero, -length * 0.2f, 0, -length / 2, length * 0.2f, length * 0.5f, length / 2);
  return m;
}

// The tree and animal kinds are drawn from model lists whose levels switch by distance.
bool IsGroupKind(uint32_t kind) { return kind == 0x4005 || kind == 0x400d || kind == 0x400e || kind == 0x400f; }

ModelDesc Box(const char* texture, float w, float h, float d, const char* rootName = "Base") {
  ModelDesc m;
  m.textures = {texture};
  const float zero[3] = {0, 0, 0};
  BoxNode(m, rootName, -1, zero, -w / 2, 0, -d / 2, w / 2, h, d / 2);
  return m;
}

// A flat square facing -z, for billboards and the shadows.
ModelDesc Quad(const char* texture, float size, bool flat) {
  ModelDesc m;
  m.textures = {texture};
  float s = size / 2;
  Verts v = flat ? Verts{{-s, 0, -s, 0, 1, 0, 0, 1}, {s, 0, -s, 0, 1, 0, 1, 1}, {s, 0, s, 0, 1, 0, 1, 0}, {-s, 0, s, 0, 1, 0, 0, 0}}
                 : Verts{{-s, -s, 0, 0, 0, -1, 0, 1}, {s, -s, 0, 0, 0, -1, 1, 1}, {s, s, 0, 0, 0, -1, 1, 0}, {-s, s, 0, 0, 0, -1, 0, 0}};
  m.AddNode("Base", -1, nullptr, v, {0, 2, 1, 0, 3, 2}, {0});
  return m;
}

// The model of one row of the static type table, by its class.
ModelDesc ForType(const TypeNameRow& row) {
  switch (row.classWord) {
    case 0x1000:
      return AircraftModel(row.subtype);
    case 0x3000:
      if (row.subtype == 0x301d || row.subtype == 0x3025) return Box("kitvehicle", 0.6f, 1.8f, 0.4f);
      if (row.subtype == 0x3003) return Box("road", 30, 0.2f, 800);
      return Vehicle(6.0f, "kitvehicle", ShapeOf(row.subtype));
    case 0x2000: {
      float w = std::max(row.extents[0], 4.0f), h = std::max(row.extents[1], 3.0f), d = std::max(row.extents[2], 4.0f);
      return Box("wall", w, h, d);
    }
    case 0x4000:
      if (std::string(row.name).find("FRAG") != std::string::npos) return AircraftFragmentModel();
      if (row.subtype == 0x4000) return Quad("flak04", 14.5f, false);
      if (row.subtype == 0x4005) return Tree(12.0f);
      if (IsGroupKind(row.subtype)) return Animal(1.8f);
      return Box("grass", 2, 2, 2);
    case 0x5000:
      if (row.subtype == 0x5007 || row.subtype == 0x5008) return Rocket();
      return Box("kitstore", 0.4f, 0.4f, 1.6f);
    case 0x7000:
      return Box("kitstore", 0.05f, 0.05f, 0.2f);
    case 0x8000:
      return Quad("kitmark", 2.0f, false);
    default:
      return Box("kitstore", 1, 1, 1);
  }
}

const char* const kShadowModels[] = {"P51D.q5d",  "P51D2.q5d",  "P38D.q5d",   "P38D2.q5d",     "P47D.q5d",
                                     "P47D2.q5d", "ME109D.q5d", "ME109D2.q5d", "ME262D.q5d",   "ME262D2.q5d",
                                     "FW190D.q5d", "FW190D2.q5d", "B24D.q5d",   "AR234D.q5d",    "HE111D.q5d",
                                     "JU88D.q5d", "B17D.q5d",   "B26D.q5d",    "spitfired.q5d", "spitd2.q5d",
                                     "C47D.q5d",  "Bombshadow_1.Q5D"};

const char* const kDamagedModels[] = {
    "DAMKINGTIGERL1.q5d", "DAMPANZERL1.q5d",    "DAMPANTHERl1.q5d",    "DAMPZKB1L1.q5d",      "shermanm4a3d_1.q5d",
    "stuartd_1.q5d",      "DAMALLIEDFLAKl1.q5d", "gmc1D_1.q5d",        "DAMM3l1.q5d",         "RocketLaunchD_1.q5d",
    "hellcatd_1.q5d",     "DAMSTUG3l1.q5d",     "DAMUS105MMl1.q5d",    "DAMUS150MMl1.q5d",    "DAMAXIS105MMl1.q5d",
    "DAMAXIS150MMl1.q5d", "motorcycleD_1.q5d",  "wespeD_1.q5d",        "M40D_1.q5d",          "wreckerD_1.q5d",
    "kubelwagond_1.q5d",  "DAMJAGPANZERL1.q5d", "opelblitzd_1.q5d",    "gmcsmallD_1.q5d",     "DAMAXISFLAKl1.q5d",
    "damwhirlwind.q5d",   "damkettenl1.q5d",    "damhorsewagonl1.q5d", "FLAKTOWERL1.q5d",     "usarocket2.q5d",
    "grmrocket2.q5d"};

}  // namespace

std::vector<std::pair<std::string, ModelDesc>> WorldModels() {
  std::vector<std::pair<std::string, ModelDesc>> out;
  std::set<std::string> taken;
  for (const auto& [name, desc] : SampleModels()) taken.insert(Lower(name));
  auto add = [&](const std::string& name, ModelDesc desc) {
    if (taken.insert(Lower(name)).second) out.emplace_back(name, std::move(desc));
  };
  for (const TypeNameRow& row : TypeNameTable) {
    if (!row.classWord) break;
    if (row.classWord == 0x6000) continue;
    add(Lower(row.name) + ".q5d", ForType(row));
    if (IsGroupKind(row.subtype)) add(Lower(row.name) + "_lo.q5d", ForType(row));
  }
  for (const char* name : kShadowModels) add(name, Quad("kitshadow", 10.0f, true));
  for (const char* name : kDamagedModels) add(name, Box("kitwreck", 3.0f, 1.2f, 5.0f));
  add("bulletcase.q5d", Box("P1Common-64", 0.02f, 0.02f, 0.06f, "BulletCase"));
  return out;
}

std::string WorldModelFileName(const char* typeName, uint32_t subtype) {
  return Lower(typeName) + (IsGroupKind(subtype) ? ".LST" : ".q5d");
}

std::vector<std::pair<std::string, std::string>> WorldModelLists() {
  std::vector<std::pair<std::string, std::string>> out;
  for (const TypeNameRow& row : TypeNameTable) {
    if (!row.classWord) break;
    if (!IsGroupKind(row.subtype) || row.classWord != 0x4000) continue;
    std::string name = Lower(row.name);
    // Two levels, the switch sizes being distances: the first up to 400 m, the second to 1500 m.
    out.emplace_back(WorldModelFileName(row.name, row.subtype), "2\n" + name + ".q5d 400\n" + name + "_lo.q5d 1500\n");
  }
  return out;
}

void WriteEntityModels(const fs::path& folder) {
  for (const auto& set : {SampleModels(), WorldModels()})
    for (const auto& [name, desc] : set) {
      std::vector<uint8_t> bytes = EncodeModel(desc);
      WriteFile(folder / name, bytes.data(), bytes.size());
    }
  for (const auto& [name, text] : WorldModelLists()) WriteText(folder / name, text);
}

std::vector<std::string> WorldTextureNames() {
  // The tracers, blasts, propeller discs, gunsight glass and flak frames are written with their
  // alpha maps among the effect textures (vfxtextures.cpp).
  return {"kitaircraft", "kitvehicle", "kitstore", "kitmark", "kitshadow", "kitwreck", "P1Common-64", "Tankblast",
          // the damaged skins that entering a flight loads
          "190-256dam", "p47-256dam", "p47bldam", "p47brdam", "p47tldam", "p47trdam",
          // the infantry's figures, Allied and Axis
          "USTroop", "GermTroop128"};
}

namespace {

void WriteAll(const Layout& l) {
  for (const auto& [name, desc] : WorldModels()) {
    std::vector<uint8_t> bytes = EncodeModel(desc);
    WriteFile(l.data / name, bytes.data(), bytes.size());
  }
  for (const auto& [name, text] : WorldModelLists()) WriteText(l.data / name, text);
  uint32_t shade = 0x405020;
  for (const std::string& name : WorldTextureNames()) {
    Bmp8 texture = MakeTexture(32, false, 0x808080 + shade, 0x606060 + shade);
    WriteBmp8(l.data / (name + ".bmp"), texture);
    shade = (shade * 7 + 0x102030) & 0x3F3F3F;
  }
}

const Registrar reg{Format{
    "worldmodels",
    "the models of every kind of the entity table and the flight view's fixed models and textures",
    WriteAll,
    61,
    [](const fs::path&) { return false; },
    nullptr,
    {},
}};

}  // namespace

}  // namespace datakit
