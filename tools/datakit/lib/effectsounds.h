// Data kit: the waves of the game's sound effects and loop waves, synthesized, for the sound
// library DATA/demo.tzk: engines a steady hum, guns a train of shots louder than the engines,
// wind a soft noise, every other effect a short burst.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace datakit {

// Every wave name that the effect table and the loop-wave tables name, once each (names
// differing only in case are one record).
std::vector<std::string> EffectWaveNames();
// The wave's file bytes (AIFF for ".aif" names, WAVE otherwise).
std::vector<uint8_t> EffectWaveFile(const std::string& name);
// Shots per second of a gun wave; 0 for other waves.
int EffectWaveShotsPerSecond(const std::string& name);
// The records of the sound library that hold the effect waves.
std::vector<std::pair<std::string, std::vector<uint8_t>>> EffectWaveMembers();

// The music titles and narrations that the music sets and the front-end screens name, once each.
std::vector<std::string> MusicWaveNameList();
bool MusicWaveIsTitle(const std::string& name);
// One of the titles played in flight (the music set of kind 3), which sound under the engines.
bool MusicWaveIsInFlight(const std::string& name);
// A title (two seconds of a tune) or a narration (a second of voiced syllables), as WAVE bytes.
std::vector<uint8_t> MusicWaveFile(const std::string& name);
std::vector<std::pair<std::string, std::vector<uint8_t>>> MusicWaveMembers();

// The records the engine and wind networks name (every aircraft variant): waves, envelopes,
// conversion tables and presets; names in `skip` (upper case) are left out.
std::vector<std::string> EngineRecordNameList();
std::vector<uint8_t> EngineRecordFile(const std::string& name);
std::vector<std::pair<std::string, std::vector<uint8_t>>> EngineRecordMembers(const std::set<std::string>& skip);

}  // namespace datakit
