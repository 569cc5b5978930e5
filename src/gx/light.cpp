// Lights, materials, vertex lighting and the float-colour pool with packing and unpacking.
#include <cmath>
#include <cstring>

#include "gx/fastmath.h"
#include "gx/gx.h"
#include "gx/internal.h"

// Lights vertices in model space and turns the results into packed colour words. The light and
// material functions maintain slots and stacks in the current context, which the lighting
// functions read. Lighting empties the shared pool in GXWork, gives each listed vertex a float
// record and parks the record's number in the vertex's colour fields. GXPackColours later swaps
// those numbers for 32-bit words, so it must run before the pool is reset again.
const GXMaterial GXDefaultMaterial = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 1}, 5.0f};
const GXLight GXDefaultLight = {0, {1, 1, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0},
                                0, 0, {0, 0, 0}, {0, 0}, 1.0f, 0};
const GXLight GXOffLight = {0, {1, 1, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0},
                            0, 0, {0, 0, 0}, {0, 0}, 0.0f, 0};

namespace {

constexpr float kSpecularThreshold = 0.001f;

// Yields the highest enabled index plus one, not a count: with lights 0 and 3 on it gives 4, so
// loops up to it must still skip disabled slots. It never drops below 1.
void Recount(GXC* c) {
  int active = 1;
  for (int i = GX_MAX_LIGHTS - 1; i > 0; --i)
    if (c->lights[i].enabled) {
      active = i + 1;
      break;
    }
  c->activeLights = active;
}

inline float Dot3(const float* a, const float* b) { return GXInlineDot3(a, b); }
inline void FastNormalize(float v[3]) { GXInlineFastNormalize(v); }

// 1 / x through the bit-pattern guess and one Newton step.
float FastReciprocal(float x) {
  uint32_t b;
  std::memcpy(&b, &x, 4);
  // Subtracting the bits from twice those of 1.0 negates the exponent. For x = 3 the guess is
  // 0.375 and the Newton step gives 0.328; powers of two such as 2 come out exact.
  uint32_t gb = 2u * 0x3F800000u - b;
  float g;
  std::memcpy(&g, &gb, 4);
  return g * (2.0f - x * g);
}

// The record is handed out with its old contents, so the caller must set all eight floats.
GXFloatColour* TakeColour(uint32_t* number) {
  if (GXWork.colourCount >= static_cast<uint32_t>(kColourCapacity)) {
    // Every stage is bounded by the vertex capacity; reuse the last record rather than overrun.
    *number = kColourCapacity - 1;
  } else {
    *number = GXWork.colourCount++;
  }
  return &GXWork.colours[*number];
}

}  // namespace

GXFloatColour* GXFloatColourRecord(uint32_t number) {
  return &GXWork.colours[number < static_cast<uint32_t>(kColourCapacity) ? number : kColourCapacity - 1];
}

// Only the counter goes back; numbers issued earlier will soon name other vertices' records.
void GXResetFloatColours() { GXWork.colourCount = 0; }

// Intensity is multiplied into the slot's copy, red, green and blue only: 0.8 at intensity 0.5 is
// stored as 0.4. The intensity field itself stays, so passing a stored light back in would scale
// it twice. A bad index changes nothing and just returns the current bound.
int GXSetLight(int index, const GXLight* light) {
  GXC* c = GXCurrentContext;
  if (index < 0 || index >= GX_MAX_LIGHTS) return c->activeLights;
  GXLightSlot& s = c->lights[index];
  s.light = *light;
  float k = light->intensity;
  for (int i = 0; i < 3; ++i) {
    s.light.ambient[i] *= k;
    s.light.diffuse[i] *= k;
    s.light.specular[i] *= k;
  }
  // Light 0 stays enabled even at zero intensity; the others switch off.
  s.enabled = (index == 0 || k > 0.0f) ? 1 : 0;
  if (s.light.kind == 1) s.light.direction[3] = 0.0f;
  if (s.light.kind == 2) s.light.position[3] = 1.0f;
  Recount(c);
  return c->activeLights;
}

