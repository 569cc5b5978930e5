// Turret gunners and forward guns: the defensive positions of the heavy bombers, each at a
// target of its own, and the forward guns of fighter aircraft at the pilot's air target.
#include <cmath>

#include "ai/ai.h"
#include "ai/pilot.h"
#include "ai/pilot_common.h"
#include "app/clock.h"
#include "app/maths.h"
#include "flight/pilot.h"
#include "flight/weapons.h"
#include "render/ticks.h"
#include "world/classes.h"
#include "world/registry.h"

using aicommon::Clamp;
using aicommon::ClampArc;
using aicommon::FindContact;
using aicommon::FoldHalfPi;
using aicommon::WrapPi;

namespace {

// Aims and fires the guns of AI pilots by two paths, chosen from the aircraft's subtype. On the
// turret path each position holds a target in its own targetIds slot, slews towards it and is
// triggered or stopped singly. On the forward path all guns share the target in slot 0 and are
// triggered or stopped together. Both paths first settle the firing flags and then call
// WeaponFireGuns once, so a later check can still withdraw a trigger set earlier in the same pass.
constexpr float kGunnerSlew = 2.09f;       // rad/s
// About five degrees; both remaining angles must lie within it before a turret fires.
constexpr float kGunnerTolerance = 0.0873f;
// About two degrees.
constexpr float kSwing = 0.03491f;         // a forward gun's deflection either way
constexpr float kSwingBack = 0.087266462f; // beyond this the gun returns to rest
constexpr float kForwardRange = 915.0f;
constexpr float kContactRange = 11286.0f;

bool IsPlayer(const Aircraft* a) { return a == PlayerAircraft || (a->flags & kEntityLocalPlayer); }

// A gun without a mount rests at zero, straight ahead.
float RestYaw(const GunRecord* g) { return g->mount ? g->mount->restYaw : 0; }
float RestPitch(const GunRecord* g) { return g->mount ? g->mount->restPitch : 0; }

// Whether a lead point lies in the sector of a bomber's gun position.
bool InSector(int position, const float lead[3]) {
  // The lead is in the body frame: x right, y up, z forward. Sectors are half-spaces and overlap:
  // (-200, 100, -300) lies in the top, left waist and tail sectors at once.
  switch (position) {
    case kGunTop: return lead[1] > 0;
    case kGunBall: return lead[1] < 0;
    case kGunLeftWaist: return lead[0] < 0;
    case kGunRightWaist: return lead[0] > 0;
    case kGunTail: return lead[2] < 0;
    default: return false;
  }
}

// The nearest enemy aircraft contact below the contact range whose lead point lies in the sector.
ContactNode* NearestInSector(AIPilot* p, int position) {
  ContactNode* best = nullptr;
  for (ContactNode* n = p->enemyAircraft; n; n = n->next)
    if (n->range < kContactRange && InSector(position, n->lead) && (!best || n->range < best->range)) best = n;
  return best;
}

// The defensive positions of one heavy bomber; B-17 positions have crew, duty flags and the
// gunner's choice of solution.
void Gunners(AIPilot* p, bool b17) {
  Aircraft* a = aicommon::PilotAircraft(p);
  if (!a || !a->weapons) return;
  WeaponBlock* w = a->weapons;
  AIBearingSolutionAll(p, p->enemyAircraft);
  int positions = b17 ? 5 : 4;
  // The same index k selects the gun id, the target slot, the crew entry and the gunner word, so
  // these must stay in step.
  for (int k = 0; k < positions; k++) {
    GunRecord* g = WeaponGunById(w, k);
    if (!g) continue;  // a position without its gun has nothing to aim
    int32_t& target = p->targetIds[k];
    if (b17) {
      // Positions take turns on three blink timers. For aircraft id 7, positions 0 to 4 use timers
      // 1, 2, 0, 1, 2. A gunner off duty keeps his target.
      bool duty = TickTimers.blinks[(a->id + static_cast<uint32_t>(k)) % 3] != 0;
      if (a->damage.crew[k] >= 50 || !duty) {
        WeaponStopGun(w, k);
        continue;
      }
    }
    if (target == -1) {
      // A gun with no target does not fire.
      WeaponStopGun(w, k);
      // The random check delays a B-17 gunner's search; the other bomber's guns look for a target
      // on every call.
      if (b17 && !RandomChancePerSecond(3)) continue;
      if (ContactNode* n = NearestInSector(p, k)) {
        target = static_cast<int32_t>(n->id);
        p->gunnerWords[k] = 0;
      }
      // A newly chosen target is first aimed at on the next call.
      continue;
    }
    ContactNode* n = FindContact(p->enemyAircraft, target);
    if (!n) {
      target = -1;
      WeaponStopGun(w, k);
      continue;
    }
    // A target that leaves the sector or was not seen in the current refresh is given up, and the
    // position searches again.
    if (!InSector(k, n->lead) || !(n->flags & kContactCurrent)) {
      target = -1;
      WeaponStopGun(w, k);
      continue;
    }
    if (!b17) {
      AITurretSolution(p, n, g);
    } else {
      int32_t& word = p->gunnerWords[k];
      // Word 1 selects the turret solution, 0 the fixed-gun lead. It falls to 0 beyond 700 metres
      // or with a crew value above 10, and otherwise stays at 1 once the random check has set it.
      if (n->range > 700 || a->damage.crew[k] > 10)
        word = 0;
      else if (RandomChancePerSecond(3))
        word = 1;
      if (word)
        AITurretSolution(p, n, g);
      else
        AIGunLeadSolution(p, n);
    }
    // This may set the trigger; the tests after it only ever stop the gun, so they must follow it.
    AIGunnerAim(p, g, kGunnerTolerance, n);
    // Mended: a gunner fired at any target he was aimed at within the 11 km of the search, so
    // the bombers' guns hammered at fighters 7.5 km off. He tracks it from there and opens
    // fire within the range at which a fighter's guns bear.
    if (n->range > kForwardRange) WeaponStopGun(w, k);
    // Read after the slew, so the search for friends runs along the line the gun now points, out
    // to the target's range.
    float aim[2] = {g->aimYaw, g->aimPitch};
    if (AIFindTargetInCone(p, aim, n->range, p->friendAircraft) != -1) WeaponStopGun(w, k);
    // The top gun holds fire when it points within about five degrees of straight back and less
    // than about nine degrees up.
    if (b17 && k == kGunTop && std::fabs(g->aimYaw) > 3.05f && g->aimPitch < 0.16f) WeaponStopGun(w, k);
  }
  WeaponFireGuns(w);
}

bool Escorts(uint32_t code) { return code == kTypeP51 || code == kTypeP47 || code == kTypeSPITFIRE; }
// The first test is a range of type codes, so it also takes in the AR234, HE111, JU88 and B17 that
// lie between B24 and B26.
bool IsBomberOrTransport(uint32_t code) { return (code >= kTypeB24 && code <= kTypeB26) || code == kTypeC47 || code == kTypeV1; }

void ForwardGuns(AIPilot* p, bool escort) {
  Aircraft* a = aicommon::PilotAircraft(p);
  if (!a) return;
  WeaponBlock* w = a->weapons;
  // When the AI is not flying, the target is still picked and the guns still aimed, but the
  // triggers are left alone.
  bool flies = AIPilotFlies(a);
  AIBearingSolutionAll(p, p->enemyAircraft);
  AIForwardGunsPickTarget(p, 0);
  bool fire = false;
  if (p->targetIds[0] != -1) {
    ContactNode* n = FindContact(p->enemyAircraft, p->targetIds[0]);
    if (!n) {
      p->targetIds[0] = -1;
    } else if (w) {
      bool bears = AIForwardGunsAim(p, n) != 0;
      if (flies) {
        bool friendly = false;
        if (w->guns) {
          // The first gun's aim stands for all the guns in the check for friends.
          float aim[2] = {w->guns->aimYaw, w->guns->aimPitch};
          friendly = AIFindTargetInCone(p, aim, n->range, p->friendAircraft) != -1;
        }
        // At 700 metres neither kind fires; at 20 metres only the escort holds back.
        bool outOfRange = escort ? (n->range > 687.5f || n->range < 27.5f) : n->range > 686.25f;
        fire = !friendly && !outOfRange && !(n->lead[2] < 0) && bears;
      }
    }
  }
  if (!flies || !w) return;
  // Guns left firing when the target went would fire at nothing: they stop with it.
  if (fire)
    WeaponTriggerAllGuns(w);
  else
    WeaponStopAllGuns(w);
  WeaponFireGuns(w);
}

}  // namespace

