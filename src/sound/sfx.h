// Sound effects: the effect manager's entry points as the rest of the game uses them.
#pragma once

#include <cstdint>

class Entity;
struct DamageEvent;

// Plays an effect owned by an entity (null: once, at the listener); 1 when a voice started or
// the effect's behaviour took the request. Ids outside 0..142 are refused.
int SfxPlayEffect(int effect, Entity* owner, int loop);
// An effect without owner at a world position (null or (0, 0, 0): at the listener).
int SfxPlayEffectAt(int effect, const float position[3], int loop);
void SfxStopEffect(int effect, Entity* owner);
// Stops every voice the entity owns, decrementing its sound voice count for each.
void SfxStopOwner(Entity* owner);
void SfxStopAll();
// The sounds of an applied damage event on its target, and the radio calls it causes.
void SfxDamageEvents(Entity* target, const DamageEvent* damage, float damageBefore);
// Queues a radio message with an argument array.
void RadioSayArgs(int kind, int speaker, int count, const int* args);

// Per mission: arms the first engine-loop pass and starts the radio.
void SfxSessionStart();
// Once per simulation frame (SoundUpdateFrame): engine loops, fire, runway rumble, and every
// voice's volume and pan.
void SfxUpdateFrame();
void SfxPause();
void SfxResume();
// Every voice's volume and pan again, after a change of the volume settings.
void SfxRefreshVolPan();
// Voices of the library's mixer that are busy (a diagnostic).
int SfxCountBusyMixVoices();
