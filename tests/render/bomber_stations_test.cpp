// The heavy bombers' gun stations as one numbering: each station of the B-17 and the B-24
// fires its own gun from its own side of the aircraft, turns its own turret of the model, and
// is the gun that the damage rules of its part of the aircraft take.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include <set>

#include "damage/damage_fixture.h"
#include "gx/recording_backend.h"
#include "render/partnames.h"
#include "world/classes.h"

namespace {

using damagetest::DamageTest;
using damagetest::Draws;

constexpr int kAll = 32767;  // a slice draw that takes the whole amount

// The draw that makes RandomInt(n) answer v.
int DrawFor(int n, int v) { return static_cast<int>((static_cast<int64_t>(v - 1) * 32767 + n - 1) / n) + 1; }

// Where a station's gun sits on the body (x right, y up, z ahead), as the gunners' sectors
// need it, and the parts of the model that follow its aim (the B-24 turns its top turret only).
struct StationCase {
  int station;
  const char* name;
  bool (*where)(const float* mount);
  const char* parts[2];
  bool turnsOnB24;
};

const StationCase kStations[] = {
    {kGunTop, "top", [](const float* m) { return m[1] > 1.0f; }, {"TurretTop_Grp", "GunsTurretTop_Grp"}, true},
    {kGunBall, "ball", [](const float* m) { return m[1] < -1.0f; }, {"TurretBot_Grp", "GunsTurretBot_Grp"}, false},
    {kGunLeftWaist, "left waist", [](const float* m) { return m[0] < 0 && std::fabs(m[1]) < 1.0f; }, {}, false},
    {kGunRightWaist, "right waist", [](const float* m) { return m[0] > 0 && std::fabs(m[1]) < 1.0f; }, {}, false},
    {kGunTail, "tail", [](const float* m) { return m[2] < -9.0f; }, {"GunsTail_Grp"}, false},
    {kGunNose, "nose", [](const float* m) { return m[2] > 8.0f && m[1] > 0; }, {}, false},
    {kGunChin, "chin", [](const float* m) { return m[2] > 8.0f && m[1] < 0; }, {}, false},
};

const char* const kTurretParts[] = {"TurretTop_Grp", "GunsTurretTop_Grp", "TurretBot_Grp", "GunsTurretBot_Grp",
                                    "GunsTail_Grp"};

class BomberStations : public DamageTest {
 protected:
  void SetUp() override {
    DamageTest::SetUp();
    OpenRecordingContext(&context_);
    GXMatrixMode(0);  // the model matrices, which the part animations turn
  }
  void TearDown() override {
    CloseRecordingContext(&context_);
    DamageTest::TearDown();
  }
  // The transform the aircraft's part animation gives the part.
  static GXMatrix Animated(Aircraft* a, const char* part) {
    ModelNode n{};
    n.partId = PartIdFromName(part);
    GXPushIdentity();
    a->animateParts(a, &n);
    GXC* c = GXCurrentContext;
    GXMatrix m = c->stacks[0].matrices[c->stacks[0].depth];
    GXPopMatrix();
    return m;
  }
  static bool Same(const GXMatrix& x, const GXMatrix& y) {
    for (int i = 0; i < 16; i++)
      if (std::fabs(x.m[i] - y.m[i]) > 1e-6) return false;
    return true;
  }
  static std::set<int> Hurt(WeaponBlock* w) {
    std::set<int> ids;
    for (GunRecord* g = w->guns; g; g = g->next)
      if (g->damage > 0) ids.insert(g->gunId);
    return ids;
  }
  int Hit(Aircraft* a, float amount, int location) { return a->damageRoutine(a, amount, location, 0); }
  GXC context_{};
};

TEST_F(BomberStations, EachStationFiresTurnsAndIsHurtAsItsOwn) {
  for (const char* kind : {"B17", "B24"}) {
    SCOPED_TRACE(kind);
    bool b17 = std::string(kind) == "B17";
    Aircraft* a = Plane(kind);
    ASSERT_NE(a->animateParts, nullptr);
    WeaponBlock* w = Arm(a, 40);
    SimClock.simTime = 10;
    for (const StationCase& s : kStations) {
      SCOPED_TRACE(s.name);
      GunRecord* g = WeaponGunById(w, s.station);
      if (!b17 && s.station == kGunChin) {
        EXPECT_EQ(g, nullptr);
        continue;
      }
      ASSERT_NE(g, nullptr);
      EXPECT_TRUE(s.where(g->muzzle)) << g->muzzle[0] << " " << g->muzzle[1] << " " << g->muzzle[2];

      // Firing the station fires its gun alone.
      WeaponStopAllGuns(w);
      w->fireMask = 0;
      EXPECT_EQ(WeaponTriggerGun(w, s.station), s.station);
      EXPECT_EQ(g->firing, 1);
      WeaponFireGuns(w);
      EXPECT_EQ(w->fireMask & 0xFFFFu, 1u << s.station);

      // Its gunner's aim turns its own turret and no other.
      GXMatrix before[5], after[5];
      for (int p = 0; p < 5; p++) before[p] = Animated(a, kTurretParts[p]);
      float yaw = g->aimYaw, pitch = g->aimPitch;
      g->aimYaw += 0.5f, g->aimPitch += 0.2f;
      for (int p = 0; p < 5; p++) after[p] = Animated(a, kTurretParts[p]);
      g->aimYaw = yaw, g->aimPitch = pitch;
      for (int p = 0; p < 5; p++) {
        bool own = (b17 || s.turnsOnB24) && ((s.parts[0] && std::strcmp(s.parts[0], kTurretParts[p]) == 0) ||
                                             (s.parts[1] && std::strcmp(s.parts[1], kTurretParts[p]) == 0));
        EXPECT_EQ(!Same(before[p], after[p]), own) << kTurretParts[p];
      }
    }
    WeaponStopAllGuns(w);

    // The fuselage's single-gun values take the station they name.
    struct {
      int draw, station;
    } fuselage17[] = {{3, kGunTop}, {5, kGunBall}, {7, kGunNose}, {9, kGunChin}},
      fuselage24[] = {{2, kGunNose}, {4, kGunTop}};
    for (const auto& f : b17 ? std::vector(std::begin(fuselage17), std::end(fuselage17))
                             : std::vector(std::begin(fuselage24), std::end(fuselage24))) {
      for (GunRecord* g = w->guns; g; g = g->next) g->damage = 0;
      a->damage.fuselage = 0;
      Script({kAll, DrawFor(b17 ? 20 : 8, f.draw)});
      Hit(a, 1, 5);
      EXPECT_EQ(Hurt(w), std::set<int>{f.station}) << "fuselage value " << f.draw;
    }
    // The B-17's tail values hurt the crews of the tail and the two waists.
    if (b17) {
      const int tailCrew[][2] = {{15, kGunTail}, {16, kGunLeftWaist}, {17, kGunRightWaist}};
      for (const auto& t : tailCrew) {
        for (float& c : a->damage.crew) c = 0;
        a->damage.tail = 0;
        Script({kAll, DrawFor(20, t[0])});
        Hit(a, 1, 6);
        for (int k = 0; k < 7; k++) EXPECT_EQ(a->damage.crew[k] > 0, k == t[1]) << "tail value " << t[0] << " crew " << k;
      }
    }

    // A tail shot away takes the tail and waist guns (and the B-24's ball), never the top
    // turret or the nose.
    for (GunRecord* g = w->guns; g; g = g->next) g->damage = 0;
    a->damage.tail = b17 ? 99 : 94;
    Script({kAll, kAll});
    Hit(a, 5, 6);
    std::set<int> lost;
    for (GunRecord* g = w->guns; g; g = g->next)
      if (g->damage == 200) lost.insert(g->gunId);
    std::set<int> expected = {kGunTail, kGunLeftWaist, kGunRightWaist};
    if (!b17) expected.insert(kGunBall);
    EXPECT_EQ(lost, expected);
    EntityDestroy(a, 1);
  }
}

}  // namespace
