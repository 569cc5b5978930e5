// Foot soldiers and infantry groups: animation states, figure frames, drawing, scatter and
// the group's motion.
#include "flight/infantry.h"

#include <cmath>

#include "ai/ai.h"
#include "ai/controllers.h"
#include "flight/damage.h"
#include "flight/driving.h"
#include "flight/vehicles.h"
#include "gx/gx.h"
#include "gx/gxtex.h"
#include "render/drawnode.h"
#include "render/model.h"
#include "render/ticks.h"
#include "render/visual.h"
#include "sound/sfx.h"
#include "world/classes.h"
#include "world/groups.h"
#include "world/registry.h"
#include "world/terrain.h"
#include "world/types.h"

namespace {

// Animates, draws and moves foot soldiers, alone or in groups. Each figure has a state, a counter
// and a limit: a single soldier keeps them in soldierWords, a group in its member block.
// ChangeState enters a state with its sound and speed, and InfantryFrameStep turns the three
// values into a model node and advances the counter. The draw functions make that call, so a
// figure's animation advances as it is drawn, while InfantryGroupMove carries the members along
// with the group's velocity.
struct StateRow {
  int32_t limit;
  int32_t node;  // starting frame node
};
// Indexed by state, 0 to 8. Row 4 {4, 7} plays nodes 7 to 10, and row 5 {10, 26} plays nodes 26 to
// 35.
const StateRow kStates[9] = {{1, 11}, {1, 12}, {1, 13}, {1, 14}, {4, 7}, {10, 26}, {5, 15}, {6, 20}, {5, 0}};

const GXMaterial kFigureMaterial = {{0.2f, 0.2f, 0.2f, 1.0f}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0};

bool IsGroup(const Entity* e) { return e && e->Subtype() == 0x3025; }

// Picks the walking or running sound by the parent division's infantry: 1 .. 3.
int SoundVariant(Entity* e) {
  // Without a parent division n stays 1, which gives variant 0. A share of 0.06 gives 2.4, cut to
  // 2, and so variant 1.
  int n = 1;
  if (e->parent && e->parent->ClassWord() == kClassAggregate) {
    auto* extra = static_cast<GroupExtra*>(static_cast<Aggregate*>(e->parent)->extra);
    const DivisionComposition* c = extra ? DivisionCompositionFor(1, extra->division) : nullptr;
    if (c) n = static_cast<int>(40 * c->categories[1].share);
  }
  return n == 1 ? 0 : n == 2 || n == 3 ? 1 : 2;
}

void SetVelocity(Entity* e, float vz) { e->velocity[0] = 0, e->velocity[1] = 0, e->velocity[2] = vz; }

// The state change of one figure; `owner` is the entity the figure belongs to.
void ChangeState(GroundVehicle* owner, int32_t* state, int32_t* counter, int32_t* limit, int32_t next, bool single) {
  // Negative states are refused with the ones above 9.
  if (next == *state || *state == kFigureDying || *state == kFigureDyingOther || next < 0 || next > 9) return;
  // Sound and velocity belong to the owner, which other figures of a group may still be using, so
  // an absent figure leaves both alone.
  if (next == kFigureAbsent) {
    *state = next;
    return;
  }
  *state = next;
  // The walking and running sounds are started with a loop argument of 1, so the old sound has to
  // stop before the new state starts its own.
  SfxStopOwner(owner);
  switch (next) {
    case kFigureWalking:
      *limit = 4;
      *counter = RandomInt(4);
      SetVelocity(owner, 2.0f);
      SfxPlayEffect(kSfxHumanWalk1 + SoundVariant(owner), owner, 1);
      break;
    case kFigureRunning:
      *limit = 10;
      *counter = RandomInt(10);
      SetVelocity(owner, 6.0f);
      SfxPlayEffect(kSfxHumanRun1 + SoundVariant(owner), owner, 1);
      break;
    case kFigureDying:
    case kFigureDyingOther:
      owner->damagePercent = 100;
      *limit = single ? 1 : next == kFigureDying ? 5 : 6;
      *counter = 0;
      SfxPlayEffect(kSfxHumanDie, owner, 0);
      if (single) SetVelocity(owner, 0);
      break;
    case kFigureGettingUp:
      *limit = single ? 1 : 5;
      *counter = 0;
      if (single) SetVelocity(owner, 3.0f);
      break;
    default:  // standing and the poses
      *limit = 1;
      *counter = 0;
      if (single) SetVelocity(owner, 0);
      break;
  }
}

// The animation frames are siblings chained from the model's first node, so frame k is k links
// along. A chain that is too short gives null.
ModelNode* FrameNode(Entity* e, int k) {
  Model* m = e->models[0];
  if (!m || !m->nodes || k < 0) return nullptr;
  ModelNode* node = &m->nodes[0];
  while (node && k-- > 0) node = node->next;
  return node;
}

// The position is passed separately because a group draws each member at its own place but with
// the group's one attitude.
void DrawFigure(Entity* e, const float position[3], int node) {
  GXPushMatrix();
  GXPushMaterial(&kFigureMaterial);
  GXPushTextureByName(e->side == 1 ? "USTroop" : "GermTroop128", 37, 259);
  GXTranslate(position[0], position[1], position[2]);
  GXRotateY(e->attitude[0]);
  GXRotateX(-e->attitude[1]);
  GXRotateZ(-e->attitude[2]);
  ModelDrawNodeMesh(FrameNode(e, node));
  GXPopMaterial();
  GXPopMatrix();
  GXPopTexture();
}

}  // namespace

