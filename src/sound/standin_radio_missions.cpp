// NOT YET BUILT: the radio's pick of a speaker in the player's flight; until it lands the pick
// is made here from the flight's first four live aircraft.
#include "flight/damage.h"
#include "sound/radio.h"
#include "world/classes.h"
#include "world/registry.h"

int RadioPickFlightMember(void*, Entity** out) {
  if (out) *out = nullptr;
  Entity* flight = PlayerAircraft ? PlayerAircraft->parent : nullptr;
  if (!flight || flight->ClassWord() != kClassAggregate) return -1;
  auto* g = static_cast<Aggregate*>(flight);
  Entity* live[4] = {};
  int places[4] = {}, n = 0;
  for (int i = 0, place = 0; g->members && i < g->capacity && place < 4; i++) {
    Entity* m = g->members[i];
    if (!m || m->ClassWord() != kClassAircraft) continue;
    place++;
    if (!m->held && static_cast<Aircraft*>(m)->damagePercent < 100.0f) live[n] = m, places[n++] = place;
  }
  if (!n) return -1;
  int pick = RandomInt(n) - 1;
  if (pick >= n) pick = n - 1;
  if (out) *out = live[pick];
  return places[pick];
}
