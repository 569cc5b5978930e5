// Trigger blocks of mission files: the reader of a .Trigger block, the name lookups that turn
// call signs, division names and mission keys into ids, and the writer of every trigger.
#include <strings.h>

#include <cmath>
#include <cstdarg>
#include <cstring>

#include "frontend/planner/planner.h"
#include "missions/filetokens.h"
#include "missions/missionfile.h"
#include "missions/triggers.h"
#include "world/classes.h"
#include "world/groups.h"
#include "world/registry.h"
#include "world/types.h"
#include "world/worlddata.h"

using namespace missionfile;

// Indexed by check kind, in the same order as the test table. KindOf passes over the empty
// strings, so the last two kinds cannot be named in a file.
const char* const CheckKeywords[kCheckKinds] = {
    ".TIME",           ".PLANEREACHED",   ".FLIGHTREACHED",          ".REACHEDMINALT",
    ".REACHEDMAXALT",  ".REACHEDMINSPEED", ".REACHEDMAXSPEED",       ".PLANEDAMAGED",
    ".TANKDAMAGED",    ".OBJECTDAMAGED",  ".OBJECTNOTDAMAGED",       ".PLANENOTDAMAGED",
    ".TANKNOTDAMAGED", ".PLANESREMAINING", ".PLANESALIVEMO",         ".PLANESREMAININGINSQUAD",
    ".PLANESALIVEINSQUADMO", ".DIVISIONHEALTHGREATERTHAN", ".DIVISIONHEALTHLESSTHAN",
    ".ALLIEDVEHICLESDESTROYED", ".AXISVEHICLESDESTROYED", ".UNITSDESTROYED", ".FUELLEVEL", ".RANDOM",
    ".CLOSETOFLIGHT",  ".FLIGHTCLOSETOFLIGHT", ".CLOSETOTARGET",     ".FLIGHTCLOSETOTARGET", "", ""};
// Indexed by action kind. The empty entry before .DAMAGEPLANE is the damage that
// TriggerScheduleDamage creates in code, and no file keyword leads to it.
const char* const ActionKeywords[kActionKinds] = {
    ".CHANGEWAYPOINT", ".CHANGEFLIGHTWAYPOINT", ".PLAYSOUND",   ".PLAYEFFECT",     ".DISPLAYTEXT",
    ".DISPLAYSCROLLINGTEXT", ".DISPLAYFADINGTEXT", ".DISPLAYLOGO", ".ENDSIM",       ".DAMAGEOBJ",
    ".CHANGECAM",      ".ROTATECAMYAW",        ".ROTATECAMPITCH", ".MOVECAMDIST",  ".STARTCINEMA",
    ".ENDCINEMA",      ".LOADNEXTMISSION",     ".CHANGESIDE",   ".PARACHUTEDROP",  ".TRIGGERATRIGGER",
    ".AWAKEOBJ",       "",                     ".DAMAGEPLANE",  ""};

// ---- Name lookups ----------------------------------------------------------------------------

namespace {

// The extra data is a FlightInfo only for this aggregate subtype; divisions carry a GroupExtra
// there, so the subtype must be tested before the cast.
FlightInfo* InfoOf(Entity* e) {
  if (!e || e->ClassWord() != kClassAggregate || e->Subtype() != 0x6000) return nullptr;
  return static_cast<FlightInfo*>(static_cast<Aggregate*>(e)->extra);
}

bool FlightMatches(Entity* e, int squad, int flight, int side) {
  FlightInfo* info = InfoOf(e);
  return info && info->squad == squad && info->flight == flight && e->side == side;
}

}  // namespace

// The names are turned into indices first and the side comes from the squadron name, so equal
// indices on the other side do not match. Groups in the world are searched before the held ones,
// which is how a flight that an AWAKEOBJ action has already held is still found.
Aggregate* FlightFindByNames(const char* squadName, const char* flightName) {
  int side = 0;
  int squad = SquadNameIndex(squadName, nullptr, &side);
  int flight = FlightNameIndex(flightName, nullptr, nullptr);
  if (squad < 0 || flight < 0) return nullptr;
  for (Entity* e = EntityFirstGroup(); e; e = EntityNextGroup())
    if (FlightMatches(e, squad, flight, side)) return static_cast<Aggregate*>(e);
  for (Entity* e = EntityFirstHeld(); e; e = EntityNextHeld())
    if (FlightMatches(e, squad, flight, side)) return static_cast<Aggregate*>(e);
  return nullptr;
}

// Two kinds of failure: -1 when the flight itself is unknown and 0 when it exists but has no
// aircraft of that call sign. BlockReader::Member retires the trigger only for -1; with 0 the
// check simply finds no aircraft.
int32_t FlightMemberIdByNames(const char* squad, const char* flight, const char* callSign) {
  Aggregate* g = FlightFindByNames(squad, flight);
  if (!g) return -1;
  for (int i = 0; g->members && i < g->capacity; i++) {
    Entity* m = g->members[i];
    if (m && m->ClassWord() == kClassAircraft && strcasecmp(static_cast<Aircraft*>(m)->callSign, callSign) == 0)
      return static_cast<int32_t>(m->id);
  }
  return 0;
}