int SoldierSpawnRunning(float x, float y, float z, int side) {
  EntityType* type = EntityTypeGet("HUMANRUN");
  if (!type) return 0;
  auto* s = EntityNew<FootSoldier>();
  s->type = type;
  EntitySetupVisual(s, 0);
  GroundVehicleSetAI(s, 1);
  VehicleCreatePhysics(s);
  s->side = side;
  s->position[0] = x, s->position[1] = y, s->position[2] = z;
  s->flags = 0;
  s->id = 0;
  s->attitude[0] = s->attitude[1] = s->attitude[2] = 0;
  SetVelocity(s, 7.0f);
  EntityAdd(s, 1, -1);
  ModelBakeRootOffset(s->models[0]);
  return 1;
}

// The members block has this layout only in a group of the tested subtype; for other vehicles the
// result is null, which callers must test before indexing.
InfantryMember* InfantryMembers(GroundVehicle* g) {
  return IsGroup(g) ? static_cast<InfantryMember*>(g->members) : nullptr;
}

// In soldierWords, word 0 is the counter, word 1 the limit and word 2 the state.
void InfantrySetState(GroundVehicle* s, int32_t state) {
  ChangeState(s, &s->soldierWords[2], &s->soldierWords[0], &s->soldierWords[1], state, true);
}

void InfantryGroupSetMemberState(GroundVehicle* g, int32_t state, int member) {
  InfantryMember* m = InfantryMembers(g);
  if (!m || member < 0 || member >= kInfantryMembers) return;
  ChangeState(g, &m[member].state, &m[member].counter, &m[member].limit, state, false);
}

// Returns the node to draw now and counts up for a later call, so the counter may rest at its
// limit until the next call wraps it. A state outside the table, such as an absent figure, gives
// -1 and is not drawn.
int InfantryFrameStep(int32_t* state, int32_t* counter, int32_t* limit, int tick, bool single, bool* gotUp) {
  if (gotUp) *gotUp = false;
  if (*state < 0 || *state > 8) return -1;
  const StateRow& row = kStates[*state];
  // For a single soldier ChangeState sets a limit of 1 when dying or getting up; the full frame
  // count is loaded here. Group figures already have theirs from ChangeState.
  if (single && *state >= kFigureWalking) *limit = row.limit;
  if (*counter >= *limit) {
    // A dying figure steps back by one rather than wrapping, so it stays on its last frame: with a
    // limit of 5 the counter moves only between 4 and 5, and node 19 keeps showing.
    if (*state == kFigureDying || *state == kFigureDyingOther) {
      *counter -= 1;  // the last frame stays
    } else {
      *counter = 0;
      if (*state == kFigureGettingUp && gotUp) *gotUp = true;
    }
  }
  int node = row.node;
  // Getting up skips nodes 1 and 2: counters 0 to 4 show nodes 0, 3, 4, 5 and 6.
  if (*state >= kFigureWalking) node += *state == kFigureGettingUp && *counter > 0 ? *counter + 2 : *counter;
  if (tick) *counter += 1;
  return node;
}

