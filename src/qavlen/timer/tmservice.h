// The service thread's pass, callable on its own (tests run passes on a held clock).
#pragma once

#include <cstdint>

#include "qavlen/qavlen.h"

// One pass: the voice pass, the heap touch and the ticker's stamp. Passes run one at a time: a
// call waits for a pass of the service thread in progress (so it must not be made while
// holding a lock that an end callback takes).
QAVLEN_EXPORT void TmServicePass();
// The voice pass over the time dt (ms) since the previous one: fades, ends of play, streams.
// Not guarded against a pass on another thread: with the service open, go through
// TmServicePass.
QAVLEN_EXPORT void DoServiceVoices(uint32_t dt);
// True while the TIMER service is open (the preferences of the service are fixed meanwhile).
bool TmServiceActive();
