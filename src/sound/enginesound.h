// The engine sound of the player's aircraft (a link network of the audio library).
#pragma once

#include <cstdint>

class Aircraft;
class Entity;
struct SoundEffect;

// The behaviour of the ENGINE row.
uint32_t EngineSoundCallback(uint32_t event, SoundEffect* row, Entity* owner, void* argument);

// The networks of the player's aircraft, each 0 when absent.
struct EngineDriverState {
  uint32_t engine1 = 0, engine2 = 0, wind = 0;
};
extern EngineDriverState EngineDriver;

// A value for a named control: 16.16 with the fraction scaled by 65535; held to 0..65535, and
// 0 when not finite.
uint32_t EngineSoundToFixed(float v);
uint32_t EngineSoundVariantOf(uint32_t typeCode);
void EngineSoundBuildPlayer();
uint32_t EngineSoundUpdate();
// Stops and destroys the player's networks.
void EngineSoundReleaseAll();

// The wind network's controls for the player's flight state (angle of attack in degrees):
// AIRSPEED 125..500, TURBULENCE and DIVE 0..100, FLAPS 0..61 from the gear legs and the flap
// setting; the turbulence of the angle of attack alone also raises the wind's volume. No DIVE
// is sent for the jet.
struct WindControls {
  float airspeed = 0, turbulence = 0, stallTurbulence = 0, flaps = 0, dive = 0;
  bool sendDive = true;
};
WindControls EngineSoundWindControls(const Aircraft& p, float alpha);
