// The sound-effect table, the effect manager's voice slots and its inner operations, the
// placement of voices and the behaviour callbacks of the table's rows. Private to game sound
// (the engine sound and the tests reach it too).
#pragma once

#include <cstdint>

#include "qavlen/qavlen.h"
#include "sound/soundstate.h"

class Entity;
struct ViewState;
struct SoundEffect;
struct SfxVoiceSlot;

constexpr int kSfxCount = 143;

enum : int {
  kSfxNone = 0, kSfxVoiceSample = 1, kSfxKeypress = 2, kSfxHighGBreath = 13, kSfxHighGCreak = 16,
  kSfxRivetPop = 24, kSfxMetalRip = 31, kSfxRicochet = 49, kSfxHitRicochet1 = 51, kSfxHitVehicle = 56,
  kSfxHitFlak = 57, kSfxHitShell = 62, kSfxMissBullet = 66, kSfxMissRocket = 71, kSfxExplosionSm = 74,
  kSfxExplosionMed = 75, kSfxExplosionLg = 76, kSfxMidairCrash = 77, kSfxCrash1 = 78, kSfxFire = 79,
  kSfxHumanDie = 80, kSfxAnimalDie = 85, kSfxWind = 86, kSfxFlapWind = 87, kSfxGearWind = 88,
  kSfxEngineTest = 89, kSfxEngineLoop = 90, kSfxEngineWeapon = 91, kSfxEngine = 92, kSfxHumanWalk = 93,
  kSfxHumanRun = 97, kSfxPlugin1 = 101, kSfxPlugin4 = 104, kSfxExplosionFlak = 122, kSfxBellyHit = 127,
  kSfxBellyScrape = 129, kSfxTireSkid = 130, kSfxRoadRumble = 134, kSfxHitGun = 135, kSfxHitCannon = 139,
  kSfxGuns = 121, kSfxCannon = 119,
};

// Behaviour events.
enum : uint32_t { kSfxEventStart = 0, kSfxEventStop = 1, kSfxEventFrame = 2, kSfxEventRefresh = 5 };

// What a behaviour receives at a start.
struct SfxPlayRequest {
  uint32_t loop = 0;
  float position[3] = {};
};

// (event, row, owner or null, argument) -> non-zero when the behaviour handled the event. The
// argument: SfxPlayRequest* (start), SfxVoiceSlot* (stop, frame), DoVoiceSpec* (refresh).
using SfxBehaviourCallback = uint32_t (*)(uint32_t event, SoundEffect* row, Entity* owner, void* argument);

struct SoundEffect {
  uint32_t id = 0;
  const char* name = "NONE";
  const char* wave = nullptr;
  const char* secondWave = nullptr;
  uint32_t perOwnerMax = 0;
  uint32_t totalMax = 0;
  uint32_t priority = 0;
  int32_t interval = 0;  // -1 a looping row; > 0 least milliseconds between two starts
  uint32_t stealAfter = 0;
  float maxDistance2 = 0;
  uint32_t lastStart = 0;
  SfxBehaviourCallback behaviour = nullptr;
  uint32_t variantCount = 0;  // group records: the variants that follow; ricochet variants: weight
};
extern SoundEffect SfxEffects[kSfxCount];
// Fills the table (it runs during static initialisation; tests run it again to start afresh).
void SfxEffectTableInit();

struct SfxVoiceSlot {
  SoundEffect* record = nullptr;  // the group record for a voice started through a group
  Entity* owner = nullptr;
  uint32_t effectId = 0;
  float position[3] = {};
  uint16_t voice = 0xFFFF;
  uint32_t inUse = 0;
  uint32_t reserved = 0;
  uint32_t startTime = 0;
  uintptr_t param = 0;  // the variant id, or the wave name of a loop
};

struct SfxManagerRecord {
  SfxVoiceSlot* slots = nullptr;
  int slotCount = 0;
  uint32_t enginePassArmed = 0;  // the first engine-loop pass after a session start
};
extern SfxManagerRecord SfxManager;

// The category volume of an effect id.
uint8_t SfxCategoryVolume(uint32_t id);

int SfxInit();
void SfxShutdown();
int SfxStartVoice(SoundEffect* row, Entity* owner, uint32_t loop, SoundEffect* group, uintptr_t param,
                  const float position[3]);
int SfxCanStart(const SoundEffect* row, const Entity* owner);
int SfxStealOldest(SoundEffect* row, Entity* owner);
int SfxAllocSlot(SoundEffect* row);
void SfxFreeSlot(int index);
void SfxFillSlot(int index, SoundEffect* row, Entity* owner, uint16_t voice, uintptr_t param, const float position[3]);
void SfxReleaseSlot(SfxVoiceSlot* slot, uint32_t close);
void SfxStopSlot(SfxVoiceSlot* slot);
void SfxVoiceEnded(uint16_t voice);
// Voices playing for a row id and an owner (any owner when `anyOwner`); under the lock.
int SfxCountVoices(uint32_t id, const Entity* owner, bool anyOwner);

// Placement.
int SfxCompute3D(const SoundEffect* row, Entity* owner, const ViewState* view, DoVoiceSpec* voiceSpec,
                 const float position[3]);
float SfxAngleToPan(float bearing, int32_t* pan, float* gain);
void SfxSetVoiceVolPan(uint16_t voice, int32_t volume, int32_t pan);
bool SfxIsCockpitView(int32_t mode);

// Behaviours.
uint32_t SfxPlayFirstVariant(uint32_t event, SoundEffect* row, Entity* owner, void* argument);
uint32_t SfxPlayStepVariant(uint32_t event, SoundEffect* row, Entity* owner, void* argument);
uint32_t SfxRicochetCallback(uint32_t event, SoundEffect* row, Entity* owner, void* argument);
uint32_t SfxFireCallback(uint32_t event, SoundEffect* row, Entity* owner, void* argument);
uint32_t SfxBulletMissCallback(uint32_t event, SoundEffect* row, Entity* owner, void* argument);
uint32_t SfxWindCallback(uint32_t event, SoundEffect* row, Entity* owner, void* argument);
uint32_t SfxEngineLoopCallback(uint32_t event, SoundEffect* row, Entity* owner, void* argument);
uint32_t SfxPluginCallback(uint32_t event, SoundEffect* row, Entity* owner, void* argument);

struct SfxLoopPick {
  const char* wave = nullptr;
  float range2 = 0;
};
void SfxLoopWavePick(Entity* entity, int32_t viewMode, SfxLoopPick* result);
void SfxLoopRangeInit();
// The loop-wave tables: every wave name they hold, for the data kit (null-terminated list).
const char* const* SfxLoopWaveNames();
int EngineSoundAnyEngineAlive(Entity* aircraft);

// Voices started per effect id since the last reset (a diagnostic for the data kit).
extern uint32_t SfxStartCounts[kSfxCount];
