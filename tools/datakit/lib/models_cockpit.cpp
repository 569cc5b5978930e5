// Data kit: the cockpits. Each cockpit is an instrument panel with a glare shield in front of
// the pilot's eye, the side sills, the floor, the windscreen frame, the gunsight "Target" and
// the stick "Stick_Grp"; the panel carries dials whose needles are nodes named as the cockpit
// animation looks for them. The panel is placed from the type's eye constants, so the pilot
// looks over it whatever the type.
#include "datakit/lib/models_cockpit.h"

#include <algorithm>
#include <cmath>

#include "datakit/lib/textures.h"

namespace datakit {

namespace {

// The model file's units: the game loads cockpits at the world scale 1.65.
constexpr float kWorldScale = 1.65f;
constexpr uint8_t kTexPanel = 0, kTexDial = 1, kTexNeedle = 2, kTexDamage = 3;
// The panel's top edge below the eye and the dials' radius, in the model's units.
constexpr float kPanelTop = 0.04f, kDialRadius = 0.015f;
const float kZero[3] = {0, 0, 0};

struct Builder {
  ModelDesc m;
  Builder() { m.textures = {"kitcockpit", "kitdial", "kitneedle", "kitwreck"}; }
  int Group(const std::string& name, int parent, float x, float y, float z) {
    const float at[3] = {x, y, z};
    return m.AddNode(name, parent, at, {}, {}, {});
  }
  int Box(const std::string& name, int parent, const float at[3], float x0, float y0, float z0, float x1, float y1,
          float z1, uint8_t texture) {
    std::vector<ModelVertexDesc> v;
    std::vector<uint16_t> t;
    AddBox(v, t, x0, y0, z0, x1, y1, z1);
    return m.AddNode(name, parent, at, v, t, {texture});
  }
  // A dial of radius r facing the pilot (its face at z = 0 of the node, toward -z) with its
  // needles, each turning about the dial's centre.
  int Dial(const std::string& name, int parent, float x, float y, float r, const std::vector<std::string>& needles) {
    const float at[3] = {x, y, -0.004f};
    int dial = Box(name, parent, at, -r, -r, 0, r, r, 0.004f, kTexDial);
    float length = r * 0.85f;
    for (size_t i = 0; i < needles.size(); i++) {
      const float z[3] = {0, 0, -0.001f - 0.001f * static_cast<float>(i)};
      const std::string& n = needles[i];
      if (n == "ArtifHorizonNdl")  // the horizon bar across the dial
        Box(n, dial, z, -r * 0.8f, -0.003f, -0.001f, r * 0.8f, 0.003f, 0, kTexNeedle);
      else
        Box(n, dial, z, -0.0025f, -0.004f, -0.001f, 0.0025f, length * (1.0f - 0.2f * static_cast<float>(i)), 0,
            kTexNeedle);
    }
    return dial;
  }
};

// A reticle about the origin in the x-y plane: a ring of twelve dots of radius r and a cross
// through the centre, all one mesh, every texture coordinate on the texture's centre.
void AddReticle(std::vector<ModelVertexDesc>& v, std::vector<uint16_t>& t, float r) {
  const float dot = 0.1f * r, arm = 0.625f * r, line = std::max(0.0175f * r, 0.0004f);
  for (int i = 0; i < 12; i++) {
    float a = static_cast<float>(i) * 6.2831853f / 12, x = r * std::sin(a), y = r * std::cos(a);
    AddBox(v, t, x - dot, y - dot, 0, x + dot, y + dot, 0.001f);
  }
  AddBox(v, t, -arm, -line, 0, arm, line, 0.001f);
  AddBox(v, t, -line, -arm, 0, line, arm, 0.001f);
  for (ModelVertexDesc& x : v) x.u = x.v = 0.5f;
}

struct DialSpec {
  const char* name;
  std::vector<std::string> needles;
};

// Needles are listed longest first: the altimeter's hundreds needle is the long one, as the
// clock's second hand.
// The Fw 190's panel: the flight instruments, the engine and fuel gauges, the clock.
const std::vector<DialSpec>& Fw190Dials() {
  static const std::vector<DialSpec> dials = {
      {"AirSpeedDial", {"AirSpeedNdl"}},
      {"HorizonDial", {"ArtifHorizonNdl"}},
      {"AltimeterDial", {"AltimeterHNdl", "AltimeterTNdl", "AltimeterTTNdl"}},
      {"RadioCompasDial", {"RadioCompasNdlL", "RadioCompasNdlS"}},
      {"RpmDial", {"RpmNdl"}},
      {"VsiDial", {"VSINdl"}},
      {"ClockDial", {"ClockSNdl", "ClockMNdl", "ClockHNdl"}},
      {"BoostDial", {"BoostNdl"}},
      {"FuelPressDial", {"FuelPressNdl"}},
      {"OxygenDial", {"OxygenNdl"}},
      {"FuelDial", {"FuelNdlR", "FuelLftNdl", "FuelRgtNdl"}},
      {"LubDial", {"LubPresNdl", "OilPressNdl"}},
      {"ManifoldDial", {"ManifoldNdl", "SuctionNdl"}},
      {"LandDial", {"LandNdl01"}},
      {"EngRpmDial", {"EngRpmNdlL", "EngRpmNdlR"}},
      {"DirectionDial", {"DirectionTape", "DirectionAlfa"}},
  };
  return dials;
}

// The other types' panels: the six flight and engine instruments, the RPM fifth.
const std::vector<DialSpec>& StandardDials() {
  static const std::vector<DialSpec> dials = {
      {"AirSpeedDial", {"AirSpeedNdl"}},     {"HorizonDial", {"ArtifHorizonNdl"}},
      {"AltimeterDial", {"AltimeterHNdl", "AltimeterTNdl", "AltimeterTTNdl"}},
      {"RadioCompasDial", {"RadioCompasNdlL", "RadioCompasNdlS"}},
      {"TachDial", {"TachNdl"}},             {"VsiDial", {"VSINdl"}},
      {"ClockDial", {"ClockSNdl", "ClockMNdl", "ClockHNdl"}},
      {"FuelDial", {"FuelNdl"}},
  };
  return dials;
}

// What each of the other fighters' panels carries besides the standard six instruments, the
// clock and the fuel gauge: engine gauges, the turn needle and the direction tape.
enum Extra : unsigned {
  kFuelPress = 1, kManifold = 2, kLub = 4, kTurn = 8, kTape = 16, kTurbo = 32, kTwinFuel = 64, kJetRpm = 128,
  kYoke = 256, kAmmo = 512,
};
std::vector<DialSpec> FighterDials(unsigned extras) {
  std::vector<DialSpec> d = StandardDials();
  if (extras & kTwinFuel) d.back().needles = {"FuelLftNdl", "FuelRgtNdl"};
  if (extras & kFuelPress) d.push_back({"FuelPressDial", {"FuelPressNdl"}});
  if (extras & kManifold) d.push_back({"ManifoldDial", {"ManifoldNdl", "SuctionNdl"}});
  if (extras & kLub) d.push_back({"LubDial", {"OilPressNdl", "TempNdl"}});
  if (extras & kTurn) d.push_back({"TurnDial", {"TunNBankNdl"}});
  if (extras & kTape) d.push_back({"DirectionDial", {"DirectionTape"}});
  if (extras & kTurbo) d.push_back({"TurboDial", {"TurboNdl", "TurboTTNdl"}});
  // The jet's engine RPM gauge takes the tachometer's place in the top row.
  if (extras & kJetRpm) d.insert(d.begin() + 4, {"EngRpmDial", {"EngRpmNdlL", "EngRpmNdlR"}});
  return d;
}

const std::vector<std::string> kAmmoBars = {"AmmoLft01Ndl", "AmmoLft02Ndl", "AmmoCtr01Ndl", "AmmoRgt01Ndl",
                                            "AmmoRgt02Ndl"};

struct CockpitSpec {
  float eye[3];   // the type's eye constants (sideways, up, fore), in game units
  size_t dials;   // how many of the panel's dials
  bool ammoBars;  // the Fw 190's ammunition counters
  bool damaged;
  bool lowDetail;
  bool yoke = false;  // a control wheel on a yoke in place of the stick
  // The sight's reflector glass, which the type's kind draws translucent with the glass's own
  // picture; the other kinds draw the "Target" node as it stands, so theirs is an open reticle.
  bool glassSight = false;
};

// Dial i's centre on the panel, from the eye: two rows of eight 0.046 apart, just under the
// glare shield's lip, the second row 0.033 below the first. Seen from the eye (0.42 ahead,
// 0.17 of the picture's half height below the eye at 0.07), both rows lie whole in the picture
// and clear of the lowest sixth of it, where the message log runs over the bare panel.
constexpr size_t kDialsPerRow = 8;
void DialPlace(size_t i, float* x, float* y) {
  const size_t row = i / kDialsPerRow;
  *x = 0.046f * (static_cast<float>(i % kDialsPerRow) - 3.5f);
  *y = -kPanelTop - 0.003f - kDialRadius - 0.033f * static_cast<float>(row);
}

ModelDesc Cockpit(const CockpitSpec& s, const std::vector<DialSpec>& dials) {
  Builder b;
  float ex = s.eye[0] / kWorldScale, ey = s.eye[1] / kWorldScale, ez = s.eye[2] / kWorldScale;
  int root = b.Group("Base_Grp", -1, 0, 0, 0);
  // The panel: its face toward the pilot 0.42 ahead of the eye, its top edge 0.04 below it,
  // under a thin glare shield. The cockpit view's field is 44 degrees high at 4:3, so 0.42
  // ahead it shows 0.17 below the eye and 0.226 to each side: both rows of dials (the top one
  // starting with the airspeed, horizon, altimeter, compass and RPM) lie whole within it, above
  // the bare strip at the bottom that the message log writes over.
  const float panelAt[3] = {ex, ey, ez + 0.42f};
  int panel = b.Box("Panel", root, panelAt, -0.36f, -0.40f, 0, 0.36f, -kPanelTop, 0.04f, kTexPanel);
  b.Box("Coaming", root, panelAt, -0.36f, -kPanelTop, -0.02f, 0.36f, -kPanelTop + 0.006f, 0.2f, kTexPanel);
  for (int side = 0; side < 2; side++) {
    float sign = side ? 1.0f : -1.0f;
    const float sillAt[3] = {ex + sign * 0.38f, ey - 0.62f, ez};
    b.Box(side ? "SillRgt" : "SillLft", root, sillAt, -0.03f, 0, -0.6f, 0.03f, 0.45f, 0.45f, kTexPanel);
    if (!s.lowDetail) {
      const float postAt[3] = {ex + sign * 0.3f, ey - 0.12f, ez + 0.55f};
      b.Box(side ? "WindscreenRgt" : "WindscreenLft", root, postAt, -0.012f, 0, -0.012f, 0.012f, 0.36f, 0.012f,
            kTexPanel);
    }
  }
  const float floorAt[3] = {ex, ey - 0.78f, ez};
  b.Box("Floor", root, floorAt, -0.38f, 0, -0.6f, 0.38f, 0.02f, 0.45f, kTexPanel);
  if (!s.lowDetail) {
    const float topAt[3] = {ex, ey + 0.24f, ez + 0.55f};
    b.Box("WindscreenTop", root, topAt, -0.31f, -0.012f, -0.012f, 0.31f, 0.012f, 0.012f, kTexPanel);
  }
  // The gunsight on the glare shield, below the line of sight.
  const float sightAt[3] = {ex, ey - kPanelTop + 0.015f, ez + 0.38f};
  if (s.glassSight) {
    b.Box("Target", root, sightAt, -0.012f, -0.015f, -0.002f, 0.012f, 0.015f, 0.002f, kTexNeedle);
  } else {
    // An open reticle: a solid face here would stand opaque over the view ahead.
    std::vector<ModelVertexDesc> v;
    std::vector<uint16_t> t;
    AddReticle(v, t, 0.012f);
    b.m.AddNode("Target", root, sightAt, v, t, {kTexNeedle});
  }
  if (s.yoke) {
    int yoke = b.Group("Yoke_Grp", root, ex, ey - 0.78f, ez + 0.3f);
    b.Box("Column", yoke, kZero, -0.015f, 0, -0.015f, 0.015f, 0.38f, 0.015f, kTexPanel);
    const float wheelAt[3] = {0, 0.38f, 0};
    int wheel = b.Group("Wheel_Grp", yoke, wheelAt[0], wheelAt[1], wheelAt[2]);
    b.Box("Rim", wheel, kZero, -0.11f, -0.02f, -0.012f, 0.11f, 0.02f, 0.012f, kTexPanel);
  } else {
    int stick = b.Group("Stick_Grp", root, ex, ey - 0.78f, ez + 0.18f);
    b.Box("Stick", stick, kZero, -0.012f, 0, -0.012f, 0.012f, 0.34f, 0.012f, kTexPanel);
  }
  // The dials in rows of six over the panel's face (the panel's node is level with the eye).
  size_t count = s.dials < dials.size() ? s.dials : dials.size();
  for (size_t i = 0; i < count; i++) {
    if (s.damaged && i % 5 == 3) continue;  // shot away
    float x, y;
    DialPlace(i, &x, &y);
    b.Dial(dials[i].name, panel, x, y, kDialRadius, dials[i].needles);
  }
  // The ammunition counters: upright bars beside the rows, three left and two right, each
  // growing up from its foot with the rounds left.
  if (s.ammoBars)
    for (size_t i = 0; i < kAmmoBars.size(); i++) {
      const float side = i < 3 ? -1.0f : 1.0f, k = static_cast<float>(i < 3 ? 2 - i : i - 3);
      const float at[3] = {side * (0.186f + 0.012f * k), -kPanelTop - 0.06f, -0.003f};
      b.Box(kAmmoBars[i], panel, at, -0.004f, 0, -0.002f, 0.004f, 0.05f, 0, kTexNeedle);
    }
  if (s.damaged)
    for (int i = 0; i < 3; i++) {
      const float at[3] = {-0.14f + 0.14f * static_cast<float>(i), -0.1f - 0.02f * static_cast<float>(i), -0.006f};
      b.Box("PanelDam0" + std::to_string(i + 1), panel, at, -0.03f, -0.02f, -0.001f, 0.03f, 0.02f, 0, kTexDamage);
    }
  return b.m;
}

// A pop-up instrument: a dial of radius 0.035 in a bezel 0.078 square about the origin, facing
// -z, with its needles. The pop-up row puts its slots 0.081 apart, the first 0.167 left of and
// 0.115 below the line of sight 2.0 ahead in a field 9 degrees high: at full size each
// instrument stays clear of its neighbours and the first lies whole inside the picture's lower
// left corner (a bezel of 0.1 overlapped the next slot and ran past both edges).
ModelDesc Instrument(const std::vector<std::string>& needles) {
  Builder b;
  int root = b.Group("Base_Grp", -1, 0, 0, 0);
  const float bezelAt[3] = {0, 0, 0.002f};
  b.Box("Bezel", root, bezelAt, -0.039f, -0.039f, 0, 0.039f, 0.039f, 0.006f, kTexPanel);
  b.Dial("Dial", root, 0, 0, 0.035f, needles);
  return b.m;
}

// The gunsight of the front view without cockpit: a ring of bars and a cross about the origin,
// all one mesh on the first node. A front view draws the model whole with its own texture, or
// (the P-47's) only the first node's mesh with the reflector glass's texture: the bars' texture
// coordinates all lie on the glass picture's bright centre, so in either they draw the sight.
ModelDesc Gunsight() {
  Builder b;
  std::vector<ModelVertexDesc> v;
  std::vector<uint16_t> t;
  AddReticle(v, t, 0.04f);
  b.m.AddNode("Base_Grp", -1, kZero, v, t, {kTexNeedle});
  return b.m;
}

// The direction arrow: a shaft and a head in the picture's plane, pointing up (+y); the arrow's
// drawer turns it toward the target about the line of sight.
ModelDesc Arrow() {
  Builder b;
  int root = b.Group("Base_Grp", -1, 0, 0, 0);
  b.Box("Shaft", root, kZero, -0.01f, -0.05f, -0.003f, 0.01f, 0.02f, 0.003f, kTexNeedle);
  b.Box("Head", root, kZero, -0.025f, 0.02f, -0.003f, 0.025f, 0.05f, 0.003f, kTexNeedle);
  return b.m;
}

struct CockpitRow {
  const char* cockpit;
  const char* lowDetail;  // null: the type has none
  const char* damaged;
  float eye[3];
  bool fw190;
  unsigned extras;
  bool glassSight;  // the P-51's and the P-47's kinds draw the sight as reflector glass
};

const CockpitRow kRows[] = {
    {"P47cockpit.q5d", "P47cockpitlo.q5d", "damp47cockpit.q5d", {0.002f, 1.869f, -1.24f}, false,
     kFuelPress | kManifold | kLub | kTurn | kTape | kTurbo | kTwinFuel, true},
    {"P51cockpit.q5d", nullptr, "damp51cockpit.q5d", {-0.01632f, 1.0672f, -1.188f}, false,
     kFuelPress | kManifold | kLub | kTurn | kTape, true},
    {"P38cockpit.q5d", nullptr, "damp38cockpit.q5d", {0, 1.2f, 0.73f}, false,
     kFuelPress | kManifold | kLub | kTurn | kTape | kYoke, false},
    {"me262cockpit.q5d", nullptr, "damme262cockpit.q5d", {0.024f, 1.6f, -0.29f}, false, kJetRpm, false},
    {"me109cockpit.q5d", nullptr, "damme109cockpit.q5d", {0.002f, 1.15f, -0.56f}, false,
     kManifold | kTurn | kTape | kAmmo, false},
    {"FW190cockpit.q5d", "FW190cockpitlo.q5d", "damfw190cockpit.q5d", {0.019f, 1.53f, -2.02f}, true, kAmmo, false},
    {"spitcockpit.q5d", nullptr, "damspitcockpit.q5d", {-0.004f, 1.16f, -1.33f}, false,
     kFuelPress | kManifold | kLub | kTurn | kTape | kYoke, false},
};

// The instrument sets A, F and S: airspeed, altimeter, horizon, radio compass, VSI, RPM.
const char* const kInstrumentSets[3][6] = {
    {"SAAirSpeed.q5d", "SAAltimeter.q5d", "P51ArtifHorizon.q5d", "P51RadioCompas.q5d", "P51Vsi.q5d", "P51Tach.q5d"},
    {"FAirSpeed.q5d", "FAltimeter.q5d", "FArtifHorizon.q5d", "FRadioCompas.q5d", "FVsi.q5d", "FRPM.q5d"},
    {"SAirSpeed.q5d", "SAltimeter.q5d", "SArtifHorizon.q5d", "SRadioCompas.q5d", "SVsi.q5d", "SRPM.q5d"},
};
const std::vector<std::string> kInstrumentNeedles[6] = {
    {"AirSpeedNdl"}, {"AltimeterHNdl", "AltimeterTNdl", "AltimeterTTNdl"}, {"ArtifHorizonNdl"},
    {"RadioCompasNdlL", "RadioCompasNdlS"}, {"VSINdl"}, {"RpmNdl"},
};

// A texture of side 32 from a shade function (palette entries 1..255 of a colour ramp).
Bmp8 ShadedTexture(uint32_t colour, float (*shade)(float x, float y)) {
  std::vector<uint32_t> palette = {0x00FF00FF};
  for (uint32_t g = 1; g < 256; g++) {
    uint32_t r = ((colour >> 16) & 255) * g / 255, gr = ((colour >> 8) & 255) * g / 255, b = (colour & 255) * g / 255;
    palette.push_back(r << 16 | gr << 8 | (b == 255 && r == 255 && gr == 0 ? 254 : b));
  }
  Bmp8 t = MakeBmp8(32, 32, palette, 1);
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++) {
      float s = shade((x + 0.5f) / 32, (y + 0.5f) / 32);
      t.At(x, y) = static_cast<uint8_t>(1 + std::lround((s < 0 ? 0 : (s > 1 ? 1 : s)) * 254));
    }
  return t;
}

float PanelShade(float x, float y) { return 0.85f + 0.08f * std::sin(x * 40) * std::sin(y * 31); }
// A black face with a white scale ring and twelve marks.
float DialShade(float x, float y) {
  float dx = 2 * x - 1, dy = 2 * y - 1, r = std::sqrt(dx * dx + dy * dy);
  if (r > 0.95f) return 0.35f;
  if (r > 0.78f && r < 0.88f) return 0.95f;
  float a = std::atan2(dy, dx) * 12 / 6.2831853f;
  if (r > 0.62f && r <= 0.78f && std::fabs(a - std::round(a)) < 0.1f) return 1.0f;
  return 0.08f;
}
float NeedleShade(float, float) { return 1.0f; }

void WriteAll(const Layout& l) {
  for (const auto& [name, desc] : CockpitModels()) {
    std::vector<uint8_t> bytes = EncodeModel(desc);
    WriteFile(l.data / name, bytes.data(), bytes.size());
  }
  WriteBmp8(l.data / "kitcockpit.bmp", ShadedTexture(0xA8B498, PanelShade));
  WriteBmp8(l.data / "kitdial.bmp", ShadedTexture(0xFFFFF0, DialShade));
  WriteBmp8(l.data / "kitneedle.bmp", ShadedTexture(0xF8F0C8, NeedleShade));
  // The tunnel of the blackout and redout: white, clear in the middle and closing to opaque
  // at the edges; the draw tints it black or red.
  std::vector<uint32_t> greys(256);
  for (uint32_t i = 0; i < 256; ++i) greys[i] = i * 0x010101u;
  Bmp8 colour = MakeBmp8(64, 64, {0x00FF00FF, 0xFFFFFF}, 1);
  Bmp8 alpha = MakeBmp8(64, 64, greys, 0);
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++) {
      float dx = (x + 0.5f) / 32 - 1, dy = (y + 0.5f) / 32 - 1, r = std::sqrt(dx * dx + dy * dy);
      float t = (r - 0.45f) / 0.55f;
      t = t < 0 ? 0 : (t > 1 ? 1 : t);
      alpha.At(x, y) = static_cast<uint8_t>(std::lround(t * t * (3 - 2 * t) * 255));
    }
  WriteBmp8(l.data / "blackout.bmp", colour);
  WriteBmp8(l.data / "blackouta.bmp", alpha);
}

