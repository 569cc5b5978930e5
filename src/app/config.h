// The configuration file "kq7.ini" and the settings record that every subsystem reads directly.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "app/netprofile.h"

// The settings, in their fixed order. Yes/no fields hold 0 or 1. Fields without a key in the
// file keep their defaults until code changes them; every ConfigLoad sets them back.
struct ConfigValuesRecord {
  uint32_t autoLockCamera;
  uint32_t directionIndicator;
  uint32_t startWithInstruments;
  uint32_t useStickyViewKeys;
  int32_t viewRange;  // no key; read by the terrain loader (default 64)
  int32_t megsOfTextureMem;
  uint32_t targetBoxDisplayed;
  int32_t moviesOff;  // no key; full-screen movies play nothing while it is set
  uint32_t clouds3D;  // key 3DClouds
  int32_t viewReset;  // no key; read by the view reset at mission start (default 1)
  uint32_t shadows;
  uint32_t lensFlare;
  uint32_t blackOut;
  uint32_t whiteOut;
  uint32_t gore;
  uint32_t cloudLayers;
  uint32_t unlimitedFuel;
  uint32_t unlimitedGuns;
  uint32_t unlimitedWeapons;
  int32_t numScrollLines;
  int32_t popUp1;
  int32_t popUp2;
  int32_t popUp3;
  uint32_t realSize;
  uint32_t germanMarkings;
  float numSecondsDisplayText;
  int32_t fontSize;
  int32_t invincible;  // no key; set by the game options, read by the damage event handling
  int32_t api3D;       // key 3DAPI
  int32_t resolution;
  float gamma;
  int32_t effectDetail;
  int32_t textShadow;  // no key; in-flight text overlay (default 1)
  int32_t culturalDetail;
  int32_t numDeer;
  float gunneryDifficulty;
  int32_t debriefing;  // no key; the shell opens the debriefing while it is set (default 1)
  float seatOffsets[7][3];  // per cockpit: X, Y, Z; the first is P47Seat*, the sixth FW190Seat*
  NetProfile netProfile;    // not written to the file
  int32_t narrationVolume;  // no key (default 127)
  int32_t simMusicVolume;
  int32_t simEffectVolume;
  int32_t simEngineVolume;
  int32_t simVoiceVolume;
  uint32_t voiceNatural;
  uint32_t captions;
  uint32_t engineSound;
  uint32_t singleEngineSound;
  uint32_t complexEngineSound;
  int32_t objectDetail;
  int32_t terrainDetail;
  uint32_t playerRevive;
  uint32_t midAirCollision;
  int32_t durabilityLevel;  // no key (default 1)
  int32_t gunAccuracy;
  int32_t flakLevel;  // no key (default 1)
  uint32_t targetWindow;
  int32_t flightModelLevel;
  uint32_t activeMouse;
  int32_t buttonMapping;
};

extern ConfigValuesRecord ConfigValues;

// The model scale: 1.65, or 1.0 when RealSize is on (set by ConfigLoad).
extern float WorldScale;

enum ConfigType : uint32_t {
  kConfigYesNo = 1,   // u32 0 or 1, written "Yes" / "No"
  kConfigInt = 2,     // i32
  kConfigInteger = 3, // i32
  kConfigShort = 4,   // u16
  kConfigReal = 5,    // f32, written with six decimals
  kConfigText = 6,    // char array of maxLength
  kConfigSection = 8, // a section heading, no value
};

// One row of a key table; a table ends with a row whose name is null.
struct ConfigKey {
  const char* name;
  uint32_t type;
  void* value;
  uint32_t maxLength;
};

extern const ConfigKey ConfigKeys[];  // the keys of "kq7.ini" in file order

// Defaults, read "kq7.ini" over them, write it back at once with every key.
void ConfigLoad();
// Writes "kq7.ini" from the current values; nothing happens when it cannot be written.
void ConfigSave();

// Next token of a line, or null (a "//" comment, a line feed where the token would start, an
// unterminated quoted string). The end of the text gives an empty token. The line is changed in
// place (terminating zeros) and the cursor advances.
char* ConfigNextToken(char** cursor);

// The steps of ConfigLoad, for the data kit and the tests.
void ConfigSetDefaults();  // every field 0, then its default; network profile reset
// Reads key lines from a file over the values of `keys`. A number that does not parse leaves
// its field as it was and is reported with one line to `problems` (to stderr when null).
// Answers the number of key lines that carried a value.
int ConfigRead(std::FILE* in, const ConfigKey* keys, std::string* problems);
// Writes the file from the values of `keys`: to a temporary file first, renamed over `path`
// once complete. 1 when written.
int ConfigWrite(const char* path, const ConfigKey* keys);
// Where "kq7.ini" lives: the program's folder unless a folder has been set (null: the
// program's folder again).
void ConfigSetFolder(const char* folder);
std::string ConfigPath();
