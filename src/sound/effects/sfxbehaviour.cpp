// The behaviours of the effect table's rows: group variants, ricochet, fire, bullet misses,
// flap and gear wind, engine and weapon loops with their wave tables, and the spare rows.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ai/controllers.h"
#include "app/config.h"
#include "app/random.h"
#include "flight/flightrecords.h"
#include "render/ticks.h"
#include "sound/effects/sfxeffects.h"
#include "sound/radio.h"
#include "views/viewstate.h"
#include "world/classes.h"

namespace {

// Ranges squared of the loop-wave pick by class: aircraft, structure, vehicle, scenery, store.
float LoopRange2[5];

// Constructing this object fills LoopRange2 during static initialisation, so the ranges are in
// place without a start-up call.
struct LoopRangeInit {
  LoopRangeInit() { SfxLoopRangeInit(); }
} loopRangeInit;

float RangeOf(uint32_t classWord) {
  switch (classWord) {
    case kClassAircraft: return LoopRange2[0];
    case kClassStructure: return LoopRange2[1];
    case kClassVehicle: return LoopRange2[2];
    case kClassScenery: return LoopRange2[3];
    case kClassStore: return LoopRange2[4];
    default: return 0;
  }
}

// Engine waves: 14 families x 4 states (IF, LD, HD, SD) x {interior, exterior}.
const char* const kFamilies[14] = {"AR234", "B17", "B24", "B26", "BF109", "FW190", "HE111",
                                   "JU88",  "ME262", "P38", "P47", "P51",  "SPIT",  "V1"};
const char* const kStates[4] = {"IF", "LD", "HD", "SD"};

// Index 0 of the last dimension is the interior wave and index 1 the exterior one. The strings are
// owned here, and raw pointers to them are handed out, so they must not change after construction.
struct EngineWaves {
  std::string names[14][4][2];
  EngineWaves() {
    for (int f = 0; f < 14; f++)
      for (int s = 0; s < 4; s++) {
        std::string family = kFamilies[f];
        // These four families use their exterior wave for the cockpit as well.
        bool exteriorOnly = family == "AR234" || family == "B24" || family == "B26" || family == "V1";
        // The V1 has no SD wave. Its two names stay empty, and users of the table must test for
        // that.
        if (family == "V1" && s == 3) continue;
        names[f][s][1] = family + "E" + kStates[s] + ".aif";
        names[f][s][0] = exteriorOnly ? names[f][s][1] : family + "I" + kStates[s] + ".aif";
      }
    // Replaces the generated B17IHD.aif, so the interior HD state of the B17 plays its LD wave.
    names[1][2][0] = "B17ILD.aif";
  }
};
// Built on first use and kept until exit. The engine loop recognises a wave by its address, so
// these pointers have to stay stable.
const EngineWaves& Engines() {
  static const EngineWaves waves;
  return waves;
}

const char* const kWindPair[2] = {"BIGWIND.aif", "FALWIND.aif"};
const char* const kVehiclePairs[5][2] = {{"TRUKHVY1.AIF", "TRUKLIT1.AIF"},
                                         {"TRAKHVY1.AIF", "TRAKLIT1.AIF"},
                                         {"TRANWHS1.AIF", "TRANENG1.AIF"},
                                         {"WARDST1.AIF", "WARDST2.AIF"},
                                         {"WARDST1.AIF", "WARDST2.AIF"}};
const char* const kTownPairs[5][2] = {{"AirRaidB.AIF", nullptr}, {"FarmYard.AIF", nullptr}, {"Chrhbell.AIF", nullptr},
                                      {"CityDist.AIF", nullptr}, {"WarDst1.AIF", "WarDst2.AIF"}};
const char* const kOrdnanceWaves[3] = {"RcktFly.AIF", "FalWind.aif", "BombFall.aif"};

// Family index (into kFamilies) by aircraft subtype 0x1000..0x100f.
int FamilyOf(uint32_t subtype) {
  // Values index kFamilies: 0x1000 gives 11, the P51, and 0x1001 gives 9, the P38. Several
  // subtypes may share a family, as 0x100a and 0x100e do with the B17. A subtype outside the table
  // falls back to 10, the P47.
  static const int kBySubtype[16] = {11, 9, 10, 4, 8, 5, 2, 0, 6, 7, 1, 3, 12, 10, 1, 13};
  return subtype >= 0x1000 && subtype <= 0x100f ? kBySubtype[subtype - 0x1000] : 10;
}

// The shared draws of the pick.
struct Draw {
  uint32_t flag = 0;
  uint32_t clock = 0;
};
// These draws belong to the kind and not to an entity, so all aircraft without a live engine
// change their wind wave together, and likewise all destroyed vehicles.
Draw DeadEngineDraw, DeadVehicleDraw, SceneryDraw;
char LastTown[32] = {};
uint32_t TownPair = 4;
// One choice per vehicle pair, shared by all vehicles that use the pair.
uint32_t VehicleWave[5] = {};

const char* WindWave(Draw* d, float airspeed) {
  uint32_t now = SoundMilliseconds();
  // The wait depends on the wave now chosen: 6612 ms for BIGWIND, 3136 ms for FALWIND. Until it
  // has passed the same name is returned, which keeps the engine loop from restarting its voice
  // every frame.
  uint32_t wait = d->flag == 0 ? 6612 : 3136;
  if (now - d->clock > wait) {
    // BIGWIND is drawn with 10 percent below an airspeed of 30 and with 30 percent from there on;
    // FALWIND takes the rest.
    d->flag = RandomPercent(airspeed < 30 ? 10 : 30) ? 0 : 1;
    d->clock = now;
  }
  return kWindPair[d->flag];
}

// An interval of zero or less never blocks. With a last start at 100 and an interval of 250, time
// 300 is refused and 350 accepted. The unsigned subtraction keeps this right when the millisecond
// counter wraps.
bool IntervalOpen(const SoundEffect* row) {
  return !(row->interval > 0 && static_cast<int32_t>(SoundMilliseconds() - row->lastStart) < row->interval);
}

// The common start of a group's variant: the voice is recorded under the group.
void StartVariant(SoundEffect* group, SoundEffect* v, Entity* owner, const SfxPlayRequest* request) {
  // The group's interval decides, not the variant's. Copying the variant's start time back to the
  // group after a successful start makes one variant hold off the others too.
  if (!IntervalOpen(group)) return;
  if (SfxStartVoice(v, owner, request->loop, group, v->id, owner ? nullptr : request->position))
    group->lastStart = v->lastStart;
}

// Stops a voice from a behaviour: the row's own stop event (which these behaviours decline),
// then the release.
void StopFromBehaviour(SfxVoiceSlot* slot) { SfxReleaseSlot(slot, 1); }

void SetVolPan(SfxVoiceSlot* slot, int32_t volume, int32_t pan) { SfxSetVoiceVolPan(slot->voice, volume, pan); }

// Keeps the soundVoices counts of both entities in step with the slot's owner. Assigning
// slot->owner directly would leave the old entity counting a voice it no longer has.
void MoveOwner(SfxVoiceSlot* slot, Entity* to) {
  if (slot->owner == to) return;
  if (slot->owner && slot->owner->soundVoices) slot->owner->soundVoices--;
  slot->owner = to;
  if (to) to->soundVoices++;
}

// Stores are left out, so when one is being viewed the single engine voice stays with its present
// owner.
bool FollowsView(Entity* e) {
  uint32_t c = e->ClassWord();
  return c == kClassAircraft || c == kClassVehicle || c == kClassStructure || c == kClassScenery;
}

}  // namespace

