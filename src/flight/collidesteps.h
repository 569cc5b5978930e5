// The collision tests that the flight frame runs on every local aircraft after its update.
#pragma once

class Aircraft;

// Wheels, belly and crash against the terrain.
void CollisionGroundContact(Aircraft* aircraft);
// Against the structures around the aircraft.
void CollisionStructures(Aircraft* aircraft);
// Against every other aircraft.
void CollisionMidAir(Aircraft* aircraft);
