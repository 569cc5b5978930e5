// The effect pools, lists and clock; the shared sprite geometry and vertex buffer; the band
// draws that the translucent pass calls, the explosion lights and the device readout.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/clock.h"
#include "app/config.h"
#include "app/random.h"
#include "flight/gfxstart.h"
#include "gx/gxtex.h"
#include "render/sceneview.h"
#include "sky/vfx.h"
#include "sky/vfx/effects.h"
#include "views/vieweye.h"
#include "views/viewstate.h"
#include "world/entity.h"

// Owns the state shared by the effect code: record and list pools, effect lists, textures, quad
// geometry and the clock. VfxInit builds it for a flight and VfxReset tears it down; in between,
// VfxClockUpdate must set the time before effects are spawned or drawn. Records cycle from the
// free list into an effect list and back, with the pool supplying new ones when the free list is
// empty. The band draws set up render state and the sprite cache, run the individual effect draws,
// then drop the cache and restore fog.
VfxStateRecord Vfx;
int VfxCameraJolt = 0;

// ---- lists and records ----------------------------------------------------------------------

void EffectListInsert(EffectList* list, EffectRecord* r) {
  // Mode 0 puts the newest record first, other modes put it last. The record must be in no list,
  // since its links are overwritten.
  if (list->mode == 0) {
    r->prev = nullptr;
    r->next = list->first;
    if (list->first) list->first->prev = r;
    else list->last = r;
    list->first = r;
  } else {
    r->next = nullptr;
    r->prev = list->last;
    if (list->last) list->last->next = r;
    else list->first = r;
    list->last = r;
  }
  list->count++;
}

// The list must be the one that holds the record, or the wrong ends and count are changed.
void EffectListUnlink(EffectList* list, EffectRecord* r) {
  if (r->prev) r->prev->next = r->next;
  else list->first = r->next;
  if (r->next) r->next->prev = r->prev;
  else list->last = r->prev;
  r->next = r->prev = nullptr;
  list->count--;
}

// A reused record keeps the values of its former effect apart from the links, so a spawn function
// must set the fields its draw function reads. Reuse comes first, which keeps the pool from
// growing.
EffectRecord* VfxTakeRecord() {
  EffectRecord* r = Vfx.freeList->first;
  if (r) {
    EffectListUnlink(Vfx.freeList, r);
    return r;
  }
  return static_cast<EffectRecord*>(PoolAllocFixed(Vfx.recordPool));
}

// Changes r->next, so a loop over the list must fetch the next record before calling this.
void VfxReleaseRecord(EffectList* list, EffectRecord* r) {
  EffectListUnlink(list, r);
  EffectListInsert(Vfx.freeList, r);
}

// ---- numbers ----------------------------------------------------------------------------------

int MathClampInt(int value, int low, int high) {
  if (value < low) return low;
  if (value > high) return high;
  return value;
}

// Approximates x to the power w by blending the bit patterns of 1.0 and x, which works because a
// float's bits grow roughly with its logarithm. For x = 0.25 and w = 0.5 the midpoint pattern is
// exactly 0.5. Meant for positive x.
float VfxFastPow(float x, float w) {
  uint32_t bx, one = 0x3F800000u;
  std::memcpy(&bx, &x, 4);
  double bits = (1.0 - w) * static_cast<double>(one) + static_cast<double>(w) * static_cast<double>(bx);
  // Mended: a weight beyond 1 (a puff back-dated by seconds) on a small base drives the
  // pattern below 0 or past the finite floats; it ends at 0 or at the largest finite value.
  if (!(bits > 0)) return 0;
  if (bits > 2139095039.0) bits = 2139095039.0;
  uint32_t r = static_cast<uint32_t>(std::nearbyint(bits));
  float out;
  std::memcpy(&out, &r, 4);
  return out;
}

// Halving the bits gives a first guess, and one Newton step refines it. For 2 the guess is 1.5 and
// the result 1.4167. Zero, negative and NaN inputs return 0.
float VfxFastSqrt(float d) {
  if (!(d > 0)) return 0;
  uint32_t b;
  std::memcpy(&b, &d, 4);
  b = (b >> 1) + (0x3F800000u >> 1);
  float h;
  std::memcpy(&h, &b, 4);
  return (h * h + d) / (2 * h);
}

// Yields 8191 evenly spaced values from 0 up to just below 1.
float VfxRandom() { return static_cast<float>(RandomRuntime() % 8191) / 8191.0f; }

namespace {
constexpr float kDegree = 0.017453292f;
}

