// The service thread's pass, callable on its own (tests run passes on a held clock).
#pragma once

#include <cstdint>

#include "qavlen/qavlen.h"

// One pass: the voice pass, the heap touch and the ticker's stamp.
QAVLEN_EXPORT void TmServicePass();
// The voice pass over the time dt (ms) since the previous one: fades, ends of play, streams.
QAVLEN_EXPORT void DoServiceVoices(uint32_t dt);
// True while the TIMER service is open (the preferences of the service are fixed meanwhile).
bool TmServiceActive();
