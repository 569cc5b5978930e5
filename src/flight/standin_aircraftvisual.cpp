// NOT YET BUILT: the aircraft damage models, flight records, ground roll, weapon stations and
// cockpit shake that the renderer reads; until they land hits do nothing, no aircraft rolls on
// the ground, no store hangs on a node and the cockpit never shakes.
#include "flight/aircraftvisual.h"

int DmgModelP51(Aircraft*, float, int, int) { return 0; }
int DmgModelP38(Aircraft*, float, int, int) { return 0; }
int DmgModelP47(Aircraft*, float, int, int) { return 0; }
int DmgModelBf109(Aircraft*, float, int, int) { return 0; }
int DmgModelMe262(Aircraft*, float, int, int) { return 0; }
int DmgModelFw190(Aircraft*, float, int, int) { return 0; }
int DmgModelB24(Aircraft*, float, int, int) { return 0; }
int DmgModelAr234(Aircraft*, float, int, int) { return 0; }
int DmgModelHe111(Aircraft*, float, int, int) { return 0; }
int DmgModelJu88(Aircraft*, float, int, int) { return 0; }
int DmgModelB17(Aircraft*, float, int, int) { return 0; }
int DmgModelB26(Aircraft*, float, int, int) { return 0; }
int DmgModelSpitfire(Aircraft*, float, int, int) { return 0; }
int DmgModelC47(Aircraft*, float, int, int) { return 0; }

void FlightInitAircraft(Aircraft*) {}
int FlightIsOnGround(const Aircraft*) { return 0; }
StoreRecord* WeaponStoreOnNode(WeaponBlock*, uint32_t) { return nullptr; }
CockpitShakeChannel* FlightCockpitShake(Aircraft*) { return nullptr; }
