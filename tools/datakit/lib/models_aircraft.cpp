// Data kit: the aircraft models. One builder of simple boxes with the parts every kind names
// (fuselage groups, wings with tips and control surfaces, tail, canopy, pilot, gear with doors,
// struts and wheels, propellers or jet exhausts, guns, hardpoints, flame points, markings),
// and a row per kind for what it has: engines, nose or tail wheel, turrets, bomb bay.
#include "datakit/lib/models_aircraft.h"

#include <cstdio>
#include <string>

namespace datakit {

namespace {

// Builds aircraft as trees of named nodes from one table row per kind. Build lays down the root
// and fuselage, adds the parts the row asks for, then calls Wing for each side and Tail; Wing in
// turn calls Propeller and Gear. Node indexes are handed on as parents, so a parent is made before
// its children, and all nodes collect in the Builder's ModelDesc. Many sizes follow from the span,
// with x to the right, y up and z forward.
enum Engines { kJet = 0, kSingle = 1, kTwin = 2, kFour = 4 };
enum Marks { kNoMarks, kUS, kGerman, kTwinBoom };

struct Shape {
  uint32_t kind;
  float span;
  // For propeller kinds the value equals the number of engines, but the code compares it for
  // equality and never tests bits. kJet gives a pod under each wing, unless flyingBomb is set.
  Engines engines;
  bool noseWheel;
  Marks marks;
  int turrets;  // 0, 1 top, 3 top, ball and tail
  bool bay;
  bool flyingBomb;
};

// The first row also serves as the fallback for a kind not listed and as the base of
// AircraftFragmentModel, so moving it changes both.
const Shape kShapes[] = {
    {0x1000, 11.3f, kSingle, false, kUS, 0, false, false},   {0x1001, 15.8f, kTwin, true, kTwinBoom, 0, false, false},
    {0x1002, 12.4f, kSingle, false, kUS, 0, false, false},   {0x1003, 9.9f, kSingle, false, kGerman, 0, false, false},
    {0x1004, 12.5f, kJet, true, kGerman, 0, false, false},   {0x1005, 10.5f, kSingle, false, kGerman, 0, false, false},
    {0x1006, 33.5f, kFour, true, kNoMarks, 1, true, false},  {0x1007, 14.4f, kJet, true, kNoMarks, 0, true, false},
    {0x1008, 22.6f, kTwin, false, kNoMarks, 0, true, false}, {0x1009, 20.0f, kTwin, false, kNoMarks, 0, true, false},
    {0x100a, 31.6f, kFour, false, kNoMarks, 3, true, false}, {0x100b, 21.6f, kTwin, true, kNoMarks, 0, true, false},
    {0x100c, 11.2f, kSingle, false, kUS, 0, false, false},   {0x100e, 29.0f, kTwin, false, kNoMarks, 0, false, false},
    {0x100f, 5.4f, kJet, false, kNoMarks, 0, false, true},
};

const float kZero[3] = {0, 0, 0};

struct Builder {
  ModelDesc m;
  int Group(const std::string& name, int parent, float x, float y, float z) {
    const float at[3] = {x, y, z};
    return m.AddNode(name, parent, at, {}, {}, {});
  }
  // A node owning a box of half sizes (w, h, d) about its own origin: eight corners whose
  // normals point away from the centre (a kit shape: small files, still lit).
  int Box(const std::string& name, int parent, float x, float y, float z, float w, float h, float d) {
    std::vector<ModelVertexDesc> v;
    // Bits 0, 1 and 2 of the corner number pick the x, y and z side: corner 5 is (+w, -h, +d). The
    // normal component 0.57735 is one over the square root of three, which gives unit length.
    for (int i = 0; i < 8; i++) {
      float sx = (i & 1) ? 1.0f : -1.0f, sy = (i & 2) ? 1.0f : -1.0f, sz = (i & 4) ? 1.0f : -1.0f;
      v.push_back({sx * w, sy * h, sz * d, sx * 0.57735f, sy * 0.57735f, sz * 0.57735f, (i & 1) ? 1.0f : 0.0f,
                   (i & 2) ? 0.0f : 1.0f});
    }
    // Two outward-wound triangles per face, in the order back, front, bottom, top, left, right.
    std::vector<uint16_t> t = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                               2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};
    const float at[3] = {x, y, z};
    return m.AddNode(name, parent, at, v, t, {0});
  }
  // A group of that name holding one small plate (markings).
  int Plate(const std::string& name, int parent, float x, float y, float z, float size) {
    // Callers get the index of this named group, not of the plate node inside it. `size` is half
    // an edge.
    int g = Group(name, parent, x, y, z);
    float r = size;
    std::vector<ModelVertexDesc> v = {{-r, 0, -r, 0, 1, 0, 0, 1}, {r, 0, -r, 0, 1, 0, 1, 1},
                                      {r, 0, r, 0, 1, 0, 1, 0},   {-r, 0, r, 0, 1, 0, 0, 0}};
    m.AddNode("Plate", g, kZero, v, {0, 2, 1, 0, 3, 2}, {0});
    return g;
  }
  // A disc facing forward (the propeller effect), one quad seen from both sides.
  int Disc(const std::string& name, int parent, float radius) {
    float r = radius;
    std::vector<ModelVertexDesc> v = {{-r, -r, 0, 0, 0, 1, 0, 1}, {r, -r, 0, 0, 0, 1, 1, 1},
                                      {r, r, 0, 0, 0, 1, 1, 0},   {-r, r, 0, 0, 0, 1, 0, 0}};
    return m.AddNode(name, parent, kZero, v, {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2}, {0});
  }
};

// `pattern` needs exactly one int conversion: "Kill%02dRgt_Grp" with 7 gives "Kill07Rgt_Grp".
// Results are cut at 47 characters.
std::string Numbered(const char* pattern, int n) {
  char name[48];
  std::snprintf(name, sizeof name, pattern, n);
  return name;
}

// One propeller: static blades, turning blades and the disc with its glare.
void Propeller(Builder& b, int parent, float z, float radius, const std::string& statics, const std::string& blades,
               const std::string& effectGroup, const std::string& disc, const std::string& glare) {
  // Blade boxes have `radius` as half width, so they reach from tip to tip. The disc sits 0.05 and
  // the glare 0.06 ahead of the blades' centre, clear of the static blades' front face at 0.03.
  int s = b.Group(statics, parent, 0, 0, z);
  b.Box("Props", s, 0, 0, 0, radius, 0.08f, 0.03f);
  int t = b.Group(blades, parent, 0, 0, z);
  b.Box("Prop3D", t, 0, 0, 0, radius, 0.06f, 0.02f);
  int e = b.Group(effectGroup, parent, 0, 0, z + 0.05f);
  b.Disc(disc, e, radius);
  b.Group(glare, parent, 0, 0, z + 0.06f);
}

// Bay and doors hang on `parent`, while the leg is a chain of gear, strut and shock groups down to
// the wheel. Turning the strut group therefore carries the wheel along and leaves the doors where
// they are.
void Gear(Builder& b, int parent, const std::string& side, float x, float y, float leg) {
  b.Box("GearMainBay" + side, parent, x, y, 0, 0.2f, 0.05f, 0.4f);
  b.Box("GearMainDoor" + side + "01", parent, x + 0.2f, y, 0, 0.02f, 0.2f, 0.4f);
  b.Box("GearMainDoor" + side + "02", parent, x - 0.2f, y, 0, 0.02f, 0.2f, 0.4f);
  int g = b.Group("GearMain" + side + "_Grp", parent, x, y, 0);
  int strut = b.Group("GearMain" + side + "Strut_Grp", g, 0, 0, 0);
  b.Box("GearMain" + side + "Strut", strut, 0, -leg / 2, 0, 0.05f, leg / 2, 0.05f);
  int shock = b.Group("GearMainShock" + side + "_Grp", strut, 0, -leg, 0);
  b.Box("GearMain" + side + "Wheel", shock, 0, 0, 0, 0.1f, 0.3f, 0.3f);
}

void Wing(Builder& b, int root, const Shape& s, bool right) {
  const std::string lr = right ? "Rgt" : "Lft";
  // x offsets are multiplied by `sign`, so positive factors lie outboard on both sides. `chord`
  // serves as a half depth: span 11.3 gives half 5.65 and chord 1.356, so the wing box runs from
  // about 0.28 to 5.37 across and is 2.71 deep.
  float sign = right ? 1.0f : -1.0f, half = s.span / 2, chord = s.span * 0.12f;
  int wing = b.Group("Wing" + lr + "_Grp", root, sign * half * 0.5f, 0, 0);
  b.Box("Wing" + lr, wing, 0, 0, 0, half * 0.45f, 0.08f, chord);
  b.Box(right ? "WingRootRgt" : "WingRootLft", wing, -sign * half * 0.4f, 0, 0, 0.3f, 0.1f, chord);
  b.Group("WingRoot" + lr + "FlmAft", wing, -sign * half * 0.4f, 0, -chord);
  int tip = b.Group("WingTip" + lr + "_Grp", wing, sign * half * 0.45f, 0, 0);
  b.Box("WingTip" + lr, tip, 0, 0, 0, 0.3f, 0.06f, chord * 0.8f);
  b.Box(right ? "AileronR" : "AileronL", wing, sign * half * 0.25f, 0, -chord, half * 0.15f, 0.04f, 0.15f);
  b.Box(right ? "FlapR" : "FlapL", wing, -sign * half * 0.2f, 0, -chord, half * 0.15f, 0.04f, 0.15f);
  int flaps = b.Group("Flap" + lr + "_Grp", wing, -sign * half * 0.1f, -0.05f, -chord);
  b.Box("Flap" + lr + "02", flaps, 0, 0, 0, half * 0.1f, 0.03f, 0.12f);
  b.Box("Slat" + lr + (s.engines == kJet ? "01" : ""), wing, sign * half * 0.2f, 0, chord, half * 0.15f, 0.03f, 0.1f);
  b.Box("Hpvt" + lr, wing, -sign * half * 0.1f, -0.15f, 0, 0.05f, 0.1f, 0.3f);
  for (int i = 1; i <= 3; i++) b.Group(Numbered(("Rpvt" + lr + "%02d").c_str(), i), wing, sign * i * 0.5f, -0.15f, 0.2f);
  if (s.engines == kSingle)
    for (int i = 1; i <= 3; i++) b.Group(Numbered(("Wing" + lr + "GunExst%02d").c_str(), i), wing, sign * i * 0.3f, 0, chord);
  // The flying bomb is kJet too, but Build places its single engine on the body.
  if (s.engines == kJet && !s.flyingBomb) {
    int pod = b.Box("Engine" + lr, wing, -sign * half * 0.1f, -0.4f, 0.2f, 0.35f, 0.35f, 1.2f);
    b.Group("EngineExst" + lr + "1", pod, 0, 0, -1.3f);
  }
  // Each wing gets one propeller, and kFour adds a second further out, so the two calls of Wing
  // make 2 or 4. The outer set's names follow a different pattern from the inner set's.
  if (s.engines == kTwin || s.engines == kFour) {
    Propeller(b, wing, chord * 1.5f, s.span * 0.06f, "Props" + lr + "_Grp", "Prop3D" + lr + "_Grp",
              "PropEffect" + std::string(right ? "R" : "L") + "_Grp", "PropEffect" + std::string(right ? "R" : "L"),
              "PropGlare" + lr + "01_Grp");
    if (s.engines == kFour) {
      int outer = b.Group("Engine" + lr + "Outer", wing, sign * half * 0.2f, 0, 0);
      Propeller(b, outer, chord * 1.5f, s.span * 0.05f, "Props" + lr + "02_Grp", "Prop3D" + lr + "2_Grp",
                "PropEffect" + lr + "2_Grp", "PropEffect" + lr + "2", "PropGlare" + lr + "02_Grp");
    }
  }
  if (!s.flyingBomb) Gear(b, wing, lr, -sign * half * 0.2f, -0.1f, 1.0f + s.span * 0.03f);
  if (s.marks == kUS || s.marks == kGerman) {
    const char* nation = s.marks == kUS ? "US" : "GE";
    // The ten plates share one spot at y 0.09, just above the wing box's top at 0.08, so they do
    // not lie in its surface.
    for (int i = 1; i <= 10; i++)
      b.Plate(Numbered(("mark_" + std::string(nation) + "%02d_" + lr + "_Grp").c_str(), i), wing, sign * half * 0.2f,
              0.09f, 0, 0.3f);
  }
  // Here each wing gets both name series, 20 plates a side instead of 10.
  if (s.marks == kTwinBoom)
    for (const char* boom : {"Lftmark", "Rgtmark"})
      for (int i = 1; i <= 10; i++)
        b.Plate(Numbered((std::string(boom) + "_US%02d_" + lr + "_Grp").c_str(), i), wing, sign * half * 0.2f, 0.09f,
                0, 0.3f);
  // These hang on the root, not on the wing. The row runs from z 1.05 to 2.0 in steps of 0.05, and
  // plates 0.04 wide leave gaps of 0.01.
  if (s.marks != kNoMarks)
    for (int i = 1; i <= 20; i++)
      b.Plate(Numbered(("Kill%02d" + lr + "_Grp").c_str(), i), root, sign * 0.45f, 0.2f, 1.0f + i * 0.05f, 0.02f);
}

// The aft body spans -0.5 to -0.1 of the length and so meets the centre section, which Build ends
// at -0.1. Fin, stabilisers, tail guns and tail wheel all hang on its group.
void Tail(Builder& b, int root, const Shape& s, float length) {
  int aft = b.Group("FuseAft_Grp", root, 0, 0, -length * 0.3f);
  b.Box("FuseAft", aft, 0, 0, 0, 0.35f, 0.35f, length * 0.2f);
  b.Group("FuseAftFlmFnt", aft, 0, 0.2f, length * 0.1f);
  int fin = b.Group("Vstab_Grp", aft, 0, 0.4f, -length * 0.15f);
  b.Box("Vstab", fin, 0, 0.5f, 0, 0.04f, 0.5f, 0.4f);
  int rudder = b.Group("Rudder_Grp", fin, 0, 0.5f, -0.4f);
  // Set back by its own half depth, so its front edge lies on the Rudder_Grp origin and a turn of
  // that group swings it about that edge.
  b.Box("Rudder", rudder, 0, 0, -0.15f, 0.03f, 0.45f, 0.15f);
  for (int side = 0; side < 2; side++) {
    const std::string lr = side ? "Rgt" : "Lft";
    float sign = side ? 1.0f : -1.0f;
    int stab = b.Group("Hstab" + lr + "_Grp", aft, sign * s.span * 0.1f, 0.1f, -length * 0.15f);
    b.Box("Hstab" + lr, stab, 0, 0, 0, s.span * 0.09f, 0.03f, 0.35f);
    b.Box("Elevator" + lr, stab, 0, 0, -0.45f, s.span * 0.09f, 0.02f, 0.1f);
  }
  if (s.turrets == 3) {
    int guns = b.Group("GunsTail_Grp", aft, 0, 0, -length * 0.2f);
    b.Box("GunsTail", guns, 0, 0, -0.3f, 0.1f, 0.05f, 0.3f);
  }
  // A kind has either a nose wheel, made in Build, or this tail wheel. The flying bomb's row has
  // noseWheel false as well, so it needs its own test.
  if (!s.noseWheel && !s.flyingBomb) {
    b.Box("GearTailBay", aft, 0, -0.3f, -length * 0.1f, 0.1f, 0.05f, 0.2f);
    b.Box("GearTailDoorLft", aft, -0.1f, -0.35f, -length * 0.1f, 0.01f, 0.1f, 0.2f);
    b.Box("GearTailDoorRgt", aft, 0.1f, -0.35f, -length * 0.1f, 0.01f, 0.1f, 0.2f);
    int gear = b.Group("GearTail_Grp", aft, 0, -0.35f, -length * 0.1f);
    int strut = b.Group("GearTailStrut_Grp", gear, 0, 0, 0);
    b.Box("GearTailWheel", strut, 0, -0.3f, 0, 0.06f, 0.15f, 0.15f);
  }
}

ModelDesc Build(const Shape& s) {
  Builder b;
  b.m.textures = {"kitaircraft"};
  // Span 11.3 gives length 9.04 and h about 0.73, where h is a half height. The front box covers
  // 0.05 to 0.45 of the length and overlaps the centre one, which ends at 0.1.
  float length = s.span * 0.8f, h = 0.5f + s.span * 0.02f;
  int root = b.Group("Base_Grp", -1, 0, 0, 0);
  int front = b.Group("FuseFnt_Grp", root, 0, 0, length * 0.25f);
  b.Box("FuseFnt", front, 0, 0, 0, h, h, length * 0.2f);
  b.Box("FuseFntTop", front, 0, h, 0, h * 0.8f, 0.05f, length * 0.15f);
  b.Box("EngineFntNsp", front, 0, 0, length * 0.2f, h * 0.9f, h * 0.9f, 0.1f);
  b.Box("FuseDam01", front, 0, -h, 0, h * 0.5f, 0.05f, 0.3f);
  b.Group("FuseFntFlmAft", front, 0, h, -length * 0.1f);
  if (s.engines == kSingle)
    Propeller(b, front, length * 0.22f, s.span * 0.17f, "Props_Grp", "Prop3D_Grp", "PropEffect_Grp", "PropEffect",
              "PropGlare_Grp");
  // Gun points go to single-engine kinds and to two kinds picked by number, so a new kind with
  // another engine layout gets them only if it is added here.
  if (s.engines == kSingle || s.kind == 0x1004 || s.kind == 0x1001) {
    b.Group("FuseFntGunExstLft", front, -0.2f, h * 0.5f, length * 0.2f);
    b.Group("FuseFntGunExstRgt", front, 0.2f, h * 0.5f, length * 0.2f);
    b.Group("FuseCtrGunExst", front, 0, 0, length * 0.2f);
    for (const char* gun : {"FuseCtrGunExstFntLft", "FuseCtrGunExstAftLft", "FuseCtrGunExstFntRgt", "FuseCtrGunExstAftRgt"})
      b.Group(gun, front, 0, h * 0.3f, length * 0.2f);
  }
  if (s.noseWheel) {
    b.Box("GearNoseDoor", front, 0, -h, length * 0.1f, 0.15f, 0.02f, 0.3f);
    b.Box("GearNoseDoorRgt", front, 0.15f, -h, length * 0.1f, 0.02f, 0.1f, 0.3f);
    int gear = b.Group("GearNose_Grp", front, 0, -h, length * 0.1f);
    int strut = b.Group("GearNoseStrut_Grp", gear, 0, 0, 0);
    int shock = b.Group("GearNoseShock_Grp", strut, 0, -0.6f, 0);
    b.Box("GearNoseWheel", shock, 0, 0, 0, 0.08f, 0.25f, 0.25f);
  }
  int centre = b.Group("FuseCtr_Grp", root, 0, 0, 0);
  b.Box("FuseCtr", centre, 0, 0, 0, h, h, length * 0.1f);
  b.Group("FuseCtrFlmAft", centre, 0, h, -length * 0.1f);
  b.Box("Cockpit", root, 0, h, length * 0.05f, h * 0.5f, 0.1f, h);
  b.Box("CanopyFrameMov", root, 0, h + 0.25f, length * 0.03f, h * 0.45f, 0.2f, h * 0.6f);
  b.Box("CanopyFrameMovRfl", root, 0, h + 0.25f, length * 0.03f, h * 0.46f, 0.21f, h * 0.61f);
  b.Box("CanopyFrameFntRfl", root, 0, h + 0.2f, length * 0.03f + h * 0.7f, h * 0.4f, 0.18f, 0.1f);
  int pilot = b.Group("Pilot_Grp", root, 0, h + 0.1f, length * 0.03f);
  b.Box("PilotHead", pilot, 0, 0.15f, 0, 0.12f, 0.12f, 0.12f);
  // The guns group hangs on the turret group, so both turn together. The barrel box reaches from 0
  // to 0.8 ahead of the guns' origin, which makes its rear end the pivot.
  if (s.turrets >= 1) {
    int top = b.Group("TurretTop_Grp", root, 0, h, length * 0.1f);
    b.Box("TurretTop", top, 0, 0.2f, 0, 0.4f, 0.2f, 0.4f);
    int guns = b.Group("GunsTurretTop_Grp", top, 0, 0.3f, 0);
    b.Box("GunsTurretTop", guns, 0, 0, 0.4f, 0.1f, 0.05f, 0.4f);
  }
  if (s.turrets >= 3) {
    int ball = b.Group("TurretBot_Grp", root, 0, -h, -length * 0.1f);
    b.Box("TurretBot", ball, 0, -0.3f, 0, 0.4f, 0.3f, 0.4f);
    int guns = b.Group("GunsTurretBot_Grp", ball, 0, -0.3f, 0);
    b.Box("GunsTurretBot", guns, 0, 0, 0.4f, 0.1f, 0.05f, 0.4f);
  }
  // The doors belong to the root, not to the bay. Each is 0.7 h wide, so centred at -0.35 h and
  // 0.35 h they meet in the middle and end at the bay's edges.
  if (s.bay) {
    int bay = b.Group("Bombay_Grp", root, 0, -h, 0);
    b.Box("Bombay", bay, 0, 0.1f, 0, h * 0.7f, 0.1f, length * 0.08f);
    int left = b.Group("BombayDoorLft_Grp", root, -h * 0.35f, -h, 0);
    b.Box("BombayDoorLft", left, 0, 0, 0, h * 0.35f, 0.02f, length * 0.08f);
    int right = b.Group("BombayDoorRgt_Grp", root, h * 0.35f, -h, 0);
    b.Box("BombayDoorRgt", right, 0, 0, 0, h * 0.35f, 0.02f, length * 0.08f);
  }
  if (s.engines != kSingle || s.bay) b.Box("HpvtCtr", root, 0, -h - 0.1f, 0, 0.05f, 0.1f, 0.3f);
  if (s.flyingBomb) {
    int pulse = b.Box("V1Engine", root, 0, h + 0.3f, -length * 0.25f, 0.25f, 0.25f, length * 0.2f);
    b.Group("V1EngineExhaust01", pulse, 0, 0, -length * 0.2f);
  }
  b.Box("Target", root, 0, h + 0.2f, length * 0.05f + 0.3f, 0.05f, 0.05f, 0.01f);
  Wing(b, root, s, false);
  Wing(b, root, s, true);
  Tail(b, root, s, length);
  return b.m;
}

}  // namespace

// A kind missing from the table, such as 0x100d, gets the first row's aircraft instead of an
// error.
ModelDesc AircraftModel(uint32_t kind) {
  for (const Shape& s : kShapes)
    if (s.kind == kind) return Build(s);
  return Build(kShapes[0]);
}

ModelDesc AircraftFragmentModel() {
  // Changes a copy, as the table is const. Dropping the marks removes 10 nation and 20 kill plates
  // per side, 60 plates or 120 nodes in all, since a plate is a group and a child.
  Shape s = kShapes[0];
  s.marks = kNoMarks;
  return Build(s);
}

}  // namespace datakit
