/* QAVLEN: the audio and resource services library. Every export returns an unsigned 32-bit
   result code, 0 for success, except QAVLEN_Test, QAVLEN_GetVersion and the error-string
   exports, which return values. The caller owns every record it passes; the library never
   hands out a lasting pointer: buffers are reached by handle or name pair and locked for an
   address that is valid until the unlock. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t QAVLEN_Result;

#define QAVLEN_EXPORT __attribute__((visibility("default")))

/* ---- Frame: version, services, preferences, result codes ---- */

#define QAVLEN_VERSION 9602u

/* Service bits of QAVLEN_Open and QAVLEN_Close. */
#define QAVLEN_SERVICE_MEM 1u
#define QAVLEN_SERVICE_LNK 2u
#define QAVLEN_SERVICE_TIMER 4u
#define QAVLEN_SERVICE_DIGOUT 8u
#define QAVLEN_SERVICE_ALL 65535u

/* The longest text QAVLEN_GetErrorString writes, with its terminating zero. */
#define QAVLEN_ERROR_STRING_BYTES 87u

/* Result codes the callers test for (every code and its text: QAVLEN_GetErrorString). */
#define QAVLEN_OK 0u
#define QAVLEN_ERR_OUT_OF_MEMORY 100u
#define QAVLEN_ERR_INVALID_ARGUMENT 101u
#define QAVLEN_ERR_FILE_OPEN 102u
#define QAVLEN_ERR_FILE_CREATE 103u
#define QAVLEN_ERR_FILE_NOT_FOUND 104u
#define QAVLEN_ERR_FILE_READ 105u
#define QAVLEN_ERR_FILE_WRITE 106u
#define QAVLEN_ERR_FILE_SEEK 107u
#define QAVLEN_ERR_PREF_UNKNOWN 200u
#define QAVLEN_ERR_PREF_SERVICE_ACTIVE 201u
#define QAVLEN_ERR_PREF_RANGE 202u
#define QAVLEN_ERR_MEM_INACTIVE 300u
#define QAVLEN_ERR_MEM_ACTIVE 301u
#define QAVLEN_ERR_MEM_DIRECTORY_FULL 305u
#define QAVLEN_ERR_MEM_GLOBAL 306u
#define QAVLEN_ERR_MEM_FIXED_HEAP 307u
#define QAVLEN_ERR_MEM_VARIABLE_HEAP 308u
#define QAVLEN_ERR_MEM_USER 309u
#define QAVLEN_ERR_MEM_NAME_TAKEN 310u
#define QAVLEN_ERR_MEM_NOT_FOUND 311u
#define QAVLEN_ERR_MEM_NOT_LOCKED 312u
#define QAVLEN_ERR_MEM_NO_USER_HOOKS 313u
#define QAVLEN_ERR_MEM_BAD_SPACE 314u
#define QAVLEN_ERR_MEM_ZERO_SIZE 315u
#define QAVLEN_ERR_MEM_BAD_LOCK_FLAG 317u
#define QAVLEN_ERR_LNK_INACTIVE 400u
#define QAVLEN_ERR_LNK_ACTIVE 401u
#define QAVLEN_ERR_DO_INACTIVE 600u
#define QAVLEN_ERR_DO_ACTIVE 601u
#define QAVLEN_ERR_DO_NOT_AUDIO 606u
#define QAVLEN_ERR_DO_COMPRESSION 607u
#define QAVLEN_ERR_DO_BITS 608u
#define QAVLEN_ERR_MIX_INACTIVE 700u
#define QAVLEN_ERR_MIX_ACTIVE 701u
#define QAVLEN_ERR_TM_INACTIVE 800u
#define QAVLEN_ERR_TM_ACTIVE 801u
#define QAVLEN_ERR_LIB_NOT_LIBRARY 900u
#define QAVLEN_ERR_LIB_NO_DIRECTORY 901u
#define QAVLEN_ERR_LIB_NOT_FOUND 902u
#define QAVLEN_ERR_LIB_NAME_TOO_LONG 903u
#define QAVLEN_ERR_LIB_CORRUPT 906u
#define QAVLEN_ERR_IFF_FORM_OPEN 1000u
#define QAVLEN_ERR_IFF_NO_FORM 1001u
#define QAVLEN_ERR_IFF_CHUNK_OPEN 1002u
#define QAVLEN_ERR_IFF_NO_CHUNK 1003u
#define QAVLEN_ERR_IFF_CHUNK_NOT_FOUND 1004u
#define QAVLEN_ERR_IFF_FILE_TYPE 1005u
#define QAVLEN_ERR_IFF_COMPRESSION 1006u
#define QAVLEN_ERR_IFF_END_OF_CHUNK 1007u
#define QAVLEN_ERR_FAILURE 10000u

QAVLEN_EXPORT uint32_t QAVLEN_Test(void);
QAVLEN_EXPORT uint32_t QAVLEN_GetVersion(void);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_SetPref(uint16_t id, uint32_t value);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_GetPref(uint16_t id, uint32_t* value);
/* Opens MEM, TIMER, LNK and DIGOUT (the mixer on the given window), in that order, and stops
   at the first failure. */