Aggregate* DivisionFindByName(const char* name) {
  int index = DivisionNameIndex(name, nullptr);
  if (index < 0) return nullptr;
  for (Entity* e = EntityFirstGroup(); e; e = EntityNextGroup()) {
    // Only this subtype is taken as a division, so the cast of the extra data below is valid.
    if (e->ClassWord() != kClassAggregate || e->Subtype() != 0x6002) continue;
    auto* extra = static_cast<GroupExtra*>(static_cast<Aggregate*>(e)->extra);
    if (extra && extra->division == index) return static_cast<Aggregate*>(e);
  }
  return nullptr;
}

// Answers only whether the division exists. The 1 is not an entity id; code that needs one must
// take it from DivisionFindByName.
int DivisionKnownByName(const char* name) { return DivisionFindByName(name) ? 1 : -1; }

// ---- Reader ----------------------------------------------------------------------------------

namespace {

// Reads the fields of one check or action block. The buffer t holds the latest label or keyword,
// and owner is the trigger to retire when a name or key leads nowhere.
struct BlockReader {
  TokenFile* f;
  Trigger* owner;
  char t[kTokenSize];

  // The label is read over without being compared, so fields are recognised by position alone. The
  // writer must therefore put them out in exactly the order the reader takes them.
  void Label() { Next(f, t); }
  void Words(TriggerBlock* b) {
    b->text[0] = 0;
    ReadWordList(f, ".EndString", b->text, kTriggerBlockSize, true);
  }
  void LabelWords(TriggerBlock* b) { Label(), Words(b); }
  // The comma operator guarantees that the label is consumed before the number.
  int32_t LabelInt() { return Label(), NextInt(f); }
  float LabelReal() { return Label(), NextReal(f); }
  // A mission key: the id of the entity that carries it, 0 when none does.
  int32_t Key() {
    // Mission keys are resolved to entity ids while reading, so the checks and actions deal only
    // with ids afterwards.
    Entity* e = EntityFindByKey(static_cast<int32_t>(NextKey(f)));
    return e ? static_cast<int32_t>(e->id) : 0;
  }
  void Off() {
    // Only the active flag goes. Reading continues to the end of the block and the trigger still
    // joins the manager's list.
    if (owner) owner->flags &= ~kTriggerActive;
  }
  // With off set, a flight that is not found retires the trigger; otherwise the id simply stays 0.
  int32_t FlightId(TriggerBlock* squad, TriggerBlock* flight, bool off) {
    Aggregate* g = FlightFindByNames(squad->text, flight->text);
    if (!g && off) Off();
    return g ? static_cast<int32_t>(g->id) : 0;
  }
  int32_t Member(TriggerBlock* p) {
    int32_t id = FlightMemberIdByNames(p[0].text, p[1].text, p[2].text);
    if (id == -1) Off();
    return id;
  }
  // The three words of a plane by name, after the label that was already read.
  int32_t PlaneWords(TriggerBlock* p) {
    // The caller has already taken the .Squad label, because some blocks must look at that token
    // first to tell a plane by name from one by key. That is why only the second and third words
    // read their own label.
    Words(&p[0]);
    LabelWords(&p[1]);
    LabelWords(&p[2]);
    return Member(p);
  }
  // ".TagIdentifier" key or ".BridgeName" words (into `name`): the object's id.
  int32_t Object(TriggerBlock* name, TriggerBlock* form) {
    Next(f, t);
    // Any label other than .BridgeName is taken as the key form. Where the caller gives a form
    // block, it records which of the two was read.
    if (Is(t, ".BridgeName")) {
      Words(name);
      if (form) CopyCut(form->text, kTriggerBlockSize, "BridgeName");
      return LocationFindByName(name->text, -1);
    }
    if (form) CopyCut(form->text, kTriggerBlockSize, "TagIdentifier");
    return Key();
  }
  // d x d in 64 bits: d x d in 32 bits overflows past 46340.
  int64_t Squared() {
    // Widened before the multiplication: 50000 squared is 2500000000, beyond the 2147483647 of a
    // signed 32-bit value. The tests compare this square directly with the squared separation.
    int64_t d = LabelInt();
    return d * d;
  }
};

// The block numbers used here are a contract with the test functions and with WriteCheck.
// Three-word plane names fill p[0] to p[2], so their value sits in p[3]; flight names take two
// blocks and put it in p[2]. A change to one case needs the same change in the other two places.
void ReadCheckKind(BlockReader& r, TriggerCheck* c, int kind) {
  TriggerBlock* p = c->p;
  switch (kind) {
    case kCheckTime:
      // The value follows the keyword directly, with no label between them; RANDOM is read the
      // same way.
      p[0].f = NextReal(r.f);
      c->given[0] = 1;
      break;
    case kCheckPlaneReached:
      Next(r.f, r.t);
      // A plane can be given by squadron, flight and call sign or by mission key. The key form
      // leaves p[0] to p[2] unfilled, and an unknown key retires the trigger.
      if (Is(r.t, ".Squad")) {
        c->target = r.PlaneWords(p);
      } else {
        c->target = r.Key();
        if (!c->target) r.Off();
      }
      p[3].i = r.LabelInt();
      break;
    case kCheckFlightReached:
      r.LabelWords(&p[0]);
      r.LabelWords(&p[1]);
      p[2].i = r.LabelInt();
      c->target = r.FlightId(&p[0], &p[1], true);  // without its flight it would never hold
      break;
    case kCheckReachedMinAlt: case kCheckReachedMaxAlt: case kCheckReachedMinSpeed: case kCheckReachedMaxSpeed:
    case kCheckFuelLevel:
      r.Label();
      c->target = r.PlaneWords(p);
      p[3].i = r.LabelInt();
      break;
    case kCheckPlaneDamaged: case kCheckPlaneNotDamaged:
      r.Label();
      c->target = r.PlaneWords(p);
      // Plane damage is a real number in p[3].f, while the tank checks below keep a whole number
      // in p[2].i. The blocks do not record which member was set, so reader, test and writer must
      // agree on it.
      p[3].f = r.LabelReal();
      break;
    case kCheckTankDamaged: case kCheckTankNotDamaged: {
      r.LabelWords(&p[0]);
      // The type name in p[1] is not resolved here; DivisionTank compares it with the members each
      // time the check runs.
      r.LabelWords(&p[1]);
      p[2].i = r.LabelInt();
      // The division's id, not the 1 or -1 of "a division of that name exists", which named
      // whatever entity had the id 1.
      Aggregate* d = DivisionFindByName(p[0].text);
      c->target = d ? static_cast<int32_t>(d->id) : 0;
      break;
    }
    case kCheckObjectDamaged: case kCheckObjectNotDamaged:
      // Here the amount lies between the object's name in p[0] and its form in p[2]. An object
      // that is not found does not retire the trigger.
      c->target = r.Object(&p[0], &p[2]);
      p[1].f = r.LabelReal();
      break;
    case kCheckPlanesRemaining: case kCheckPlanesAliveMo:
      r.LabelWords(&p[0]);
      r.LabelWords(&p[1]);
      p[2].i = r.LabelInt();
      c->target = r.FlightId(&p[0], &p[1], true);
      break;
    case kCheckPlanesRemainingInSquad: case kCheckPlanesAliveInSquadMo: {
      r.LabelWords(&p[0]);
      p[1].i = r.LabelInt();
      int side = 0;
      int squad = SquadNameIndex(p[0].text, nullptr, &side);
      // These two fields hold a squadron index and a side here, not entity ids, so code that
      // treats targets as ids must leave these kinds out.
      c->target = squad;
      // With an unknown squadron the index is negative and the side 0, which SquadAlive answers
      // with -1, so the check does not hold.
      c->second = squad < 0 ? 0 : side;
      break;
    }
    case kCheckDivisionHealthGreater: case kCheckDivisionHealthLess: {
      r.LabelWords(&p[0]);
      p[1].f = r.LabelReal();
      Aggregate* d = DivisionFindByName(p[0].text);
      if (!d) r.Off();
      c->target = d ? static_cast<int32_t>(d->id) : 0;
      break;
    }
    case kCheckAlliedVehiclesDestroyed: case kCheckAxisVehiclesDestroyed:
      // Only the category word is stored; TriggerBindAll later turns it into the number in p[2]
      // that the test needs.
      r.LabelWords(&p[0]);
      p[1].i = r.LabelInt();
      break;
    case kCheckUnitsDestroyed: {
      r.LabelWords(&p[0]);
      p[1].i = r.LabelInt();
      uint32_t cls = 0, sub = 0;
      // An unknown type name gives subtype 0, which TestUnitsDestroyed counts as nothing
      // destroyed.
      p[2].i = EntityTypeLookupCodes(p[0].text, &cls, &sub) ? static_cast<int32_t>(sub) : 0;
      break;
    }
    case kCheckRandom: p[0].i = NextInt(r.f); break;
    case kCheckCloseToFlight:
      r.Label();
      c->target = r.PlaneWords(p);
      r.LabelWords(&p[3]);
      r.LabelWords(&p[4]);
      // Blocks 0 to 2 name the plane and 3 and 4 the flight, which leaves p[5] for the squared
      // distance. If the flight is not found the trigger is retired.
      c->second = r.FlightId(&p[3], &p[4], true);
      p[5].wide = r.Squared();
      break;
    case kCheckFlightCloseToFlight:
      r.LabelWords(&p[0]);
      r.LabelWords(&p[1]);
      c->target = r.FlightId(&p[0], &p[1], true);
      r.LabelWords(&p[2]);
      r.LabelWords(&p[3]);
      c->second = r.FlightId(&p[2], &p[3], true);
      p[4].wide = r.Squared();
      break;
    case kCheckCloseToTarget:
      Next(r.f, r.t);
      // The first token decides between the name form and the key form, as for .PLANEREACHED.
      if (Is(r.t, ".Squad")) {
        c->target = r.PlaneWords(p);
      } else {
        c->target = r.Key();
        if (!c->target) r.Off();
      }
      // The second object can be a bridge or a key. Its name goes to p[3] and its form to p[5], on
      // both sides of the distance in p[4].
      c->second = r.Object(&p[3], &p[5]);
      p[4].wide = r.Squared();
      break;
    case kCheckFlightCloseToTarget:
      r.LabelWords(&p[0]);
      r.LabelWords(&p[1]);
      c->target = r.FlightId(&p[0], &p[1], true);
      c->second = r.Object(&p[2], nullptr);
      p[3].wide = r.Squared();
      break;
    default: break;
  }
  // The range test relies on the two altitude and two speed kinds having consecutive numbers. For
  // these four the given marks are left as they were.
  if (kind < kCheckReachedMinAlt || kind > kCheckReachedMaxSpeed)
    for (uint32_t& g : c->given) g = 1;
}

// Fills the action's blocks by kind, with the layout WriteAction reads back. Label takes the first
// field's label where the value is a key or a plane name.
void ReadActionKind(BlockReader& r, TriggerAction* a, int kind) {
  TriggerBlock* p = a->p;
  switch (kind) {
    case kActionChangeWaypoint:
      r.Label();
      a->target = r.PlaneWords(p);
      p[3].i = r.LabelInt();
      break;
    case kActionChangeFlightWaypoint:
      r.LabelWords(&p[0]);
      r.LabelWords(&p[1]);
      // Unlike the flight checks, an unknown flight does not retire the trigger here, so its other
      // action can still run.
      a->target = r.FlightId(&p[0], &p[1], false);
      p[2].i = r.LabelInt();
      break;
    case kActionPlaySound: case kActionPlayEffect: p[0].i = r.LabelInt(); break;
    case kActionDisplayText: case kActionLoadNextMission: case kActionTriggerATrigger: r.LabelWords(&p[0]); break;
    case kActionDisplayScrollingText:
      p[0].f = r.LabelReal();
      p[1].i = r.LabelInt();
      break;
    case kActionDisplayFadingText:
      r.LabelWords(&p[0]);
      p[1].f = r.LabelReal();
      p[2].f = r.LabelReal();
      break;
    case kActionDamageObj: case kActionCodeDamage:
      a->target = r.Object(&p[0], nullptr);
      p[1].f = r.LabelReal();
      break;
    case kActionChangeCam:
      r.Label();
      Next(r.f, p[0].text);
      r.Label();
      a->target = r.Key();
      break;
    case kActionRotateCamYaw: case kActionRotateCamPitch: case kActionMoveCamDist:
      p[0].f = r.LabelReal();
      p[1].f = r.LabelReal();
      p[2].f = r.LabelReal();
      break;
    case kActionStartCinema:
      r.Label();
      Next(r.f, p[0].text);
      r.Label();
      a->target = r.Key();
      // This word stands in the file without a label, between the key and the yaw, so it is read
      // directly; a Label call here would shift every later field.
      Next(r.f, p[1].text);
      p[2].f = r.LabelReal();
      p[3].f = r.LabelReal();
      p[4].f = r.LabelReal();
      break;
    case kActionChangeSide:
      r.Label();
      a->target = r.Key();
      break;
    case kActionParachuteDrop:
      r.Label();
      a->target = r.Key();
      // Without a known target there would be nothing to drop from, so the trigger is retired.
      if (!a->target) r.Off();
      r.Label();
      r.Label();
      break;
    case kActionAwakeObj: {
      r.Label();
      a->target = r.Key();
      if (!a->target) r.Off();
      // Held while the file is still being read, so the target is out of the world before the
      // mission starts. For a group, TriggerBindAll later holds the members too, and it accepts a
      // target that is already held.
      if (Entity* e = EntityFindById(static_cast<uint32_t>(a->target))) EntityHold(e);
      break;
    }
    case kActionDamagePlane:
      r.Label();
      a->target = r.PlaneWords(p);
      p[3].f = r.LabelReal();
      break;
    default: break;
  }
  for (uint32_t& g : a->given) g = 1;
}

// Empty keywords are skipped because they mark kinds that exist only in code. -1 means the token
// is no keyword of this table.
int KindOf(const char* token, const char* const* keywords, int n) {
  for (int i = 0; i < n; i++)
    if (keywords[i][0] && Is(token, keywords[i])) return i;
  return -1;
}

// A check or action block that has no free slot is read into this record and dropped.
TriggerCheck SpareCheck;
TriggerAction SpareAction;

}  // namespace

