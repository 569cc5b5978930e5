// The ground family of kind callbacks on the recording back-end: vehicle model choice by
// damage, the muzzle blast's timing, pause and balance, the part filters and animations, the
// vehicles' fire and smoke; buildings and bridges by damage and distance; tree groups by
// distance; rockets; the fragments' node callback.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "app/clock.h"
#include "sky/vfx.h"
#include "app/config.h"
#include "../world/session_fixture.h"
#include "draw_fixture.h"
#include "flight/driving.h"
#include "flight/weapons.h"
#include "render/kindcallbacks.h"
#include "render/kinds/groundkinds.h"
#include "render/partnames.h"
#include "render/parts.h"
#include "render/behaviour.h"
#include "world/classes.h"
#include "world/callnotes.h"
#include "world/terrain.h"
#include "render/terrain_draw.h"
#include "world/types.h"

namespace {

using datakit::ModelDesc;
using datakit::ModelVertexDesc;
using rendertest::DrawTest;

// Subtype words handed to Make, which looks up the callbacks by them, so a value that
// KindCallbacksOf does not know fails the expectation there. The tests make the 0x30xx kinds as
// vehicles, the 0x20xx kinds as structures and 0x5007 as a store.
constexpr uint32_t kKingTiger = 0x3000, kJeep = 0x3001, kFlak = 0x3009, kM16 = 0x300b, kM3 = 0x300c,
                   kJagpanzer = 0x301a, kHorseWagon = 0x3023, kFarmHouse = 0x2026, kStoneBridge = 0x2000,
                   kRocket = 0x5007, kPine = 0x4005;

// The recording lists three entries to a triangle. It grows until Recording.Reset(), so a test
// resets it before the draw it wants to measure.
int Triangles() { return static_cast<int>(Recording.Triangles().size() / 3); }

// A note matches only when it begins with the prefix, because rfind with position 0 looks nowhere
// else. Notes pile up until CallNotes().clear(), so clear them before the call under test.
bool Called(const std::string& prefix) {
  for (const std::string& c : CallNotes())
    if (c.rfind(prefix, 0) == 0) return true;
  return false;
}

// A test calls an entity's draw, filterPart, animateParts or damageEffects directly and reads the
// outcome from Recording, context_, the effect counts or the entity's own records. The entities
// belong to the fixture, which gtest destroys after TearDown, so they outlive the shape pools
// their models were allocated from.
class GroundKinds : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    // SimClock is global, so the whole record is kept here and put back in TearDown; tests may
    // change its step and time freely.
    saved_ = SimClock;
    // The blast steps and the emission ticks below are worked out for this step of 0.1.
    SimClock.scaledStep = 0.1f;
    VfxInit();
    CallNotes().clear();
  }
  // Undoes SetUp in reverse: the effects go while the recording context and the pools are still
  // open, and the base class closes those last.
  void TearDown() override {
    VfxReset();
    SimClock = saved_;
    DrawTest::TearDown();
  }
  // A vehicle model: a hull square, the aim group, the gun group with its square and the flame
  // points; `extra` squares on the hull tell two models apart by their triangle count.
  Model* VehicleModel(int extra, const char* aimGroup = "Turret_Grp", const char* name = "vehicle.q5d") {
    ModelDesc d;
    std::vector<ModelVertexDesc> v;
    std::vector<uint16_t> t;
    // The bound is inclusive, so extra = 0 gives one hull square and extra = 2 gives three, each
    // shifted 0.1 along x from the one before.
    for (int i = 0; i <= extra; i++) Square(v, t, static_cast<float>(i) * 0.1f, 0, 0);
    // The aim group sits 1 above the hull, and the flame points sit 2 along z from the gun group,
    // so they move with the gun when either group turns.
    const float zero[3] = {0, 0, 0}, up[3] = {0, 1, 0}, muzzle[3] = {0, 0, 2};
    int root = d.AddNode("Hull", -1, zero, v, t, {});
    int aim = d.AddNode(aimGroup, root, up, {}, {}, {});
    // The gun needs lists of its own: Square numbers its indices from the size of the vertex list
    // it is given, and each node takes its list as a whole.
    std::vector<ModelVertexDesc> gv;
    std::vector<uint16_t> gt;
    Square(gv, gt, 0, 0, 1);
    int gun = d.AddNode("Gun_Grp", aim, zero, {}, {}, {});
    d.AddNode("Gun", gun, zero, gv, gt, {});
    // The flame points have no mesh, so they add nothing to the triangle count themselves; they
    // only offer a place and a part id to the filters.
    for (const char* flame : {"FlmPnt_Ctr", "FlmPnt_LftTop", "FlmPnt_RgtTop", "FlmPnt_LftBot", "FlmPnt_RgtBot"})
      d.AddNode(flame, gun, muzzle, {}, {}, {});
    std::vector<ModelVertexDesc> dv;
    std::vector<uint16_t> dt;
    Square(dv, dt, 0, 0.5f, 0);
    d.AddNode("HullDam", root, zero, dv, dt, {});
    d.AddNode("Cockpit", root, zero, dv, dt, {});
    return Build(d, name);
  }
  // An entity of the kind at that distance ahead, with the callbacks its kind module binds.
  template <class T>
  T* Make(uint32_t cls, uint32_t kind, float distance) {
    // Each type is a separate heap object, so the address stored in e->type stays good when types_
    // grows with the next entity.
    types_.emplace_back(std::make_unique<EntityType>());
    EntityType& t = *types_.back();
    t.classWord = cls, t.subtype = kind;
    auto* e = new T;
    // The fixture takes ownership here; the returned pointer is only borrowed and must not be
    // deleted by the test.
    entities_.emplace_back(e);
    e->type = &t;
    e->position[2] = distance * forward_;
    const KindCallbacks* k = KindCallbacksOf(kind);
    EXPECT_NE(k, nullptr) << std::hex << kind;
    // This binding is done by hand because no session creates the entity. A failed EXPECT_NE does
    // not stop the test, hence the check on k before it is read.
    if (k) e->draw = k->draw, e->filterPart = k->filter, e->animateParts = k->animate, e->damageEffects = k->effects;
    return e;
  }
  GroundVehicle* Vehicle(uint32_t kind, float distance = 10) { return Make<GroundVehicle>(kClassVehicle, kind, distance); }
  // Starts zeroed with the alpha at 1, the same idle state that the blast test expects to find
  // again once a blast has run out.
  static VehicleDynamics Dynamics() {
    VehicleDynamics d{};
    d.blastAlpha = 1.0f;
    return d;
  }
  // A destructor's body runs before the members are destroyed, so the vehicles are still alive
  // here and can drop their pointers to records that went with the test body. The class word
  // decides the cast: only entities made through Vehicle carry kClassVehicle.
  ~GroundKinds() override {
    for (auto& e : entities_)  // the blast records live on the test's stack
      if (e->ClassWord() == kClassVehicle) static_cast<GroundVehicle*>(e.get())->dynamics = nullptr;
  }

  SimClockRecord saved_;
  // Declared before entities_ and therefore destroyed after it, so the types made by Make are
  // still there while their entities are destroyed.
  std::vector<std::unique_ptr<EntityType>> types_;
  std::vector<std::unique_ptr<Entity>> entities_;
};

