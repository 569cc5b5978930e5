/* NOT YET BUILT: the records of the memory service and the audio readers and the preference
   exports of the library frame, until they land. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct WaveFormat {
  uint16_t formatTag;
  uint16_t channels;
  uint32_t samplesPerSec;
  uint32_t avgBytesPerSec;
  uint16_t blockAlign;
  uint16_t bitsPerSample;
  uint16_t extraSize;
} WaveFormat;

typedef struct NamePair {
  char file[128];
  char record[128];
} NamePair;

typedef struct PurgeSpec {
  uint32_t floor;
  uint32_t priority;
  uint32_t decay;
} PurgeSpec;

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
extern "C" {
#endif
QAVLEN_EXPORT QAVLEN_Result QAVLEN_SetPref(uint16_t id, uint32_t value);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_GetPref(uint16_t id, uint32_t* value);
#ifdef __cplusplus
}
#endif
