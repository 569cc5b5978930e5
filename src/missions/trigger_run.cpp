// The trigger manager at work: binding at flight entry, the per-frame update with its
// paratroops, camera ramps and objectives, the evaluation of one trigger, and the temporary
// triggers of scheduled damage.
#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "app/clock.h"
#include "app/maths.h"
#include "app/mem.h"
#include "flight/damage.h"
#include "missions/kills.h"
#include "missions/mission.h"
#include "missions/missionfile.h"
#include "missions/triggers.h"
#include "render/ambient.h"
#include "sky/hudtext.h"
#include "views/viewstate.h"
#include "world/classes.h"
#include "world/events.h"
#include "world/registry.h"

// Flight ids by side, squadron and flight, written by IndexFlight. The first index is 1 for Axis,
// so readers use side - 1. Neither 0 nor -1 names a flight: 0 finds no aggregate and -1 is
// skipped.
int32_t SquadronFlightTable[2][10][4];
// One ramp each for yaw, pitch and distance, in the order UpdateRamps uses. Equal start and end
// times give a duration of 0, which marks a ramp as idle.
CameraRampRecord CameraRamp[3] = {{-1, -1, 0, 0}, {-1, -1, 0, 0}, {-1, -1, 0, 0}};
int TriggerCinemaFlag = 0;
CinemaStateRecord CinemaState = {1, 0, {}, 0, 0};
TriggerTraceFn TriggerTrace = nullptr;
int MissionObjectivesOpen;

