// The cloud decks: six horizontal decks at fixed altitudes kept sorted by base altitude, the
// altitude band of any point, the cloud items of the frame's sorted draw list, the 3D puff
// field, the flat textured layer (with its sprite fallback), flying through the layer and the
// haze band along the horizon.
#pragma once

#include <cstdint>

#include "gx/gx.h"

struct CloudDeck {
  uint32_t kind;  // 0 empty; 2 puff field; other non-zero active (1 textured layer, 3 top)
  float base;
  float top;
  float fadeBottom;
  float fadeTop;
  float density;
  char texture[32];
  GXLight light;
  GXMaterial material;
};

// The deck table and its index list sorted by base altitude.
extern CloudDeck CloudDecks[6];
extern int CloudDeckOrder[6];
// The world pass's templates: the empty deck, the top boundary, the textured layer (its
// texture chosen by CloudReset) and the puff field.
extern CloudDeck CloudEmptyTemplate, CloudTopTemplate, CloudLayerTemplate, CloudPuffTemplate;

// Fills the six decks with the empty template, then stores the top boundary (deck 0), the
// layer (deck 1) and the puff field (deck 2): the world pass's rebuild of every frame.
void CloudRebuildDecks();
void CloudSetDeck(int index, const CloudDeck* record);
// Altitude band 0..5 of an altitude.
int CloudBandAt(float altitude);
void CloudQueueDecks();
void CloudQueueTopLayer(CloudDeck* deck);
void CloudQueuePuffs();
void CloudDrawByDetail(float x, float altitude, float z, float radius);
void CloudDrawPuff(float x, float y, float z, float radius, int divisor);
void CloudDrawTop(CloudDeck* deck);
void CloudDrawTopSprites();
void CloudDrawAnimated();
void CloudDrawHorizonBand();
// Picks the layer texture; every time the 3D display opens.
void CloudReset();

// The density at the viewer that CloudDrawTop measures (0..1).
extern float CloudViewerDensity;
// The fly-through's millisecond clock; tests put their own in place (null: the timer's).
using CloudClockFn = int64_t (*)();
void CloudSetClock(CloudClockFn clock);