TEST_F(GroundKinds, DamagedModelReplacesTheLevelAbove100OrFrom100ByKind) {
  Model* lod = VehicleModel(0);
  Model* damaged = VehicleModel(2, "Turret_Grp", "damaged.q5d");
  // The rows sit on either side of each kind's limit. The King Tiger keeps its normal model at
  // exactly 100 and changes at 100.01, while the M3 already changes at 100.
  struct Case {
    uint32_t kind;
    float damage;
    bool damagedShown;
  } cases[] = {{kKingTiger, 100.0f, false}, {kKingTiger, 100.01f, true}, {kM3, 99.9f, false}, {kM3, 100.0f, true},
               {kJeep, 100.0f, false},      {kJeep, 101.0f, true}};
  // Each call makes a new vehicle, so no state carries over from one row to the next. Slot 0 holds
  // the normal level and slot 1 the damaged model.
  auto drawn = [&](uint32_t kind, float damage) {
    GroundVehicle* v = Vehicle(kind);
    v->models[0] = lod, v->models[1] = damaged;
    v->damagePercent = damage;
    Recording.Reset();
    v->draw(v, 0);
    return Triangles();
  };
  // Damage 0 and 500 lie far from the limits and give the two reference counts that the rows are
  // compared with.
  int intact = drawn(kKingTiger, 0), wreck = drawn(kKingTiger, 500);
  // The triangle count is the only thing that tells the models apart, so the rows would mean
  // nothing if both counts were equal.
  ASSERT_GT(wreck, intact);
  for (const Case& c : cases)
    EXPECT_EQ(drawn(c.kind, c.damage), c.damagedShown ? wreck : intact) << std::hex << c.kind << std::dec << " at " << c.damage;
  EXPECT_EQ(context_.stacks[0].depth, 0);
}