// Gives a unit vector. The angles are uniform, not the area of the sphere, so directions crowd
// towards the positive and negative Y axis.
void VfxRandomDirection(float out[3]) {
  float ay = VfxRandom() * 360.0f * kDegree, ax = VfxRandom() * 360.0f * kDegree;
  // (0, 1, 0) about X, then about Y.
  float y = std::cos(ax), z = std::sin(ax);
  out[0] = z * std::sin(ay);
  out[1] = y;
  out[2] = z * std::cos(ay);
}

// Turns v about the three axes in sequence by random angles within plus or minus limit degrees,
// which keeps its length.
void VfxJitter(float out[3], const float v[3], float limit) {
  float a = (VfxRandom() * 2 - 1) * limit * kDegree, b = (VfxRandom() * 2 - 1) * limit * kDegree,
        c = (VfxRandom() * 2 - 1) * limit * kDegree;
  float x = v[0], y = v[1], z = v[2];
  // About Y.
  float x1 = x * std::cos(a) + z * std::sin(a), z1 = -x * std::sin(a) + z * std::cos(a);
  // About X.
  float y2 = y * std::cos(b) - z1 * std::sin(b), z2 = y * std::sin(b) + z1 * std::cos(b);
  // About Z.
  out[0] = x1 * std::cos(c) - y2 * std::sin(c);
  out[1] = x1 * std::sin(c) + y2 * std::cos(c);
  out[2] = z2;
}

bool VfxAlphaTextures() {
  const GXC* c = GXCurrentContext;
  return c && c->capMultiBitAlpha;
}

bool VfxMainViewPass() { return ViewCurrent == 0; }

// The negated test sends NaN to 0 along with negatives, before the conversion to an integer.
uint32_t VfxByte(float x) {
  float v = std::nearbyint(x);
  if (!(v >= 0)) return 0;
  return v > 255 ? 255u : static_cast<uint32_t>(v);
}

// Ids that are equal modulo kVfxSlots share a slot. The mask drops the top bit before the
// remainder is taken.
int VfxEntitySlot(const Entity* e) { return static_cast<int>((e->id & 0x7FFFFFFFu) % kVfxSlots); }

// ---- sprites ----------------------------------------------------------------------------------

namespace {

// The four screen corners' outcodes against the viewport: left 1, right 2, below 4, above 8.
uint32_t Outcode(const GXC* c, const GXScreenVertex& v) {
  uint32_t code = 0;
  if (v.x < c->viewLeft) code |= 1;
  if (v.x > c->viewRight) code |= 2;
  if (v.y > c->viewBottom) code |= 4;
  if (v.y < c->viewTop) code |= 8;
  return code;
}

// Overwrites the rotation and scale part of the top matrix and keeps its translation. Since it
// bypasses the matrix calls, it must itself mark the inverse stale and the cached products
// invalid.
void Billboard(bool full) {
  GXC* c = GXCurrentContext;
  const GXMatrix& o = full ? c->cameraOrientation : c->cameraRotation;
  double* m = c->top->m;
  for (int r = 0; r < 3; r++)
    for (int k = 0; k < 3; k++) m[r * 4 + k] = o.m[r * 4 + k];
  c->currentStack->inverseStale[c->currentStack->depth] = 1;
  c->validity = 0;
}

}  // namespace

// Caches the view-projection and the camera's right and up axes in clip space, so a sprite needs
// no matrix stack work. The cache holds for one view: the band draws fill it first and clear
// spritesReady afterwards, and it must be refilled if the camera changes in between.
void VfxPrepareSprites() {
  GXC* c = GXCurrentContext;
  if (!c) return;
  if (!(c->validity & GX_VALID_VIEWPROJ)) GXUpdateViewProjection();
  std::memcpy(Vfx.viewProjection, c->viewProjection.m, sizeof Vfx.viewProjection);
  const double* vp = Vfx.viewProjection;
  const GXMatrix* b[2] = {&c->cameraOrientation, &c->cameraRotation};
  for (int kind = 0; kind < 2; kind++)
    for (int row = 0; row < 2; row++) {
      const double* r = b[kind]->m + row * 4;
      for (int k = 0; k < 4; k++) Vfx.axisClip[kind][row][k] = r[0] * vp[k] + r[1] * vp[4 + k] + r[2] * vp[8 + k];
    }
  Vfx.spritesReady = 1;
}

