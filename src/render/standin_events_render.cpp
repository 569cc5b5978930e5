// NOT YET BUILT: the visual binding and the renderer's effects; until the renderer lands the
// binding only clears the fields a creator sets afterwards.
#include "app/clock.h"
#include "render/visual.h"
#include "world/entity.h"
#include "world/infantry.h"
#include "world/vehicles.h"
#include "world/standin_calls.h"

void EntitySetupVisual(Entity* e, int rebind) {
  if (rebind) return;
  e->side = 0;
  for (int i = 0; i < 3; i++) e->position[i] = e->attitude[i] = e->velocity[i] = e->rates[i] = 0;
  for (int i = 0; i < 5; i++) e->render[i] = 0;
  e->spare = 0;
  e->flags = 0;
  e->group = 0;
  e->parent = nullptr;
  e->models[2] = e->models[3] = nullptr;
  // The soldier kinds: their draw callbacks and defaults.
  if (e->Subtype() == 0x3025) {
    e->draw = InfantryGroupDraw;
    InfantryGroupInit(e);
  } else if (e->Subtype() == 0x301d) {
    e->draw = InfantryDraw;
    InfantryInit(e);
  }
}

void EntityDamageFxNone(Entity* e) { e->effectTime = SimClock.simTime; }

void EmitGunnerFire(Entity* e) { StandinCall("EmitGunnerFire %u", e->id); }
