// The trigger records and the trigger manager's list.
#include "missions/triggers.h"

#include <cstring>

#include "app/mem.h"
#include "missions/mission.h"
#include "missions/results.h"

TriggerManager* MissionTriggers = nullptr;

namespace {
TriggerManager TheManager;
}

TriggerManager* TriggerManagerCreate() {
  TheManager = TriggerManager{};
  MissionTriggers = &TheManager;
  TriggerCinemaFlag = 0;
  CinemaState.effectCount = 0;
  for (auto& slot : CinemaState.slots) slot = {0, 0};
  // Nothing else of the last flight's cinema goes on either: its camera ramps would turn the
  // next flight's camera (the clock starts again at 0, before their end), a skip still
  // counted would swallow the next cinema's end (which then never ends) and a NOEXIT would
  // keep the next player from skipping.
  for (CameraRampRecord& r : CameraRamp) r = {-1, -1, 0, 0};
  CinemaState.exitAllowed = 1;
  CinemaState.startTime = 0;
  CinemaState.skipCount = 0;
  for (auto& side : SquadronFlightTable)
    for (auto& squad : side)
      for (int32_t& flight : squad) flight = -1;
  KillTally = KillTallyRecord{};
  return MissionTriggers;
}

void TriggerManagerFree(TriggerManager*) { MissionTriggers = nullptr; }

TriggerNode* TriggerManagerAdd(TriggerManager* m, Trigger* t) {
  if (!m || !t) return nullptr;
  auto* n = static_cast<TriggerNode*>(PoolAlloc(PoolSimLiteUsage, sizeof(TriggerNode), 1));
  n->trigger = t;
  n->next = m->list;
  m->list = n;
  return n;
}

void TriggerListFree(TriggerManager* m) {
  if (!m) return;
  for (TriggerNode* n = m->list; n;) {
    TriggerNode* next = n->next;
    if (n->trigger) {
      TriggerDestruct(n->trigger);
      PoolFree(n->trigger);
    }
    PoolFree(n);
    n = next;
  }
  m->list = nullptr;
  // Mended: what binding counted from the list went on after it: a mission read in flight
  // (LOADNEXTMISSION) inherited the last one's open objectives, so that its own were never
  // announced as completed, and its paratroop drops.
  for (ParadropRecord* r = m->paradrops; r;) {
    ParadropRecord* next = r->next;
    PoolFree(r);
    r = next;
  }
  m->paradrops = nullptr;
  m->paradropCount = 0;
  m->pendingObjectives = 0;
  m->objectiveState = 0;
}

void TriggerListReverse(TriggerManager* m) {
  if (!m) return;
  TriggerNode* done = nullptr;
  for (TriggerNode* n = m->list; n;) {
    TriggerNode* next = n->next;
    n->next = done;
    done = n;
    n = next;
  }
  m->list = done;
}

void TriggerCheckConstruct(TriggerCheck* c) {
  c->test = nullptr;
  c->result = 0;
  c->target = c->second = 0;
  for (TriggerBlock& b : c->p) b.text[0] = 0;
}

void TriggerCheckSetType(TriggerCheck* c, int kind) {
  c->type = kind;
  if (kind >= 0 && kind < kCheckKinds) c->test = TriggerCheckTestFor(kind);
  // A kind outside the table keeps the test it had; one that had none gets the test that never
  // holds, not a null test that the evaluation would call.
  else if (!c->test) c->test = TriggerCheckTestFor(kCheckNone);
}

void TriggerActionConstruct(TriggerAction* a) {
  a->function = nullptr;
  a->target = a->second = 0;
  for (TriggerBlock& b : a->p) b.text[0] = 0;
}

void TriggerActionSetType(TriggerAction* a, int kind) {
  a->type = kind;
  a->function = TriggerActionFunctionFor(kind);
}

void TriggerConstruct(Trigger* t) {
  for (auto*& c : t->checks) {
    c = static_cast<TriggerCheck*>(PoolAlloc(PoolSimHeavyUsage, sizeof(TriggerCheck), 1));
    TriggerCheckConstruct(c);
    TriggerCheckSetType(c, kCheckNone);
  }
  for (auto*& a : t->actions) {
    a = static_cast<TriggerAction*>(PoolAlloc(PoolSimHeavyUsage, sizeof(TriggerAction), 1));
    TriggerActionConstruct(a);
    TriggerActionSetType(a, kActionNone);
  }
  t->name[0] = 0;
  t->startTime = 0;
  t->logic = 0;
  t->flags = kTriggerActive;
}

void TriggerDestruct(Trigger* t) {
  for (auto*& c : t->checks) {
    if (c) PoolFree(c);
    c = nullptr;
  }
  for (auto*& a : t->actions) {
    if (a) PoolFree(a);
    a = nullptr;
  }
}

Trigger* TriggerNew() {
  auto* t = static_cast<Trigger*>(PoolAlloc(PoolSimHeavyUsage, sizeof(Trigger), 1));
  TriggerConstruct(t);
  return t;
}