QAVLEN_EXPORT QAVLEN_Result QAVLEN_Open(void* window, uint32_t serviceBits);
/* Closes the requested services that are open: TIMER, DIGOUT, LNK, then MEM; every one is
   tried and the first failure is returned. */
QAVLEN_EXPORT QAVLEN_Result QAVLEN_Close(uint32_t serviceBits);
/* Writes "QAVLEN <code>: <text>" into a buffer of at least QAVLEN_ERROR_STRING_BYTES bytes;
   1 when the code is known, 0 when not. */
QAVLEN_EXPORT uint32_t QAVLEN_GetErrorString(uint32_t code, char* buffer);
/* The same into a buffer of `size` bytes, cut short to fit (nothing written when size is 0). */
QAVLEN_EXPORT uint32_t QAVLEN_GetErrorStringSized(uint32_t code, char* buffer, uint32_t size);

/* ---- MEM: named memory buffers ---- */

#define QAVLEN_MEM_GLOBAL 1u
#define QAVLEN_MEM_FIXED 2u
#define QAVLEN_MEM_VARIABLE 3u
#define QAVLEN_MEM_USER 4u

#define QAVLEN_LOCK_SHARED 0u
#define QAVLEN_LOCK_WRITE 1u
#define QAVLEN_LOCK_BOTH 2u

/* The name of a resource: a file (a path, or the library holding the record) and a record
   (empty for a whole file). Absent when the pointer is null or the file part is empty. */
typedef struct NamePair {
  char file[128];
  char record[128];
} NamePair;

/* How readily a heap buffer may be purged to make room. */
typedef struct PurgeSpec {
  uint32_t floor;
  uint32_t priority;
  uint32_t decay; /* priority lost per millisecond of the service ticker since the last unlock */
} PurgeSpec;

typedef void* (*QAVLEN_UserAlloc)(uint32_t size);
typedef void (*QAVLEN_UserFree)(void* address);

QAVLEN_EXPORT QAVLEN_Result QAVLEN_OpenMEMServices(void);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_CloseMEMServices(void);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_ClearMEM(void);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_RegMEMUser(QAVLEN_UserAlloc allocate, QAVLEN_UserFree release);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_AllocMEMBuffer(const NamePair* name, uint16_t space, uint32_t size,
                                                  const PurgeSpec* spec, uint32_t* handle);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_FreeMEMBuffer(const NamePair* name, uint32_t handle);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_LockMEMBuffer(const NamePair* name, uint32_t handle, uint32_t flag,
                                                 void** address);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_UnlockMEMBuffer(const NamePair* name, uint32_t handle, uint32_t flag);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_GetMEMBufSize(const NamePair* name, uint32_t handle, uint32_t* size);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_GetMEMStatus(uint16_t space, uint32_t* used, uint32_t* free);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_GetMEMHandle(const NamePair* name, uint32_t* handle);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_GetMEMName(uint32_t handle, NamePair* name);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_SetMEMName(const NamePair* name, uint32_t handle, const NamePair* newName);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_GetMEMPtrHandle(const void* address, uint32_t* handle);

/* ---- IFF files ---- */

/* A four-character code as its bytes stand in a file: QAVLEN_FOURCC('R','I','F','F'). */
#define QAVLEN_FOURCC(a, b, c, d) \
  ((uint32_t)(uint8_t)(a) | (uint32_t)(uint8_t)(b) << 8 | (uint32_t)(uint8_t)(c) << 16 | (uint32_t)(uint8_t)(d) << 24)

#define IFF_LITTLE_ENDIAN 0u
#define IFF_BIG_ENDIAN 1u

#define IFF_TYPE_OTHER_RIFF 0u
#define IFF_TYPE_OTHER_FORM 1u
#define IFF_TYPE_ILBM 2u
#define IFF_TYPE_AIFF 3u
#define IFF_TYPE_AIFC 4u
#define IFF_TYPE_AVI 5u
#define IFF_TYPE_WAVE 6u
#define IFF_TYPE_MIDI 7u
#define IFF_TYPE_LIBRARY 8u
#define IFF_TYPE_LIBRARY_X 9u

/* An open IFF file, owned by the caller; name is set before opening. */
typedef struct IffContext {
  char name[128];
  void* file;
  uint32_t formId;
  uint32_t formType;
  uint32_t chunkId;
  uint16_t byteOrder;
  uint16_t fileType;
  uint32_t fileSize;
  uint32_t position;
  uint32_t formSize;
  uint32_t formStart;
  uint32_t chunkSize;
  uint32_t chunkStart;
} IffContext;

