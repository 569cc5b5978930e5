// The effect module's own records: particle records and their lists, the two pools, the
// per-band list table, the fragment-slot ring, the effect clock, the shared sprite geometry
// and the effect textures. Game thread only.
#pragma once

#include <cstdint>

#include "gx/gx.h"
#include "platform/heap.h"

class Entity;

// One particle (every visual-effect kind; each kind's emitter and drawer give the fields
// their meaning).
struct EffectRecord {
  uint32_t colour;
  float kind;
  float lift;
  float velocity[3];
  float position[3];
  float rate;  // 1 / lifetime in seconds
  float drag;
  float spin;
  float fadeExponent;
  float size;
  float time;
  float birth;
  EffectRecord* next;
  EffectRecord* prev;
};

// A list head; mode 0 inserts at the front, any other mode at the back.
struct EffectList {
  EffectRecord* first;
  EffectRecord* last;
  int32_t mode;
  int32_t count;
};

// One explosion centre of the fragment ring and its texture choice u (0..1).
struct FragmentSlot {
  float centre[3];
  float u;
};

constexpr int kVfxBands = 6;
constexpr int kVfxSlots = 200;
constexpr int kVfxListCount = 1 + kVfxBands * 8 + 3 * kVfxBands * kVfxSlots;  // 3649
constexpr int kVfxRecordPage = 400, kVfxListPage = 80;
constexpr int kVfxPuffSet = 37, kVfxBurstSet = 9;
constexpr int kVfxBufferVertices = 160;

struct VfxStateRecord {
  int ready;  // 1 between VfxInit and VfxReset
  PoolHandle recordPool;
  PoolHandle listPool;
  EffectList* freeList;
  EffectList* flak[kVfxBands];
  EffectList* debris[kVfxBands];
  EffectList* muzzle[kVfxBands];
  EffectList* groundPuffs[kVfxBands];
  EffectList* groundBursts[kVfxBands];
  EffectList* sparks[kVfxBands];
  EffectList* fire[kVfxBands];
  EffectList* explosions[kVfxBands];
  EffectList* fragments[kVfxBands * kVfxSlots];   // band x 200 + fragment slot
  EffectList* trails[kVfxBands * kVfxSlots];      // band x 200 + entity slot
  EffectList* partTrails[kVfxBands * kVfxSlots];  // band x 200 + entity slot
  FragmentSlot slots[kVfxSlots];
  int cursor;
  float now, previous;  // the effect clock (simulation seconds)
  GXTexture* puffSet[kVfxPuffSet];
  GXTexture* burstSet[kVfxBurstSet];
  char puffNames[kVfxPuffSet][16];  // the names each set entry was loaded by
  char burstNames[kVfxBurstSet][16];
  GXTexture *hitpf2, *expuff, *ripplex, *cmprssn, *blast;
  GXVertex centredQuad[4];
  GXVertex standingQuad[4];
  uint16_t indices[40 * 6];
  GXScreenVertex buffer[kVfxBufferVertices];
  int buffered;
  uint32_t lastGroundColour;
  // While a band is drawn: the view-projection and the billboard axes (camera orientation,
  // camera rotation; right and up) in clip space, shared by every sprite of the band.
  int spritesReady;
  double viewProjection[16];
  double axisClip[2][2][4];
  int deviceInfo;  // the device-information overlay is shown while set
};
extern VfxStateRecord Vfx;

// The list primitives.
void EffectListInsert(EffectList* list, EffectRecord* record);
void EffectListUnlink(EffectList* list, EffectRecord* record);
// The front record of the free list, or a new block of the record pool; not cleared.
EffectRecord* VfxTakeRecord();
// Unlinks the record from its list and puts it on the free list.
void VfxReleaseRecord(EffectList* list, EffectRecord* record);

int MathClampInt(int value, int low, int high);
// x^w by linear interpolation of the float bit patterns (0 < x, 0 <= w <= 1).
float VfxFastPow(float x, float w);
// sqrt(d) from half the bit pattern plus half that of 1.0, then one Newton step.
float VfxFastSqrt(float d);
// u = (rand mod 8191) / 8191 from the game's runtime generator.
float VfxRandom();
// (0, 1, 0) turned about X then Y by two random angles (the Y angle drawn first).
void VfxRandomDirection(float out[3]);
// v turned about Y, X and Z by three random angles in -limit..+limit degrees.
void VfxJitter(float out[3], const float v[3], float limitDegrees);
// Alpha-blended textures work on the context.
bool VfxAlphaTextures();
// Records move only while the main view is drawn.
bool VfxMainViewPass();
// round(x) clamped to 0..255.
uint32_t VfxByte(float x);
// The list slot of an entity: its id with the top bit cleared, modulo 200.
int VfxEntitySlot(const Entity* entity);