void GXResetLights() {
  GXC* c = GXCurrentContext;
  c->lights[0].light = GXDefaultLight;
  c->lights[0].enabled = 1;
  for (int i = 1; i < GX_MAX_LIGHTS; ++i) {
    c->lights[i].light = GXOffLight;
    c->lights[i].enabled = 0;
  }
  c->activeLights = 1;
}

// Mended: drawing code's material and light-save stacks refuse a push when full and a pop
// when empty, instead of running off their 24 records.
int GXPushMaterial(const GXMaterial* material) {
  GXC* c = GXCurrentContext;
  // The pointer addresses the record in use, so the difference plus one is the number of occupied
  // records. The bottom one counts too, which leaves room for one push fewer than the depth.
  if (c->currentMaterial - c->materialStack + 1 >= GX_STACK_DEPTH) {
    GXDebugPrint("Material stack full, push refused.");
    return 0;
  }
  *++c->currentMaterial = *material;
  return 1;
}

int GXPopMaterial() {
  GXC* c = GXCurrentContext;
  // The bottom record is never popped, so there is always a current material.
  if (c->currentMaterial <= c->materialStack) return 0;
  --c->currentMaterial;
  return 1;
}

int GXSaveLight(int index) {
  GXC* c = GXCurrentContext;
  if (index < 0 || index >= GX_MAX_LIGHTS) return 0;
  if (c->lightSaveDepth >= GX_STACK_DEPTH) {
    GXDebugPrint("Light save stack full, push refused.");
    return 0;
  }
  // The whole slot is saved, enabled flag included, but not its index. Nested saves must therefore
  // be restored in reverse order with matching indices.
  c->lightSaveStack[c->lightSaveDepth++] = c->lights[index];
  return 1;
}

int GXRestoreLight(int index) {
  GXC* c = GXCurrentContext;
  if (index < 0 || index >= GX_MAX_LIGHTS || c->lightSaveDepth <= 0) return 0;
  c->lights[index] = c->lightSaveStack[--c->lightSaveDepth];
  Recount(c);
  return 1;
}