void MissionReadCheck(TokenFile* f, Trigger* owner, TriggerCheck* c) {
  BlockReader r{f, owner, {}};
  // The end of the file stops the loop as well, so a block without its end word cannot loop
  // forever.
  while (Next(f, r.t) && !Is(r.t, ".EndCheck")) {
    int kind = KindOf(r.t, CheckKeywords, kCheckKinds);
    if (kind < 0) continue;  // a stray token is read over
    ReadCheckKind(r, c, kind);
    // The type is set after the fields are read. Should a block hold two keywords, both are read
    // into the same record and the later one decides the type.
    TriggerCheckSetType(c, kind);
  }
}

void MissionReadAction(TokenFile* f, TriggerAction* a) {
  // The owner is taken from the action, so the caller must set it before this call; otherwise an
  // unknown key could not retire the trigger.
  BlockReader r{f, a->owner, {}};
  while (Next(f, r.t) && !Is(r.t, ".EndAction")) {
    int kind = KindOf(r.t, ActionKeywords, kActionKinds);
    if (kind >= 0) {
      ReadActionKind(r, a, kind);
      TriggerActionSetType(a, kind);
    } else if (a->type == kActionAwakeObj && Is(r.t, ".Placement")) {
      r.Label();
      // The placement is relative to a second entity: its id goes to second, the angle to p[1] and
      // the distance to p[2]. If that entity is unknown the trigger is retired.
      a->second = r.Key();
      if (!a->second) r.Off();
      a->p[1].i = r.LabelInt();
      a->p[2].i = r.LabelInt();
    } else if (a->type == kActionAwakeObj && Is(r.t, ".RelativeOrientation")) {
      Next(f, r.t);
      // The codes 1 and 2 are the ones WriteAction turns back into these words; any other word
      // leaves 0.
      a->p[3].i = Is(r.t, "TOWARDS") ? 1 : Is(r.t, "AWAY") ? 2 : 0;
    } else if (a->type == kActionAwakeObj && Is(r.t, ".HEIGHT")) {
      a->p[4].i = NextInt(f);
    }
  }
}

