// The random numbers of damage, collisions, gun rounds, effects and AI: draws of the runtime
// generator (0..32767).
#include <cstdint>

#include "app/random.h"
#include "flight/damage.h"

float RandomFloat(float x) { return static_cast<float>(RandomRuntime()) * x * 3.0518509e-05f; }

// The product is taken in 64 bits: an n above 65538 would overflow 32.
int RandomInt(int n) { return static_cast<int>(static_cast<int64_t>(RandomRuntime()) * n / 32767) + 1; }
