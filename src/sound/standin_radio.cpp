// NOT YET BUILT: radio and the sound session; until the game sound lands the calls are noted.
#include "sound/radio.h"
#include "world/entity.h"
#include "world/standin_calls.h"

void RadioSay(int kind, int speaker) { StandinCall("RadioSay %d %d", kind, speaker); }
int RadioFlightPosition(Entity*) { return 1; }
void RadioContactReport(Entity* reporter, Entity* contact, int, int) {
  StandinCall("RadioContactReport %u %u", reporter ? reporter->id : 0u, contact ? contact->id : 0u);
}
void SfxSessionStart() { StandinCall("SfxSessionStart"); }
void RadioShutdown() { StandinCall("RadioShutdown"); }
