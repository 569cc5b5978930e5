// What a stream's driver asks of its logical voice. Private to the library.
#pragma once

#include <cstdint>

#include "qavlen/qavlen.h"

// Registers the network as the voice's stream (the service pass then ticks it), with the
// voice's busy count raised; 604 when the voice is not open.
uint32_t DoSetStreamNetwork(uint16_t voice, uint32_t network);
// True while the voice is open and its stream is still `network`.
bool DoStreamIs(uint16_t voice, uint32_t network);
