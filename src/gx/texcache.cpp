// The texture residency cache: textures are downloaded to the device when they are bound and
// evicted by age and heat when device memory runs short; and single-texel access.
#include <cmath>

#include "gx/gx.h"
#include "platform/bytes.h"
#include "gx/gxtex.h"
#include "gx/texture_internal.h"

using gxtex::Ctx;

namespace {

// Decides which textures live in device memory, and reads or writes single texels.
// GXTextureCacheBind downloads a texture when it is bound and, if that fails, evicts others under
// rising thresholds and tries again. The resident list, residentBytes and the resident flag change
// together, in Register and GXTextureEvictOne, and must stay in step. GXTextureAge, called from
// GXPresent, turns the use recorded by binds into the age and heat that Qualifies judges.
const float kThresholds[5] = {0.001f, 0.01f, 0.1f, 0.4f, 1.0f};

// byAge is 1 for a texture just used and falls with idle frames; byHeat is 0 for a cold one and
// rises with use. Passing either test is enough. With an age weight of 0.1, 30 idle frames give 1
// / 4 = 0.25, which passes threshold 0.4 but not 0.1.
bool Qualifies(const GXTexture* t, float frameThreshold, float heatThreshold) {
  const GXC& c = Ctx();
  float byAge = 1.0f / (static_cast<float>(t->framesSinceUse) * c.evictFrameWeight + 1.0f);
  float byHeat = 1.0f - 1.0f / (static_cast<float>(t->heat) * c.evictHeatWeight + 1.0f);
  return byAge <= frameThreshold || byHeat <= heatThreshold;
}

// Evicts every resident texture that qualifies (and is unpinned unless `force`).
void EvictQualifying(int force, float b, float c) {
  GXTextureList* list = Ctx().residentList;
  if (!list) return;
  GXTextureListNode* node = GXTextureListFirst(list);
  while (node) {
    // The link is read first, since a successful eviction takes the node off the list.
    GXTextureListNode* next = node->next[0];
    GXTexture* t = node->texture;
    if ((force || !t->pinned) && Qualifies(t, b, c)) GXTextureEvictOne(t);
    node = next;
  }
}

bool Download(GXTexture* t, int first, int last) { return Ctx().LoadVideoTexture(t, first, last) == -1; }

void Register(GXTexture* t) {
  GXC& c = Ctx();
  t->resident = 1;
  t->framesSinceUse = 0;
  t->heat = 0;
  c.residentBytes += GXTextureBytes(t, t->residentTopCode, t->mipmapped);
  GXTextureListInsert(c.residentList, t);
}

}  // namespace

int GXTextureEvictOne(GXTexture* t) {
  GXC& c = Ctx();
  // Worked out before the device call, from the same fields Register used, so that the amount
  // subtracted matches the amount added. On an answer other than -1 the list and total stay as
  // they are.
  uint32_t bytes = GXTextureBytes(t, t->residentTopCode, t->mipmapped);
  int answer = c.EvictTexture(t);
  if (answer == -1) {
    GXTextureListRemove(c.residentList, t);
    c.residentBytes -= bytes;
    t->resident = 0;
    t->residentLevelCount = 0;
  }
  return answer;
}

void GXTextureEvictBestFit(uint32_t need, float b, float c) {
  GXTextureList* list = Ctx().residentList;
  if (!list) return;
  GXTexture* best = nullptr;
  uint32_t bestDiff = 0;
  for (GXTextureListNode* node = GXTextureListFirst(list); node; node = node->next[0]) {
    GXTexture* t = node->texture;
    if (t->pinned || !Qualifies(t, b, c)) continue;
    // A texture smaller than need wraps to a huge value and fails the limit below: 1000 - 4000
    // gives 4294964296. A size of 5000 leaves a surplus of 1000, and the smallest surplus wins.
    uint32_t diff = GXTextureBytes(t, t->residentTopCode, t->mipmapped) - need;
    if (diff < 0x40000000u && (!best || diff < bestDiff)) {
      best = t;
      bestDiff = diff;
    }
  }
  if (best) GXTextureEvictOne(best);
}

void GXTextureEvictMatching(int force, float b, float c) { EvictQualifying(force, b, c); }

void GXTextureCacheBind(int force) {
  GXC& c = Ctx();
  GXTexture* t = c.currentTexture ? c.currentTexture : &c.nullTexture;
  if (!force && c.lastBoundTexture && t->serial == c.lastBoundTexture->serial) return;
  if (t->serial != 0) {
    if (c.textureCacheManaged) {
      int detail = static_cast<int>(GXGetState(GX_RS_TEXTURE_DETAIL));
      // A mipmapped texture held with too little detail is evicted first. The sizeCode test keeps
      // one that is already complete at code 5 from being reloaded when detail is 8.
      if (t->resident && t->mipmapped && t->residentTopCode < detail && t->residentTopCode != t->sizeCode)
        GXTextureEvictOne(t);  // download again in more detail
      if (!t->resident) {
        int first = t->sizeCode, last = t->sizeCode;
        if (t->mipmapped) {
          first = 1;
          // With sizeCode 8 and detail 6, codes 1 to 6 are loaded.
          last = t->sizeCode < detail ? t->sizeCode : detail;
        }
        bool done = Download(t, first, last);
        if (!done) {
          uint32_t need = GXTextureBytes(t, last, t->mipmapped);
          // The fallbacks grow harsher: two single best-fit evictions, then five sweeps of
          // unpinned textures, then one sweep that takes pinned ones too, with a new download
          // after each. If all fail the texture is not registered, but SetTexture still receives
          // it.
          for (int i = 0; i < 2 && !done; ++i) {
            GXTextureEvictBestFit(need, kThresholds[i], kThresholds[i]);
            done = Download(t, first, last);
          }
          for (int i = 0; i < 5 && !done; ++i) {
            EvictQualifying(0, kThresholds[i], kThresholds[i]);
            done = Download(t, first, last);
          }
          if (!done) {
            EvictQualifying(1, 1.0f, 1.0f);
            done = Download(t, first, last);
          }
        }
        if (done) Register(t);
      }
    }
    // Zero tells the next GXTextureAge that the texture was used.
    t->framesSinceUse = 0;
  }
  c.SetTexture(t);
  c.lastBoundTexture = t;
}