void SfxLoopRangeInit() {
  // An aircraft's engine is heard within 400 m. The volume falls linearly in its MIDI scale
  // over the range, which keeps it within a few decibels of full for the first third: over
  // 1000 m a bomber 250 m ahead sounded as loud as a fighter passing 40 m away, and nothing
  // near the player stood out. Over 400 m the level falls about 17 dB from 40 m to 250 m, as
  // a sound in the open does.
  LoopRange2[0] = 160000;
  // The values are squares in the order RangeOf reads them: structures 1000 m, vehicles about 97
  // m, scenery 75 m and stores 200 m.
  LoopRange2[1] = 1000000;
  LoopRange2[2] = 9375;
  LoopRange2[3] = 5625;
  LoopRange2[4] = 40000;
}

// The list is built once and ends with a null pointer. Names can occur more than once, for
// instance where a family uses one wave for both views, so a reader must accept repeats.
const char* const* SfxLoopWaveNames() {
  static std::vector<const char*> names;
  if (names.empty()) {
    const EngineWaves& w = Engines();
    for (auto& family : w.names)
      for (auto& state : family)
        for (auto& name : state)
          if (!name.empty()) names.push_back(name.c_str());
    for (const char* n : kWindPair) names.push_back(n);
    for (auto& p : kVehiclePairs)
      for (const char* n : p) names.push_back(n);
    for (auto& p : kTownPairs)
      for (const char* n : p)
        if (n) names.push_back(n);
    for (const char* n : kOrdnanceWaves) names.push_back(n);
    // These are the waves SfxPluginCallback assigns; a name changed there has to be changed here
    // as well.
    for (const char* n : {"sample.aif", "FW190EFB.aif", "ManKill3.aif", "ManKill4.aif"}) names.push_back(n);
    names.push_back(nullptr);
  }
  return names.data();
}

