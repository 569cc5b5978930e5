// Render states, pipeline state, their stacks, the frame bracket and the gamma tables.
#include <cmath>
#include <cstring>

#include "gx/gx.h"

namespace {

// Keeps the current context's render state packed as bit fields, with stacks to save and restore
// it, and runs the frame from begin to present. The setter and getter both go through kFields,
// which maps a state id to its word, shift and width. A render state pop goes through
// GXSetStateAll, so restoring an identical state does not raise stateDirty. GXSetGamma fills the
// tables in which GXClear looks up its colour.
struct StateField {
  int8_t word;  // -1: no state
  uint8_t shift;
  uint8_t width;
};

// Where each state id lives in the seven words.
constexpr StateField kFields[18] = {
    {1, 0, 2},  {1, 2, 2},  {1, 8, 1},   {0, 0, 24}, {1, 9, 1},  {1, 10, 4}, {1, 4, 4},  {1, 14, 1}, {1, 15, 4},
    {1, 19, 4}, {-1, 0, 0}, {1, 23, 4},  {2, 0, 32}, {0, 28, 4}, {0, 24, 4}, {1, 27, 1}, {1, 29, 1}, {1, 28, 1},
};

// Width 32 is handled apart because shifting a 32-bit value by 32 is undefined.
uint32_t FieldMask(const StateField& f) { return f.width >= 32 ? 0xFFFFFFFFu : ((1u << f.width) - 1u); }

}  // namespace

void GXSetState(int id, uint32_t value) {
  if (id < 0 || id >= 18 || kFields[id].word < 0) return;
  const StateField& f = kFields[id];
  GXC* c = GXCurrentContext;
  uint32_t mask = FieldMask(f);
  uint32_t& w = c->state.words[f.word];
  // Excess bits of value are dropped so they cannot reach neighbouring fields: id 1 (word 1, shift
  // 2, width 2) with value 5 stores 1, clearing bits 2 and 3 and then setting bit 2.
  w = (w & ~(mask << f.shift)) | ((value & mask) << f.shift);
  c->stateDirty = 1;
}

uint32_t GXGetState(int id) {
  if (id < 0 || id >= 18 || kFields[id].word < 0) return 0;
  const StateField& f = kFields[id];
  return (GXCurrentContext->state.words[f.word] >> f.shift) & FieldMask(f);
}

void GXPushState() {
  GXC* c = GXCurrentContext;
  // Mended: a push onto the full stack is refused instead of overrunning it.
  if (c->stateStackDepth >= GX_STACK_DEPTH) {
    GXDebugPrint("Render state stack full, push refused.");
    return;
  }
  c->stateStack[c->stateStackDepth++] = c->state;
}

void GXPopState() {
  GXC* c = GXCurrentContext;
  if (c->stateStackDepth <= 0) {
    GXDebugPrint("Render state stack empty, pop refused.");
    return;
  }
  GXSetStateAll(&c->stateStack[--c->stateStackDepth]);
}

void GXSetStateAll(const GXRenderState* s) {
  GXC* c = GXCurrentContext;
  if (std::memcmp(&c->state, s, sizeof(GXRenderState)) != 0) {
    c->state = *s;
    c->stateDirty = 1;
  }
}

void GXGetStateAll(GXRenderState* out) { *out = GXCurrentContext->state; }

void GXSetPipelineState(int id, uint32_t value) {
  GXC* c = GXCurrentContext;
  if (id == 0) c->clipPlaneMask = value;
  // Only the low two bits are replaced: drawMode 0x16 with value 1 becomes 0x15.
  if (id == 1) c->drawMode = (c->drawMode & ~3u) | (value & 3u);
}

void GXPushPipelineState() {
  GXC* c = GXCurrentContext;
  // Mended: a push onto the full stack is refused instead of overrunning it.
  if (c->pipelineStackDepth >= GX_STACK_DEPTH) {
    GXDebugPrint("Pipeline state stack full, push refused.");
    return;
  }
  c->pipelineStack[c->pipelineStackDepth++] = {c->clipPlaneMask, c->drawMode};
}

void GXPopPipelineState() {
  GXC* c = GXCurrentContext;
  if (c->pipelineStackDepth <= 0) {
    GXDebugPrint("Pipeline state stack empty, pop refused.");
    return;
  }
  const GXPipelineState& p = c->pipelineStack[--c->pipelineStackDepth];
  c->clipPlaneMask = p.clipPlaneMask;
  c->drawMode = p.drawMode;
}

