// Ground-vehicle driving, as the world classes use it.
#pragma once

#include <cstdint>

class Entity;
class GroundVehicle;

// Makes the driving record and the driving parameters of a vehicle or soldier.
void VehicleCreatePhysics(GroundVehicle* vehicle);
// The drive routine of vehicles, soldiers and infantry groups: moves the vehicle one step.
void VehicleStepDrive(GroundVehicle* vehicle, float step);