int EngineSoundAnyEngineAlive(Entity* e) {
  if (!e || e->ClassWord() != kClassAircraft) return 0;
  auto* a = static_cast<Aircraft*>(e);
  // At most four engines are examined, whatever engineCount says. One with damage below 100 is
  // enough, and an aircraft with no engines counts as having none alive.
  for (int i = 0; i < a->engineCount && i < 4; i++)
    if (a->engines[i].damage < 100.0f) return 1;
  return 0;
}

// The result depends on the clock, random draws and the last town as well as on the entity, so two
// calls for the same entity may return different waves.
void SfxLoopWavePick(Entity* e, int32_t viewMode, SfxLoopPick* out) {
  *out = SfxLoopPick{};
  if (!e) return;
  uint32_t c = e->ClassWord();
  out->range2 = RangeOf(c);
  switch (c) {
    case kClassAircraft: {
      auto* a = static_cast<Aircraft*>(e);
      if (!EngineSoundAnyEngineAlive(a)) {
        out->wave = WindWave(&DeadEngineDraw, a->airspeed);
        return;
      }
      // Damage below 60 selects IF, from 60 LD and from 75 HD. A P51 with damage 65 seen from
      // outside therefore gets P51ELD.aif.
      int state = a->damagePercent >= 75 ? 2 : (a->damagePercent >= 60 ? 1 : 0);
      const std::string& name = Engines().names[FamilyOf(a->Subtype())][state][SfxIsCockpitView(viewMode) ? 0 : 1];
      out->wave = name.empty() ? nullptr : name.c_str();
      return;
    }
    case kClassVehicle: {
      if (e->IsDestroyed()) {
        out->wave = WindWave(&DeadVehicleDraw, e->airspeed);
        return;
      }
      int kind = RadioEntityKind(e);
      int pair = 4;
      if (kind == 0x12) pair = 1;
      else if (kind == 0x13) pair = e->Subtype() == 0x3016 ? 0 : 4;
      else if (kind == 0x14) pair = 0;
      else if (kind == 0x19) pair = 2;
      else if (kind == 0x16) pair = 3;
      // Every two seconds the pair's light or heavy wave is drawn (5 percent for the transport
      // pair's second wave, 30 for the others).
      if (TickTimers.ticks[7]) VehicleWave[pair] = RandomPercent(pair == 2 ? 5 : 30) ? 1 : 0;
      out->wave = kVehiclePairs[pair][VehicleWave[pair]];
      return;
    }
    case kClassStructure: {
      auto* s = static_cast<Structure*>(e);
      // A new town sound is drawn only when the city name differs from the last one, so the wave
      // stays the same as long as the picks concern one town.
      if (std::strncmp(s->city, LastTown, sizeof LastTown) != 0) {
        std::strncpy(LastTown, s->city, sizeof LastTown - 1);
        TownPair = RandomBelow(5);
      }
      out->wave = kTownPairs[TownPair][0];
      return;
    }
    case kClassStore: {
      auto* o = static_cast<Ordnance*>(e);
      // For subtype 0x5007 the wave follows the motor: the rocket wave while it is set, the
      // falling wind after that. Other stores get the bomb wave.
      if (e->Subtype() == 0x5007) out->wave = o->motor ? kOrdnanceWaves[0] : kOrdnanceWaves[1];
      else out->wave = kOrdnanceWaves[2];
      return;
    }
    case kClassScenery: {
      uint32_t now = SoundMilliseconds();
      // The two waves have slightly different waits, about 6.7 s each, and the draw is shared by
      // all scenery.
      if (now - SceneryDraw.clock > (SceneryDraw.flag == 0 ? 6697u : 6662u)) {
        SceneryDraw.flag = RandomPercent(50) ? 0 : 1;
        SceneryDraw.clock = now;
      }
      out->wave = SceneryDraw.flag ? "WarDst2.AIF" : "WarDst1.AIF";
      return;
    }
    default:
      out->range2 = 0;
      return;
  }
}