void AIGunRest(GunRecord* g) {
  if (!g) return;
  g->aimYaw = RestYaw(g);
  g->aimPitch = RestPitch(g);
}

void AIGunnerAim(AIPilot* p, GunRecord* g, float tolerance, ContactNode* n) {
  Aircraft* a = aicommon::PilotAircraft(p);
  if (!a || !g) return;
  float restAz = 0, restEl = 0;
  // The turn is limited by rate times step: a step of 0.05 seconds allows about 0.1 radians, or
  // six degrees.
  bool hit = aicommon::SlewGun(g, n, kGunnerSlew * SimClock.scaledStep, &restAz, &restEl);
  // Without a contact the gun slews towards straight ahead and does not bear. A gun stopped by its
  // arc does not bear either.
  bool bears = n && !hit && std::fabs(restAz) <= tolerance && std::fabs(restEl) <= tolerance;
  if (!a->weapons) return;
  if (bears)
    WeaponTriggerGun(a->weapons, g->gunId);
  else
    WeaponStopGun(a->weapons, g->gunId);
}

bool aicommon::HoldGunToArcs(GunRecord* g) {
  bool hit = false;
  g->aimYaw = ClampArc(g->aimYaw, g->yawLower, g->yawUpper, &hit);
  float el = FoldHalfPi(g->aimPitch);
  // Pitch limits apply only when the upper exceeds the lower; a gun with equal limits is not held
  // in pitch.
  if (g->pitchUpper > g->pitchLower) {
    if (el > g->pitchUpper) el = g->pitchUpper, hit = true;
    if (el < g->pitchLower) el = g->pitchLower, hit = true;
  }
  g->aimPitch = el;
  return hit;
}