// The list indexes both `screen` and `src` and must name each vertex once: a repeated entry would
// have every light added twice to the same record.
void GXLightVertexList(uint32_t* flags, GXScreenVertex* screen, const uint16_t* list, int n, const GXVertex* src) {
  GXC* c = GXCurrentContext;
  const GXMaterial& m = *c->currentMaterial;
  GXResetFloatColours();
  for (int j = 0; j < n; ++j) {
    uint32_t number;
    GXFloatColour* fc = TakeColour(&number);
    fc->diffuse[0] = m.emissive[0];
    fc->diffuse[1] = m.emissive[1];
    fc->diffuse[2] = m.emissive[2];
    fc->diffuse[3] = m.diffuse[3];
    fc->specular[0] = fc->specular[1] = fc->specular[2] = fc->specular[3] = 0.0f;
    screen[list[j]].colour0 = screen[list[j]].colour1 = number;
  }

  // The eye is the view-space origin taken back through the inverse model-view matrix. It is
  // worked out at most once per call, and not at all when only ambient lights are active.
  bool haveEye = false;
  float eye[4] = {0, 0, 0, 1};
  auto Eye = [&]() {
    if (!haveEye) {
      if (!(c->validity & GX_VALID_INV_MODELVIEW)) GXUpdateInverseModelView();
      const float origin[4] = {0, 0, 0, 1};
      GXTransformPoint4(eye, origin, &c->inverseModelView);
      haveEye = true;
    }
    return eye;
  };
  // Moving the light into model space once avoids transforming every position and normal.
  auto InverseModel = [&]() -> const GXMatrix* {
    if (!(c->validity & GX_VALID_INV_MODEL)) GXUpdateInverseModel();
    return &c->inverseModel;
  };

  for (int li = 0; li < c->activeLights && li < GX_MAX_LIGHTS; ++li) {
    const GXLightSlot& slot = c->lights[li];
    if (!slot.enabled) continue;
    const GXLight& L = slot.light;
    float A[4], D[4], S[4];
    for (int k = 0; k < 4; ++k) {
      A[k] = L.ambient[k] * m.ambient[k];
      D[k] = L.diffuse[k] * m.diffuse[k];
      S[k] = L.specular[k] * m.specular[k];
    }
    const float p = m.power;
    switch (L.kind) {
      case 0:
        for (int j = 0; j < n; ++j) {
          GXFloatColour* fc = &GXWork.colours[screen[list[j]].colour0];
          for (int k = 0; k < 3; ++k) fc->diffuse[k] += A[k];
        }
        break;
      case 1: {
        float dir[4] = {L.direction[0], L.direction[1], L.direction[2], 0.0f}, l[4];
        GXTransformPoint4(l, dir, InverseModel());
        FastNormalize(l);
        // With no diffuse or specular contribution the eye is skipped and `e` stays null. That
        // holds because k is then forced to 0, and the loop continues before `e` is read.
        bool dark = D[0] == 0 && D[1] == 0 && D[2] == 0 && S[0] == 0 && S[1] == 0 && S[2] == 0;
        const float* e = dark ? nullptr : Eye();
        for (int j = 0; j < n; ++j) {
          const GXVertex& v = src[list[j]];
          GXFloatColour* fc = &GXWork.colours[screen[list[j]].colour0];
          const float nrm[3] = {v.nx, v.ny, v.nz};
          // `l` points the way the light travels, hence the minus sign: normal (0,1,0) under light
          // (0,-1,0) gives k = 1.
          float k = dark ? 0.0f : -Dot3(nrm, l);
          if (k <= 0.0f) {
            for (int q = 0; q < 3; ++q) fc->diffuse[q] += A[q];
            continue;
          }
          for (int q = 0; q < 3; ++q) fc->diffuse[q] += A[q] + k * D[q];
          float view[3] = {v.x - e[0], v.y - e[1], v.z - e[2]};
          FastNormalize(view);
          float h[3] = {(view[0] + l[0]) * 0.5f, (view[1] + l[1]) * 0.5f, (view[2] + l[2]) * 0.5f};
          FastNormalize(h);
          float s = -Dot3(nrm, h);
          if (s > kSpecularThreshold) {
            float sp = std::pow(s, p);
            for (int q = 0; q < 3; ++q) fc->specular[q] += sp * S[q];
          }
        }
        break;
      }
      // Both kinds shine from a position and fade with distance, but kind 2 adds to the colours
      // while kind 3 touches only diffuse alpha.
      case 2:
      case 3: {
        float pos[4] = {L.position[0], L.position[1], L.position[2], 1.0f}, qpos[4];
        GXTransformPoint4(qpos, pos, InverseModel());
        const float* e = Eye();
        for (int j = 0; j < n; ++j) {
          const GXVertex& v = src[list[j]];
          GXFloatColour* fc = &GXWork.colours[screen[list[j]].colour0];
          const float nrm[3] = {v.nx, v.ny, v.nz};
          float r[3] = {v.x - qpos[0], v.y - qpos[1], v.z - qpos[2]};
          // The distance must be taken before `r` is normalised in place below.
          float d = static_cast<float>(std::sqrt(static_cast<double>(Dot3(r, r))));
          float a = FastReciprocal(L.attenuation[0] + L.attenuation[1] * d + L.attenuation[2] * d * d);
          FastNormalize(r);
          float k = -Dot3(nrm, r);
          if (L.kind == 2) {
            if (k <= 0.0f) {
              for (int q = 0; q < 3; ++q) fc->diffuse[q] += a * A[q];
              continue;
            }
            for (int q = 0; q < 3; ++q) fc->diffuse[q] += a * (A[q] + k * D[q]);
          } else {
            if (k <= 0.0f) {
              // Assigned, not added, so it replaces the material's alpha or the result of an
              // earlier kind 3 light.
              fc->diffuse[3] = a * A[3];
              continue;
            }
            // Squaring three times gives the eighth power for a tight falloff: k = 0.5 leaves
            // 1/256.
            float k2 = k * k, k4 = k2 * k2;
            fc->diffuse[3] = a * (A[3] + k4 * k4 * D[3]);
          }
          float view[3] = {v.x - e[0], v.y - e[1], v.z - e[2]};
          FastNormalize(view);
          float h[3] = {(view[0] + r[0]) * 0.5f, (view[1] + r[1]) * 0.5f, (view[2] + r[2]) * 0.5f};
          FastNormalize(h);
          float s = -Dot3(nrm, h);
          // The threshold also keeps negative bases out of `pow`.
          if (s > kSpecularThreshold) {
            float sp = std::pow(s, p);
            if (L.kind == 2)
              for (int q = 0; q < 3; ++q) fc->specular[q] += a * sp * S[q];
            else
              fc->diffuse[3] += a * sp * S[3];
          }
        }
        break;
      }
      default:
        break;
    }
  }
  *flags |= GX_PRIM_LIT;
}

