// Ground-vehicle driving and the vehicle collision table, as the world classes use them.
#pragma once

#include <cstdint>

class Entity;
class GroundVehicle;

// Makes the driving record and the driving parameters of a vehicle or soldier.
void VehicleCreatePhysics(GroundVehicle* vehicle);
// The drive routine of vehicles, soldiers and infantry groups: moves the vehicle one step.
void VehicleStepDrive(GroundVehicle* vehicle, float step);

// A row of the ground-vehicle collision table: its number, the size value r (half the side
// of the box the ordnance test puts around the vehicle), an offset and three half-extents.
struct CollisionVehicleRow {
  int32_t number;
  float size;
  float offset;
  float half[3];
};
// The row of that ground-vehicle subtype.
const CollisionVehicleRow* CollisionVehicleRecord(uint32_t subtype);
