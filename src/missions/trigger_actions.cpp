// The 24 trigger actions, the cinema (its camera steps, start and end), the paratroop drops
// and the awakening of held entities.
#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/clock.h"
#include "app/gameflags.h"
#include "app/mem.h"
#include "flight/damage.h"
#include "flight/flightmodel.h"
#include "flight/pilot.h"
#include "gx/gx.h"
#include "missions/mission.h"
#include "missions/missionfile.h"
#include "missions/triggeroffset.h"
#include "missions/triggers.h"
#include "sky/hudtext.h"
#include "sound/radio.h"
#include "sound/sfx.h"
#include "views/view.h"
#include "views/viewstate.h"
#include "world/classes.h"
#include "world/events.h"
#include "world/registry.h"
#include "world/terrain.h"

// Carries out what a mission's triggers order: waypoints, sounds, texts, damage, paratroop drops,
// the release of held entities and the cinema. TriggerActionFunctionFor turns an action kind into
// a function, and each function reads its own meaning into the parameter blocks. TriggerCinemaFlag
// gates the camera, title and logo actions, which do nothing outside a cinema. CinemaState
// remembers the effects played meanwhile so that TriggerCinemaEnd can stop them. A next mission is
// only noted as pending here, not loaded.
const RadioCue RadioCueTable[8] = {{36, 8, 1},  {36, 8, 2},  {36, 8, 3},  {36, 8, 4},
                                   {36, -1, 5}, {36, -1, 6}, {36, -1, 7}, {36, -1, 8}};
const int32_t TriggerEffectTable[4] = {101, 102, 103, 104};

