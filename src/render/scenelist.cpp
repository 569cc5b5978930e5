// The frame's draw list of the translucent pass: appending, sorting and drawing.
#include "render/scenelist.h"

#include <bit>
#include <cstdint>

#include "gx/gx.h"
#include "sky/clouds.h"
#include "sky/vfx.h"
#include "world/entity.h"

SceneDrawListRecord SceneDrawList;

void SceneDrawListClear() {
  SceneDrawList.count = 0;
  SceneDrawList.dropped = 0;
}

SceneDrawItem* SceneDrawListAppend(int32_t kind, float key, int32_t band, void* object) {
  SceneDrawListRecord& l = SceneDrawList;
  // Held to the list's size: a frame with more translucent items than it holds drops the
  // extra ones (and counts them) instead of writing past the list.
  if (l.count >= kSceneDrawListSize) {
    l.dropped++;
    return nullptr;
  }
  SceneDrawItem* item = &l.items[l.count];
  *item = SceneDrawItem{kind, key, band, object, 0, {0, 0, 0, 0}};
  l.order[l.count++] = item;
  return item;
}

float SceneApproxSqrt(float d2) {
  // The first guess halves the exponent: half the bit pattern of d2 plus half that of 1.0f,
  // read with a bit copy (not through a pointer cast).
  uint32_t bits = std::bit_cast<uint32_t>(d2) / 2 + std::bit_cast<uint32_t>(1.0f) / 2;
  float g = std::bit_cast<float>(bits);
  return (g * g + d2) / (2.0f * g);
}

void SceneDrawListSort() {
  SceneDrawItem** a = SceneDrawList.order;
  int n = SceneDrawList.count;
  if (n <= 0) return;
  int h = 1;
  while (h <= n) h = 3 * h + 1;
  auto before = [](const SceneDrawItem* x, const SceneDrawItem* y) {  // x goes after y
    return x->band < y->band || (x->band == y->band && x->key < y->key);
  };
  do {
    h /= 3;
    for (int i = h; i < n; i++) {
      SceneDrawItem* v = a[i];
      int j = i;
      while (j >= h && before(a[j - h], v)) {
        a[j] = a[j - h];
        j -= h;
      }
      a[j] = v;
    }
  } while (h > 1);
}

void SceneDrawTranslucent() {
  GXMatrixMode(0);
  GXResetMatrixStack();
  for (int i = 0; i < SceneDrawList.count; i++) {
    SceneDrawItem* item = SceneDrawList.order[i];
    switch (item->kind) {
      case 0: {
        auto* e = static_cast<Entity*>(item->object);
        if (e->draw) e->draw(e, 2);
        break;
      }
      case 1: {
        const float* puff = static_cast<const float*>(item->object);
        CloudDrawByDetail(puff[0], puff[1], puff[2], puff[3]);
        break;
      }
      case 2: CloudDrawTop(static_cast<CloudDeck*>(item->object)); break;
      case 3:
        VfxDrawFragmentsAndFlak(item->value);
        VfxDrawBursts(item->value);
        break;
      default: break;
    }
  }
}