TEST_F(GroundKinds, AVehicleTooSmallToDrawLeavesTheStacksAsItFoundThem) {
  Model* lod = VehicleModel(0);
  for (uint32_t kind : {kJeep, kKingTiger, kM16}) {
    // At 10000 the model is too small to draw, which takes the draw callback down its early way
    // out. Any material or saved lights it had pushed by then must still be undone.
    GroundVehicle* v = Vehicle(kind, 10000);
    v->models[0] = lod;
    GXMaterial* material = context_.currentMaterial;
    int lights = context_.lightSaveDepth;
    Recording.Reset();
    // The recording is not reset between the two passes, so the zero below covers both.
    for (int pass : {0, 2}) v->draw(v, pass);
    EXPECT_EQ(Triangles(), 0);
    EXPECT_EQ(context_.currentMaterial, material);
    EXPECT_EQ(context_.lightSaveDepth, lights);
  }
}

TEST_F(GroundKinds, TheBlastFlashesAtOnceThenRunsOnlyInTheTranslucentPassFor03Seconds) {
  GXMatrixMode(1);  // the eye 3 m up, so that the glow on the ground faces it
  GXResetMatrixStack();
  GXSetCamera(0, 3, 0, 0, 0, 0);
  GXMatrixMode(0);
  Model* lod = VehicleModel(0);
  GroundVehicle* tank = Vehicle(kKingTiger);
  tank->models[0] = lod;
  VehicleDynamics d = Dynamics();
  // The record is local to the test; the fixture's destructor clears this pointer before the
  // vehicle is destroyed.
  tank->dynamics = &d;

  Recording.Reset();
  tank->draw(tank, 0);
  // The count for pass 0 without a blast, against which the glow is later seen to appear and to
  // vanish.
  int quiet = Triangles();
  d.blastActive = 1;
  // Cleared first, so the intensity of 1 read below can only have been set by the next draw.
  GunFlashLight.intensity = 0;
  tank->draw(tank, 0);  // the flash lights at once; the blast itself has not advanced
  EXPECT_FLOAT_EQ(GunFlashLight.intensity, 1.0f);
  EXPECT_FLOAT_EQ(GunFlashLight.attenuation[0], 0.08f);
  EXPECT_EQ(context_.lightSaveDepth, 0);
  EXPECT_FLOAT_EQ(d.blastTimer1, 0);

  SimClock.scaledStep = 0;  // paused: nothing moves, nothing is drawn in the translucent pass
  Recording.Reset();
  tank->draw(tank, 2);
  EXPECT_EQ(Triangles(), 0);
  EXPECT_FLOAT_EQ(d.blastTimer2, 0);
  EXPECT_EQ(d.blastActive, 1u);

  SimClock.scaledStep = 0.1f;
  // One row for each translucent draw of 0.1. The first leaves fade 0 and alpha 1, the second sets
  // fade 1 and lowers alpha to about 0.7778, and the third ends the blast: nothing is drawn, and
  // fade, alpha and the active flag are back at their idle values.
  struct Step {
    bool quads;
    uint32_t fade;
    float alpha;
    uint32_t active;
  } steps[] = {{true, 0, 1.0f, 1}, {true, 1, 1.0f - 0.2222222f, 1}, {false, 0, 1.0f, 0}};
  for (const Step& s : steps) {
    Recording.Reset();
    tank->draw(tank, 2);  // the root hides the model: only the blast quads show
    EXPECT_EQ(Triangles() > 0, s.quads);
    EXPECT_EQ(d.fade, s.fade);
    EXPECT_NEAR(d.blastAlpha, s.alpha, 1e-6);
    EXPECT_EQ(d.blastActive, s.active);
    // These extra draws in pass 0 use up no blast time, since the blast still ends on the third
    // translucent draw.
    if (s.active) {  // with the blast grown, the glow shows on the ground in the first pass
      Recording.Reset();
      tank->draw(tank, 0);
      EXPECT_GT(Triangles(), quiet);
    }
  }
  // The scale and the timer must be back at zero, or the next shot would start from where this
  // blast stopped.
  EXPECT_FLOAT_EQ(d.innerBlastScale, 0);
  EXPECT_FLOAT_EQ(d.blastTimer1, 0);
  EXPECT_GT(VfxCountLive().muzzle, 0);  // the dark puff of the fading blast
  Recording.Reset();
  tank->draw(tank, 0);  // over: no glow
  EXPECT_EQ(Triangles(), quiet);
  EXPECT_EQ(context_.stateStackDepth, 0);
  EXPECT_EQ(context_.stacks[0].depth, 0);
}