namespace {

using Blocks = TriggerBlock*;

Entity* Find(int32_t id) { return id ? EntityFindById(static_cast<uint32_t>(id)) : nullptr; }

bool InCinema() { return TriggerCinemaFlag != 0; }

void SetWaypoint(Entity* e, int32_t number) {
  // Mission files count waypoints from 1 and the aircraft from 0, so number 5 is stored as 4. Null
  // and other classes are ignored, which lets callers pass flight slots unchecked.
  if (e && e->ClassWord() == kClassAircraft) static_cast<Aircraft*>(e)->waypointIndex = number - 1;
}
// Waypoint numbers are 1..20; any other changes nothing.
bool WaypointNumber(int32_t n) { return n >= 1 && n <= 20; }

void OverlayClear() { HudTextClearPresentation(HudText); }

void PostDamage(uint32_t attacker, uint32_t target, int32_t location, int32_t kind, float amount) {
  DamageEvent d;
  d.attacker = attacker;
  d.target = target;
  d.location = location;
  d.kind = kind;
  d.amount = amount;
  EventPostDamage(d, kEventAll);
}

// The camera steps of CHANGECAM and STARTCINEMA.
void CameraSteps(const char* word, int32_t target) {
  // The words are compared without regard to case. An unknown word leaves the view mode alone, but
  // the target below is still applied.
  if (strcasecmp(word, "TRACKVIEW") == 0) {
    ViewSetMode(0, 7);
  } else if (strcasecmp(word, "CHASEVIEW") == 0) {
    ViewSetMode(0, 1);
    CameraDistance = CameraDefaultDistance;
    CameraYaw = CameraPitch = 0;
    ChaseSmoothedPitch = 999.0f;
    if (!ViewedEntity) ViewedEntity = EntityFirst();  // null in an empty world: nothing is viewed
  } else if (strcasecmp(word, "DROPVIEWREP") == 0 || strcasecmp(word, "DROPVIEWPERM") == 0) {
    ViewMain.dropKind = strcasecmp(word, "DROPVIEWREP") == 0 ? 1 : 2;
    ViewSetMode(0, 8);
  }
  Entity* e = Find(target);
  // An id that is no entity may name a waypoint mark. When neither is found, the entity viewed so
  // far is kept.
  if (!e && target) e = EntityFindWaypointMark(static_cast<uint32_t>(target));
  if (e) ViewedEntity = e;
}

void ActChangeWaypoint(Blocks p, int32_t target, int32_t, TriggerAction*) {
  if (WaypointNumber(p[3].i)) SetWaypoint(Find(target), p[3].i);
}

void ActChangeFlightWaypoint(Blocks p, int32_t target, int32_t, TriggerAction*) {
  Entity* e = Find(target);
  if (!e || e->ClassWord() != kClassAggregate) {
    TriggerLogLine("Invalid flight waypoint action.");
    return;
  }
  if (!WaypointNumber(p[2].i)) return;
  auto* g = static_cast<Aggregate*>(e);
  // Runs over the whole capacity, as a slot may be empty.
  for (int i = 0; g->members && i < g->capacity; i++) SetWaypoint(g->members[i], p[2].i);
}

void ActPlaySound(Blocks p, int32_t, int32_t, TriggerAction*) {
  int id = p[0].i;
  if (id < 0 || id > 7) return;
  const RadioCue& cue = RadioCueTable[id];
  // A speaker of -1 asks for a member of the player's flight, as the last four cues do; the first
  // four name speaker 8.
  int speaker = cue.speaker == -1 ? RadioPickFlightMember(nullptr, nullptr) : cue.speaker;
  if (speaker < 1) return;  // no live aircraft in the player's flight to speak
  int argument = cue.argument;
  RadioSayArgs(cue.kind, speaker, 1, &argument);
}

void ActPlayEffect(Blocks p, int32_t, int32_t, TriggerAction*) {
  int id = p[0].i;
  if (id < 0 || id > 3) return;
  int effect = TriggerEffectTable[id];
  Entity* owner = ViewedEntity;
  if (InCinema()) {
    // Ten slots: an eleventh effect is neither recorded (past the slots) nor played.
    if (CinemaState.effectCount >= kCinemaEffectSlots) return;
    // The owner is recorded by id, not by pointer, because it may be gone when the cinema ends. Id
    // 0 stands for no owner.
    CinemaState.slots[CinemaState.effectCount++] = {effect, owner ? owner->id : 0u};
  }
  SfxPlayEffect(effect, owner, 0);
}

void ActDisplayText(Blocks p, int32_t, int32_t, TriggerAction*) { TriggerLogLine(p[0].text); }

void ActDisplayScrollingText(Blocks p, int32_t, int32_t, TriggerAction*) {
  // Without a graphics context a 640 by 480 view is assumed; the text then starts at x 320 when
  // p[1] is set, otherwise at 10, and at y 57.
  float width = GXCurrentContext ? GXCurrentContext->viewWidth : 640.0f;
  float height = GXCurrentContext ? GXCurrentContext->viewHeight : 480.0f;
  int x = p[1].i ? static_cast<int>(width) / 2 : 10;
  int y = static_cast<int>(height * 0.12f);
  HudTextWrap(HudText, MissionSummary, p[0].f, x, y);
}

void ActDisplayFadingText(Blocks p, int32_t, int32_t, TriggerAction*) {
  if (InCinema()) HudTextSetTitle(HudText, p[0].text, p[1].f, p[2].f);
}

void ActDisplayLogo(Blocks, int32_t, int32_t, TriggerAction*) {
  if (InCinema()) HudTextShowLogo(HudText);
}

void ActEndSim(Blocks, int32_t, int32_t, TriggerAction*) { FlightRequestExit(); }

void ActDamageObj(Blocks p, int32_t target, int32_t, TriggerAction*) {
  Entity* e = Find(target);
  if (!e) return;
  // Zero in a parameter means not given: the location becomes 5 for an aircraft and 0 for anything
  // else, the kind becomes 6, and the attacker becomes kNoEntity.
  int32_t location = p[3].i ? p[3].i : (e->ClassWord() == kClassAircraft ? 5 : 0);
  PostDamage(p[2].i ? static_cast<uint32_t>(p[2].i) : kNoEntity, e->id, location, p[4].i ? p[4].i : 6, p[1].f);
}

void ActChangeCam(Blocks p, int32_t target, int32_t, TriggerAction*) {
  if (InCinema()) CameraSteps(p[0].text, target);
}

// Stores a timed camera change in the slot chosen by which. At time 100 with p holding 0, 90 and
// 5, the record runs from 100 to 105 with the values 0 and 90.
void Ramp(int which, Blocks p) {
  if (!InCinema()) return;
  float now = SimClock.simTime;
  CameraRamp[which] = {now, now + p[2].f, p[0].f, p[1].f};
}
void ActRotateCamYaw(Blocks p, int32_t, int32_t, TriggerAction*) { Ramp(0, p); }
void ActRotateCamPitch(Blocks p, int32_t, int32_t, TriggerAction*) { Ramp(1, p); }
void ActMoveCamDist(Blocks p, int32_t, int32_t, TriggerAction*) { Ramp(2, p); }

void ActStartCinema(Blocks, int32_t, int32_t, TriggerAction* a) { TriggerCinemaStart(a); }

void ActEndCinema(Blocks, int32_t, int32_t, TriggerAction*) {
  // Each noted skip uses up one end action, so a cinema already ended by a key is not ended a
  // second time.
  if (CinemaState.skipCount > 0) CinemaState.skipCount--;
  else TriggerCinemaEnd();
}

// A next mission is a bare file name, looked up in the missions folder: a path could name any
// file of the machine.
bool BareMissionName(const char* name) {
  // The length must stay below the buffer size to leave room for the terminator, so SetPending
  // copies an accepted name whole.
  if (!name[0] || std::strlen(name) >= sizeof PendingMissionName) return false;
  if (std::strstr(name, "..") || std::strchr(name, '/') || std::strchr(name, '\\') || std::strchr(name, ':')) return false;
  return name[0] != '<';
}

void SetPending(const char* name) {
  // A refused name leaves any earlier pending mission as it was. The log shows at most 120
  // characters of it, which fits the line buffer.
  if (!BareMissionName(name)) {
    char line[200];
    std::snprintf(line, sizeof line, "Next mission refused: %.120s", name);
    TriggerLogLine(line);
    return;
  }
  std::snprintf(PendingMissionName, sizeof PendingMissionName, "%s", name);
  PendingMissionLoad = 1;
}

void ActLoadNextMission(Blocks p, int32_t, int32_t, TriggerAction*) {
  SetPending(p[0].text);
  OverlayClear();
}

void ActChangeSide(Blocks, int32_t target, int32_t, TriggerAction*) {
  Entity* e = Find(target);
  if (!e) return;
  // The else keeps the second test from undoing the first change. A side that is neither of the
  // two stays as it is, and only the named entity is changed, not a flight's members.
  if (e->side == kSideAxis) e->side = kSideAllied;
  else if (e->side == kSideAllied) e->side = kSideAxis;
}

void StartDrop(TriggerManager* m, Entity* e) {
  // Written as a negated comparison, so a damage value that is not a number is refused as well.
  if (!e || e->ClassWord() != kClassAircraft || !(static_cast<Aircraft*>(e)->damagePercent < 100.0f)) return;
  // Each aircraft has one record, found by its id and used again for a later drop. A new one goes
  // to the head of the manager's list.
  ParadropRecord* r = m->paradrops;
  while (r && r->aircraftId != e->id) r = r->next;
  if (!r) {
    r = static_cast<ParadropRecord*>(PoolAlloc(PoolSimLiteUsage, sizeof(ParadropRecord), 1));
    *r = ParadropRecord{e->id, 0, 0, m->paradrops};
    m->paradrops = r;
  }
  if (r->jumpers <= 0) m->paradropCount++;  // a drop already under way is counted once
  // Set only after the count above, which needs the old number of jumpers to tell a new drop from
  // a running one. A repeated order refills the jumpers and sets the next jump time anew.
  r->jumpers = RandomInt(14) + 10;
  r->nextJump = SimClock.simTime + 1.5f + RandomFloat(0.5f) + RandomFloat(0.5f);
}

void ActParachuteDrop(Blocks, int32_t target, int32_t, TriggerAction*) {
  Entity* e = Find(target);
  if (!e || !MissionTriggers) return;
  if (e->ClassWord() != kClassAggregate) {
    StartDrop(MissionTriggers, e);
    return;
  }
  auto* g = static_cast<Aggregate*>(e);
  for (int i = 0; g->members && i < g->capacity; i++) StartDrop(MissionTriggers, g->members[i]);
}

void ActTriggerATrigger(Blocks p, int32_t, int32_t, TriggerAction*) {
  Trigger* t = p[1].trigger;
  // Only a trigger that is waiting and not active is switched on. One with neither flag has fired
  // or been retired and is not revived.
  if (!t || (t->flags & kTriggerActive) || !(t->flags & kTriggerWaiting)) return;
  t->flags = (t->flags & ~kTriggerWaiting) | kTriggerActive;
}

void Place(Aircraft* a, Entity* ref, Blocks p) {
  // Turns degrees clockwise from the reference's heading into an angle for cosine on x and sine on
  // z; 1.571 is a quarter turn. With heading 0, p[1] at 0 places the aircraft along +z and p[1] at
  // 90 along +x.
  float bearing = 1.571f - float(p[1].i) * 0.0174533f - ref->attitude[0];
  float distance = float(p[2].i);
  a->position[0] = ref->position[0] + std::cos(bearing) * distance;
  a->position[2] = ref->position[2] + std::sin(bearing) * distance;
  a->position[1] = ref->position[1];
  float ground = TerrainHeightAt(a->position, nullptr);
  // An aircraft lower than 10 above the ground, or below it, is lifted to 30 above: with ground at
  // 200, a height of 205 becomes 230.
  if (a->position[1] <= ground + 10.0f) a->position[1] = ground + 30.0f;
  // With p[3] at 0 the aircraft keeps its own attitude, and the height in p[4] is not used.
  if (!p[3].i) return;
  // This heading points away from the reference; a p[3] of 1 adds half a turn so that the aircraft
  // faces it.
  a->attitude[0] = std::atan2(a->position[0] - ref->position[0], a->position[2] - ref->position[2]);
  if (p[3].i == 1) a->attitude[0] += 3.1416f;
  a->attitude[1] = a->attitude[2] = 0;
  // Counted from the reference's height, it replaces the height set above.
  if (p[4].i) a->position[1] = ref->position[1] + float(p[4].i);
  FlightSetOrientation(a);
}

void ActAwakeObj(Blocks p, int32_t target, int32_t second, TriggerAction*) {
  // Searches the held entities, so a target that is not among them changes nothing.
  Entity* e = target ? EntityFindHeld(static_cast<uint32_t>(target)) : nullptr;
  if (!e) return;
  EntityRelease(e);
  // The second id names the entity to place the aircraft around. Without it, or when it is not
  // found, the aircraft is released where it stands.
  if (e->ClassWord() == kClassAircraft && second)
    if (Entity* ref = Find(second)) Place(static_cast<Aircraft*>(e), ref, p);
  if (e->ClassWord() != kClassAggregate) return;
  auto* g = static_cast<Aggregate*>(e);
  for (int i = 0; g->members && i < g->capacity; i++) {
    Entity* m = g->members[i];
    if (!m) continue;
    // Releasing the flight does not stand in for its members; each one still held is released
    // here.
    if (m->held) EntityRelease(m);
    if (m->ClassWord() == kClassAircraft) FlightSetOrientation(static_cast<Aircraft*>(m));
  }
}

void ActDamagePlane(Blocks p, int32_t target, int32_t, TriggerAction*) {
  // Posted only for an aircraft that exists: the event would otherwise name id 0 or -1.
  if (Find(target)) PostDamage(kNoEntity, static_cast<uint32_t>(target), 5, 6, p[3].f);
}

void ActNothing(Blocks, int32_t, int32_t, TriggerAction*) {}

// The place in this list is the action kind, so the order must follow the kind numbers.
// ActDamageObj serves two of them, 9 and 21.
constexpr TriggerActionFunction kActions[kActionKinds] = {
    ActChangeWaypoint, ActChangeFlightWaypoint, ActPlaySound,      ActPlayEffect,      ActDisplayText,
    ActDisplayScrollingText, ActDisplayFadingText, ActDisplayLogo, ActEndSim,          ActDamageObj,
    ActChangeCam,      ActRotateCamYaw,         ActRotateCamPitch, ActMoveCamDist,     ActStartCinema,
    ActEndCinema,      ActLoadNextMission,      ActChangeSide,     ActParachuteDrop,   ActTriggerATrigger,
    ActAwakeObj,       ActDamageObj,            ActDamagePlane,    ActNothing,
};

}  // namespace

