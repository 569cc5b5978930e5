// The sizes of an aircraft's collision shape, from the collision tables.
#include "flight/model/shape.h"

#include "flight/collide.h"
#include "world/classes.h"

FlightShapeSizes FlightShapeOf(const Aircraft* a) {
  CollisionInitTables();
  const AircraftCollisionShape& s = CollisionAircraftShapes[CollisionAircraftIndex(a->Subtype())];
  return {s.radius, {s.fuselageHalf[0], s.fuselageHalf[1], s.fuselageHalf[2]}, s.fuselageCentre[2]};
}