// Reads up to .EndTrigger or the end of the file and returns the list node. A slot counts as free
// while its type is none, so a block without a known keyword leaves its slot to the next one.
TriggerNode* MissionReadTrigger(TokenFile* f) {
  Trigger* t = TriggerNew();
  char tok[kTokenSize];
  while (Next(f, tok) && !Is(tok, ".EndTrigger")) {
    if (Is(tok, ".Check")) {
      TriggerCheck* c = t->checks[0]->type == kCheckNone ? t->checks[0]
                        : t->checks[1]->type == kCheckNone ? t->checks[1]
                                                           : nullptr;
      if (!c) {
        // A third check has no room: it is read and dropped.
        SpareCheck = TriggerCheck{};
        c = &SpareCheck;
        TriggerCheckSetType(c, kCheckNone);
      }
      // Set before the block is read, so the check never exists without its trigger.
      c->owner = t;
      MissionReadCheck(f, t, c);
    } else if (Is(tok, ".Action")) {
      TriggerAction* a = t->actions[0]->type == kActionNone ? t->actions[0]
                         : t->actions[1]->type == kActionNone ? t->actions[1]
                                                              : nullptr;
      if (!a) {
        // Emptied each time, because an earlier dropped block may have left its type and values
        // here.
        SpareAction = TriggerAction{};
        a = &SpareAction;
        a->type = kActionNone;
      }
      a->owner = t;
      MissionReadAction(f, a);
    } else if (Is(tok, ".MISSIONOBJECTIVE")) {
      t->flags |= kTriggerObjective;
    } else if (Is(tok, ".Name")) {
      char words[kTokenSize * 2] = {};
      ReadWordList(f, ".EndString", words, sizeof words, true);
      // Appended within the size of the name field, so a long name is cut.
      AppendCut(t->name, sizeof t->name, words, false);
    } else if (Is(tok, "OR")) {
      // Without either word the logic keeps the value TriggerNew gave it. The word is accepted
      // anywhere between the blocks of the trigger.
      t->logic = 1;
    } else if (Is(tok, "AND")) {
      t->logic = 2;
    }
  }
  // A trigger that was retired while reading is added as well, so it can still be found by name
  // and is still visited when the mission is written.
  return TriggerManagerAdd(MissionTriggers, t);
}

