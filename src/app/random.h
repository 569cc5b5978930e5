// The game's random numbers.
#pragma once

#include <cstdint>

void RandomSeed(int16_t seed);