uint32_t SfxPlayFirstVariant(uint32_t event, SoundEffect* row, Entity* owner, void* argument) {
  // Returning 0 declines the event. That covers everything but a start, and also a group record
  // with no row behind it.
  if (event != kSfxEventStart || row->id + 1 >= kSfxCount) return 0;
  StartVariant(row, &SfxEffects[row->id + 1], owner, static_cast<SfxPlayRequest*>(argument));
  return 1;
}

uint32_t SfxPlayStepVariant(uint32_t event, SoundEffect* row, Entity* owner, void* argument) {
  if (event != kSfxEventStart) return 0;
  // One of the variants that follow the group record, drawn evenly.
  uint32_t n = row->variantCount ? RandomBelow(row->variantCount) : 0;
  // A group at id 10 with three variants reaches ids 11 to 13. With a variantCount of zero the row
  // right behind the group is used.
  uint32_t id = row->id + 1 + n;
  if (id >= kSfxCount) return 1;
  StartVariant(row, &SfxEffects[id], owner, static_cast<SfxPlayRequest*>(argument));
  return 1;
}

uint32_t SfxRicochetCallback(uint32_t event, SoundEffect* row, Entity* owner, void* argument) {
  if (event == kSfxEventStart) {
    // A variant drawn by its weight (the weights stand in the variants' variantCount).
    uint32_t total = 0;
    for (uint32_t i = 1; i <= row->variantCount && row->id + i < kSfxCount; i++) total += SfxEffects[row->id + i].variantCount;
    if (total == 0) return 1;
    // The draw has to start at 1. With weights 3 and 1 the values 1 to 3 take the first variant
    // and 4 the second; counting from 0 would let the first one take all four.
    int32_t remainder = static_cast<int32_t>(RandomBelow(total)) + 1;
    for (uint32_t i = 1; i <= row->variantCount && row->id + i < kSfxCount; i++) {
      SoundEffect* v = &SfxEffects[row->id + i];
      remainder -= static_cast<int32_t>(v->variantCount);
      if (remainder <= 0) {
        StartVariant(row, v, owner, static_cast<SfxPlayRequest*>(argument));
        break;
      }
    }
    return 1;
  }
  if (event == kSfxEventFrame) {
    auto* slot = static_cast<SfxVoiceSlot*>(argument);
    DoVoiceSpec voiceSpec;
    if (!SfxCompute3D(slot->record, slot->owner, &ViewMain, &voiceSpec, slot->position)) {
      StopFromBehaviour(slot);
      return 1;
    }
    // Ricochets play at half their computed volume on the MIDI scale, so 100 becomes 50 before it
    // is converted back.
    int midi = static_cast<int>(MIXVolToMIDIVol(voiceSpec.volume) * 0.5f);
    SetVolPan(slot, MIDIVolToMIXVol(static_cast<uint8_t>(midi)), voiceSpec.pan);
    return 1;
  }
  return 0;
}

