// NOT YET BUILT: radio; until it lands the calls are noted.
#include "sound/radio.h"
#include "sound/sfx.h"
#include "world/entity.h"
#include "world/standin_calls.h"

void RadioSay(int kind, int speaker) { StandinCall("RadioSay %d %d", kind, speaker); }
void RadioSayArgs(int kind, int speaker, int count, const int*) {
  StandinCall("RadioSayArgs %d %d %d", kind, speaker, count);
}
int RadioFlightPosition(Entity*) { return 1; }
void RadioContactReport(Entity* reporter, Entity* contact, int, int) {
  StandinCall("RadioContactReport %u %u", reporter ? reporter->id : 0u, contact ? contact->id : 0u);
}
void RadioShutdown() { StandinCall("RadioShutdown"); }
void RadioInit() { StandinCall("RadioInit"); }
void RadioUpdate() {}
void RadioPause() {}
void RadioResume() {}
void RadioStopAll() { StandinCall("RadioStopAll"); }
void RadioTargetUpdate() {}
void RadioDamageReport(Entity* target, uint32_t attacker, int location) {
  StandinCall("RadioDamageReport %u %u %d", target ? target->id : 0u, attacker, location);
}
int RadioPickFlightMember(Entity*) { return 1; }
// Until the radio's kinds land every vehicle is of the tracked kind.
int RadioEntityKind(Entity*) { return 0x12; }