void GXBeginFrame(int left, int top, int right, int bottom) {
  GXC* c = GXCurrentContext;
  c->BeginFrame(left, top, right, bottom);
  GXFrameReset(c, 0);
  GXResetDeferred();
  c->viewLeft = static_cast<float>(left);
  c->viewTop = static_cast<float>(top);
  c->viewRight = static_cast<float>(right);
  c->viewBottom = static_cast<float>(bottom);
  // The edges are inclusive, hence the + 1: 0 to 639 is 640 wide, with a scale of 639.
  c->viewWidth = static_cast<float>(right - left + 1);
  c->viewHeight = static_cast<float>(bottom - top + 1);
  c->viewScaleX = c->viewWidth - 1.0f;
  // The negative scale flips y: for top 0 and bottom 479, scale then offset takes y = 0 to 479 and
  // y = 1 to 0.
  c->viewScaleY = -(c->viewHeight - 1.0f);
  c->viewOffsetX = c->viewLeft;
  c->viewOffsetY = c->viewHeight - 1.0f + c->viewTop;
}

int GXEndFrame() {
  // Deferred work has to go out before the device's frame is ended.
  GXFlushDeferred();
  return GXCurrentContext->EndFrame();
}

int GXClear(uint32_t colour, int buffers) {
  GXC* c = GXCurrentContext;
  uint32_t a = c->gammaAlpha[colour >> 24], r = c->gammaRed[(colour >> 16) & 255],
           g = c->gammaGreen[(colour >> 8) & 255], b = c->gammaBlue[colour & 255];
  return c->Clear(a << 24 | r << 16 | g << 8 | b, buffers);
}

void (*GXPresentHook)() = nullptr;

int GXPresent() {
  GXC* c = GXCurrentContext;
  if (GXPresentHook) GXPresentHook();
  GXTextureAge();
  ++c->frameCounter;
  int result = c->frontBufferDraw ? c->EndFrontBufferDraw(1) : c->Flip();
  // Front-buffer drawing lasts for one present; the next one flips unless the flag is set again.
  c->frontBufferDraw = 0;
  return result;
}

namespace {
void BuildGammaTable(uint8_t* table, float gamma) {
  double e = 1.0 / static_cast<double>(gamma);
  for (int i = 0; i < 256; ++i) {
    double v = std::trunc(255.0 * std::pow(i / 255.0, e));
    // The negated test also catches NaN, whose conversion to an integer would be undefined. As an
    // ordinary case, gamma 2 makes entry 128 equal to 255 * sqrt(128 / 255), cut to 180.
    if (!(v >= 0.0)) v = 0.0;
    if (v > 255.0) v = 255.0;
    table[i] = static_cast<uint8_t>(v);
  }
}
}  // namespace

void GXSetGamma(float red, float green, float blue, float) {
  GXC* c = GXCurrentContext;
  BuildGammaTable(c->gammaRed, red);
  BuildGammaTable(c->gammaGreen, green);
  BuildGammaTable(c->gammaBlue, blue);
  for (int i = 0; i < 256; ++i) c->gammaAlpha[i] = static_cast<uint8_t>(i);
}

void GXGetFrustumCorners(float out[8][4]) {
  GXC* c = GXCurrentContext;
  if (!(c->validity & GX_VALID_INV_VIEWPROJ)) GXUpdateInverseViewProjection();
  float n = c->nearZ, f = c->farZ;
  // Corners of the clip volume, the near four first, with x, y and z running from 0 to w. Each is
  // already multiplied by its w, so {f, f, f, f} stands for (1, 1, 1).
  const float pts[8][4] = {{0, n, 0, n}, {n, n, 0, n}, {n, 0, 0, n}, {0, 0, 0, n},
                           {0, f, f, f}, {f, f, f, f}, {f, 0, f, f}, {0, 0, f, f}};
  for (int i = 0; i < 8; ++i) {
    GXTransformPoint4(out[i], pts[i], &c->inverseViewProjection);
    // A w of 0 cannot be divided by and a w of 1 needs no division.
    if (out[i][3] != 0.0f && out[i][3] != 1.0f) {
      float iw = 1.0f / out[i][3];
      out[i][0] *= iw, out[i][1] *= iw, out[i][2] *= iw;
    }
    out[i][3] = 1.0f;
  }
}
