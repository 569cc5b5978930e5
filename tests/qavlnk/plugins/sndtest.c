/* A plug-in library of link functions for the tests: its export table lists two functions,
   a constant 3.0 source and a function that answers nothing but its name. */
#include <string.h>

#include "plugin_exports.h"
#include "qavlen/qavlen.h"

/* Default visibility keeps these functions findable by name at run time even when the library is
   built with hidden symbols. */
#define PLUGIN_EXPORT __attribute__((visibility("default")))

PLUGIN_EXPORT QAVLEN_Result TestConstant(uint16_t command, void* params, LnkNetworkBlock* block, uint32_t object) {
  (void)block;
  (void)object;
  switch (command) {
    case LNKCMD_NAME:
      /* The copy is unbounded: params must have room for 14 bytes, terminator included. */
      strcpy((char*)params, "Test Constant");
      return 0;
    case LNKCMD_PORTCOUNT:
      *(uint32_t*)params = 1;
      return 0;
    case LNKCMD_PORTS: {
      LnkPortList* list = (LnkPortList*)params;
      list->count = 1;
      list->ports[0].type = LNKPORT_CONTROL_OUT;
      list->ports[0].accepts = LNKPORT_CONTROL_IN;
      strcpy(list->ports[0].name, "Control Output");
      return 0;
    }
    /* No state is kept between calls, so these succeed without touching params. */
    case LNKCMD_INIT:
    case LNKCMD_SHUTDOWN:
    case LNKCMD_TICK:
    case LNKCMD_SETNAMED:
      return 0;
    /* Only value is written; the record's other fields stay as the caller left them. With LNK_ONE
       at 65536 it reads 196608. */
    case LNKCMD_READ:
      ((LnkControlValue*)params)->value = 3 * LNK_ONE;
      return 0;
    default:
      return QAVLEN_ERR_NET_UNKNOWN_COMMAND;
  }
}

PLUGIN_EXPORT QAVLEN_Result TestNameOnly(uint16_t command, void* params, LnkNetworkBlock* block, uint32_t object) {
  (void)block;
  (void)object;
  /* Even LNKCMD_INIT and LNKCMD_PORTCOUNT are refused here, with params left untouched. */
  if (command != LNKCMD_NAME) return QAVLEN_ERR_NET_UNKNOWN_COMMAND;
  strcpy((char*)params, "Test Name Only");
  return 0;
}

PLUGIN_EXPORT QAVLEN_Result QAVLEN_Exports(uint16_t command, void* params, LnkNetworkBlock* block, uint32_t object) {
  /* Spelled exactly as the functions above; the count passed below must change with this list. */
  static const char* const functions[2] = {"TestConstant", "TestNameOnly"};
  (void)block;
  (void)object;
  return PluginExportTable(command, params, "SNDTEST.so", functions, 2);
}
