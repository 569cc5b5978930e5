// The link networks of the player's engine (piston and jet) and of the wind: their descriptions
// as static data, the build that turns a description into a running network of the audio
// library, and the operations that start, stop, feed and destroy one.
#pragma once

#include <cstdint>

#include "qavlen/qavlen.h"

// One object of a description: kind, the two name fields as the description holds them, and the
// record a resource list gives it when the record is the same for every aircraft ("" when the
// record is chosen per aircraft or the object keeps its names).
struct EngineObjectDescription {
  uint32_t kind;
  const char* a;
  const char* b;
  const char* record;
};

struct EngineSoundDescription {
  const EngineObjectDescription* objects;
  uint32_t objectCount;
  const LnkNetRecord* nets;
  uint32_t netCount;
  // The resource lists, each a list of object numbers in load order (waves with the wave
  // loader, the others as resources).
  const uint32_t* waves;
  uint32_t waveCount;
  const uint32_t* resources;  // envelopes, then tables, then presets
  uint32_t resourceCount;
  const uint32_t* loops;      // servers switched to loop their waves
  uint32_t loopCount;
  uint32_t requestObject;     // the voice request buffer, found by its name
  uint32_t driver;            // the driver object
  const char* const* named;   // the named values set to 0 around the volume and pan
  uint32_t namedBefore;       // how many of them before the volume and pan
  uint32_t namedCount;
};

extern const EngineObjectDescription PistonObjects[61];
extern const LnkNetRecord PistonNets[82];
extern const EngineObjectDescription JetObjects[44];
extern const LnkNetRecord JetNets[59];
extern const EngineObjectDescription WindObjects[39];
extern const LnkNetRecord WindNets[48];

extern const EngineSoundDescription PistonDescription, JetDescription, WindDescription;

// Aircraft variants: 0 Bf 109, 1 Fw 190, 2 P-38, 3 P-47, 4 P-51, 5 Spitfire (piston), 6 Me 262
// (jet).
constexpr uint32_t kEngineVariantJet = 6;
constexpr uint32_t kEngineVariantCount = 7;
constexpr uint32_t kPistonDriver = 59, kJetDriver = 42, kJetObjectCount = 44, kWindDriver = 37;

const EngineSoundDescription& EngineSoundDescriptionOf(uint32_t variant);
// The record that the build gives an object of the variant's description; null for an object
// that keeps its names.
const char* EngineSoundRecord(const EngineSoundDescription& description, uint32_t variant, uint32_t object);

// Library result codes (0 success); *network is written only on success.
uint32_t EngineSoundBuildNetwork(uint32_t* network, const char* libraryPath, uint32_t variant);
uint32_t EngineSoundDestroy(uint32_t network);
uint32_t EngineSoundStart(uint32_t network, uint16_t* voice);
uint32_t EngineSoundStop(uint32_t network);
uint32_t EngineSoundSetVolume(uint32_t network, int32_t volume);
uint32_t EngineSoundSetPan(uint32_t network, int32_t pan);
uint32_t EngineSoundSetRpm(uint32_t network, uint32_t value);
uint32_t EngineSoundSetDamage(uint32_t network, uint32_t value);
uint32_t EngineSoundSetTorque(uint32_t network, uint32_t value);
// The driver object's voice (picked by the network's object count).
uint32_t EngineSoundDriverVoice(uint32_t network, uint16_t* voice);

uint32_t WindSoundBuildNetwork(uint32_t* network, const char* libraryPath);
uint32_t WindSoundStart(uint32_t network, uint16_t* voice);
uint32_t WindSoundStop(uint32_t network);
uint32_t WindSoundSetAirspeed(uint32_t network, uint32_t value);
uint32_t WindSoundSetTurbulence(uint32_t network, uint32_t value);
uint32_t WindSoundSetFlaps(uint32_t network, uint32_t value);
uint32_t WindSoundSetDive(uint32_t network, uint32_t value);
uint32_t WindSoundSetVolume(uint32_t network, int32_t volume);
uint32_t WindSoundSetPan(uint32_t network, int32_t pan);

// Every record the three descriptions name (all variants), once each, then null.
const char* const* EngineSoundRecordNames();
