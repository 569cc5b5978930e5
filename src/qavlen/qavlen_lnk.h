/* QAVLEN link functions (the LNK service): the directory of link functions with the sixteen
   built-ins and the plug-in libraries, link networks of functions wired port to port, the
   command protocol every link function answers, and streams played through such networks. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The built-in module. */
#define QAVLEN_LNK_INTERNAL "QAVLEN_LNK_INTERNAL"
/* The export table every plug-in library offers. */
#define QAVLEN_LNK_EXPORTS "QAVLEN_Exports"

/* Control values are unsigned 16.16 fixed point; at least 1.0 is true. */
#define LNK_ONE 0x10000u
#define LNK_UNCONNECTED 0xFFFFFFFFu

/* Object kinds. */
#define LNKOBJ_RESOURCE 0u
#define LNKOBJ_FUNCTION 1u
#define LNKOBJ_NAMEDVALUE 2u
#define LNKOBJ_CONSTVALUE 3u

/* Commands. */
#define LNKCMD_NAME 0u
#define LNKCMD_PORTCOUNT 1u
#define LNKCMD_PORTS 2u
#define LNKCMD_INIT 3u
#define LNKCMD_SHUTDOWN 4u
#define LNKCMD_TICK 5u
#define LNKCMD_SETNAMED 6u
#define LNKCMD_TALK 7u
#define LNKCMD_READ 8u
#define LNKCMD_WRITE 9u
/* Commands of the data functions (servers, multiplexer, driver, converters, submixer). */
#define LNKCMD_SETLOOPMODE 100u
#define LNKCMD_GETLOOPMODE 101u
#define LNKCMD_SETLOOPING 102u
#define LNKCMD_GETLOOPING 103u
#define LNKCMD_SETLOOPS 104u
#define LNKCMD_GETLOOPS 105u
#define LNKCMD_SETFORMAT 106u
#define LNKCMD_GETFORMAT 107u
#define LNKCMD_GETVOICE 108u

/* Port kind bits. */
#define LNKPORT_CONTROL_OUT 2u
#define LNKPORT_CONTROL_IN 4u
#define LNKPORT_WAVESAMPLE_PLUG 32u
#define LNKPORT_WAVESAMPLE_SOCKET 64u
#define LNKPORT_DATA_OUT 128u
#define LNKPORT_DATA_IN 256u
#define LNKPORT_ENVELOPE_PLUG 512u
#define LNKPORT_ENVELOPE_SOCKET 1024u
#define LNKPORT_WAVECONTROL_PLUG 2048u
#define LNKPORT_WAVECONTROL_SOCKET 4096u
#define LNKPORT_SEQUENCE_PLUG 8192u
#define LNKPORT_SEQUENCE_SOCKET 16384u
#define LNKPORT_TABLE_PLUG 32768u
#define LNKPORT_TABLE_SOCKET 65536u

/* Result codes of the link service and of link functions. */
#define QAVLEN_ERR_LNK_NO_MEMORY 402u
#define QAVLEN_ERR_LNK_FULL 403u
#define QAVLEN_ERR_LNK_NOT_FOUND 404u
#define QAVLEN_ERR_LNK_NAME 405u
#define QAVLEN_ERR_LNK_NO_MODULE 406u
#define QAVLEN_ERR_LNK_NO_FUNCTION 407u
#define QAVLEN_ERR_LNK_NO_PORT 408u
#define QAVLEN_ERR_LNK_NO_NET 409u
#define QAVLEN_ERR_LNK_NOT_FUNCTION 410u
#define QAVLEN_ERR_LNK_BAD_INDEX 412u
#define QAVLEN_ERR_NET_UNKNOWN_COMMAND 500u
#define QAVLEN_ERR_NET_OUT_OF_DATA 501u
#define QAVLEN_ERR_NET_REQUIRED_PORT 502u
#define QAVLEN_ERR_NET_NOT_INITIALISED 503u
#define QAVLEN_ERR_NET_ALREADY_INITIALISED 504u
#define QAVLEN_ERR_NET_INCOMPATIBLE 505u
#define QAVLEN_ERR_NET_BAD_PORT 506u
#define QAVLEN_ERR_NET_SEQUENCE 507u

/* One object of a network (132 bytes). */
typedef struct LnkObjectRecord {
  uint32_t kind;
  char a[64];
  char b[64];
} LnkObjectRecord;

