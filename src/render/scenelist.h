// The frame's draw list of the sorted translucent pass: entities (kind 0), cloud puffs (1),
// the top cloud layer (2) and the effects of one altitude band (3), drawn far bands first,
// then far to near.
#pragma once

#include <cstdint>

struct SceneDrawItem {
  int32_t kind;
  float key;       // distance; larger first
  int32_t band;    // |viewer band - item band|; larger first
  void* object;    // the entity, the puff (x, altitude, z, radius) or the cloud deck
  int32_t value;   // kind 3: the band number
  int32_t words[4];
};

constexpr int kSceneDrawListSize = 1600;

struct SceneDrawListRecord {
  SceneDrawItem items[kSceneDrawListSize];
  SceneDrawItem* order[kSceneDrawListSize];
  int count;
  int dropped;     // items refused this frame because the list was full
  int viewerBand;
};
extern SceneDrawListRecord SceneDrawList;

// Empties the list (and the count of dropped items).
void SceneDrawListClear();
// Appends an item; null (and the item counted as dropped) when the list is full.
SceneDrawItem* SceneDrawListAppend(int32_t kind, float key, int32_t band, void* object);
// Sorts the order: band difference descending, then key descending.
void SceneDrawListSort();
void SceneDrawTranslucent();
// sqrt(d2) by one Newton step from a guess of half the exponent: the sort key of entities.
float SceneApproxSqrt(float d2);
