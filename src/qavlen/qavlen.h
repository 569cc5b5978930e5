/* QAVLEN: the audio and resource services library. Every export returns an unsigned 32-bit
   result code, 0 for success. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t QAVLEN_Result;

#define QAVLEN_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
}
#endif

#include "qavlen/standin_records.h"
#include "qavlen/qavlen_mixer.h"
#include "qavlen/qavlen_digout.h"
#include "qavlen/qavlen_timer.h"
