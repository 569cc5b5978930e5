/* QAVLEN digital output (the DIGOUT service): 32 logical voices with priorities, sound groups
   and instance limits, waves loaded into named memory buffers and played on them, and the
   MIDI volume and pan scales. Logical voice n plays on mixer voice n. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The voice request (88 bytes). */
typedef struct DoVoiceSpec {
  uint16_t voice; /* out: the voice chosen; in: the voice to reopen when reuse is 1 */
  uint16_t reserved0;
  uint32_t is3D;
  uint32_t isStatic;
  uint32_t user;
  char group[32];
  uint32_t priority;
  uint32_t minimumPriority;
  uint32_t decay;        /* priority lost per millisecond since the voice started */
  uint32_t volumeWeight; /* priority lost at full attenuation */
  int32_t volume;
  uint32_t frequency;
  int32_t pan;
  uint16_t instanceLimit;
  uint16_t reserved1;
  uint32_t keepOpen;
  uint32_t reuse;
} DoVoiceSpec;

/* A sound group (40 bytes). */
typedef struct DoGroupRecord {
  char name[32];
  uint32_t value;
  uint16_t maxVoices;
  uint16_t reserved;
} DoGroupRecord;

/* A logical voice. The service thread leaves a record alone while busy is not 0. */
typedef struct DoVoiceRecord {
  NamePair name;
  uint32_t streamNetwork;
  uint32_t bufferBytes;
  uint16_t busy;
  uint16_t state; /* 0 free, 1 open, 2 stopped, 3 playing */
  uint32_t user;
  uint32_t keepOpen;
  uint32_t is3D;
  uint32_t startTime;
  uint16_t instanceLimit;
  char group[32];
  uint32_t priority;
  uint32_t minimumPriority;
  uint32_t decay;
  uint32_t volumeWeight;
  uint32_t currentPriority;
  int32_t volume;
  uint8_t midiVolume;
  uint32_t frequency;
  int32_t pan;
  uint8_t midiPan;
  uint32_t fadeInLeft;
  float fadeInLevel;
  int32_t fadeInTarget;
  float fadeInStep;
  uint32_t fadeOutLeft;
  float fadeOutLevel;
  float fadeOutStep;
  WaveFormat format;
} DoVoiceRecord;

/* One sound of a multi-stream (260 bytes): the silence played before it, then the sound. */
typedef struct DoSequenceEntry {
  uint32_t pauseMs;
  NamePair sound;
} DoSequenceEntry;

/* The sounds of a multi-stream, played one after another: a count, then that many entries. */
typedef struct DoSequenceList {
  uint32_t count;
  DoSequenceEntry entries[1];
} DoSequenceList;

/* Reports a deferred operation on its worker thread: kind 1 load (a: the wave's buffer handle,
   0 when there is none), kind 2 stream and kind 3 multi-stream (a: the request's voice field,
   b: the network handle, 0 when none was made). */
typedef void (*QAVLEN_DeferredCallback)(uint32_t kind, uint32_t result, uint32_t a, uint32_t b);

#define QAVLEN_DEFERRED_LOAD 1u
#define QAVLEN_DEFERRED_STREAM 2u
#define QAVLEN_DEFERRED_MULTISTREAM 3u

#define QAVLEN_DO_VOICES 32
#define QAVLEN_NOGROUP "QAVLEN_NOGROUP"

QAVLEN_EXPORT QAVLEN_Result QAVLEN_OpenDOServices(void* window);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_CloseDOServices(void);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_DOLoadAndPlay(const NamePair* name, int32_t volume, uint32_t frequency,
                                                 int32_t pan, uint16_t* voice);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_LoadDOWave(const NamePair* name, uint16_t space, const PurgeSpec* spec);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_PlayDOWave(const NamePair* name, DoVoiceSpec* spec, QAVLEN_MixCallback callback,
                                              uint32_t user, uint32_t loop);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_GetDOFormat(const NamePair* name, WaveFormat* format);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_DefineDOGroup(const DoGroupRecord* group);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_GetDOGroup(const char* name, DoGroupRecord* out);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_OpenDOVoice(const NamePair* name, DoVoiceSpec* spec, const WaveFormat* format,
                                               uint32_t bufferBytes);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_CloseDOVoice(uint16_t voice);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_StartDOVoice(uint16_t voice, uint32_t flags);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_StopDOVoice(uint16_t voice);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_GetDOVoiceStatus(uint16_t voice, uint16_t* status);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_FindDOVoice(const NamePair* name, uint16_t firstVoice, uint16_t* voice);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_SetDOVoiceParms(uint16_t voice, uint8_t midiVolume, uint32_t hz, uint8_t midiPan);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_SetDOVoiceVolume(uint16_t voice, uint8_t midiVolume);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_SetDOVoiceFreq(uint16_t voice, uint32_t hz);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_SetDOVoicePan(uint16_t voice, uint8_t midiPan);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_DOQuiet(void);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_GetDOStruct(uint16_t voice, DoVoiceRecord** out);
/* Streams: a sound (or a list of sounds) played through a link network of a wavesample server
   and a driver that keeps the voice's buffer topped up. The open leaves the voice open, primed
   and not started: start it with its loop flag set. The voice comes back in request->voice. */
QAVLEN_EXPORT QAVLEN_Result QAVLEN_OpenDOStream(const NamePair* sound, DoVoiceSpec* request, uint32_t* network);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_OpenDOMultiStream(const DoSequenceList* list, DoVoiceSpec* request,
                                                     uint32_t* network);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_CloseDOStream(uint16_t voice);
/* The same on a worker thread of their own, reported through the callback (which may be null). */
QAVLEN_EXPORT QAVLEN_Result QAVLEN_LoadDOWave_Deferred(const NamePair* name, uint16_t space, const PurgeSpec* spec,
                                                       QAVLEN_DeferredCallback callback);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_OpenDOStream_Deferred(const NamePair* sound, const DoVoiceSpec* request,
                                                         QAVLEN_DeferredCallback callback);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_OpenDOMultiStream_Deferred(const DoSequenceList* list, const DoVoiceSpec* request,
                                                              QAVLEN_DeferredCallback callback);
QAVLEN_EXPORT int32_t MIDIVolToMIXVol(uint8_t midi);
QAVLEN_EXPORT uint8_t MIXVolToMIDIVol(int32_t volume);
QAVLEN_EXPORT int32_t MIDIPanToMIXPan(uint8_t midi);
QAVLEN_EXPORT uint8_t MIXPanToMIDIPan(int32_t pan);

#ifdef __cplusplus
}
#endif