QAVLEN_EXPORT QAVLEN_Result IFF_OpenFile(IffContext* ctx);
QAVLEN_EXPORT QAVLEN_Result IFF_CreateFile(IffContext* ctx, uint16_t byteOrder, uint16_t fileType);
QAVLEN_EXPORT QAVLEN_Result IFF_CloseFile(IffContext* ctx);
QAVLEN_EXPORT QAVLEN_Result IFF_CreateForm(IffContext* ctx, uint32_t formId, uint32_t formType);
QAVLEN_EXPORT QAVLEN_Result IFF_CloseForm(IffContext* ctx);
QAVLEN_EXPORT QAVLEN_Result IFF_CreateChunk(IffContext* ctx, uint32_t chunkId);
QAVLEN_EXPORT QAVLEN_Result IFF_CloseChunk(IffContext* ctx);
QAVLEN_EXPORT QAVLEN_Result IFF_FindChunk(IffContext* ctx, uint32_t chunkId);
QAVLEN_EXPORT QAVLEN_Result IFF_NextChunk(IffContext* ctx);
QAVLEN_EXPORT QAVLEN_Result IFF_SetupForm(IffContext* ctx);
QAVLEN_EXPORT QAVLEN_Result IFF_IdentifyForm(IffContext* ctx);
QAVLEN_EXPORT QAVLEN_Result IFF_ReadFourCC(IffContext* ctx, void* dest);
QAVLEN_EXPORT QAVLEN_Result IFF_WriteFourCC(IffContext* ctx, uint32_t code);
QAVLEN_EXPORT QAVLEN_Result IFF_Read32(IffContext* ctx, uint32_t count, uint32_t* dest);
QAVLEN_EXPORT QAVLEN_Result IFF_Write32(IffContext* ctx, uint32_t count, const uint32_t* source);
QAVLEN_EXPORT QAVLEN_Result IFF_Read16(IffContext* ctx, uint32_t count, uint16_t* dest);
QAVLEN_EXPORT QAVLEN_Result IFF_Write16(IffContext* ctx, uint32_t count, const uint16_t* source);
QAVLEN_EXPORT QAVLEN_Result IFF_Read8(IffContext* ctx, uint32_t count, void* dest);
QAVLEN_EXPORT QAVLEN_Result IFF_Write8(IffContext* ctx, uint32_t count, const void* source);
/* Reads into a destination of 256 bytes. */
QAVLEN_EXPORT QAVLEN_Result IFF_ReadPString(IffContext* ctx, char* dest);
/* Writes at most 255 characters. */
QAVLEN_EXPORT QAVLEN_Result IFF_WritePString(IffContext* ctx, const char* text);
QAVLEN_EXPORT QAVLEN_Result IFF_ReadLongDouble(IffContext* ctx, uint32_t count, double* dest);

/* ---- WAVE, AIFF and AIFF-C sounds ---- */

#define QAVLEN_WAVE_PCM 1u
#define QAVLEN_WAVE_ADP4 17u
#define QAVLEN_WAVE_CDXA 0xF000u

/* The wave format record. */
typedef struct WaveFormat {
  uint16_t formatTag;
  uint16_t channels;
  uint32_t samplesPerSec;
  uint32_t avgBytesPerSec;
  uint16_t blockAlign;
  uint16_t bitsPerSample;
  uint16_t extraSize;
} WaveFormat;

QAVLEN_EXPORT QAVLEN_Result IFF_Audio_GetSpecs(IffContext* ctx, WaveFormat* format, uint32_t* frames,
                                               uint32_t* bytes);
QAVLEN_EXPORT QAVLEN_Result IFF_Audio_GetLoops(IffContext* ctx, uint16_t* sustainMode, uint32_t* sustainStart,
                                               uint32_t* sustainEnd, uint16_t* releaseMode,
                                               uint32_t* releaseStart, uint32_t* releaseEnd);
QAVLEN_EXPORT QAVLEN_Result IFF_Audio_FindStart(IffContext* ctx);
QAVLEN_EXPORT QAVLEN_Result IFF_Audio_LoadSamples(IffContext* ctx, const WaveFormat* format, uint32_t bytes,
                                                  void* dest, uint32_t* read);

/* ---- LIB: library files of named records ---- */

/* The record part naming a library's cached directory. */
#define QAVLEN_RECNAME_DIRECTORY "QAVLEN_RECNAME_DIRECTORY"

QAVLEN_EXPORT QAVLEN_Result QAVLEN_CreateLib(const char* libraryPath, const NamePair* members, uint32_t count);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_LoadResource(const NamePair* name, uint16_t space, const PurgeSpec* spec,
                                                uint32_t* handle);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_LoadLIBRecord(const NamePair* name, uint16_t space, const PurgeSpec* spec,
                                                 uint32_t* handle);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_LoadLIBFile(const NamePair* name, uint16_t space, const PurgeSpec* spec,
                                               uint32_t* handle);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_LoadLIBRecChunk(const NamePair* name, uint32_t chunkId, uint16_t space,
                                                   const PurgeSpec* spec);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_FindLIBRec(IffContext* ctx, const char* recordName);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_LoadLIBDirectory(const char* libraryPath, const PurgeSpec* spec,
                                                    uint32_t* handle);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_SortLIBDirectory(const char* libraryPath, uint32_t handle);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_SetLIBSorted(const char* libraryPath, uint32_t handle);

#ifdef __cplusplus
}
#endif

#include "qavlen/qavlen_mixer.h"
#include "qavlen/qavlen_digout.h"
#include "qavlen/qavlen_timer.h"
#include "qavlen/qavlen_lnk.h"
