// What the digital output service and the service thread read of a mixer voice.
#pragma once

#include <cstdint>

#include "qavlen/qavlen.h"

// The voice's end callback and its user word (null when none is set).
QAVLEN_MixCallback MixVoiceCallback(uint16_t voice, uint32_t* user);
// Bytes of silence padded into the voice since it was opened or reset.
uint32_t MixVoicePadded(uint16_t voice);