void InfantryDraw(Entity* e, int) {
  auto* s = static_cast<GroundVehicle*>(e);
  int32_t state = s->soldierWords[2];
  bool dying = state == kFigureDying || state == kFigureDyingOther;
  // Read before InfantryFrameStep, which takes the counter back below the limit and would hide
  // that the death animation has ended.
  bool wrapped = s->soldierWords[0] >= s->soldierWords[1];
  bool gotUp = false;
  int node = InfantryFrameStep(&s->soldierWords[2], &s->soldierWords[0], &s->soldierWords[1], TickTenth(), true, &gotUp);
  if (dying && wrapped) SetVelocity(s, 0);
  if (node >= 0) DrawFigure(s, s->position, node);
  if (gotUp) InfantrySetState(s, kFigureRunning);
}

void InfantryGroupDraw(Entity* e, int) {
  auto* g = static_cast<GroundVehicle*>(e);
  InfantryMember* members = InfantryMembers(g);
  if (!members) return;
  // Read once, so that all figures of the group advance on the same tick.
  int tick = TickTenth();
  for (int i = 0; i < kInfantryMembers && members[i].state != kFigureAbsent; i++) {
    InfantryMember& m = members[i];
    g->attitude[0] = std::atan2(g->velocity[0], g->velocity[2]);
    bool gotUp = false;
    int node = InfantryFrameStep(&m.state, &m.counter, &m.limit, tick, false, &gotUp);
    if (node >= 0) DrawFigure(g, m.position, node);
    if (gotUp) InfantryGroupSetMemberState(g, kFigureRunning, i);
  }
}

void ScatterInfantry(GroundVehicle* g, int count) {
  InfantryMember* members = InfantryMembers(g);
  if (!members) return;
  // The group's block holds eight figures: larger counts are held to it.
  if (count > kInfantryMembers) count = kInfantryMembers;
  for (int i = 0; i < kInfantryMembers; i++) {
    InfantryMember& m = members[i];
    if (i >= count) {
      m.state = kFigureAbsent;
      continue;
    }
    int dx = RandomInt(count);
    RandomInt(count);  // a draw the placement does not use
    int dz = RandomInt(count);
    // Even offsets turn negative and odd ones stay positive, which spreads the figures to both
    // sides: with a count of 8, a draw of 4 becomes -4 and a draw of 5 stays 5.
    if (dx % 2 == 0) dx = -dx;
    if (dz % 2 == 0) dz = -dz;
    m.position[0] = g->position[0] + dx;
    m.position[1] = g->position[1];
    m.position[2] = g->position[2] + dz;
    m.state = kFigureRunning;
    // The random start keeps the figures from running in step. The limit has to be written here
    // too, since these fields are set without ChangeState.
    m.counter = RandomInt(9);
    m.limit = 10;
  }
}

void InfantryGroupMove(GroundVehicle* g, float dt) {
  if (dt == 0) dt = 0.1f;
  // The drive step comes first because the members below are moved with the group's velocity.
  VehicleStepDrive(g, dt);
  InfantryMember* members = InfantryMembers(g);
  if (!members) return;
  bool moving = VehicleAIIsMoving(g->ai) != 0;
  int present = 0;
  for (int i = 0; i < kInfantryMembers && members[i].state != kFigureAbsent; i++, present++) {
    // Asked for at every move, but ChangeState ignores a state the figure already has, so neither
    // animation nor sound restarts. It also refuses to revive a dying figure.
    InfantryGroupSetMemberState(g, moving ? kFigureRunning : kFigureStanding, i);
    InfantryMember& m = members[i];
    if (m.state == kFigureWalking || m.state == kFigureRunning || m.state == kFigureGettingUp) {
      m.position[0] += g->velocity[0] * dt;
      m.position[2] += g->velocity[2] * dt;
      // Each figure follows the terrain under its own place, 0.2 above it.
      m.position[1] = TerrainHeightAt(m.position, nullptr) + 0.2f;
    }
  }
  // The group takes its height from the first figure; with none present it keeps its own.
  if (present > 0) g->position[1] = members[0].position[1];
}