bool aicommon::SlewGun(GunRecord* g, const ContactNode* n, float limit, float* restAz, float* restEl) {
  float wantedAz = 0, wantedEl = 0;
  if (n) {
    // A lead of (100, 0, 100) gives 0.785 radians, 45 degrees to the right.
    wantedAz = std::atan2(n->lead[0], n->lead[2]);
    wantedEl = std::atan2(n->lead[1], std::sqrt(n->lead[0] * n->lead[0] + n->lead[2] * n->lead[2]));
  }
  // Wrapping the difference takes the shorter way round: from 3.0 to -3.0 the gun turns about 0.28
  // onward, not 6.0 back.
  g->aimYaw += Clamp(WrapPi(wantedAz - g->aimYaw), -limit, limit);
  g->aimPitch += Clamp(FoldHalfPi(wantedEl - g->aimPitch), -limit, limit);
  // The arcs are applied before the remainders are taken, so these show how far the held gun still
  // is from its target.
  bool hit = HoldGunToArcs(g);
  *restAz = WrapPi(wantedAz - g->aimYaw);
  *restEl = FoldHalfPi(wantedEl - g->aimPitch);
  return hit;
}

int AIFixedGunAim(AIController* c, GunRecord* g, ContactNode* n) {
  if (!g) return 0;
  float wantedAz = 0, wantedEl = 0;
  // This id is -1 as unsigned, the value the target slots use for none.
  bool contact = n && n->id != 0xFFFFFFFFu;
  if (contact) {
    float x = n->lead[0], y = n->lead[1], z = n->lead[2];
    // Shifts a coordinate towards zero once it is beyond a threshold: x of 10 becomes 6.7, while
    // 1.5 stays as it is.
    auto toward = [](float v, float by, float beyond) { return std::fabs(v) > beyond ? (v > 0 ? v - by : v + by) : v; };
    x = toward(x, 3.3f, 2.0f);
    y = toward(y, 0.825f, 0.5f);
    z = toward(z, 1.65f, 1.0f);
    wantedAz = WrapPi(std::atan2(x, z));
    wantedEl = WrapPi(std::atan2(y, std::sqrt(x * x + z * z)));
  }
  float restEl = RestPitch(g);
  // No rate limit applies here: the gun goes straight to the wanted angle, subject to the swing
  // limits below.
  float az = g->aimYaw + WrapPi(wantedAz - g->aimYaw);
  float el = g->aimPitch + FoldHalfPi(wantedEl - g->aimPitch);
  bool clamped = false;
  if (az > kSwing || az < -kSwing) az = Clamp(az, -kSwing, kSwing), clamped = true;
  if (el > restEl + kSwing || el < restEl - kSwing) el = Clamp(el, restEl - kSwing, restEl + kSwing), clamped = true;
  g->aimYaw = az;
  g->aimPitch = el;
  bool bears = contact && !clamped && n->range <= kForwardRange;
  // A wanted yaw of 0.05 leaves the gun held at 0.0349, not bearing; 0.1 sends it back to rest.
  if (std::fabs(wantedAz) > kSwingBack || std::fabs(wantedEl - restEl) > kSwingBack) AIGunRest(g);
  if (bears && c && c->owner && c->owner->ClassWord() == kClassAircraft && IsPlayer(static_cast<Aircraft*>(c->owner)))
    AIOverlay.shootCue = 1;
  return bears ? 1 : 0;
}

