// The library's millisecond clock (the tick count and the multimedia time alike), which tests
// may hold and move by hand.
#pragma once

#include <cstdint>

#include "qavlen/qavlen.h"

QAVLEN_EXPORT uint32_t TmNow();
// manual: the clock reads `now` until it is set again; otherwise it follows the system again.
QAVLEN_EXPORT void TmSetManualClock(bool manual, uint32_t now);
// True while the clock is held by hand.
QAVLEN_EXPORT bool TmClockIsManual();