// Normals are not consulted: every enabled light, whatever its kind, gives just its ambient part
// without attenuation, so one sum serves all vertices.
void GXLightLineVertices(uint32_t* flags, GXScreenVertex* screen, const uint16_t* list, int n, const GXVertex*) {
  GXC* c = GXCurrentContext;
  const GXMaterial& m = *c->currentMaterial;
  float sum[3] = {m.emissive[0], m.emissive[1], m.emissive[2]};
  for (int li = 0; li < c->activeLights && li < GX_MAX_LIGHTS; ++li) {
    if (!c->lights[li].enabled) continue;
    for (int q = 0; q < 3; ++q) sum[q] += c->lights[li].light.ambient[q] * m.ambient[q];
  }
  GXResetFloatColours();
  for (int j = 0; j < n; ++j) {
    uint32_t number;
    GXFloatColour* fc = TakeColour(&number);
    fc->diffuse[0] = sum[0], fc->diffuse[1] = sum[1], fc->diffuse[2] = sum[2];
    fc->diffuse[3] = m.diffuse[3];
    fc->specular[0] = fc->specular[1] = fc->specular[2] = fc->specular[3] = 0.0f;
    screen[list[j]].colour0 = screen[list[j]].colour1 = number;
  }
  *flags |= GX_PRIM_LIT;
}

// One record holds both halves, so both outputs receive the same number. The pool is not reset,
// and numbers already in use stay valid.
void GXUnpackColours(uint32_t* outDiffuse, uint32_t* outSpecular, uint32_t diffuse, uint32_t specular) {
  uint32_t number;
  GXFloatColour* fc = TakeColour(&number);
  const uint32_t words[2] = {diffuse, specular};
  float* halves[2] = {fc->diffuse, fc->specular};
  for (int h = 0; h < 2; ++h) {
    halves[h][0] = ((words[h] >> 16) & 255) / 255.0f;
    halves[h][1] = ((words[h] >> 8) & 255) / 255.0f;
    halves[h][2] = (words[h] & 255) / 255.0f;
    halves[h][3] = (words[h] >> 24) / 255.0f;
  }
  *outDiffuse = number;
  *outSpecular = number;
}

void GXPackColours(uint32_t* flags, GXScreenVertex* screen, const uint16_t* list, int n) {
  // Once packed, `colour0` is a colour and no longer a record number, so a second pass must not
  // read it. For the same reason the list may name each vertex only once.
  if (!(*flags & GX_PRIM_PACKED)) {
    const uint8_t* gamma = GXCurrentContext->gammaRed;
    const GXFloatColour* pool = GXWork.colours;
    for (int j = 0; j < n; ++j) {
      GXScreenVertex& v = screen[list[j]];
      uint32_t number = v.colour0 < static_cast<uint32_t>(kColourCapacity) ? v.colour0 : kColourCapacity - 1;
      const GXFloatColour& fc = pool[number];
      uint32_t ch[8];
      GXInlineChannels4(fc.diffuse, ch);
      GXInlineChannels4(fc.specular, ch + 4);
      // Gamma is applied to red, green and blue through the one red table; alpha bypasses it.
      v.colour0 = ch[3] << 24 | uint32_t(gamma[ch[0]]) << 16 | uint32_t(gamma[ch[1]]) << 8 | gamma[ch[2]];
      v.colour1 = ch[7] << 24 | uint32_t(gamma[ch[4]]) << 16 | uint32_t(gamma[ch[5]]) << 8 | gamma[ch[6]];
    }
  }
  *flags |= GX_PRIM_PACKED | GX_PRIM_COLOURS_FINAL;
}
