// An aircraft of one kind with its kind callbacks bound, on the recording context, and the
// answers of its part filter by part name.
#pragma once

#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/clock.h"
#include "app/config.h"
#include "draw_fixture.h"
#include "sky/vfx.h"
#include "render/kindcallbacks.h"
#include "render/parts.h"
#include "render/partnames.h"
#include "render/ticks.h"
#include "views/viewstate.h"
#include "world/classes.h"
#include "world/callnotes.h"
#include "world/types.h"

namespace rendertest {

inline std::string Numbered(const char* pattern, int n) {
  char name[64];
  std::snprintf(name, sizeof name, pattern, n);
  return name;
}

// A case of the part answers: the aircraft of a kind as `set` leaves it answers `passes` (the
// answers of passes 0, 1 and 2 as digits) for the part.
struct PartCase {
  const char* what;
  uint32_t kind;
  std::function<void(Aircraft&)> set;
  const char* part;
  const char* passes;
};

class AircraftTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    ConfigSetDefaults();
    SimClock.scaledStep = 0.05f;
    SimClock.simTime = 10.0f;
    VfxInit();
    VfxClockUpdate();
    ViewMain.mode = 1;
    CallNotes().clear();
  }
  // A model of empty nodes under "Base_Grp" with the part names that effects are emitted at;
  // the aircraft's effect clock one emission tick behind, so each emitter call leaves one puff.
  void GiveEffectNodes(Aircraft& a) {
    datakit::ModelDesc d;
    const float zero[3] = {0, 0, 0};
    int root = d.AddNode("Base_Grp", -1, zero, {}, {}, {});
    for (const char* name : {"FuseAftFlmFnt", "FuseAft_Grp", "FuseCtrFlmAft", "FuseCtr_Grp", "FuseFntFlmAft",
                             "Rudder_Grp", "TurretBot_Grp", "TurretTop_Grp", "WingLft_Grp", "WingRgt_Grp",
                             "WingRootLftFlmAft", "WingRootRgtFlmAft"})
      d.AddNode(name, root, zero, {}, {}, {});
    a.models[0] = Build(d, "effects.q5d");
    a.effectTime = SimClock.simTime - SimClock.scaledStep;
  }
  static int FirePuffs() { return VfxCountLive().fire; }
  static int TrailPuffs() { return VfxCountLive().trails; }
  void TearDown() override {
    for (Aircraft* a : made_) {
      a->flightState = nullptr;  // the tests' own records, not the pool's
      delete a;
    }
    made_.clear();
    VfxReset();
    SimClock = SimClockRecord{};
    DrawTest::TearDown();
  }
  // A new aircraft of the kind with the kind's callbacks, gear down and engines idle.
  Aircraft& Make(uint32_t kind) {
    types_.emplace_back();
    EntityType& t = types_.back();
    t.classWord = kClassAircraft;
    t.subtype = kind;
    auto* a = new Aircraft;
    made_.push_back(a);
    a->type = &t;
    const KindCallbacks* k = KindCallbacksOf(kind);
    EXPECT_NE(k, nullptr) << std::hex << kind;
    if (k) {
      a->draw = k->draw;
      a->animateParts = k->animate;
      a->filterPart = k->filter;
      a->damageEffects = k->effects;
    }
    a->gearCommand = 1;
    for (float& g : a->gearPosition) g = 0;
    return *a;
  }
  // The filter's answer for a node of that part; `post` receives its post-callback, which is
  // run (popping what the answer pushed).
  static int Answer(Aircraft& a, uint32_t partId, int pass, PartPostFn* post = nullptr, ModelNode* child = nullptr) {
    ModelNode n{};
    n.partId = partId;
    n.child = child;
    PartPostFn p = nullptr;
    int r = a.filterPart(&p, &a, &n, pass);
    if (post) *post = p;
    if (p) p(&a, &n, pass);
    return r;
  }
  static int Answer(Aircraft& a, const char* part, int pass, PartPostFn* post = nullptr) {
    return Answer(a, PartIdFromName(part), pass, post);
  }
  // The answers of passes 0, 1 and 2, as "012" digits.
  static std::string Passes(Aircraft& a, const char* part) {
    std::string s;
    for (int pass = 0; pass < 3; pass++) s += static_cast<char>('0' + Answer(a, part, pass));
    return s;
  }
  template <size_t N>
  void ExpectAnswers(const PartCase (&cases)[N]) {
    for (const PartCase& c : cases) {
      Aircraft& a = Make(c.kind);
      c.set(a);
      EXPECT_EQ(Passes(a, c.part), c.passes) << c.what;
      a.weapons = nullptr;
    }
  }
  // The model matrix after the part's animation from identity.
  static GXMatrix Animated(Aircraft& a, const char* part) {
    ModelNode n{};
    n.partId = PartIdFromName(part);
    GXPushIdentity();
    a.animateParts(&a, &n);
    GXC* c = GXCurrentContext;
    GXMatrix m = c->stacks[0].matrices[c->stacks[0].depth];
    GXPopMatrix();
    return m;
  }
  // A node of that name owning a square ten metres ahead, in a model of its own.
  ModelNode* SquareNode(const char* name) {
    datakit::ModelDesc d;
    std::vector<datakit::ModelVertexDesc> v;
    std::vector<uint16_t> t;
    Square(v, t, 0, 0, 10 * forward_);
    const float zero[3] = {0, 0, 0};
    int root = d.AddNode("Base_Grp", -1, zero, {}, {}, {});
    d.AddNode(name, root, zero, v, t, {});
    return &Build(d)->nodes[1];
  }
  static bool Moved(const GXMatrix& m) {
    for (int i = 0; i < 16; i++)
      if (std::fabs(m.m[i] - GXIdentityMatrix.m[i]) > 1e-6) return true;
    return false;
  }
  static int CallsStartingWith(const std::string& prefix) {
    int n = 0;
    for (const std::string& s : CallNotes()) n += s.rfind(prefix, 0) == 0;
    return n;
  }
  std::vector<Aircraft*> made_;
  std::deque<EntityType> types_;
};

}  // namespace rendertest
