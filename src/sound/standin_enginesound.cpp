// NOT YET BUILT: the engine sound of the player's aircraft. Until it lands the ENGINE row's
// behaviour declines every event, so the manager does its default work (the row has no wave:
// nothing plays).
#include "sound/enginesound.h"

uint32_t EngineSoundCallback(uint32_t, SoundEffect*, Entity*, void*) { return 0; }
