// NOT YET BUILT: the TIMER service (service thread, fades, virtual timers). This stand-in only
// opens and closes the service, so that the frame's bit sets work; it is replaced, not
// wrapped, when the service lands.
#include "qavlen/frame/frame.h"
#include "qavlen/frame/services.h"

extern "C" {

QAVLEN_Result QAVLEN_OpenTMServices(void) {
  bool closed = false;
  return qavlen::Frame().timerActive.compare_exchange_strong(closed, true) ? QAVLEN_OK : QAVLEN_ERR_TM_ACTIVE;
}

QAVLEN_Result QAVLEN_CloseTMServices(void) {
  bool open = true;
  return qavlen::Frame().timerActive.compare_exchange_strong(open, false) ? QAVLEN_OK : QAVLEN_ERR_TM_INACTIVE;
}

}  // extern "C"