// ---- Writer ----------------------------------------------------------------------------------

namespace {

// Wraps the file with a memory for errors: one failed print clears ok for good, so the many calls
// need no test of their own and MissionWriteTriggers looks once at the end.
struct Out {
  std::FILE* file;
  bool ok = true;
  // In the format attribute the hidden object pointer counts as argument 1, so the format is
  // number 2 and the values start at 3.
  void operator()(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, format);
    if (std::vfprintf(file, format, args) < 0) ok = false;
    va_end(args);
  }
  // Closes the words with .EndString, the mark at which the reader's word lists end. The text is
  // passed as a value, so a percent sign in a name does no harm.
  void Words(const char* lead, const TriggerBlock& b) { (*this)("%s%s .EndString\n", lead, b.text); }
};

bool IsBridge(const Entity* e) { return EntityIsBridge(e); }

void ObjectRef(Out& out, int32_t id, TriggerBlock* name) {
  Entity* e = EntityFindById(static_cast<uint32_t>(id));
  // The bridge form is used only for an entity that carries the keep flag, is a bridge and has a
  // location name. If any of these fails, the id is written instead.
  const char* location = e && (e->flags & kEntityKeep) && IsBridge(e) ? LocationNameByCode(id) : nullptr;
  if (location) {
    // Brings the stored name up to date with the one being written.
    if (name) CopyCut(name->text, kTriggerBlockSize, location);
    out("\t\t\t.BridgeName %s .EndString\n", location);
  } else {
    out("\t\t\t.TagIdentifier %u\n", static_cast<uint32_t>(id));
  }
}

// Undoes the squaring of the reader, since the file holds plain distances: 2500000000 becomes
// 50000. A negative square is taken as 0, because its root would not be a number.
int Distance(int64_t squared) { return static_cast<int>(std::sqrt(static_cast<double>(squared < 0 ? 0 : squared))); }

// The head must end with the .Squad label, as only the other two labels are added here. The result
// is the three-part form that PlaneWords reads.
void Plane(Out& out, const char* head, TriggerBlock* p) {
  out.Words(head, p[0]);
  out.Words("\t\t\t.Flight ", p[1]);
  out.Words("\t\t\t.Plane ", p[2]);
}

