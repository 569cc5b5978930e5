// NOT YET BUILT: the jet wash of the jet kinds and the fighters' cockpit part animations; until
// they land nothing is drawn and the calls are noted.
#include "sky/cockpit.h"
#include "sky/vfx.h"
#include "world/entity.h"
#include "world/standin_calls.h"

void VfxJetWash(Entity*, float size, float zOffset) { StandinCall("VfxJetWash %.1f %.1f", size, zOffset); }

void CockpitAnimateP51(Entity*, ModelNode*) {}
void CockpitAnimateP47(Entity*, ModelNode*) {}
void CockpitAnimateP38(Entity*, ModelNode*) {}
void CockpitAnimateMe109(Entity*, ModelNode*) {}
void CockpitAnimateMe262(Entity*, ModelNode*) {}
void CockpitAnimateFw190(Entity*, ModelNode*) {}
void CockpitAnimateSpitfire(Entity*, ModelNode*) {}
