// NOT YET BUILT: the LNK service (link-function directory and networks). This stand-in only
// opens and closes the service, so that the frame's bit sets work; it is replaced, not
// wrapped, when the service lands.
#include "qavlen/frame/frame.h"
#include "qavlen/frame/services.h"

extern "C" {

QAVLEN_Result QAVLEN_OpenLNKServices(void) {
  bool closed = false;
  return qavlen::Frame().lnkActive.compare_exchange_strong(closed, true) ? QAVLEN_OK : QAVLEN_ERR_LNK_ACTIVE;
}

QAVLEN_Result QAVLEN_CloseLNKServices(void) {
  bool open = true;
  return qavlen::Frame().lnkActive.compare_exchange_strong(open, false) ? QAVLEN_OK : QAVLEN_ERR_LNK_INACTIVE;
}

}  // extern "C"
