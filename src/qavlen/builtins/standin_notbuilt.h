// NOT YET BUILT: the answer of a built-in link function whose family has not landed: its name
// and no ports, and 500 to every other command.
#pragma once

#include "qavlen/builtins/builtins.h"
#include "qavlen/builtins/protocol.h"

namespace qavlen {
inline QAVLEN_Result LnkNotBuilt(uint16_t command, void* params, const char* name) {
  QAVLEN_Result rc = QAVLEN_OK;
  if (LnkDescribe(command, params, name, nullptr, 0, &rc)) return rc;
  return QAVLEN_ERR_NET_UNKNOWN_COMMAND;
}
}  // namespace qavlen

#define QAVLEN_STANDIN(fn, name)                                              \
  QAVLEN_Result fn(uint16_t c, void* p, LnkNetworkBlock*, uint32_t) {         \
    return LnkNotBuilt(c, p, name);                                           \
  }