// Mirrors ReadCheckKind field by field. Because the reader skips labels unseen, the order of the
// lines matters more than their wording, except where it tells .Squad or .BridgeName from the key
// form.
void WriteCheck(Out& out, TriggerCheck* c) {
  TriggerBlock* p = c->p;
  switch (c->type) {
    case kCheckTime: out("\t\t.TIME %f\n", p[0].f); break;
    case kCheckPlaneReached: {
      // Held entities are searched as well, so a plane outside the world keeps its id. The key
      // form is written here even when the plane was read by its names.
      Entity* e = EntityFindByIdEx(static_cast<uint32_t>(c->target), 1);
      out("\t\t.PLANEREACHED\n");
      out("\t\t\t.TagIdentifier %u\n", e ? e->id : 0xFFFFFFFFu);
      out("\t\t\t.Waypoint %d\n", p[3].i);
      break;
    }
    case kCheckFlightReached:
      // The literal ends with the label of the first field, so keyword, label and words come out
      // in one call.
      out.Words("\t\t.FLIGHTREACHED\n\t\t\t.Squad ", p[0]);
      out.Words("\t\t\t.Flight ", p[1]);
      out("\t\t\t.Waypoint %d\n", p[2].i);
      break;
    case kCheckReachedMinAlt: case kCheckReachedMaxAlt:
      Plane(out, c->type == kCheckReachedMinAlt ? "\t\t.REACHEDMINALT\n\t\t\t.Squad " : "\t\t.REACHEDMAXALT\n\t\t\t.Squad ", p);
      out("\t\t\t.Altitude %d\n", p[3].i);
      break;
    case kCheckReachedMinSpeed: case kCheckReachedMaxSpeed:
      Plane(out, c->type == kCheckReachedMinSpeed ? "\t\t.REACHEDMINSPEED\n\t\t\t.Squad " : "\t\t.REACHEDMAXSPEED\n\t\t\t.Squad ",
            p);
      out("\t\t\t.Speed %d\n", p[3].i);
      break;
    case kCheckPlaneDamaged: case kCheckPlaneNotDamaged:
      Plane(out, c->type == kCheckPlaneDamaged ? "\t\t.PLANEDAMAGED\n\t\t\t.Squad " : "\t\t.PLANENOTDAMAGED\n\t\t\t.Squad ", p);
      out("\t\t\t.Amount %f\n", p[3].f);
      break;
    case kCheckTankDamaged: case kCheckTankNotDamaged:
      out.Words(c->type == kCheckTankDamaged ? "\t\t.TANKDAMAGED\n\t\t\t.Division " : "\t\t.TANKNOTDAMAGED\n\t\t\t.Division ",
                p[0]);
      out.Words("\t\t\t.Tank ", p[1]);
      // A whole number, as the tank checks read it; the plane and object amounts are written as
      // reals.
      out("\t\t\t.Amount %d\n", p[2].i);
      break;
    case kCheckObjectDamaged: case kCheckObjectNotDamaged:
      out(c->type == kCheckObjectDamaged ? "\t\t.OBJECTDAMAGED\n" : "\t\t.OBJECTNOTDAMAGED\n");
      ObjectRef(out, c->target, &p[0]);
      out("\t\t\t.Amount %f\n", p[1].f);
      break;
    case kCheckPlanesRemaining: case kCheckPlanesAliveMo:
      out.Words(c->type == kCheckPlanesRemaining ? "\t\t.PLANESREMAINING\n\t\t\t.Squad " : "\t\t.PLANESALIVEMO\n\t\t\t.Squad ",
                p[0]);
      out.Words("\t\t\t.Flight ", p[1]);
      out("\t\t\t.Amount %d\n", p[2].i);
      break;
    case kCheckPlanesRemainingInSquad: case kCheckPlanesAliveInSquadMo:
      out.Words(c->type == kCheckPlanesRemainingInSquad ? "\t\t.PLANESREMAININGINSQUAD\n\t\t\t.Squad "
                                                        : "\t\t.PLANESALIVEINSQUADMO\n\t\t\t.Squad ",
                p[0]);
      out("\t\t\t.Amount %d\n", p[1].i);
      break;
    case kCheckDivisionHealthGreater: case kCheckDivisionHealthLess: {
      // The name is built from the division's current index and side, not from the words read
      // earlier. It stays empty when the target is no aggregate, has no extra data or has an index
      // outside the name tables.
      const char* name = "";
      if (Entity* e = EntityFindByIdEx(static_cast<uint32_t>(c->target), 1))
        if (e->ClassWord() == kClassAggregate)
          if (auto* x = static_cast<GroupExtra*>(static_cast<Aggregate*>(e)->extra))
            if (x->division >= 0 && x->division < kDivisionNames)
              name = e->side == 1 ? AlliedDivisionNames[x->division] : AxisDivisionNames[x->division];
      out(c->type == kCheckDivisionHealthGreater ? "\t\t.DIVISIONHEALTHGREATERTHAN\n\t\t\t.Division "
                                                  : "\t\t.DIVISIONHEALTHLESSTHAN\n\t\t\t.Division ");
      out("%s .EndString\n", name);
      out("\t\t\t.Amount %f\n", p[1].f);
      break;
    }
    case kCheckAlliedVehiclesDestroyed: case kCheckAxisVehiclesDestroyed:
      // The category is written as the word in p[0]; the number that TriggerBindAll put in p[2] is
      // derived from it and not saved.
      out.Words(c->type == kCheckAlliedVehiclesDestroyed ? "\t\t.ALLIEDVEHICLESDESTROYED\n\t\t\t.Type "
                                                         : "\t\t.AXISVEHICLESDESTROYED\n\t\t\t.Type ",
                p[0]);
      out("\t\t\t.Number %d\n", p[1].i);
      break;
    case kCheckUnitsDestroyed:
      out.Words("\t\t.UNITSDESTROYED\n\t\t\t.UnitType ", p[0]);
      out("\t\t\t.Number %d\n", p[1].i);
      break;
    case kCheckFuelLevel:
      Plane(out, "\t\t.FUELLEVEL\n\t\t\t.Squad ", p);
      out("\t\t\t.Amount %d\n", p[3].i);
      break;
    case kCheckRandom: out("\t\t.RANDOM %d\n", p[0].i); break;
    case kCheckCloseToFlight:
      Plane(out, "\t\t.CLOSETOFLIGHT\n\t\t\t.Squad ", p);
      out.Words("\t\t\t.Squad ", p[3]);
      out.Words("\t\t\t.Flight ", p[4]);
      // Takes the root of the block that holds the square for this kind: p[5] here, p[4] for the
      // next two kinds and p[3] for the last.
      out("\t\t\t.Distance %d\n", Distance(p[5].wide));
      break;
    case kCheckFlightCloseToFlight:
      out.Words("\t\t.FLIGHTCLOSETOFLIGHT\n\t\t\t.Squad ", p[0]);
      out.Words("\t\t\t.Flight ", p[1]);
      out.Words("\t\t\t.Squad ", p[2]);
      out.Words("\t\t\t.Flight ", p[3]);
      out("\t\t\t.Distance %d\n", Distance(p[4].wide));
      break;
    case kCheckCloseToTarget:
      out("\t\t.CLOSETOTARGET\n");
      out("\t\t\t.TagIdentifier %u\n", static_cast<uint32_t>(c->target));
      ObjectRef(out, c->second, &p[3]);
      out("\t\t\t.Distance %d\n", Distance(p[4].wide));
      break;
    case kCheckFlightCloseToTarget:
      out.Words("\t\t.FLIGHTCLOSETOTARGET\n\t\t\t.Squad ", p[0]);
      out.Words("\t\t\t.Flight ", p[1]);
      ObjectRef(out, c->second, &p[2]);
      out("\t\t\t.Distance %d\n", Distance(p[3].wide));
      break;
    default: break;
  }
}

