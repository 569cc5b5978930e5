// What an aircraft kind draws with: its body material, gun-flash lights, rule tables for the
// three passes and the part animation, cockpit animation and damage effects. One set of four
// callbacks serves every aircraft kind by reading its row here.
#pragma once

#include <cstdint>

#include "gx/gx.h"
#include "render/kinds/aircraftrules.h"

namespace aircraftrules {

// One gun-flash light: the guns that light it, where it sits (a point in a part's frame).
struct LightRow {
  const int* guns;
  int count;  // 0: never lights
  float point[4];
  const char* part;
};

struct AircraftKindSpec {
  uint32_t kind;
  GXMaterial material;
  const LightRow* lights;  // three (lights 4, 5, 6), or null: no gun-flash lights
  float gunLight;
  bool damageLook;        // pass 1 draws the damaged look (else the draw skips it)
  Table* filters[3];      // null: the pass answers 1
  Table* animate;
  EntityAnimateFn cockpit;  // the parts the kind does not animate; null none
  bool animatesIdZero;      // part id 0 goes to the cockpit animation too
  EffectRows effects[3];
  EffectMode effectMode;
};

// Effect rows several kinds share: fire on either wing from 60 to 95, and the five smoke
// trails from the fuselage, tail and wing roots.
extern const EffectRow kWingFires[2];
extern const EffectRow kSmokeTrails[5];

// The kind's row in the fighter or the bomber and transport family, or null.
const AircraftKindSpec* FighterKind(uint32_t kind);
const AircraftKindSpec* BomberKind(uint32_t kind);

// The row of the aircraft's kind, or null.
const AircraftKindSpec* AircraftKindOf(const Entity* entity);

}  // namespace aircraftrules
