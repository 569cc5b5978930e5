// NOT YET BUILT: streams. Closing a stream in its least form: the voice's network is shut down
// and destroyed.
#include "qavlen/digout/dolinks.h"
#include "qavlen/digout/dostate.h"

extern "C" QAVLEN_Result QAVLEN_CloseDOStream(uint16_t voice) {
  DigoutState& d = Digout();
  if (!d.active.load()) return 600;
  if (voice >= DoVoicesInUse()) return 605;
  DoVoiceRecord& r = d.voices[voice];
  uint32_t network = 0;
  {
    BusyRaised busy(r);
    if (VoiceState(r) == 0) return 603;
    network = std::atomic_ref<uint32_t>(r.streamNetwork).load();
    if (network == 0) return 609;
  }
  if (QAVLEN_Result rc = QAVLEN_ShutDownLNKNetwork(network)) return rc;
  return QAVLEN_DestroyLNKNetwork(network);
}
