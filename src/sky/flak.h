// Area flak: 32 fixed zones around towns and bridges that fire bursts at enemy aircraft
// inside them four times a second, damaging every aircraft near a burst through the event bus.
#pragma once

#include <cstdint>

class Entity;

constexpr int kFlakZoneCount = 32;

struct FlakZone {
  char name[16];
  int32_t burstLevel;
  int32_t accuracyLevel;
  float radius;
  float centreX, centreZ;
  float floor, ceiling;
  int32_t side;  // the zone fires at aircraft of the other side
};

extern const FlakZone FlakZones[kFlakZoneCount];
extern float FlakZoneAltitude[kFlakZoneCount];  // burst altitude memory; 0 none

void FlakZonesUpdate();
Entity* FlakZoneFindTarget(const FlakZone* zone);
void FlakZoneFire(const FlakZone* zone, Entity* target, int zoneNumber);
void FlakZonesReset();