bool VfxProjectSprite(const VfxSprite& s, GXScreenVertex out[4]) {
  GXC* c = GXCurrentContext;
  if (!c) return false;
  if (!s.flat) {
    // The billboard replaces the rotation of the placed matrix, so each corner is the centre
    // (the position through the current matrix) plus the scaled, rolled corner along the
    // camera's right and up axes; all of it is linear, so it is done in clip space. This is
    // the same placement as pushing, translating, billboarding, rolling and scaling the matrix.
    bool ready = Vfx.spritesReady;
    // Outside a band draw the cache is filled for this one sprite and dropped again below, so a
    // later call cannot use old camera data.
    if (!ready) VfxPrepareSprites();
    const double* m = c->stacks[0].matrices[c->stacks[0].depth].m;
    const double* vp = Vfx.viewProjection;
    double centre[3], clip[4];
    for (int k = 0; k < 3; k++)
      centre[k] = s.position[0] * m[k] + s.position[1] * m[4 + k] + s.position[2] * m[8 + k] + m[12 + k];
    for (int k = 0; k < 4; k++) clip[k] = centre[0] * vp[k] + centre[1] * vp[4 + k] + centre[2] * vp[8 + k] + vp[12 + k];
    const double(*axis)[4] = Vfx.axisClip[s.fullOrientation ? 0 : 1];
    if (!ready) Vfx.spritesReady = 0;
    double cs = 1, sn = 0;
    if (s.rollDegrees != 0) cs = std::cos(s.rollDegrees * kDegree), sn = std::sin(s.rollDegrees * kDegree);
    const GXVertex* q = s.standing ? Vfx.standingQuad : Vfx.centredQuad;
    uint32_t common = 0xF;
    for (int i = 0; i < 4; i++) {
      double x = q[i].x * s.scale[0], y = q[i].y * s.scale[1];
      double rx = x * cs - y * sn, ry = x * sn + y * cs;
      float p[4];
      for (int k = 0; k < 4; k++) p[k] = static_cast<float>(clip[k] + rx * axis[0][k] + ry * axis[1][k]);
      // One corner behind the eye rejects the whole sprite; nothing is clipped to shape.
      if (p[2] < 0.0f) return false;  // behind the eye
      float iw = 1.0f / p[3];
      float depth = p[2] * iw;
      depth = depth < 0 ? 0 : (depth > 1 ? 1 : depth);
      out[i] = GXScreenVertex{c->viewScaleX * p[0] * iw + c->viewOffsetX, c->viewScaleY * p[1] * iw + c->viewOffsetY, depth,
                              iw, s.colour, 0, q[i].u, q[i].v};
      // The AND leaves a bit set when all four corners lie beyond the same viewport edge. Codes 1,
      // 1, 5 and 1 leave 1, so the sprite is off screen; 1 and 2 leave 0 and it is drawn.
      common &= Outcode(c, out[i]);
    }
    return !(s.outcodeTest && common);
  }
  GXPushMatrix();
  GXTranslate(s.position[0], s.position[1], s.position[2]);
  if (s.flat) {
    GXRotateX(90 * kDegree);
  } else {
    Billboard(s.fullOrientation);
    if (s.rollDegrees != 0) GXRotateZ(s.rollDegrees * kDegree);
  }
  GXScale(s.scale[0], s.scale[1], s.scale[2]);
  const GXVertex* q = s.standing ? Vfx.standingQuad : Vfx.centredQuad;
  bool ok = true;
  uint32_t common = 0xF;
  for (int i = 0; i < 4 && ok; i++) {
    float p[4] = {q[i].x, q[i].y, q[i].z, 1}, o[4];
    if (!GXProjectPoint(o, p)) {
      ok = false;
      break;
    }
    out[i] = GXScreenVertex{o[0], o[1], o[2], o[3], s.colour, 0, q[i].u, q[i].v};
    common &= Outcode(c, out[i]);
  }
  GXPopMatrix();
  if (ok && s.outcodeTest && common) ok = false;
  return ok;
}

void VfxDrawSprite(const VfxSprite& s, GXTexture* texture) {
  GXScreenVertex v[4];
  if (!VfxProjectSprite(s, v)) return;
  GXPushTexture(texture);
  uint32_t flags = 0x5200;
  GXDrawTriList2D(&flags, v, 4, Vfx.indices, 6, 1);
  GXPopTexture();
}

void VfxFlushBuffer() {
  if (Vfx.buffered == 0) return;
  uint32_t flags = 0x5200;
  GXDrawTriList2D(&flags, Vfx.buffer, Vfx.buffered, Vfx.indices, Vfx.buffered / 4 * 6, 1);
  Vfx.buffered = 0;
}

