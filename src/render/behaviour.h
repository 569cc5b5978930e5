// Behaviour objects: debris of aircraft that break up, explosion fireballs, and the motion
// routines they share with the edit marker.
#pragma once

#include <cstdint>

class Aircraft;
class BehaviourObject;

// The default motion of a behaviour object: falls with drag, spins, bounces on the ground and
// ends when its life runs out, its frame reaches the limit or it drops below altitude 0.
void FragmentMotion(BehaviourObject* object, float dt);

// A new behaviour object of the named entity type with its visual set up; null for an unknown
// type.
BehaviourObject* BehaviourObjectNew(const char* typeName);

// The debris object of one part (0 .. 15) of a breaking aircraft; null when the debris type
// is unknown or the part is out of range.
BehaviourObject* FragmentsSpawn(Aircraft* aircraft, int part);

// Debris bits.
enum : uint32_t { kDebrisBurning = 1, kDebrisSecond = 2 };
