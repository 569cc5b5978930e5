// NOT YET BUILT: sound effects and radio; the calls are only noted.
#include "sound/sfx.h"
#include "world/entity.h"
#include "world/standin_calls.h"

// Calls are only noted with their ids and numbers; both play functions return 0, so a caller
// learns that no voice started. A null owner is noted as id 0.
int SfxPlayEffect(int effect, Entity* owner, int) {
  StandinCall("SfxPlayEffect %d %u", effect, owner ? owner->id : 0u);
  return 0;
}
int SfxPlayEffectAt(int effect, const float*, int) {
  StandinCall("SfxPlayEffectAt %d", effect);
  return 0;
}
void SfxStopEffect(int effect, Entity* owner) { StandinCall("SfxStopEffect %d %u", effect, owner ? owner->id : 0u); }
void SfxStopOwner(Entity* owner) {
  StandinCall("SfxStopOwner %u", owner->id);
  // Nothing plays here, so the owner's voice count simply drops to zero at once.
  owner->soundVoices = 0;
}
void SfxCockpitEvents(Entity* aircraft, const DamageEvent*, float before) {
  StandinCall("SfxCockpitEvents %u %g", aircraft->id, before);
}
void RadioSayArgs(int kind, int speaker, int count, const int*) {
  StandinCall("RadioSayArgs %d %d %d", kind, speaker, count);
}
