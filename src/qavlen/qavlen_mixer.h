/* QAVLEN mixer voices (the MIXER service): 32 voices, each one buffer of samples played once
   or in a loop at a volume, pan and frequency, on one of three mixers chosen by preference 300:
   0 the library's own mixer on the sound output, 1 the sound output's buffers (it mixes them),
   2 the library's own mixer writing the output's primary buffer. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* End of a voice: called as callback(voice, 1) on the service thread. */
typedef void (*QAVLEN_MixCallback)(uint32_t voice, uint32_t reason);

/* Capabilities of the sound output: flags, then sixteen figures (see QAVLEN_GetMIXInfo). */
typedef struct MixInfo {
  uint32_t words[17];
} MixInfo;

/* Buffer flags that QAVLEN_OpenMIXVoice takes. */
#define QAVLEN_MIXBUF_STATIC 0x2u
#define QAVLEN_MIXBUF_CTRL3D 0x10u
#define QAVLEN_MIXBUF_CTRLFREQUENCY 0x20u
#define QAVLEN_MIXBUF_CTRLPAN 0x40u
#define QAVLEN_MIXBUF_CTRLVOLUME 0x80u
#define QAVLEN_MIXBUF_GETCURRENTPOSITION2 0x10000u

#define QAVLEN_MIX_VOICES 32

QAVLEN_EXPORT QAVLEN_Result QAVLEN_OpenMIXServices(void* window);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_CloseMIXServices(void);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_GetMIXInfo(MixInfo* info);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_OpenMIXVoice(uint16_t voice, uint32_t bufferFlags, const WaveFormat* format,
                                                uint32_t bufferBytes);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_CloseMIXVoice(uint16_t voice);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_StartMIXVoice(uint16_t voice, uint32_t flags);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_StopMIXVoice(uint16_t voice);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_ResetMIXVoice(uint16_t voice);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_MIXQuiet(void);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_GetMIXVoiceStatus(uint16_t voice, uint16_t* status);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_SetMIXVoiceVolume(uint16_t voice, int32_t volume);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_GetMIXVoiceVolume(uint16_t voice, int32_t* volume);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_SetMIXVoiceFreq(uint16_t voice, uint32_t hz);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_GetMIXVoiceFreq(uint16_t voice, uint32_t* hz);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_SetMIXVoicePan(uint16_t voice, int32_t pan);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_GetMIXVoicePan(uint16_t voice, int32_t* pan);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_FillMIXBuffer(uint16_t voice, const void* data, uint32_t bytes, uint32_t* written);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_PadMIXBuffer(uint16_t voice, uint32_t bytes, uint32_t* written);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_GetMIXBufRoom(uint16_t voice, uint32_t* size, uint32_t* room);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_SetMIXCallback(uint16_t voice, QAVLEN_MixCallback callback, uint32_t user);
/* The sound output's objects (owned by the library): the device (types 1 and 2), the primary
   buffer (type 2), the 3D listener (type 1; none here, always null), a voice's buffer and its
   3D interface (type 1; the 3D interface is always null). */
QAVLEN_EXPORT QAVLEN_Result QAVLEN_MIXGetLPDSound(void** out);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_MIXGetLPDSPrimary(void** out);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_MIXGetLPDS3DListener(void** out);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_GetLPDSSecondary(uint16_t voice, void** out);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_GetLPDS3DSecondary(uint16_t voice, void** out);

#ifdef __cplusplus
}
#endif