namespace {

constexpr uint32_t kLogColour = 0xFF00AF00u;

// The flight aggregates by squadron and flight, Axis flights in the Axis table.
void IndexFlight(Entity* e) {
  if (e->ClassWord() != kClassAggregate || e->Subtype() != 0x6000) return;
  auto* info = static_cast<FlightInfo*>(static_cast<Aggregate*>(e)->extra);
  // The bounds match the table's 10 squadrons of 4 flights; without them a flight with other
  // numbers would write outside it.
  if (!info || info->squad < 0 || info->squad >= 10 || info->flight < 0 || info->flight >= 4) return;
  SquadronFlightTable[e->side == kSideAxis ? 1 : 0][info->squad][info->flight] = static_cast<int32_t>(e->id);
}

bool HasParadrop(TriggerManager* m, uint32_t id) {
  for (ParadropRecord* r = m->paradrops; r; r = r->next)
    if (r->aircraftId == id) return true;
  return false;
}

void AddParadrop(TriggerManager* m, Entity* e) {
  // One record per aircraft, even when two actions name it or it is reached both directly and
  // through its group.
  if (!e || HasParadrop(m, e->id)) return;
  // The record keeps the aircraft's id, not a pointer, so UpdateParadrops can tell when the
  // aircraft is gone. With 0 jumpers it stays idle until a count is set.
  auto* r = static_cast<ParadropRecord*>(PoolAlloc(PoolSimLiteUsage, sizeof(ParadropRecord), 1));
  *r = ParadropRecord{e->id, 0, 0, m->paradrops};
  m->paradrops = r;
}

void BindParadrop(TriggerManager* m, TriggerAction* a) {
  Entity* e = EntityFindById(static_cast<uint32_t>(a->target));
  if (!e) return;
  if (e->ClassWord() != kClassAggregate) {
    AddParadrop(m, e);
    return;
  }
  auto* g = static_cast<Aggregate*>(e);
  for (int i = 0; g->members && i < g->capacity; i++)
    if (g->members[i]) AddParadrop(m, g->members[i]);
}

// An AWAKEOBJ target is held out of the world until the action releases it. The reader has
// already held what it found, so a target among the held entities is kept as it is; only a
// target found nowhere retires the trigger.
void BindAwake(Trigger* t, TriggerAction* a) {
  uint32_t id = static_cast<uint32_t>(a->target);
  if (Entity* e = EntityFindById(id)) {
    if (e->ClassWord() == kClassAggregate) {
      auto* g = static_cast<Aggregate*>(e);
      for (int i = 0; g->members && i < g->capacity; i++)
        if (g->members[i] && !g->members[i]->held) EntityHold(g->members[i]);
    }
    // The group itself is held after its members, so neither it nor they take part in the world
    // before the release.
    EntityHold(e);
  } else if (!EntityFindHeld(id)) {
    t->flags &= ~kTriggerActive;
  }
}

bool TimeZero(const TriggerCheck* c) { return c && c->type == kCheckTime && c->p[0].f == 0.0f; }

Trigger* FindByName(TriggerManager* m, const char* name) {
  for (TriggerNode* n = m->list; n; n = n->next)
    if (n->trigger && strcasecmp(n->trigger->name, name) == 0) return n->trigger;
  return nullptr;
}

void BindAction(TriggerManager* m, Trigger* t, TriggerAction* a) {
  switch (a->type) {
    case kActionTriggerATrigger:
      // The name in p[0] is resolved once and the pointer kept in p[1]. The named trigger becomes
      // waiting instead of active, so TriggerUpdate passes over it. If it stands later in the list
      // it is already inactive when its own actions are bound, and a cinema of its own is then not
      // started here.
      a->p[1].trigger = FindByName(m, a->p[0].text);
      if (Trigger* armed = a->p[1].trigger) armed->flags = (armed->flags & ~kTriggerActive) | kTriggerWaiting;
      break;
    case kActionParachuteDrop: BindParadrop(m, a); break;
    case kActionAwakeObj: BindAwake(t, a); break;
    case kActionStartCinema:
      // Started once even when both check slots are TIME 0 (it used to start once per slot).
      if ((TimeZero(t->checks[0]) || TimeZero(t->checks[1])) && (t->flags & kTriggerActive)) {
        TriggerCinemaStart(a);
        // Cleared so that the second action slot and the later updates do not start the cinema
        // again.
        t->flags &= ~kTriggerActive;
      }
      break;
    default: break;
  }
}

int VehicleCategoryOf(const char* word) {
  // The order gives the column within KillTally.vehicles, so it must not change by itself.
  static const char* const kWords[] = {"ARMOR", "ARTILLERY", "FLAK", "OTHER"};
  for (int i = 0; i < 4; i++)
    if (strcasecmp(word, kWords[i]) == 0) return i;
  return -1;
}

// Used for trace lines only. Its order follows the action kinds like ActionKeywords, but it also
// names the kind that has no keyword there.
const char* ActionName(int kind) {
  static const char* const kNames[kActionKinds] = {
      "CHANGEWAYPOINT", "CHANGEFLIGHTWAYPOINT", "PLAYSOUND", "PLAYEFFECT", "DISPLAYTEXT",
      "DISPLAYSCROLLINGTEXT", "DISPLAYFADINGTEXT", "DISPLAYLOGO", "ENDSIM", "DAMAGEOBJ",
      "CHANGECAM", "ROTATECAMYAW", "ROTATECAMPITCH", "MOVECAMDIST", "STARTCINEMA",
      "ENDCINEMA", "LOADNEXTMISSION", "CHANGESIDE", "PARACHUTEDROP", "TRIGGERATRIGGER",
      "AWAKEOBJ", "DAMAGEOBJ", "DAMAGEPLANE", "NONE"};
  return kind >= 0 && kind < kActionKinds ? kNames[kind] : "NONE";
}

int Test(TriggerCheck* c) {
  if (!c || !c->test) return 0;
  int held = c->test(c->p, c->target, c->second, c);
  // A result is stored only when the check holds and is not cleared on a later miss. The AND logic
  // builds on this memory.
  if (held) c->result = static_cast<uint32_t>(held);
  return held;
}

void Unlink(TriggerManager* m, Trigger* t) {
  // Walks the addresses of the links, so removing the first node needs no special case.
  for (TriggerNode** at = &m->list; *at; at = &(*at)->next)
    if ((*at)->trigger == t) {
      TriggerNode* n = *at;
      *at = n->next;
      // The trigger's own contents are released first, while its memory is still valid, then the
      // trigger and its node.
      TriggerDestruct(t);
      PoolFree(t);
      PoolFree(n);
      return;
    }
}

void UpdateParadrops(TriggerManager* m) {
  float now = SimClock.simTime;
  // paradropCount is the number of drops still running; the loop ends early once it reaches 0.
  for (ParadropRecord* r = m->paradrops; r && m->paradropCount; r = r->next) {
    if (r->jumpers <= 0 || !(r->nextJump < now)) continue;
    Entity* a = EntityFindById(r->aircraftId);
    if (!a) {
      // The aircraft is gone: nobody else jumps, and its drop is over.
      r->jumpers = 0;
      m->paradropCount--;
      continue;
    }
    static const float kOffset[3] = {-2.8f, 0, -4.8f}, kVelocity[3] = {-1.65f, 0, -0.825f};
    float at[3], v[3];
    MathBodyToWorld(a->attitude, kOffset, at);
    MathBodyToWorld(a->attitude, kVelocity, v);
    // The rotated offset and velocity are relative to the aircraft, so its own position and
    // velocity are added to place the jumper beside it and moving along with it.
    for (int i = 0; i < 3; i++) at[i] += a->position[i], v[i] += a->velocity[i];
    ParachuteSpawn(at[0], at[1], at[2], v[0], v[1], v[2], a->attitude[0] - 1.571f, a->attitude[1], a->attitude[2],
                   50.0f, a->id);
    // The last jumper closes the drop; otherwise the next one waits one second plus two random
    // parts.
    if (--r->jumpers <= 0) m->paradropCount--;
    else r->nextJump = now + 1.0f + RandomFloat(0.5f) + RandomFloat(0.5f);
  }
}

void UpdateRamps() {
  float now = SimClock.simTime;
  float* targets[3] = {&CameraYaw, &CameraPitch, &CameraDistance};
  for (int i = 0; i < 3; i++) {
    const CameraRampRecord& r = CameraRamp[i];
    float duration = r.endTime - r.startTime;
    // Finished and idle ramps leave the camera value alone. The negated comparison also rejects a
    // duration that is not a number. A ramp from 0 to 90 between 10 and 14 seconds gives 22.5 at
    // 11 seconds.
    if (r.endTime < now || !(duration >= 0.00001f)) continue;
    // In double: the span of two far-apart values of the file (each below the float limit)
    // overflows a float, and the yaw became infinite or not a number.
    double span = double(r.endValue) - double(r.startValue);
    *targets[i] = static_cast<float>(double(r.startValue) + double(now - r.startTime) / double(duration) * span);
  }
}

}  // namespace

