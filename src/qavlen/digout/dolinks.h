// What digital output and the service thread call of the link networks.
#pragma once

#include <cstdint>

#include "qavlen/qavlen.h"

#ifndef LNKCMD_TICK
#define LNKCMD_TICK 5
#endif

extern "C" {
QAVLEN_EXPORT QAVLEN_Result QAVLEN_SendLNKNetwork(uint16_t command, void* params, uint32_t network);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_ShutDownLNKNetwork(uint32_t network);
QAVLEN_EXPORT QAVLEN_Result QAVLEN_DestroyLNKNetwork(uint32_t network);
}