// Flushing at 156 vertices, or 39 quads, keeps a batch within the 40 quads of the index table. The
// vertices must share one texture, the one pushed when the flush happens.
void VfxBufferQuad(const GXScreenVertex v[4]) {
  for (int i = 0; i < 4; i++) Vfx.buffer[Vfx.buffered++] = v[i];
  if (Vfx.buffered >= 156) VfxFlushBuffer();
}

// Needs a current context, and does nothing if the device offers no fog call.
void VfxFogOff() {
  GXC* c = GXCurrentContext;
  if (c->SetFog) c->SetFog(0, c->gammaRed[0] / 255.0f, c->gammaGreen[0] / 255.0f, c->gammaBlue[0] / 255.0f, 0, 0, 0);
}

void VfxFogRestore() {
  GXC* c = GXCurrentContext;
  if (c->SetFog) c->SetFog(SceneFog.mode, SceneFog.red, SceneFog.green, SceneFog.blue, 0, 0, SceneFog.density);
}

// ---- start and end of a flight ---------------------------------------------------------------

namespace {

EffectList* NewList() {
  auto* l = static_cast<EffectList*>(PoolAllocFixed(Vfx.listPool));
  *l = EffectList{};
  return l;
}

void LoadTextures() {
  GXC* c = GXCurrentContext;
  bool full = c && c->capMultiBitAlpha && ConfigValues.effectDetail > 2;
  for (int i = 0; i < kVfxPuffSet; i++) {
    char* name = Vfx.puffNames[i];
    // The full set has a separate name for each index; the reduced one repeats 12 pictures, so
    // index 13 loads flakb02. The choice is fixed at load time.
    if (full) std::snprintf(name, sizeof Vfx.puffNames[i], "nas5%02d", i);
    else std::snprintf(name, sizeof Vfx.puffNames[i], "flakb%02d", i % 12 + 1);
    Vfx.puffSet[i] = GXLoadTexture(name, full ? 67 : 37, 3);
  }
  for (int i = 0; i < kVfxBurstSet; i++) {
    char* name = Vfx.burstNames[i];
    if (full) std::snprintf(name, sizeof Vfx.burstNames[i], "explosion%d", i);
    else std::snprintf(name, sizeof Vfx.burstNames[i], "bullet%d", i % 5 + 1);
    Vfx.burstSet[i] = GXLoadTexture(name, full ? 68 : 37, 3);
  }
  Vfx.hitpf2 = GXLoadTexture("hitpf2", 67, 3);
  Vfx.expuff = GXLoadTexture("expuff", 68, 3);
  Vfx.ripplex = GXLoadTexture("ripplex", 67, 3);
  Vfx.cmprssn = GXLoadTexture("cmprssn", 67, 3);
  Vfx.blast = GXLoadTexture("blast", 67, 3);
}

}  // namespace