// Sprite drawing. The quad is placed by the current model matrix after the billboard:
// push the matrix, translate, billboard (orientation: full camera orientation; else upright),
// roll about the view axis by `rollDegrees`, scale; the four corners are projected.
struct VfxSprite {
  float position[3];
  bool fullOrientation = false;  // fragments
  bool standing = false;         // the standing quad (rises from its lower edge)
  bool flat = false;             // laid flat: turned 90 degrees about X, no billboard
  float rollDegrees = 0;
  float scale[3] = {1, 1, 1};
  uint32_t colour = 0;
  bool outcodeTest = true;
};
// Projects the sprite into four screen vertices; false when a corner is behind the eye or
// (with the outcode test) all four lie beyond one viewport edge.
bool VfxProjectSprite(const VfxSprite& sprite, GXScreenVertex out[4]);
// Takes the view-projection and billboard axes for the sprites of a band draw.
void VfxPrepareSprites();
// Projects and draws the sprite alone under the texture (pushed and popped around the draw).
void VfxDrawSprite(const VfxSprite& sprite, GXTexture* texture);
// Appends a fragment quad to the shared buffer, flushing at 156 vertices.
void VfxBufferQuad(const GXScreenVertex v[4]);
void VfxFlushBuffer();

// Fog off and the scene's fog back, as every band draw brackets its particles.
void VfxFogOff();
void VfxFogRestore();

// Spawners and drawers of the kinds.
void VfxSpawnFragment(float birth, const float base[3], float vmin, float vmax, float smin, float smax, EffectList* list,
                      int band, uint32_t flags);
void VfxSpawnFragmentSystem(const float position[3], const float base[3], float vmin, float vmax, float smin, float smax,
                            float spare, int count, uint32_t flags);
void VfxSpawnDebrisSmoke(float time, const float position[3], float size, float k, EffectList* list);
int VfxSpawnGroundBurst(float t0, const float point[3], EffectList* list, uint32_t colour, float s);
int VfxSpawnGroundPuff(float t0, const float point[3], EffectList* list, uint32_t colour, float s);
void VfxSpawnHitSpark(float time, const float position[3], EffectList* list, uint32_t colour);
void VfxSpawnFirePuff(float birth, const float position[3], const float velocity[3], EffectList* list, uint32_t colour);
void VfxSpawnTrailPuff(float birth, const float p[3], const float b[3], float lift, float drag, float u, float k,
                       EffectList* list, uint32_t colour);
void VfxSpawnPartTrailPuff(float birth, const float p[3], const float b[3], float drag, float u, float k, EffectList* list,
                           uint32_t colour);
void VfxSpawnMuzzleSmoke(float time, const float p[3], const float b[3], float drag, float s, float k, EffectList* list,
                         uint32_t colour);
void VfxSpawnFlakPuff(float time, const float position[3], EffectList* list);
// Ground class of a terrain colour: 1 snow, 2 water, 3 other ground.
int VfxGroundClass(uint32_t colour);

void VfxDrawFragments(EffectList* list, const FragmentSlot& slot);
void VfxDrawDebrisSmoke(EffectList* list, float lift, const float wind[3]);
void VfxDrawFlakPuffs(EffectList* list, float lift, const float wind[3]);
void VfxDrawShockRings(EffectList* list);
void VfxDrawShockFlashes(EffectList* list);
void VfxDrawGroundBursts(EffectList* list);
void VfxDrawGroundPuffs(EffectList* list);
void VfxDrawHitSparks(EffectList* list);
void VfxDrawMuzzleSmoke(EffectList* list);
void VfxDrawFirePuffs(EffectList* list);
void VfxDrawTrailPuffs(EffectList* list, const float axis[3]);
void VfxDrawPartTrailPuffs(EffectList* list, const float axis[3]);

// The wind of the trail, fire and flak kinds, world units per second.
constexpr float kVfxWind[3] = {15, 0, 0};
