// NOT YET BUILT: the jet wash of the jet kinds, the fighters' cockpit part animations and the
// sun's place; until they land the sun stands still and high, nothing is drawn and the calls
// are noted.
#include "sky/cockpit.h"
#include "sky/sky.h"
#include "sky/vfx.h"
#include "world/entity.h"
#include "world/standin_calls.h"

float SkySunPosition[3] = {-4000.0f, 30000.0f, -4000.0f};
int SkySunDown = 0;

void VfxJetWash(Entity*, float size, float zOffset) { StandinCall("VfxJetWash %.1f %.1f", size, zOffset); }

void CockpitAnimateP51(Entity*, ModelNode*) {}
void CockpitAnimateP47(Entity*, ModelNode*) {}
void CockpitAnimateP38(Entity*, ModelNode*) {}
void CockpitAnimateMe109(Entity*, ModelNode*) {}
void CockpitAnimateMe262(Entity*, ModelNode*) {}
void CockpitAnimateFw190(Entity*, ModelNode*) {}
void CockpitAnimateSpitfire(Entity*, ModelNode*) {}
