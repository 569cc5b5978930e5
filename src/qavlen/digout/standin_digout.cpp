// NOT YET BUILT: the DIGOUT service and the mixer it opens (voices, waves, groups, streams).
// This stand-in only opens and closes the two services' flags, so that the frame's bit sets
// work; it is replaced, not wrapped, when the services land.
#include "qavlen/frame/frame.h"
#include "qavlen/frame/services.h"

extern "C" {

QAVLEN_Result QAVLEN_OpenDOServices(void* window) {
  bool closed = false;
  if (!qavlen::Frame().doActive.compare_exchange_strong(closed, true)) return QAVLEN_ERR_DO_ACTIVE;
  qavlen::Frame().mixActive = true;
  return QAVLEN_OK;
}

QAVLEN_Result QAVLEN_CloseDOServices(void) {
  bool open = true;
  if (!qavlen::Frame().doActive.compare_exchange_strong(open, false)) return QAVLEN_ERR_DO_INACTIVE;
  qavlen::Frame().mixActive = false;
  return QAVLEN_OK;
}

}  // extern "C"
