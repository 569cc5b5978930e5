// NOT YET BUILT: mission tallies and scheduled damage; the calls are only noted.
#include "missions/kills.h"
#include "world/events.h"
#include "world/standin_calls.h"

int MissionObjectivesOpen;

void MissionCountKill(uint32_t subtype, float credit) { StandinCall("MissionCountKill %04x %.2f", subtype, credit); }
void TriggerScheduleDamage(float delay, const DamageEvent* d) {
  StandinCall("TriggerScheduleDamage %.4f %d %d %d %d %.3f", delay, d->attacker, d->target, d->location, d->kind,
              d->amount);
}
