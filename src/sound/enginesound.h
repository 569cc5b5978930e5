// The engine sound of the player's aircraft (a link network of the audio library).
#pragma once

#include <cstdint>

class Entity;
struct SoundEffect;

// The behaviour of the ENGINE row.
uint32_t EngineSoundCallback(uint32_t event, SoundEffect* row, Entity* owner, void* argument);
