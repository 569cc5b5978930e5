// Sound effects and radio messages as the world core uses them.
#pragma once

class Entity;
struct DamageEvent;

// Plays an effect owned by an entity (null: at a default position); 1 when a voice started.
int SfxPlayEffect(int effect, Entity* owner, int loop);
int SfxPlayEffectAt(int effect, const float position[3], int loop);
void SfxStopEffect(int effect, Entity* owner);
// Stops every voice the entity owns, decrementing its sound voice count for each.
void SfxStopOwner(Entity* owner);
// Cockpit sounds of a hit on the player's aircraft.
void SfxCockpitEvents(Entity* aircraft, const DamageEvent* damage, float damageBefore);
// Queues a radio message with an argument array.
void RadioSayArgs(int kind, int speaker, int count, const int* args);