const Registrar reg{Format{
    "cockpits",
    "the cockpit models of the seven fighters, their pop-up instruments, gunsight, arrow and the blackout tunnel",
    WriteAll,
    62,
    [](const fs::path&) { return false; },
    nullptr,
    {},
}};

}  // namespace

const std::vector<std::string>& Fw190CockpitPartNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n = {"Target", "Stick_Grp"};
    for (const DialSpec& d : Fw190Dials()) n.insert(n.end(), d.needles.begin(), d.needles.end());
    n.insert(n.end(), kAmmoBars.begin(), kAmmoBars.end());
    return n;
  }();
  return names;
}

std::vector<std::pair<std::string, ModelDesc>> CockpitModels() {
  std::vector<std::pair<std::string, ModelDesc>> out;
  for (const CockpitRow& r : kRows) {
    const std::vector<DialSpec> dials = r.fw190 ? Fw190Dials() : FighterDials(r.extras);
    CockpitSpec s{{r.eye[0], r.eye[1], r.eye[2]}, dials.size(), (r.extras & kAmmo) != 0, false, false,
                  (r.extras & kYoke) != 0, r.glassSight};
    out.emplace_back(r.cockpit, Cockpit(s, dials));
    if (r.lowDetail) {
      CockpitSpec lo = s;
      lo.dials = 6, lo.lowDetail = true;
      out.emplace_back(r.lowDetail, Cockpit(lo, dials));
    }
    CockpitSpec dam = s;
    dam.damaged = true;
    out.emplace_back(r.damaged, Cockpit(dam, dials));
  }
  for (const auto& set : kInstrumentSets)
    for (int i = 0; i < 6; i++) out.emplace_back(set[i], Instrument(kInstrumentNeedles[i]));
  out.emplace_back("target.q5d", Gunsight());
  out.emplace_back("cpitarrow.q5d", Arrow());
  return out;
}

std::vector<std::string> CockpitTextureNames() { return {"kitcockpit", "kitdial", "kitneedle", "kitwreck", "blackout"}; }

}  // namespace datakit
