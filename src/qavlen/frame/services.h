// The open and close exports of the LNK service, which the frame opens and closes by bit set
// (the other services declare theirs in their own headers). Private to the library.
#pragma once

#include "qavlen/qavlen.h"

#ifdef __cplusplus
extern "C" {
#endif

QAVLEN_EXPORT QAVLEN_Result QAVLEN_OpenLNKServices(void);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_CloseLNKServices(void);

#ifdef __cplusplus
}
#endif