TriggerActionFunction TriggerActionFunctionFor(int kind) {
  // An unknown kind gets the empty action instead of null, so the result can be called without a
  // test.
  return kind >= 0 && kind < kActionKinds ? kActions[kind] : ActNothing;
}

void TriggerCinemaStart(TriggerAction* a) {
  AutopilotFlag = 1;
  TriggerCinemaFlag = 1;
  CinemaState.startTime = SimClock.simTime;
  // Any other word leaves the permission as the previous cinema set it.
  if (strcasecmp(a->p[1].text, "EXIT") == 0) CinemaState.exitAllowed = 1;
  else if (strcasecmp(a->p[1].text, "NOEXIT") == 0) CinemaState.exitAllowed = 0;
  // Must come before the three values below, because CHASEVIEW resets yaw, pitch and distance and
  // would wipe them out.
  CameraSteps(a->p[0].text, a->target);
  CameraYaw = a->p[2].f;
  CameraPitch = a->p[3].f;
  CameraDistance = a->p[4].f;
}

void TriggerCinemaEnd() {
  AutopilotFlag = 0;
  TriggerCinemaFlag = 0;
  // The owner is looked up again by id; an effect whose owner is gone is skipped.
  for (int i = 0; i < CinemaState.effectCount && i < kCinemaEffectSlots; i++)
    if (Entity* owner = CinemaState.slots[i].ownerId ? EntityFindById(CinemaState.slots[i].ownerId) : nullptr)
      SfxStopEffect(CinemaState.slots[i].effect, owner);
  // Gives the next cinema all its slots back; otherwise its effects would soon be refused.
  CinemaState.effectCount = 0;
  const TriggerAction* next = nullptr;
  // Looks through every trigger, fired or not, and takes the first next-mission action in list
  // order, slot 0 before slot 1. Ending a cinema thus moves on to that mission even if its own
  // trigger never ran.
  for (TriggerNode* n = MissionTriggers ? MissionTriggers->list : nullptr; n && !next; n = n->next)
    for (int slot = 0; n->trigger && slot < 2 && !next; slot++)
      if (TriggerAction* a = n->trigger->actions[slot]; a && a->type == kActionLoadNextMission) next = a;
  if (next) SetPending(next->p[0].text);
  else ViewSelectFront();
  OverlayClear();
}

// The input frame's skip: the cinema's own ENDCINEMA then does nothing.
void TriggerCinemaSkipEnd() { CinemaState.skipCount++; }
int TriggerCinemaExitAllowed() { return CinemaState.exitAllowed; }
float TriggerCinemaStartTime() { return CinemaState.startTime; }

void TriggerOffsetByBearing(float out[3], Entity* e, float angle, float distance) {
  float a = 1.571f - angle - e->attitude[0];
  out[0] = e->position[0] + std::cos(a) * distance;
  out[1] = e->position[1];
  out[2] = e->position[2] + std::sin(a) * distance;
}