void TriggerTraceLine(const char* format, ...) {
  if (!TriggerTrace) return;
  // Longer lines are cut to fit. The buffer lives on the stack, so a hook that wants to keep the
  // text must copy it.
  char line[1200];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  TriggerTrace(line);
}

void TriggerLogLine(const char* text) {
  HudTextAddLogLine(HudText, text, kLogColour);
  // The text goes in as an argument and not as the format, so a percent sign in it is printed as
  // it stands.
  TriggerTraceLine("log %s", text);
}

void TriggerBindAll(TriggerManager* m) {
  if (!m) return;
  // Held flights are indexed as well, so squadron checks and objective targets know flights that
  // are still kept out of the world.
  for (Entity* e = EntityFirstLocalGroup(); e; e = EntityNextLocalGroup()) IndexFlight(e);
  for (Entity* e = EntityFirstHeld(); e; e = EntityNextHeld()) IndexFlight(e);
  for (TriggerNode* n = m->list; n; n = n->next) {
    Trigger* t = n->trigger;
    if (!t) continue;
    if (t->flags & kTriggerObjective) {
      m->objectiveState = 1;
      // Each objective trigger adds one here and TriggerEvaluate takes one off when it fires, so
      // binding the same list twice would leave the count too high.
      m->pendingObjectives++;
    }
    for (TriggerAction* a : t->actions)
      if (a) BindAction(m, t, a);
    for (TriggerCheck* c : t->checks) {
      if (!c) continue;
      // TestTime reads the start time through this link, so it must be set before the first
      // evaluation.
      c->owner = t;
      if (c->type == kCheckAlliedVehiclesDestroyed || c->type == kCheckAxisVehiclesDestroyed)
        c->p[2].i = VehicleCategoryOf(c->p[0].text);
    }
    for (TriggerAction* a : t->actions)
      if (a) a->owner = t;
  }
}

int TriggerEvaluate(Trigger* t) {
  if (!t) return 0;
  // 0 means "not started": the clock of TIME checks starts when the trigger is first evaluated,
  // not at mission start. A trigger that waits to be armed therefore counts from its arming.
  if (t->startTime == 0.0f) t->startTime = SimClock.simTime;
  TriggerCheck* c0 = t->checks[0];
  TriggerCheck* c1 = t->checks[1];
  bool fire = false;
  switch (t->logic) {
    case 0:
      fire = Test(c0) != 0;
      // A lone RANDOM check gets one roll; a miss retires the trigger.
      if (!fire && c0 && c0->type == kCheckRandom) t->flags &= ~kTriggerActive;
      break;
    // The second check is not run when the first one holds.
    case 1: fire = Test(c0) != 0 || Test(c1) != 0; break;
    case 2: {
      // Both are tested before the choice below, so each can record its result even while the
      // other does not hold.
      int h0 = Test(c0), h1 = Test(c1);
      // A RANDOM check counts only at the moment the other check holds: its roll of this very call
      // decides, and a miss retires the trigger. Earlier lucky rolls have no effect.
      if (c0 && c0->type == kCheckRandom && h1) {
        fire = h0 != 0;
        if (!fire) t->flags &= ~kTriggerActive;
      } else if (c1 && c1->type == kCheckRandom && h0) {
        fire = h1 != 0;
        if (!fire) t->flags &= ~kTriggerActive;
      } else {
        // Uses the remembered results, so the two conditions need not hold together: one met at
        // second 10 and the other at second 40 fire the trigger at second 40.
        fire = c0 && c1 && c0->result && c1->result;
      }
      break;
    }
    default: break;
  }
  if (!fire) return 0;
  TriggerFire(t);
  if ((t->flags & kTriggerObjective) && MissionTriggers) MissionTriggers->pendingObjectives--;
  return 1;
}