void GXTextureAge() {
  GXTextureList* list = Ctx().residentList;
  if (!list) return;
  for (GXTextureListNode* node = GXTextureListFirst(list); node; node = node->next[0]) {
    GXTexture* t = node->texture;
    // A used frame adds 8, up to 256, and an idle one takes 1, so one use offsets eight idle
    // frames.
    if (t->framesSinceUse == 0)
      t->heat = t->heat + 8 > 256 ? 256 : t->heat + 8;
    else
      t->heat = t->heat > 0 ? t->heat - 1 : 0;
    ++t->framesSinceUse;
  }
}

// ---- texels ----------------------------------------------------------------------------

void GXPutLockedPixel(GXImage* img, int x, int y, uint32_t value) {
  uint8_t* row = img->pixels + static_cast<ptrdiff_t>(y) * img->pitch;
  switch (img->format.bitsPerPixel) {
    case 4: {
      // Two texels share a byte, even x in the low half: x = 5 is the high half of byte 2.
      uint8_t* p = row + x / 2;
      *p = (x & 1) ? static_cast<uint8_t>((*p & 0x0F) | ((value & 0x0F) << 4))
                   : static_cast<uint8_t>((*p & 0xF0) | (value & 0x0F));
      break;
    }
    case 8: row[x] = static_cast<uint8_t>(value); break;
    case 16: PutLeU16(row + 2 * x, value); break;
    case 24: {
      uint8_t* p = row + 3 * x;
      // The most significant byte comes first, unlike the little-endian 16 and 32 bit cases;
      // GXGetLockedPixel relies on the same order.
      p[0] = static_cast<uint8_t>(value >> 16), p[1] = static_cast<uint8_t>(value >> 8), p[2] = static_cast<uint8_t>(value);
      break;
    }
    case 32: PutLeU32(row + 4 * x, value); break;
    default: break;
  }
}

uint32_t GXGetLockedPixel(const GXImage* img, int x, int y) {
  const uint8_t* row = img->pixels + static_cast<ptrdiff_t>(y) * img->pitch;
  switch (img->format.bitsPerPixel) {
    case 4: return (x & 1) ? row[x / 2] >> 4 : row[x / 2] & 0x0F;
    case 8: return row[x];
    case 16: return LeU16(row + 2 * x);
    case 24: {
      const uint8_t* p = row + 3 * x;
      return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
    }
    case 32: return LeU32(row + 4 * x);
    default: return 0;
  }
}

namespace {

bool Inside(const GXImage& img, int x, int y) {
  return img.pixels && x >= 0 && y >= 0 && x < img.width && y < img.height;
}

}  // namespace

int GXTexturePutPixel(GXTexture* t, int x, int y, uint32_t value) {
  GXC& c = Ctx();
  GXImage img{};
  if (c.LockTexture(&img, t, 2, t->sizeCode) == -1 && Inside(img, x, y)) GXPutLockedPixel(&img, x, y, value);
  return c.UnLockTexture(t, t->sizeCode);
}

uint32_t GXTextureGetTexel(GXTexture* t, int x, int y) {
  GXC& c = Ctx();
  // The mask wraps coordinates for power-of-two sizes: at width 64, 70 becomes 6 and -1 becomes
  // 63.
  x &= t->width - 1;
  y &= t->height - 1;
  static GXImage img;  // holds a palette: kept off the stack
  img = GXImage{};
  uint32_t value = 0;
  bool locked = c.LockTexture(&img, t, 0, t->sizeCode) == -1 && Inside(img, x, y);
  if (locked) value = GXGetLockedPixel(&img, x, y);
  c.UnLockTexture(t, t->sizeCode);
  if (!locked) return 0;
  return img.format.code == GX_FMT_PAL8 ? img.palette[value & 0xFF] : GXConvertPixels(&img.format, value);
}

uint32_t GXBlitToTexture(GXTexture* t, float u, float v) {
  auto nearest = [](float f) {
    float r = std::nearbyint(f);  // ties to even
    // Converting a non-finite or out-of-range float to int is undefined, so such input gives 0.
    return std::isfinite(r) && std::fabs(r) < 1e9f ? static_cast<int>(r) : 0;
  };
  int x = nearest(u * static_cast<float>(t->width));
  int y = nearest(v * static_cast<float>(t->height));
  return GXTextureGetTexel(t, x, y);
}