// The counterpart of ReadActionKind, with the same block numbers and the same order of fields.
void WriteAction(Out& out, TriggerAction* a) {
  TriggerBlock* p = a->p;
  switch (a->type) {
    case kActionChangeWaypoint:
      Plane(out, "\t\t.CHANGEWAYPOINT\n\t\t\t.Squad ", p);
      out("\t\t\t.Waypoint %d\n", p[3].i);
      break;
    case kActionChangeFlightWaypoint:
      out.Words("\t\t.CHANGEFLIGHTWAYPOINT\n\t\t\t.Squad ", p[0]);
      out.Words("\t\t\t.Flight ", p[1]);
      out("\t\t\t.Waypoint %d\n", p[2].i);
      break;
    case kActionPlaySound: out("\t\t.PLAYSOUND\n\t\t\t.SoundID %d\n", p[0].i); break;
    case kActionPlayEffect: out("\t\t.PLAYEFFECT\n\t\t\t.EffectID %d\n", p[0].i); break;
    case kActionDisplayText: out("\t\t.DISPLAYTEXT\n\t\t\t.StartString %s .EndString\n", p[0].text); break;
    case kActionDisplayScrollingText:
      out("\t\t.DISPLAYSCROLLINGTEXT\n\t\t\t.TimeDuration %6.6f\n", p[0].f);
      out("\t\t\t.RightCorner %d\n", p[1].i);
      break;
    case kActionDisplayFadingText:
      out("\t\t.DISPLAYFADINGTEXT\n\t\t\t.StartString %s .EndString\n", p[0].text);
      out("\t\t\t.XPos %3.3f\n", p[1].f);
      out("\t\t\t.YPos %3.3f\n", p[2].f);
      break;
    case kActionDisplayLogo: out("\t\t.DISPLAYLOGO\n"); break;
    case kActionEndSim: out("\t\t.ENDSIM\n"); break;
    case kActionDamageObj: {
      out("\t\t.DAMAGEOBJ\n");
      Entity* e = EntityFindById(static_cast<uint32_t>(a->target));
      // The object is written by its location name if it is a bridge that has one, and by its id
      // otherwise.
      const char* location = e && IsBridge(e) ? LocationNameByCode(a->target) : nullptr;
      if (location)
        out("\t\t\t.BridgeName %s .EndString\n", location);
      else
        out("\t\t\t.TagIdentifier %u\n", static_cast<uint32_t>(a->target));
      out("\t\t\t.Amount %f\n", p[1].f);
      break;
    }
    case kActionChangeCam:
      out("\t\t.CHANGECAM\n\t\t\t.CamType %s", p[0].text);
      out("\n\t\t\t.TagIdentifier %u\n", static_cast<uint32_t>(a->target));
      break;
    case kActionRotateCamYaw:
      out("\t\t.ROTATECAMYAW\n\t\t\t.StartYaw %f\n\t\t\t.EndYaw %f\n\t\t\t.Time %f\n", p[0].f, p[1].f, p[2].f);
      break;
    case kActionRotateCamPitch:
      out("\t\t.ROTATECAMPITCH\n\t\t\t.StartPitch %f\n\t\t\t.EndPitch %f\n\t\t\t.Time %f\n", p[0].f, p[1].f, p[2].f);
      break;
    case kActionMoveCamDist:
      out("\t\t.MOVECAMDIST\n\t\t\t.StartDist %f\n\t\t\t.EndDist %f\n\t\t\t.Time %f\n", p[0].f, p[1].f, p[2].f);
      break;
    case kActionStartCinema:
      out("\t\t.STARTCINEMA\n\t\t\t.CamType %s", p[0].text);
      out("\n\t\t\t.TagIdentifier %u\n", static_cast<uint32_t>(a->target));
      // Written without a label, as the reader expects one bare word at this place.
      out("\t\t\t%s\n", p[1].text);
      out("\t\t\t.Yaw %f\n\t\t\t.Pitch %f\n\t\t\t.Dist %f\n", p[2].f, p[3].f, p[4].f);
      break;
    case kActionEndCinema: out("\t\t.ENDCINEMA\n"); break;
    case kActionLoadNextMission: out("\t\t.LOADNEXTMISSION\n\t\t\t.MissionName %s .EndString\n", p[0].text); break;
    case kActionChangeSide: out("\t\t.CHANGESIDE\n\t\t\t.TagIdentifier %u\n", static_cast<uint32_t>(a->target)); break;
    case kActionParachuteDrop:
      out("\t\t.PARACHUTEDROP\n\t\t\t.TagIdentifier %u\n", static_cast<uint32_t>(a->target));
      out("\t\t\t.Number %d\n", p[1].i);
      break;
    case kActionTriggerATrigger: out.Words("\t\t.TRIGGERATRIGGER\n\t\t\t.TriggerName ", p[0]); break;
    case kActionAwakeObj:
      out("\t\t.AWAKEOBJ\n\t\t\t.TagIdentifier %u\n", static_cast<uint32_t>(a->target));
      if (p[1].i != 0) {
        out("\t\t\t.Placement\n\t\t\t\t.TagIdentifier %u\n", static_cast<uint32_t>(a->second));
        out("\t\t\t\t.Angle %d\n\t\t\t\t.Distance %d\n", p[1].i, p[2].i);
        if (p[3].i == 1) out("\t\t\t\t.RelativeOrientation TOWARDS\n");
        if (p[3].i == 2) out("\t\t\t\t.RelativeOrientation AWAY\n");
        if (p[3].i != 0 && p[4].i != 0) out("\t\t\t\t.HEIGHT %d\n", p[4].i);
      }
      break;
    case kActionDamagePlane:
      Plane(out, "\t\t.DAMAGEPLANE\n\t\t\t.Squad ", p);
      out("\t\t\t.Amount %f\n", p[3].f);
      break;
    default: break;
  }
}

