// The sizes of an aircraft's collision shape that the flight model reads (metres, scaled).
#pragma once

class Aircraft;

struct FlightShapeSizes {
  float radius;
  float fuselageHalf[3];   // half width, half height, half length
  float fuselageCentreZ;
};
FlightShapeSizes FlightShapeOf(const Aircraft* aircraft);