void VfxInit() {
  // An earlier state must be torn down first, because the assignment below would lose the pointers
  // to its pools. The pools then have to exist before NewList can run.
  if (Vfx.ready) VfxReset();
  Vfx = VfxStateRecord{};
  Vfx.recordPool = PoolCreateFixed(sizeof(EffectRecord), kVfxRecordPage, 0);
  Vfx.listPool = PoolCreateFixed(sizeof(EffectList), kVfxListPage, 0);
  Vfx.freeList = NewList();
  EffectList** perBand[] = {Vfx.flak, Vfx.debris, Vfx.muzzle, Vfx.groundPuffs, Vfx.groundBursts, Vfx.sparks, Vfx.fire,
                            Vfx.explosions};
  for (EffectList** kind : perBand)
    for (int b = 0; b < kVfxBands; b++) kind[b] = NewList();
  for (EffectList** kind : {Vfx.fragments, Vfx.trails, Vfx.partTrails})
    for (int i = 0; i < kVfxBands * kVfxSlots; i++) kind[i] = NewList();
  const float corners[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
  const float tex[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; i++) {
    Vfx.centredQuad[i] = GXVertex{corners[i][0], corners[i][1], 0, 1, 0, 0, -1, 0, tex[i][0], tex[i][1]};
    // Raised by 1, the quad spans 0 to 2, so scaling grows it upwards from its base.
    Vfx.standingQuad[i] = GXVertex{corners[i][0], corners[i][1] + 1, 0, 1, 0, 0, -1, 0, tex[i][0], tex[i][1]};
  }
  // Two triangles per quad, offset by four vertices: quad 1 gets 4, 5, 6 and 4, 6, 7.
  for (int q = 0; q < 40; q++) {
    const uint16_t k[6] = {0, 1, 2, 0, 2, 3};
    for (int j = 0; j < 6; j++) Vfx.indices[q * 6 + j] = static_cast<uint16_t>(4 * q + k[j]);
  }
  Vfx.cursor = 0;
  Vfx.lastGroundColour = 0xFF00FF00u;
  if (GXCurrentContext) LoadTextures();
  // Set last, since spawns and draws take this flag to mean that the lists exist.
  Vfx.ready = 1;
}

void VfxReset() {
  // The pools may be gone already when the whole heap was shut down first.
  if (Vfx.recordPool && PoolIsLive(Vfx.recordPool)) PoolDestroy(Vfx.recordPool);
  if (Vfx.listPool && PoolIsLive(Vfx.listPool)) PoolDestroy(Vfx.listPool);
  // The readout switch is carried across the wipe below.
  int deviceInfo = Vfx.deviceInfo;
  Vfx = VfxStateRecord{};
  Vfx.deviceInfo = deviceInfo;
}

// The difference between now and previous is the scaled step that draws use as dt, so a zero step
// freezes integrated motion.
void VfxClockUpdate() {
  Vfx.previous = SimClock.simTime - SimClock.scaledStep;
  Vfx.now = SimClock.simTime;
}

// ---- the band draws ---------------------------------------------------------------------------

void VfxDrawFragmentsAndFlak(int band) {
  if (!Vfx.ready || band < 0 || band >= kVfxBands) return;
  GXC* c = GXCurrentContext;
  bool alpha = VfxAlphaTextures();
  GXPushState();
  GXSetState(GX_RS_BLEND, alpha ? 2 : 1);
  GXSetState(GX_RS_ADDRESS_U, 1);
  GXSetState(GX_RS_ADDRESS_V, 1);
  GXSetState(GX_RS_DEPTH_WRITE, 0);
  c->clipPlaneMask = 0xFFFFFFFFu & ~32u;
  VfxFogOff();
  VfxPrepareSprites();
  for (int i = 0; i < kVfxSlots; i++) {
    EffectList* list = Vfx.fragments[band * kVfxSlots + i];
    if (!list->first) continue;
    const FragmentSlot& slot = Vfx.slots[i];
    GXPushMatrix();
    GXTranslate(slot.centre[0], slot.centre[1], slot.centre[2]);
    // With u from 0 up to 1 this picks puff textures 15 to 35, one for the whole fragment system.
    GXPushTexture(Vfx.puffSet[15 + static_cast<int>(std::nearbyint(20 * slot.u))]);
    VfxDrawFragments(list, slot);
    GXPopTexture();
    GXPopMatrix();
  }
  const float debrisWind[3] = {5, 0, 0};
  VfxDrawDebrisSmoke(Vfx.debris[band], 0, debrisWind);
  VfxDrawFlakPuffs(Vfx.flak[band], 0, kVfxWind);
  // Ends the use of the cached camera. Fog and the clip mask were changed outside GXSetState, so
  // they are put back by hand too.
  Vfx.spritesReady = 0;
  VfxFogRestore();
  c->clipPlaneMask = 255;
  GXPopState();
}

void VfxDrawBursts(int band) {
  if (!Vfx.ready || band < 0 || band >= kVfxBands) return;
  GXC* c = GXCurrentContext;
  bool alpha = VfxAlphaTextures();
  GXPushState();
  GXSetState(GX_RS_BLEND, alpha ? 2 : 1);
  GXSetState(GX_RS_ADDRESS_U, 1);
  GXSetState(GX_RS_ADDRESS_V, 1);
  GXSetState(GX_RS_DEPTH_WRITE, 0);
  c->clipPlaneMask = 255;
  GXSetState(GX_RS_DITHER, 1);
  VfxFogOff();
  float axis[4] = {0, 0, 1, 0}, in[4] = {0, 0, 1, 0};
  GXMatrixMode(1);
  GXPushMatrix();
  // Carries the direction (0, 0, 1) back through the matrix of mode 1 for the trail draws. With w
  // at 0, translation has no effect on it.
  GXTransformPointInverse(axis, in);
  GXPopMatrix();
  GXMatrixMode(0);
  VfxPrepareSprites();
  VfxDrawShockRings(Vfx.explosions[band]);
  // Must follow the rings: both walk the same list, and the ring draw has just released the
  // records that ran out.
  VfxDrawShockFlashes(Vfx.explosions[band]);
  VfxDrawHitSparks(Vfx.sparks[band]);
  VfxDrawGroundPuffs(Vfx.groundPuffs[band]);
  VfxDrawMuzzleSmoke(Vfx.muzzle[band]);
  VfxDrawFirePuffs(Vfx.fire[band]);
  VfxDrawGroundBursts(Vfx.groundBursts[band]);
  for (int i = 0; i < kVfxSlots; i++) {
    if (Vfx.trails[band * kVfxSlots + i]->first) VfxDrawTrailPuffs(Vfx.trails[band * kVfxSlots + i], axis);
    if (Vfx.partTrails[band * kVfxSlots + i]->first) VfxDrawPartTrailPuffs(Vfx.partTrails[band * kVfxSlots + i], axis);
  }
  Vfx.spritesReady = 0;
  VfxFogRestore();
  GXPopState();
}

// Gives young explosions a point light in slots 6 to 31, lower bands first, and stops when the
// slots run out. The eighth power falls to 0.1 near t = 0.25, so an explosion of size 120, with a
// life of 0.4 seconds, lights its surroundings for about 0.1.
void VfxExplosionLights() {
  if (!Vfx.ready || !GXCurrentContext) return;
  int slot = 6;
  for (int b = 0; b < kVfxBands; b++)
    for (EffectRecord* r = Vfx.explosions[b]->first; r; r = r->next) {
      float t = (Vfx.now - r->birth) * r->rate;
      if (!(t < 1)) continue;
      float i = std::pow(1 - t, 8.0f);
      if (!(i > 0.1f)) continue;
      if (slot >= 32) return;
      GXLight l{};
      l.kind = 2;
      l.diffuse[0] = 0.48f, l.diffuse[1] = 0.4f, l.diffuse[2] = 0.3f, l.diffuse[3] = 1.0f;
      l.attenuation[1] = 0.0006f;
      l.position[0] = r->position[0], l.position[1] = r->position[1] + 10, l.position[2] = r->position[2];
      l.position[3] = 1;
      l.intensity = i;
      l.unused29 = 4;
      GXSetLight(slot++, &l);
    }
}

void VfxToggleDeviceInfo() { Vfx.deviceInfo = !Vfx.deviceInfo; }

void VfxDrawDeviceInfo() {
  GXC* c = GXCurrentContext;
  if (!Vfx.deviceInfo || !c) return;
  const char *renderer = "UNKNOWN", *a = "", *b = "";
  switch (c->api) {
    case 0:
      renderer = "D3D";
      a = (c->deviceFlags & 8) ? "Primary" : (c->deviceFlags & 16) ? "Non-Primary" : "";
      b = (c->deviceFlags & 1) ? "Software" : (c->deviceFlags & 2) ? "Hardware" : "";
      break;
    case 1: renderer = "Glide"; break;
    case 2: renderer = "OpenGL"; break;
    default: break;
  }
  char line[160];
  GXSelectFontMode(&GfxFontReadout, 2, 1);
  std::snprintf(line, sizeof line, "3D Device: %s %s %s", renderer, a, b);
  GXPrint(0xFF00CC00u, line, 10, 26);
  std::snprintf(line, sizeof line, "Resolution: %dx%d", c->displayWidth, c->displayHeight);
  GXPrint(0xFF00CC00u, line, 10, 50);
  GXEndText();
}

// ---- counts -----------------------------------------------------------------------------------

VfxLiveCounts VfxCountLive() {
  VfxLiveCounts n{};
  if (!Vfx.ready) return n;
  // Reads the counts that insert and unlink maintain, so no list is walked.
  for (int b = 0; b < kVfxBands; b++) {
    n.explosions += Vfx.explosions[b]->count;
    n.debris += Vfx.debris[b]->count;
    n.bursts += Vfx.groundBursts[b]->count;
    n.puffs += Vfx.groundPuffs[b]->count;
    n.sparks += Vfx.sparks[b]->count;
    n.fire += Vfx.fire[b]->count;
    n.muzzle += Vfx.muzzle[b]->count;
    n.flak += Vfx.flak[b]->count;
  }
  for (int i = 0; i < kVfxBands * kVfxSlots; i++) {
    n.fragments += Vfx.fragments[i]->count;
    n.trails += Vfx.trails[i]->count + Vfx.partTrails[i]->count;
  }
  return n;
}
