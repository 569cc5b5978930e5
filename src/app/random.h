// The game's random numbers: the 15-bit runtime generator and the shuffled minimal-standard
// generator. Both are plain process state (no lock); they are seeded once at start.
#pragma once

#include <cstdint>

// Seeds both generators: the runtime state becomes the seed (sign-extended) and the shuffled
// generator re-initialises from |seed| (at least 1) at its next draw.
void RandomSeed(int16_t seed);

// The runtime generator: state = state * 214013 + 2531011 (mod 2^32); answers bits 16..30 of the
// new state, 0 .. 32767. The state starts at 1, so the first draw of an unseeded run is 41.
// Every "15-bit random number" of the game comes from here.
int RandomRuntime();

// One step of the runtime generator on a state of the caller's own: the audio library keeps
// one, as it has a C runtime of its own (linked statically into the data kit and tests, it
// must neither reseed nor draw from the game's).
int RandomRuntimeStep(uint32_t* state);

// Tests may put their own source of runtime draws in place of the generator (each answer is
// taken modulo 32768); null restores the generator, whose state the source leaves alone.
using RandomSourceFn = int (*)();
void RandomSetSource(RandomSourceFn source);

// 0 .. n-1 from the shuffled generator; 0 when n < 1 (the generator still advances for n >= 1).
int32_t RandomShuffled(int32_t n);

// 1 when a shuffled draw 0..99 is below percent: 0 never succeeds, 100 always does.
int RandomPercent(int16_t percent);

// (runtime draw * n) >> 15 in unsigned 32-bit arithmetic: 0 .. n-1 for n up to 131072.
uint32_t RandomBelow(uint32_t n);
