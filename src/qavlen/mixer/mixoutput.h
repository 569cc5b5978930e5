// Where the mixer sends its sound: the sink of the output device that the MIXER service opens
// (the sound card unless a host or a test asks for another), and the open device itself.
#pragma once

#include "platform/audio.h"
#include "qavlen/qavlen.h"

// The device description used by the next open of the MIXER service.
QAVLEN_EXPORT void MixSetOutputDevice(const audio::DeviceDesc& desc);
// The open output device, null while the service is closed.
QAVLEN_EXPORT audio::Device* MixOutputDevice();
// One tick of the software mixers (types 0 and 2) run at once, as their timer runs it.
QAVLEN_EXPORT void MixTimerTick();