uint32_t SfxFireCallback(uint32_t event, SoundEffect* row, Entity* owner, void* argument) {
  if (event != kSfxEventFrame || !owner) return 0;
  auto* slot = static_cast<SfxVoiceSlot*>(argument);
  if (!owner->IsHeavilyDamaged()) {
    StopFromBehaviour(slot);
    return 1;
  }
  // On each frame there is a 5 percent chance that the fire loop is stopped and started anew. The
  // old slot is released first. On other frames the 0 returned below leaves the event unhandled
  // here.
  if (RandomPercent(5)) {
    StopFromBehaviour(slot);
    SfxStartVoice(row, owner, 1, nullptr, 0, nullptr);
    return 1;
  }
  return 0;
}

uint32_t SfxBulletMissCallback(uint32_t event, SoundEffect* row, Entity* owner, void* argument) {
  if (event != kSfxEventStart) return 0;
  uint32_t now = SoundMilliseconds();
  // A miss is also held back while the guns effect started within this row's interval. With an
  // interval of 200, guns started 150 ms ago still suppress it.
  if (row->interval > 0 && (static_cast<int32_t>(now - row->lastStart) < row->interval ||
                            static_cast<int32_t>(now - SfxEffects[kSfxGuns].lastStart) < row->interval))
    return 1;
  StartVariant(row, &SfxEffects[row->id + 1], owner, static_cast<SfxPlayRequest*>(argument));
  return 1;
}

uint32_t SfxWindCallback(uint32_t event, SoundEffect* row, Entity* owner, void* argument) {
  if (event != kSfxEventFrame || !owner || owner->ClassWord() != kClassAircraft) return 0;
  auto* slot = static_cast<SfxVoiceSlot*>(argument);
  auto* a = static_cast<Aircraft*>(owner);
  DoVoiceSpec voiceSpec;
  int placed = SfxCompute3D(slot->record, owner, &ViewMain, &voiceSpec, slot->position);
  // An owner that cannot be placed gets the volume -10000 and keeps its voice, unlike in the
  // ricochet and engine loops, which stop theirs.
  int32_t volume = placed ? voiceSpec.volume : -10000;
  // For replicas the placed volume is used as it is, without scaling by gear, flaps or airspeed.
  if (!(owner->flags & kEntityReplica)) {
    float m = MIXVolToMIDIVol(volume);
    float k = 0;
    if (row->id == kSfxGearWind) {
      // Both gear positions at 0 give the full factor 1, both at 50 give 0.5 and both at 100 give
      // 0. At 0 the gear voice goes on silently, whereas retracted flaps stop theirs.
      k = (200.0f - a->gearPosition[0] - a->gearPosition[1]) * 0.005f;
    } else {
      k = a->flapSetting * 0.01f;
      if (k <= 0) {
        StopFromBehaviour(slot);
        return 1;
      }
    }
    float s = std::fmin(std::fmax(a->airspeed, 20.0f), 200.0f);
    // Airspeed scales the volume from nothing at 20 to full at 200. With m = 100, k = 0.5 and
    // airspeed 110 the result is 100 x 0.5 x 90 / 180 = 25.
    int midi = static_cast<int>(m * k * (s - 20.0f) / 180.0f);
    midi = midi < 0 ? 0 : (midi > 127 ? 127 : midi);
    volume = MIDIVolToMIXVol(static_cast<uint8_t>(midi));
  }
  SetVolPan(slot, volume, voiceSpec.pan);
  return 1;
}

