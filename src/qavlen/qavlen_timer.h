/* QAVLEN service thread, fades and virtual timers (the TIMER service). The thread steps the
   fades of playing voices, ends voices and streams that have played out, ticks streams and
   stamps the ticker. Virtual timers need a timer driver that this platform does not have:
   their exports answer as when the driver cannot be opened. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A virtual timer's callback: callback(private value). */
typedef void (*QAVLEN_TimerCallback)(uint32_t privateValue);

QAVLEN_EXPORT QAVLEN_Result QAVLEN_OpenTMServices(void);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_CloseTMServices(void);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_GetTMTicker(uint32_t* ticks);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_FadeInDOVoice(uint16_t voice, uint32_t flags, uint32_t ms);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_FadeOutDOVoice(uint16_t voice, uint32_t ms);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_StartTMTimer(uint32_t rate, uint32_t randomizer, uint32_t parameter3,
                                                QAVLEN_TimerCallback callback, uint32_t privateValue,
                                                uint32_t* timer);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_StopTMTimer(uint32_t timer);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_SetTMRate(uint32_t timer, uint32_t rate);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_GetTMRate(uint32_t timer, uint32_t* rate);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_SetTMRandom(uint32_t timer, uint32_t value);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_GetTMRandom(uint32_t timer, uint32_t* value);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_SetTMPrivate(uint32_t timer, uint32_t value);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_GetTMPrivate(uint32_t timer, uint32_t* value);

#ifdef __cplusplus
}
#endif