/* Object list, net list and function list: a count, then that many records. */
typedef struct LnkObjectList {
  uint32_t count;
  LnkObjectRecord objects[1];
} LnkObjectList;

/* A net joins port portA of objectA with port portB of objectB (16 bytes). */
typedef struct LnkNetRecord {
  uint32_t objectA;
  uint32_t portA;
  uint32_t objectB;
  uint32_t portB;
} LnkNetRecord;

typedef struct LnkNetList {
  uint32_t count;
  LnkNetRecord nets[1];
} LnkNetList;

/* One object's slot in a network's run-time block (heap buffers are aligned to 4 bytes). */
typedef struct __attribute__((packed, aligned(4))) LnkObjectSlot {
  uint32_t functionId;  /* 0 for an object that is not a function */
  uint32_t stateHandle; /* 0 while the function holds no state */
  void* state;          /* the state's locked address */
} LnkObjectSlot;

/* The run-time block of a network; objectCount slots follow it. */
typedef struct LnkNetworkBlock {
  uint32_t objectsHandle;
  uint32_t netsHandle;
  uint32_t objectCount;
  uint32_t reserved;
} LnkNetworkBlock;

static inline LnkObjectSlot* LnkSlots(LnkNetworkBlock* block) { return (LnkObjectSlot*)(block + 1); }

/* A port (40 bytes). */
typedef struct LnkPortRecord {
  uint32_t type;
  uint32_t accepts;
  char name[32];
} LnkPortRecord;

typedef struct LnkPortList {
  uint32_t count;
  LnkPortRecord ports[1];
} LnkPortList;

/* Parameter of LNKCMD_SETNAMED (68 bytes). */
typedef struct LnkNamedValue {
  char name[64];
  uint32_t value;
} LnkNamedValue;

/* Parameter of LNKCMD_READ and LNKCMD_WRITE (12 bytes). */
typedef struct LnkControlValue {
  uint32_t port;
  uint32_t timeMs;
  uint32_t value;
} LnkControlValue;

/* Parameter of LNKCMD_TALK: room for requestedBytes of data follows the header. */
typedef struct LnkDataRequest {
  uint32_t requestedBytes;
  uint32_t returnedBytes;
  uint32_t timeMs;
} LnkDataRequest;

static inline uint8_t* LnkRequestData(LnkDataRequest* request) { return (uint8_t*)(request + 1); }

/* Every link function's entry. Block and object are 0 when the function is asked outside a
   network. */
typedef QAVLEN_Result (*LnkEntry)(uint16_t command, void* params, LnkNetworkBlock* block, uint32_t object);

QAVLEN_EXPORT QAVLEN_Result QAVLEN_OpenLNKServices(void);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_CloseLNKServices(void);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_CountLNKFunctions(uint32_t* count);
/* Writes the count and the module (a) and function (b) of each registered function into a
   list of `bytes` bytes; 101 when it cannot hold them all. */
QAVLEN_EXPORT QAVLEN_Result QAVLEN_ListLNKFunctions(LnkObjectList* list, uint32_t bytes);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_AddLNK(const char* module, const char* function, uint32_t* id);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_DelLNK(const char* module, const char* function);
/* Registers the functions of every plug-in library "SND*" of the folder, which must be an
   absolute path; it becomes the one folder plug-ins are loaded from. */
QAVLEN_EXPORT QAVLEN_Result QAVLEN_ScanLNKFolder(const char* folder);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_SendLNKFunc(const LnkObjectRecord* object, uint16_t command, void* params);

QAVLEN_EXPORT QAVLEN_Result QAVLEN_CreateLNKNetwork(const LnkObjectList* objects, const LnkNetList* nets,
                                                    uint32_t* network);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_DestroyLNKNetwork(uint32_t network);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_InitLNKNetwork(uint32_t network);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_ShutDownLNKNetwork(uint32_t network);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_SendLNKNetwork(uint16_t command, void* params, uint32_t network);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_SendLNKNetFunc(uint16_t command, void* params, uint32_t network, uint32_t object);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_TalkLNKNetFunc(uint16_t command, void* params, LnkNetworkBlock* block,
                                                  uint32_t object);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_FindLNKNet(LnkNetworkBlock* block, uint32_t nth, uint32_t object, uint32_t port,
                                              uint32_t* otherObject, uint32_t* otherPort);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_GetLNKPort(LnkNetworkBlock* block, uint32_t object, uint32_t port,
                                              LnkPortRecord* record);

#ifdef __cplusplus
}
#endif