uint32_t SfxEngineLoopCallback(uint32_t event, SoundEffect* row, Entity* owner, void* argument) {
  if (!owner) return 0;
  if (event == kSfxEventStart) {
    SfxLoopPick pick;
    SfxLoopWavePick(owner, ViewMain.mode, &pick);
    if (!pick.wave) return 1;
    // Wave and range are written into the shared row, so they must be set right before each start:
    // another entity's loop may have left its own values there.
    row->wave = pick.wave;
    row->maxDistance2 = pick.range2;
    // The wave's address is passed as the voice's parameter, and the frame event compares it with
    // a fresh pick to notice a change of wave.
    SfxStartVoice(row, owner, 1, nullptr, reinterpret_cast<uintptr_t>(pick.wave), nullptr);
    return 1;
  }
  if (event != kSfxEventFrame) return 0;
  auto* slot = static_cast<SfxVoiceSlot*>(argument);
  Entity* aircraftTest = owner;
  // With the single engine sound, one voice moves to whatever is viewed. aircraftTest becomes the
  // viewed entity even if the voice did not move, and may be null, which is tested before use.
  if (ConfigValues.singleEngineSound) {
    Entity* viewed = ViewedEntity;
    if (viewed && FollowsView(viewed)) MoveOwner(slot, viewed);
    aircraftTest = viewed;
  } else {
    Entity* viewed = ViewedEntity;
    uint32_t c = owner->ClassWord();
    // Without that setting only structure and scenery voices move, and only to a viewed structure
    // or scenery, so aircraft and vehicles keep their own loops.
    if ((c == kClassStructure || c == kClassScenery) && viewed &&
        (viewed->ClassWord() == kClassStructure || viewed->ClassWord() == kClassScenery))
      MoveOwner(slot, viewed);
  }
  // The owner is read after the possible move and kept in a local, because the slot may be
  // released before the replacement voice is started.
  Entity* now = slot->owner;
  SfxLoopPick pick;
  SfxLoopWavePick(now, ViewMain.mode, &pick);
  if (!pick.wave) {
    StopFromBehaviour(slot);
    return 1;
  }
  if (reinterpret_cast<uintptr_t>(pick.wave) != slot->param) {
    if (slot->param) StopFromBehaviour(slot);
    row->wave = pick.wave;
    row->maxDistance2 = pick.range2;
    SfxStartVoice(row, now, 1, nullptr, reinterpret_cast<uintptr_t>(pick.wave), nullptr);
    return 1;
  }
  // The range has to be refreshed before SfxCompute3D is given the row, since the last pick stored
  // in it may belong to an entity of another class.
  row->maxDistance2 = pick.range2;
  DoVoiceSpec voiceSpec;
  if (!SfxCompute3D(row, now, &ViewMain, &voiceSpec, slot->position)) {
    StopFromBehaviour(slot);
    return 1;
  }
  int32_t volume = voiceSpec.volume;
  if (aircraftTest && aircraftTest->ClassWord() == kClassAircraft && !(aircraftTest->flags & kEntityReplica)) {
    auto* a = static_cast<Aircraft*>(aircraftTest);
    if (a->flightState) {
      float m = MIXVolToMIDIVol(voiceSpec.volume);
      float alpha = std::fmin(std::fmax(a->flightState->alpha, -15.0f), 5.0f);
      // The angle is limited to -15 to 5 and mapped to 0 to 1, with a floor of 0.6. At 0 the
      // factor is 0.75, so a MIDI volume of 100 becomes 75; at -5 the mapped 0.5 is lifted to 0.6.
      float k = std::fmax((alpha + 15.0f) * 0.05f, 0.6f);
      int midi = static_cast<int>(m * k);
      // The limits keep the value within the MIDI range before it is narrowed to eight bits.
      midi = midi < 0 ? 0 : (midi > 127 ? 127 : midi);
      volume = MIDIVolToMIXVol(static_cast<uint8_t>(midi));
    }
  }
  SetVolPan(slot, volume, voiceSpec.pan);
  return 1;
}

uint32_t SfxPluginCallback(uint32_t event, SoundEffect* row, Entity* owner, void* argument) {
  if (event != kSfxEventStart) return 0;
  static const char* const kWaves[4] = {"sample.aif", "FW190EFB.aif", "ManKill3.aif", "ManKill4.aif"};
  if (row->id >= kSfxPlugin1 && row->id <= kSfxPlugin4) row->wave = kWaves[row->id - kSfxPlugin1];
  // These rows have no group, so their own interval applies. A refused start still returns 1 and
  // counts as handled.
  if (!IntervalOpen(row)) return 1;
  auto* request = static_cast<SfxPlayRequest*>(argument);
  SfxStartVoice(row, owner, request->loop, nullptr, 0, owner ? nullptr : request->position);
  return 1;
}