int AIForwardGunsPickTarget(AIPilot* p, int slot) {
  if (!p || slot < 0 || slot >= 12) return 0;
  int32_t& target = p->targetIds[slot];
  // An empty slot takes the nearest contact. A filled one changes only when its target has left
  // the window and another contact is inside it.
  if (target == -1) {
    ContactNode* best = nullptr;
    for (ContactNode* n = p->enemyAircraft; n; n = n->next)
      if (n->range < kContactRange && (!best || n->range < best->range)) best = n;
    if (!best) return 0;
    target = static_cast<int32_t>(best->id);
    return 1;
  }
  auto inWindow = [](ContactNode* n) {
    Entity* e = EntityFindById(n->id);
    if (!e) return false;
    // The window scales with the target: a half-size of 6 allows a lead up to 30 sideways and 20
    // up or down.
    float h = AITargetHalfSize(e);
    return std::fabs(n->lead[0]) < 5 * h && std::fabs(n->lead[1]) < 10 * h / 3 && n->range < 1830;
  };
  if (ContactNode* present = FindContact(p->enemyAircraft, target))
    if (inWindow(present)) return 0;
  ContactNode* last = nullptr;
  // The last match in list order wins, not the nearest.
  for (ContactNode* n = p->enemyAircraft; n; n = n->next)
    if (inWindow(n)) last = n;
  if (!last || last->id == static_cast<uint32_t>(target)) return 0;
  target = static_cast<int32_t>(last->id);
  return 1;
}

bool AIGunsRestLine(const WeaponBlock* w, float line[2]) {
  int n = 0;
  float yaw = 0, pitch = 0;
  for (const GunRecord* g = w ? w->guns : nullptr; g; g = g->next) {
    yaw += RestYaw(g);
    pitch += RestPitch(g);
    n++;
  }
  // A null block or an empty gun list ends here, with the caller's line untouched.
  if (!n) return false;
  line[0] = yaw / static_cast<float>(n);
  line[1] = pitch / static_cast<float>(n);
  return true;
}

int AIForwardGunsAim(AIPilot* p, ContactNode* n) {
  Aircraft* a = aicommon::PilotAircraft(p);
  if (!a || !a->weapons || !n) return 0;
  int any = 0;
  for (GunRecord* g = a->weapons->guns; g; g = g->next) {
    // A turret solution already marked valid on the contact is reused, not worked out again for
    // each gun.
    if (!(n->flags & kContactTurret)) AITurretSolution(p, n, g);
    // The call stands on the right of |=, so every gun is aimed even after one already bears.
    any |= AIFixedGunAim(p, g, n);
  }
  return any;
}

void AIGunnersB17(AIPilot* p) { Gunners(p, true); }
void AIGunnersB24(AIPilot* p) { Gunners(p, false); }
void AIForwardGuns(AIPilot* p) { ForwardGuns(p, false); }
void AIForwardGunsEscort(AIPilot* p) { ForwardGuns(p, true); }

void AIPilotFireGuns(AIPilot* p) {
  Aircraft* a = aicommon::PilotAircraft(p);
  if (!a) return;
  uint32_t code = a->Subtype();
  // The B-17 and B-24 must be tested first, since IsBomberOrTransport would match both and leave
  // their guns unhandled.
  if (code == kTypeB17)
    AIGunnersB17(p);
  else if (code == kTypeB24)
    AIGunnersB24(p);
  else if (!IsBomberOrTransport(code))
    AIPilotFireForwardGuns(p);
}

void AIPilotFireForwardGuns(AIPilot* p) {
  Aircraft* a = aicommon::PilotAircraft(p);
  if (!a) return;
  if (Escorts(a->Subtype()))
    AIForwardGunsEscort(p);
  else
    AIForwardGuns(p);
}

void AIAimTurretAtTarget(AIController* c, GunRecord* g, int list) {
  if (!g) return;
  AIPilot* p = c ? c->AsPilot() : nullptr;
  if (!p || p->targetIds[0] == -1) {
    AIGunRest(g);
    return;
  }
  // Slot 0 holds the id in either case; list 1 looks it up among enemy vehicles, any other value
  // among enemy aircraft.
  ContactNode* n = FindContact(list == 1 ? p->enemyVehicles : p->enemyAircraft, p->targetIds[0]);
  if (n)
    AIFixedGunAim(p, g, n);
  else
    AIGunRest(g);
}