// The answers are those of the hierarchy filter: 0 leaves the node in the mode it inherits, 1
// skips it with its sub-tree, 2 hides it but still visits its children. In pass 2 the King Tiger's
// hull answers 2, so the walk still reaches the flame points below it, while the Jeep's answers 1
// and drops the whole tree.
TEST_F(GroundKinds, PartFiltersByKindAndPass) {
  Model* m = VehicleModel(0);
  auto node = [&](const char* name) {  // the hull is the root
    return std::string(name) == "Hull" ? &m->nodes[0] : ModelFindNode(m, PartIdFromName(name));
  };
  // The two HullDam rows for the flak bracket its limit: skipped at 2.9, drawn from 3.0. The King
  // Tiger's HullDam is drawn even at damage 0. A row that names VfxGunBlast checks only the answer
  // and the absent post-callback.
  struct Case {
    uint32_t kind;
    const char* node;
    int pass;
    float damage;
    int answer;
    const char* call;  // a stand-in call the filter makes, or null
  } cases[] = {
      {kKingTiger, "Hull", 0, 0, 0, nullptr},     {kKingTiger, "Hull", 1, 0, 1, nullptr},
      {kKingTiger, "Hull", 2, 0, 2, nullptr},     {kKingTiger, "Gun", 2, 0, 0, nullptr},
      {kFlak, "HullDam", 0, 2.9f, 1, nullptr},    {kFlak, "HullDam", 0, 3.0f, 0, nullptr},
      {kKingTiger, "HullDam", 0, 0, 0, nullptr},  {kM16, "FlmPnt_LftBot", 2, 0, 0, "VfxGunBlast"},
      {kM16, "FlmPnt_Ctr", 2, 0, 0, nullptr},     {kM3, "FlmPnt_Ctr", 2, 0, 0, "VfxGunBlast"},
      {kM3, "FlmPnt_LftTop", 2, 0, 0, nullptr},   {kJeep, "Hull", 2, 0, 1, nullptr},
      {kJeep, "Hull", 0, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    GroundVehicle* v = Vehicle(c.kind);
    v->damagePercent = c.damage;
    CallNotes().clear();
    // Starts as null, so the check at the end of the loop shows that the filter asked for no
    // post-callback.
    PartPostFn post = nullptr;
    EXPECT_EQ(v->filterPart(&post, v, node(c.node), c.pass), c.answer) << std::hex << c.kind << " " << c.node;
    // The gun blast draws only while its gun fires (no weapon block here): its flame is not seen.
    if (c.call && std::string(c.call) != "VfxGunBlast") EXPECT_TRUE(Called(c.call)) << std::hex << c.kind << " " << c.node;
    EXPECT_EQ(post, nullptr);
  }
  // The tank destroyer's cockpit is drawn with the standard material, popped after it.
  GroundVehicle* jagd = Vehicle(kJagpanzer);
  GXMaterial* material = context_.currentMaterial;
  PartPostFn post = nullptr;
  // The filter changes the current material before the node is drawn and relies on the
  // post-callback to restore it. Whoever calls the filter must therefore also call the
  // post-callback it hands back, or the material would stay changed for the parts that follow.
  EXPECT_EQ(jagd->filterPart(&post, jagd, node("Cockpit"), 0), 0);
  EXPECT_NE(context_.currentMaterial, material);
  ASSERT_NE(post, nullptr);
  post(jagd, node("Cockpit"), 0);
  EXPECT_EQ(context_.currentMaterial, material);
}

TEST_F(GroundKinds, PartAnimationsTurnTheirPartsByTheMainGun) {
  Model* turret = VehicleModel(0);
  // The flak's aim group is named Base_Grp, so the yaw has to be applied to that part instead of
  // Turret_Grp.
  Model* flak = VehicleModel(0, "Base_Grp", "flak.q5d");
  GunRecord gun{};
  // Yaw and pitch differ, so a part turned by the wrong angle would not match its expected matrix.
  gun.gunId = 0, gun.aimYaw = 0.5f, gun.aimPitch = 0.25f;
  WeaponBlock block{};
  block.guns = &gun;
  // Runs the animation on an identity matrix, so what is left on top of the stack is the part's
  // own turn alone. The matrix is copied out before the pop.
  auto turned = [&](GroundVehicle* v, ModelNode* n) {
    GXPushMatrixValue(&GXIdentityMatrix);
    v->animateParts(v, n);
    GXMatrix m = context_.stacks[0].matrices[context_.stacks[0].depth];
    GXPopMatrix();
    return m;
  };
  // The Jagpanzer's Turret_Grp is expected not to turn, although its gun still follows the pitch.
  // For axis 0 the expected matrix is the plain identity.
  struct Case {
    uint32_t kind;
    Model* model;
    const char* part;
    int axis;  // 0 none, 1 Y by the yaw, 2 X by minus the pitch
  } cases[] = {{kKingTiger, turret, "Turret_Grp", 1}, {kKingTiger, turret, "Gun_Grp", 2}, {kKingTiger, turret, "Hull", 0},
               {kFlak, flak, "Base_Grp", 1},         {kFlak, flak, "Gun_Grp", 2},         {kJagpanzer, turret, "Turret_Grp", 0},
               {kJagpanzer, turret, "Gun_Grp", 2}};
  for (const Case& c : cases) {
    GroundVehicle* v = Vehicle(c.kind);
    v->weapons = &block;
    ModelNode* n = ModelFindNode(c.model, PartIdFromName(c.part));
    ASSERT_NE(n, nullptr) << c.part;
    GXMatrix m = turned(v, n);
    // The expected matrix is built with the same GX rotation calls, so the comparison does not
    // depend on how the sixteen values are laid out.
    GXPushMatrixValue(&GXIdentityMatrix);
    if (c.axis == 1) GXRotateY(0.5f);
    if (c.axis == 2) GXRotateX(-0.25f);
    GXMatrix expected = context_.stacks[0].matrices[context_.stacks[0].depth];
    GXPopMatrix();
    for (int i = 0; i < 16; i++) EXPECT_NEAR(m.m[i], expected.m[i], 1e-6) << std::hex << c.kind << " " << c.part;
    v->weapons = nullptr;  // no weapon block: nothing turns
    GXMatrix still = turned(v, n);
    // A turn about Y would change element 0 (cos 0.5 is about 0.878) and a turn about X element 5
    // (cos 0.25 is about 0.969), so these two elements catch either one.
    EXPECT_NEAR(still.m[0], 1, 1e-9);
    EXPECT_NEAR(still.m[5], 1, 1e-9);
  }
}

TEST_F(GroundKinds, FireShowsFrom60UpToTheKindsBoundAndTheWagonOnlySmokes) {
  // The Jeep burns at 60 but no longer at 100; the King Tiger still burns at 100 and has stopped
  // by 1000. Only whether the text is null is tested. The number in it is a part id: 170 is the
  // hull, and 65746 is 0x100D2, the turret group.
  struct Case {
    uint32_t kind;
    float damage;
    const char* fire;  // the expected fire call, or null
  } cases[] = {{kJeep, 59.9f, nullptr},      {kJeep, 60.0f, "VfxEmitFire 170 60.0"}, {kJeep, 100.0f, nullptr},
               {kKingTiger, 100.0f, "VfxEmitFire 65746 100.0"}, {kKingTiger, 1000.0f, nullptr},
               {kHorseWagon, 80.0f, nullptr}};
  float simTime = SimClock.simTime;
  // The time is set before VfxClockUpdate, so that the effects' clock takes it up before any
  // vehicle emits.
  SimClock.simTime = 10;
  VfxClockUpdate();
  for (const Case& c : cases) {
    GroundVehicle* v = Vehicle(c.kind);
    v->models[0] = VehicleModel(0);  // its hull is the root (part 170), its turret group 0x100D2
    v->damagePercent = c.damage;
    // With the time at 10 and a step of 0.1 this is 9.9, so one emission is due in the call below.
    v->effectTime = SimClock.simTime - SimClock.scaledStep;  // one emission tick behind
    // Effects from earlier rows may still be alive, so each row looks for a rise over these counts
    // and not for fixed numbers.
    int fire = VfxCountLive().fire, trails = VfxCountLive().trails;
    v->damageEffects(v);
    // The trails must grow in every row, also where no fire is expected: the Jeep at 59.9 and the
    // wagon at 80 still smoke.
    EXPECT_EQ(VfxCountLive().fire > fire, c.fire != nullptr) << std::hex << c.kind << std::dec << " " << c.damage;
    EXPECT_GT(VfxCountLive().trails, trails) << std::hex << c.kind;
  }
  SimClock.simTime = simTime;
}

// ---- structures, scenery, rockets, fragments ------------------------------------------------

class OtherKinds : public GroundKinds {
 protected:
  // Two nodes use texture 0 and the third has none. Both models built this way have the same
  // triangles, so their counts cannot tell intact from damaged.
  Model* TexturedBox(const char* name) {
    ModelDesc d;
    d.textures = {"wall"};
    std::vector<ModelVertexDesc> v;
    std::vector<uint16_t> t;
    Square(v, t, 0, 0, 0);
    const float zero[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    int root = d.AddNode("Base", -1, zero, v, t, {0});
    d.AddNode("Roof", root, up, v, t, {0});
    d.AddNode("Bare", root, up, v, t, {});  // untextured: never drawn
    return Build(d, name);
  }
  // A one-level list of `first` whose damaged model is `damaged`.
  static void AsList(Model* first, Model* damaged) {
    // Only the first model is put into the entity's slot. The damaged one has to be reached
    // through next and is recognised by its damagedModel mark.
    std::strcpy(first->listName, "kit.LST");
    first->levelCount = 1;
    first->next = damaged;
    damaged->damagedModel = 1;
  }
};

TEST_F(OtherKinds, BuildingsAndBridgesSwitchToTheirDamagedModelByDamage) {
  Model* intact = TexturedBox("building.q5d");
  Model* damaged = TexturedBox("building_dam.q5d");
  AsList(intact, damaged);
  // The farm house changes at 100. The bridge rows differ only in the third value, 9.9 against 10,
  // which takes the total of the three from 49.9 to 50. The intact model shows only in pass 0 and
  // the damaged one only in pass 1, so the pass that draws tells which model was chosen.
  struct Case {
    uint32_t kind;
    float damage[3];
    bool pass0, pass1;  // drawn in each pass
  } cases[] = {{kFarmHouse, {99.9f, 0, 0}, true, false},    {kFarmHouse, {100, 0, 0}, false, true},
               {kStoneBridge, {20, 20, 9.9f}, true, false}, {kStoneBridge, {20, 20, 10}, false, true}};
  int textures = context_.textureStackDepth;
  for (const Case& c : cases) {
    auto* s = Make<Structure>(kClassStructure, c.kind, 30);
    s->models[0] = intact;
    s->damagePercent = c.damage[0], s->damage2[0] = c.damage[1], s->damage2[1] = c.damage[2];
    for (int pass : {0, 1}) {
      Recording.Reset();
      // Read again before each draw, so the check below finds a filter left changed by that very
      // draw.
      uint32_t minFilter = GXGetState(GX_RS_MIN_FILTER);
      s->draw(s, pass);
      EXPECT_EQ(Triangles() > 0, pass ? c.pass1 : c.pass0) << std::hex << c.kind << std::dec << " pass " << pass;
      EXPECT_EQ(GXGetState(GX_RS_MIN_FILTER), minFilter);
    }
    Recording.Reset();
    s->draw(s, 2);
    EXPECT_EQ(Triangles(), 0);
  }
  EXPECT_EQ(context_.stacks[0].depth, 0);
  EXPECT_EQ(context_.textureStackDepth, textures);
}

TEST_F(OtherKinds, BuildingTextureDetailFallsWithDistanceAndBridgesKeepTheirs) {
  Model* box = TexturedBox("building.q5d");
  // The limits belong to the lower detail: 219 gives 9 but 220 gives 8, and 1099 gives 7 but 1100
  // gives 6. The bridge still has 9 at 1100.
  struct Case {
    uint32_t kind;
    float distance;
    uint32_t detail;
  } cases[] = {{kFarmHouse, 219, 9}, {kFarmHouse, 220, 8}, {kFarmHouse, 1099, 7}, {kFarmHouse, 1100, 6},
               {kStoneBridge, 1100, 9}};
  for (const Case& c : cases) {
    auto* s = Make<Structure>(kClassStructure, c.kind, c.distance);
    s->models[0] = box;
    // No row expects 10, so a draw that never set the detail would fail.
    GXSetState(GX_RS_TEXTURE_DETAIL, 10);
    s->draw(s, 0);  // the state keeps the value last set
    EXPECT_EQ(GXGetState(GX_RS_TEXTURE_DETAIL), c.detail) << c.distance;
  }
}

// The sample world's pine list: levels up to 400 and 1500 m, drawn at the forest's places.
class TreeGroups : public worldtest::SessionTest {
 protected:
  // The session comes up first and the recording context on top of it; TearDown closes them in the
  // opposite order.
  void SetUp() override {
    worldtest::SessionTest::SetUp();
    OpenRecordingContext(&context_);
    forward_ = rendertest::LookFromOrigin();
  }
  void TearDown() override {
    CloseRecordingContext(&context_);
    worldtest::SessionTest::TearDown();
  }
  GXC context_{};
  float forward_ = 1;
};

TEST_F(TreeGroups, ALevelIsDrawnUpToItsSwitchDistanceAndNoneBeyondTheLast) {
  float centre[3] = {0, 0, 0};
  BehaviourObject* forest = ForestCreate(centre, 2);
  ASSERT_NE(forest, nullptr);
  int count = 0;
  // The places are x, y, z triples in one array that can be written in place, so the loop below
  // moves the trees themselves.
  float* trees = ForestTrees(forest, &count);
  ASSERT_EQ(count, 2);
  // Puts the trees at x = -2 and x = 2, 3 below the eye and 30 ahead, where they stay in view
  // whatever distance the forest is given.
  for (int i = 0; i < 2; i++) trees[i * 3] = static_cast<float>(i) * 4 - 2, trees[i * 3 + 1] = -3, trees[i * 3 + 2] = 30 * forward_;
  int textures = context_.textureStackDepth;
  // The last switch distance is inclusive: 1500 still draws and 1500.5 does not. As only x is set,
  // the forest's distance from the eye is exactly the value in the row.
  for (auto [distance, drawn] : {std::pair{399.0f, true}, {1500.0f, true}, {1500.5f, false}}) {
    forest->position[0] = distance, forest->position[1] = forest->position[2] = 0;  // only its distance counts
    Recording.Reset();
    forest->draw(forest, 0);
    EXPECT_EQ(Triangles() > 0, drawn) << distance;
    EXPECT_EQ(context_.textureStackDepth, textures);
  }
}

TEST_F(OtherKinds, RocketsShowTheirFlameAndTrailOnlyWhileTheMotorBurns) {
  ModelDesc d;
  std::vector<ModelVertexDesc> v;
  std::vector<uint16_t> t;
  Square(v, t, 0, 0, 0);
  const float zero[3] = {0, 0, 0};
  int root = d.AddNode("Base", -1, zero, v, t, {});
  d.AddNode("RocketFlm", root, zero, {}, {}, {});
  d.AddNode("Fin", root, zero, v, t, {});
  Model* m = Build(d, "rocket.q5d");
  auto* rocket = Make<Ordnance>(kClassStore, kRocket, 10);
  rocket->models[0] = m;
  ModelNode* flame = ModelFindNode(m, 0x2003A);
  ASSERT_NE(flame, nullptr);
  VfxInit();
  float simTime = SimClock.simTime;
  SimClock.simTime = 10;
  VfxClockUpdate();
  for (uint32_t motor : {1u, 0u}) {
    rocket->motor = motor;
    // Again one step behind, so a burning motor has one emission due; without it the trail count
    // could not rise.
    rocket->effectTime = SimClock.simTime - SimClock.scaledStep;  // one emission tick behind
    CallNotes().clear();
    PartPostFn post = nullptr;
    EXPECT_EQ(rocket->filterPart(&post, rocket, &m->nodes[0], 0), 0);
    EXPECT_EQ(rocket->filterPart(&post, rocket, &m->nodes[0], 1), 1);
    EXPECT_EQ(rocket->filterPart(&post, rocket, &m->nodes[0], 2), 2);
    // The fin's 0 does not make it visible in pass 2, because it inherits the hidden mode of the
    // root.
    EXPECT_EQ(rocket->filterPart(&post, rocket, &m->nodes[2], 2), 0);
    // The flame 20 m ahead and a little below the eye shows as drawn triangles.
    GXPushMatrix();
    // The filter is called here without the tree walk that would place the node, so the test sets
    // up the matrix the flame is drawn with.
    GXTranslate(0, -2, 20 * forward_);
    Recording.Reset();
    // The answer is 1 with the motor on or off, because the filter itself draws the flame during
    // the call and the node needs no drawing afterwards.
    EXPECT_EQ(rocket->filterPart(&post, rocket, flame, 2), 1);  // skipped either way
    GXPopMatrix();
    EXPECT_EQ(!Recording.draws.empty(), motor == 1);
    int trails = VfxCountLive().trails;
    rocket->damageEffects(rocket);
    EXPECT_EQ(VfxCountLive().trails > trails, motor == 1);
    Recording.Reset();
    rocket->draw(rocket, 2);  // the translucent pass hides the body: only a burning motor's flame and star
    EXPECT_EQ(Triangles(), motor == 1 ? 3 : 0);
    rocket->draw(rocket, 0);
    EXPECT_GT(Triangles(), 0);
  }
  SimClock.simTime = simTime;
  const KindCallbacks* round = KindCallbacksOf(0x7001);  // rounds show only as tracers
  ASSERT_NE(round, nullptr);
  Recording.Reset();
  // The rocket lends its model, so an empty recording shows that this draw callback ignores a
  // model even when there is one.
  round->draw(rocket, 0);
  EXPECT_EQ(Triangles(), 0);
  VfxReset();
}

TEST_F(OtherKinds, FragmentsHideGearTipsAndDiscsAndFlutterTheirAilerons) {
  ModelDesc d;
  const float zero[3] = {0, 0, 0};
  int root = d.AddNode("Base_Grp", -1, zero, {}, {}, {});
  for (const char* name : {"WingTipLft_Grp", "WingTipRgt_Grp", "GearMainLft_Grp", "GearNose_Grp", "PropEffect_Grp",
                           "PropGlare_Grp", "AileronLft", "AileronRgt", "FuseCtr"})
    d.AddNode(name, root, zero, {}, {}, {});
  Model* m = Build(d, "frag.q5d");
  auto node = [&](const char* name) { return ModelFindNode(m, PartIdFromName(name)); };
  auto* frag = new BehaviourObject;  // drawn by the fragment draw, which hands it this callback
  entities_.emplace_back(frag);
  EntityType fragType{};
  fragType.classWord = kClassScenery, fragType.subtype = 0x4006;
  frag->type = &fragType;
  // The left wing tip goes on piece 2 but stays on piece 0, and the right one goes on piece 5. On
  // piece 0 the main gear is kept until kDebrisSecond is set. FuseCtr on piece 7 is the control:
  // it is drawn where the nose gear and the propeller discs are skipped.
  struct Case {
    int piece;
    uint32_t flags;
    const char* node;
    int skipped;
  } cases[] = {{2, 0, "WingTipLft_Grp", 1}, {0, 0, "WingTipLft_Grp", 0}, {5, 0, "WingTipRgt_Grp", 1},
               {0, 0, "GearMainLft_Grp", 0}, {0, kDebrisSecond, "GearMainLft_Grp", 1}, {7, 0, "GearNose_Grp", 1},
               {7, 0, "PropEffect_Grp", 1}, {7, 0, "PropGlare_Grp", 1}, {7, 0, "FuseCtr", 0}};
  for (const Case& c : cases) {
    frag->partIndex = c.piece, frag->debrisFlags = c.flags;
    EXPECT_EQ(FragmentNodeFilter(frag, node(c.node)), c.skipped) << c.piece << " " << c.node;
  }
  // The flutter follows the clock, so a fixed time gives a fixed pose that can be compared.
  SimClock.simTime = 0;  // the left aileron of a left wing piece: 0.009 about X, then 0.16 about Y
  frag->partIndex = 1;
  // Returns a copy of the top matrix, which stays valid after the pop.
  auto top = [&] { return context_.stacks[0].matrices[context_.stacks[0].depth]; };
  GXPushMatrixValue(&GXIdentityMatrix);
  EXPECT_EQ(FragmentNodeFilter(frag, node("AileronLft")), 0);
  GXMatrix turned = top();
  GXPopMatrix();
  GXPushMatrixValue(&GXIdentityMatrix);
  // The order counts: swapping the two turns moves an element by about 0.009 * 0.16 = 0.00144, far
  // more than the tolerance of 1e-6.
  GXRotateX(0.009f);
  GXRotateY(0.16f);
  GXMatrix expected = top();
  GXPopMatrix();
  GXPushMatrixValue(&GXIdentityMatrix);
  EXPECT_EQ(FragmentNodeFilter(frag, node("AileronRgt")), 0);  // not on a left piece
  GXMatrix untouched = top();
  GXPopMatrix();
  for (int i = 0; i < 16; i++) EXPECT_NEAR(turned.m[i], expected.m[i], 1e-6);
  // A turn about Y would lower both elements, cos 0.16 being about 0.987, and a turn about X would
  // lower element 10, so two ones mean that neither was applied.
  EXPECT_NEAR(untouched.m[0], 1, 1e-9);
  EXPECT_NEAR(untouched.m[10], 1, 1e-9);
}

}  // namespace
