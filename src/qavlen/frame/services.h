// The open and close exports of the services that the frame opens and closes by bit set.
// Private to the library; each service's own header declares them the same way.
#pragma once

#include "qavlen/qavlen.h"

#ifdef __cplusplus
extern "C" {
#endif

QAVLEN_EXPORT QAVLEN_Result QAVLEN_OpenTMServices(void);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_CloseTMServices(void);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_OpenLNKServices(void);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_CloseLNKServices(void);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_OpenDOServices(void* window);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_CloseDOServices(void);

#ifdef __cplusplus
}
#endif
