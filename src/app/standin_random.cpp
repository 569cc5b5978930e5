// NOT YET BUILT: stand-in for the random numbers until they land.
#include "app/random.h"

void RandomSeed(int16_t) {}
