/* A plug-in library of wavesample sources that break the rules, for the driver's tests: one
   claims more bytes than it was asked for, one answers with no bytes at all. Both report
   22050 Hz 16-bit stereo and fill what they are asked for with 0x11. */
#include <string.h>

#include "qavlen/qavlen.h"

#define PLUGIN_EXPORT __attribute__((visibility("default")))

static QAVLEN_Result Source(uint16_t command, void* params, uint32_t extra, const char* name) {
  switch (command) {
    case LNKCMD_NAME:
      strcpy((char*)params, name);
      return 0;
    case LNKCMD_PORTCOUNT:
      *(uint32_t*)params = 1;
      return 0;
    case LNKCMD_PORTS: {
      LnkPortList* list = (LnkPortList*)params;
      list->count = 1;
      list->ports[0].type = LNKPORT_DATA_OUT | 1;
      list->ports[0].accepts = LNKPORT_DATA_IN;
      strcpy(list->ports[0].name, "Wavesample Data Plug");
      return 0;
    }
    case LNKCMD_INIT:
    case LNKCMD_SHUTDOWN:
    case LNKCMD_TICK:
    case LNKCMD_SETNAMED:
      return 0;
    case LNKCMD_GETFORMAT: {
      WaveFormat f = {1, 2, 22050, 88200, 4, 16, 0};
      memcpy(params, &f, sizeof f);
      return 0;
    }
    case LNKCMD_TALK: {
      LnkDataRequest* r = (LnkDataRequest*)params;
      memset(LnkRequestData(r), 0x11, r->requestedBytes);
      r->returnedBytes = extra == 0 ? 0 : r->requestedBytes + extra;
      return 0;
    }
    default:
      return QAVLEN_ERR_NET_UNKNOWN_COMMAND;
  }
}

PLUGIN_EXPORT QAVLEN_Result WildGreedy(uint16_t command, void* params, LnkNetworkBlock* block, uint32_t object) {
  (void)block;
  (void)object;
  return Source(command, params, 4096, "Greedy Source");
}

PLUGIN_EXPORT QAVLEN_Result WildEmpty(uint16_t command, void* params, LnkNetworkBlock* block, uint32_t object) {
  (void)block;
  (void)object;
  return Source(command, params, 0, "Empty Source");
}

PLUGIN_EXPORT QAVLEN_Result QAVLEN_Exports(uint16_t command, void* params, LnkNetworkBlock* block, uint32_t object) {
  static const char* const functions[2] = {"WildGreedy", "WildEmpty"};
  (void)block;
  (void)object;
  if (command == 1) {
    *(uint32_t*)params = 2;
    return 0;
  }
  if (command == 2) {
    LnkObjectList* list = (LnkObjectList*)params;
    list->count = 2;
    for (int i = 0; i < 2; ++i) {
      strcpy(list->objects[i].a, "SNDWILD.so");
      strcpy(list->objects[i].b, functions[i]);
    }
    return 0;
  }
  return QAVLEN_ERR_NET_UNKNOWN_COMMAND;
}