void TriggerFire(Trigger* t) {
  if (!t) return;
  TriggerTraceLine("trigger %s fired", t->name);
  for (TriggerAction* a : t->actions) {
    if (!a || a->type == kActionNone || !a->function) continue;
    TriggerTraceLine("action %s", ActionName(a->type));
    a->function(a->p, a->target, a->second, a);
  }
  // Cleared after the actions have run, so a trigger ends inactive whatever they did to its flag.
  t->flags &= ~kTriggerActive;
}

void TriggerUpdate(TriggerManager* m) {
  if (!m) return;
  for (TriggerNode* n = m->list; n;) {
    // Taken before the evaluation, because Unlink frees the node of a temporary trigger that has
    // fired.
    TriggerNode* next = n->next;
    Trigger* t = n->trigger;
    // The flags are copied first, since firing clears the active bit in the trigger itself.
    uint32_t flags = t ? t->flags : 0;
    if ((flags & kTriggerActive) && TriggerEvaluate(t) && (flags & kTriggerTemporary)) Unlink(m, t);
    n = next;
  }
  if (m->paradropCount) UpdateParadrops(m);
  UpdateRamps();
  if (m->objectiveState == 1 && m->pendingObjectives == 0) {
    // State 1 means objectives are open and 2 that they are done. Moving to 2 keeps the event from
    // being posted again on later frames; a mission without objectives never enters state 1 in
    // TriggerBindAll.
    m->objectiveState = 2;
    unsigned char payload[4] = {0, 0, 0, 0};
    EventPost(4, kEventObjectives, payload, kEventAll);
    TriggerTraceLine("objectives completed");
    // The line the event's handling adds to the message log in this frame.
    TriggerTraceLine("log You have completed all of the mission objectives.");
  }
}

int TriggerObjectiveState(const TriggerManager* m) { return m ? m->objectiveState : 0; }

int TriggerIsObjectiveTarget(TriggerManager* m, Entity* e) {
  if (!m || !e) return 0;
  int32_t id = static_cast<int32_t>(e->id);
  int32_t parent = e->parent ? static_cast<int32_t>(e->parent->id) : 0;
  for (TriggerNode* n = m->list; n; n = n->next) {
    Trigger* t = n->trigger;
    // Both bits are required, so an objective that has fired or is still waiting marks no targets.
    if (!t || (t->flags & (kTriggerObjective | kTriggerActive)) != (kTriggerObjective | kTriggerActive)) continue;
    for (TriggerCheck* c : t->checks) {
      if (!c) continue;
      switch (c->type) {
        case kCheckPlaneDamaged: case kCheckTankDamaged: case kCheckObjectDamaged:
          if (c->target == id) return 1;
          break;
        case kCheckPlanesRemaining:
          if (parent && c->target == parent) return 1;
          break;
        case kCheckPlanesRemainingInSquad: {
          if (c->second != 1 && c->second != 2) return 0;
          if (!parent || e->ClassWord() != kClassAircraft || c->target < 0 || c->target >= 10) break;
          // The squadron check names no entity, so the aircraft's parent flight is looked for
          // among the flights of that squadron.
          for (int32_t flight : SquadronFlightTable[c->second - 1][c->target])
            if (flight != -1 && flight == parent) return 1;
          break;
        }
        default: break;
      }
    }
  }
  return 0;
}

void TriggerScheduleDamage(float delay, const DamageEvent* d) {
  if (!MissionTriggers || !d) return;
  // Builds a one-shot trigger: a TIME check carries the delay and the action carries the damage.
  // The values of the event are copied, so the caller's record need not outlive this call.
  Trigger* t = TriggerNew();
  std::strcpy(t->name, "DAMAGEME");
  TriggerCheckSetType(t->checks[0], kCheckTime);
  t->checks[0]->p[0].f = delay;
  TriggerAction* a = t->actions[0];
  TriggerActionSetType(a, kActionCodeDamage);
  a->target = static_cast<int32_t>(d->target);
  a->p[1].f = d->amount;
  a->p[2].i = static_cast<int32_t>(d->attacker);
  a->p[3].i = d->location;
  a->p[4].i = d->kind;
  // This trigger does not pass through TriggerBindAll, so the owner links are set here; without
  // them the TIME check would not hold.
  for (TriggerCheck* c : t->checks) c->owner = t;
  for (TriggerAction* x : t->actions) x->owner = t;
  t->flags |= kTriggerTemporary;
  TriggerManagerAdd(MissionTriggers, t);
}
