// Set-up of the moving classes: their AI controllers and the soldier kinds' defaults.
#pragma once

class Aircraft;
class GroundVehicle;
class Entity;

// Create the controller of that kind (1 a vehicle controller, any other a pilot), store it,
// attach it and make the entity its owner.
void AircraftSetAI(Aircraft* aircraft, int kind);
void GroundVehicleSetAI(GroundVehicle* vehicle, int kind);

// Defaults of the infantry group (HUMANGROUP) and the single soldier (HUMANRUN) kinds; the
// visual binding runs them.
void InfantryGroupInit(Entity* entity);
void InfantryInit(Entity* entity);

// Always 1: the view code tests it as a condition.
int GroundVehicleReturnTrue();