// Id 0 means the field names nothing, which is fine for kinds that use no target or no second
// entity. Any other id must lead to an entity, and held ones count only when the caller allows it.
bool Known(int32_t id, bool alsoHeld) {
  if (id == 0) return true;
  return (alsoHeld ? EntityFindByIdEx(static_cast<uint32_t>(id), 1) : EntityFindById(static_cast<uint32_t>(id))) != nullptr;
}

// Every entity the trigger names is in the world. An AWAKEOBJ target is held until the
// trigger fires, and the squadron kinds hold a squadron index and a side, not ids: without
// these exceptions every save dropped such triggers.
bool References(const Trigger* t) {
  for (TriggerCheck* c : t->checks) {
    if (!c || c->type == kCheckNone) continue;
    if (c->type == kCheckPlanesRemainingInSquad || c->type == kCheckPlanesAliveInSquadMo) continue;
    // One id that leads nowhere is enough to leave the whole trigger out of the file.
    if (!Known(c->target, false) || !Known(c->second, false)) return false;
  }
  for (TriggerAction* a : t->actions) {
    if (!a || a->type == kActionNone) continue;
    // Only the target of this kind may be held; its second entity, the one it is placed by, must
    // be in the world.
    bool held = a->type == kActionAwakeObj;
    if (!Known(a->target, held) || !Known(a->second, false)) return false;
  }
  return true;
}

}  // namespace

int MissionWriteTriggers(std::FILE* file) {
  TriggerManager* m = MissionTriggers;
  // Without a manager there is nothing to write, which counts as success.
  if (!m) return 1;
  Out out{file};
  // The list is written in reverse order and turned back after the loop. A return between the two
  // calls would leave the manager's list reversed.
  TriggerListReverse(m);
  for (TriggerNode* n = m->list; n; n = n->next) {
    Trigger* t = n->trigger;
    if (!t || !References(t)) continue;
    out(".Trigger\n");
    if (t->flags & kTriggerObjective) out("\t.MISSIONOBJECTIVE\n");
    // An unnamed trigger gets a fixed name, so the name field is never written empty.
    out("\t.Name %s .EndString\n", t->name[0] ? t->name : "Trigger Unnamed");
    for (int i = 0; i < 2; i++) {
      TriggerCheck* c = t->checks[i];
      if (c && c->type != kCheckNone) {
        out("\t.Check\n");
        WriteCheck(out, c);
        out("\t.EndCheck\n");
      }
      // Placed after the first check, so the word stands between the two check blocks. Logic 0
      // writes none.
      if (i == 0 && t->logic == 1) out("\tOR\n");
      if (i == 0 && t->logic == 2) out("\tAND\n");
    }
    for (TriggerAction* a : t->actions) {
      if (!a || a->type == kActionNone) continue;
      out("\t.Action\n");
      WriteAction(out, a);
      out("\t.EndAction\n");
    }
    out(".EndTrigger\n");
  }
  TriggerListReverse(m);
  // 1 means that every print succeeded and 0 that at least one failed. Writing is not stopped by a
  // failure, so the file can then be incomplete.
  return out.ok ? 1 : 0;
}
