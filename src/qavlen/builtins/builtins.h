// The sixteen built-in link functions of the module QAVLEN_LNK_INTERNAL, in the order the
// directory registers them. Private to the library.
#pragma once

#include <array>

#include "qavlen/qavlen.h"

namespace qavlen {

// Pairs a link function's name with its entry point, so that the built-ins can be handled as one
// table. The sixteen functions declared below share one signature: a command, its parameters, the
// network block and the object number. What the untyped parameter points to depends on the
// command.
struct BuiltinFunction {
  const char* function;
  LnkEntry entry;
};

// The size is part of the type: adding a built-in means raising it here as well as declaring the
// function, and a table left one initialiser short would end in an entry of null pointers.
const std::array<BuiltinFunction, 16>& Builtins();

QAVLEN_Result LnkSingleServe(uint16_t, void*, LnkNetworkBlock*, uint32_t);
QAVLEN_Result LnkMultiServe(uint16_t, void*, LnkNetworkBlock*, uint32_t);
QAVLEN_Result LnkDrive(uint16_t, void*, LnkNetworkBlock*, uint32_t);
QAVLEN_Result LnkPitch(uint16_t, void*, LnkNetworkBlock*, uint32_t);
QAVLEN_Result LnkVol(uint16_t, void*, LnkNetworkBlock*, uint32_t);
QAVLEN_Result LnkOsc(uint16_t, void*, LnkNetworkBlock*, uint32_t);
QAVLEN_Result LnkMix(uint16_t, void*, LnkNetworkBlock*, uint32_t);
QAVLEN_Result LnkDist16(uint16_t, void*, LnkNetworkBlock*, uint32_t);
QAVLEN_Result LnkCtrlEnv(uint16_t, void*, LnkNetworkBlock*, uint32_t);
QAVLEN_Result LnkDataMux(uint16_t, void*, LnkNetworkBlock*, uint32_t);
QAVLEN_Result LnkCtrlDemux(uint16_t, void*, LnkNetworkBlock*, uint32_t);
QAVLEN_Result LnkNla(uint16_t, void*, LnkNetworkBlock*, uint32_t);
QAVLEN_Result LnkAnd(uint16_t, void*, LnkNetworkBlock*, uint32_t);
QAVLEN_Result LnkOr(uint16_t, void*, LnkNetworkBlock*, uint32_t);
QAVLEN_Result LnkNot(uint16_t, void*, LnkNetworkBlock*, uint32_t);
QAVLEN_Result LnkRandom(uint16_t, void*, LnkNetworkBlock*, uint32_t);

}  // namespace qavlen
