// Fuzz target: the records the link functions read and network descriptions. The first byte
// picks the reader: 0 an envelope (also run through an envelope generator at several inputs),
// 1 a conversion table, 2 a preset (also as the constant of a control input), 3 a network
// description (created in the library, its ports asked for, and destroyed).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "datakit/lib/lnkdata.h"
#include "qavlen/builtins/resources.h"
#include "qavlen/qavlen.h"

namespace {

LnkObjectRecord Object(uint32_t kind, const char* a, const char* b = "") {
  LnkObjectRecord o{};
  o.kind = kind;
  std::strncpy(o.a, a, sizeof o.a - 1);
  std::strncpy(o.b, b, sizeof o.b - 1);
  return o;
}

// The input as the named buffer FUZZ.REC for the functions to read.
bool PutRecord(const uint8_t* data, size_t size) {
  NamePair pair{};
  std::strcpy(pair.file, "FUZZ.REC");
  uint32_t handle = 0;
  if (QAVLEN_GetMEMHandle(&pair, &handle) == QAVLEN_OK) QAVLEN_FreeMEMBuffer(nullptr, handle);
  if (size == 0 || QAVLEN_AllocMEMBuffer(&pair, QAVLEN_MEM_VARIABLE, uint32_t(size), nullptr, &handle)) return false;
  void* at = nullptr;
  if (QAVLEN_LockMEMBuffer(nullptr, handle, QAVLEN_LOCK_WRITE, &at)) return false;
  std::memcpy(at, data, size);
  QAVLEN_UnlockMEMBuffer(nullptr, handle, QAVLEN_LOCK_WRITE);
  return true;
}

uint32_t Create(const datakit::NetworkDescription& n) {
  const std::vector<uint8_t> objects = datakit::ObjectListOf(n), nets = datakit::NetListOf(n);
  uint32_t network = 0;
  if (QAVLEN_CreateLNKNetwork(reinterpret_cast<const LnkObjectList*>(objects.data()),
                              reinterpret_cast<const LnkNetList*>(nets.data()), &network))
    return 0;
  return network;
}

// An envelope generator on the record, with a named input, random, mode and smoothing; or an
// AND whose first input is the record as a constant.
void RunRecord(bool envelope) {
  datakit::NetworkDescription n;
  n.objects = {Object(LNKOBJ_FUNCTION, QAVLEN_LNK_INTERNAL, envelope ? "QAVLEN_DOLNK_CTRLENV" : "QAVLEN_DOLNK_AND"),
               Object(LNKOBJ_FUNCTION, QAVLEN_LNK_INTERNAL, "QAVLEN_DOLNK_DIST16"),
               Object(envelope ? LNKOBJ_RESOURCE : LNKOBJ_CONSTVALUE, "FUZZ.REC"), Object(LNKOBJ_NAMEDVALUE, "X"),
               Object(LNKOBJ_NAMEDVALUE, "R"), Object(LNKOBJ_NAMEDVALUE, "M"), Object(LNKOBJ_NAMEDVALUE, "S")};
  if (envelope)
    n.nets = {{0, 5, 1, 0}, {3, 0, 0, 0}, {2, 0, 0, 1}, {4, 0, 0, 2}, {5, 0, 0, 3}, {6, 0, 0, 4}};
  else
    n.nets = {{0, 8, 1, 0}, {2, 0, 0, 0}};
  const uint32_t network = Create(n);
  if (!network) return;
  if (QAVLEN_InitLNKNetwork(network) == QAVLEN_OK) {
    const uint32_t inputs[][4] = {{0, 0, 0, 0},
                                  {0x8000, 50 << 16, 2 << 16, 0},
                                  {0xFFFFFFFF, 127 << 16, 4 << 16, 0x100},
                                  {7 << 16, 0xFFFFFFFF, 3 << 16, 0xFFFFFFFF}};
    uint32_t t = 1;
    for (const auto& in : inputs) {
      const char* names[] = {"X", "R", "M", "S"};
      for (int i = 0; i < 4; ++i) {
        LnkNamedValue v{};
        std::strcpy(v.name, names[i]);
        v.value = in[i];
        QAVLEN_SendLNKNetwork(LNKCMD_SETNAMED, &v, network);
      }
      for (int k = 0; k < 3; ++k) {
        LnkControlValue v{envelope ? 5u : 8u, t++, 0};
        QAVLEN_SendLNKNetFunc(LNKCMD_READ, &v, network, 0);
      }
    }
  }
  QAVLEN_ShutDownLNKNetwork(network);
  QAVLEN_DestroyLNKNetwork(network);
}

void RunNetwork(const uint8_t* data, size_t size) {
  datakit::NetworkDescription n;
  std::string error;
  if (!datakit::ReadNetworkFile(data, size, &n, &error)) return;
  const uint32_t network = Create(n);
  if (!network) return;
  void* at = nullptr;
  if (QAVLEN_LockMEMBuffer(nullptr, network, QAVLEN_LOCK_SHARED, &at) == QAVLEN_OK) {
    auto* block = static_cast<LnkNetworkBlock*>(at);
    for (const LnkNetRecord& r : n.nets) {
      LnkPortRecord record{};
      uint32_t far = 0, port = 0;
      QAVLEN_GetLNKPort(block, r.objectA, r.portA, &record);
      QAVLEN_FindLNKNet(block, 1, r.objectB, r.portB, &far, &port);
    }
    QAVLEN_UnlockMEMBuffer(nullptr, network, QAVLEN_LOCK_SHARED);
  }
  QAVLEN_DestroyLNKNetwork(network);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool opened = QAVLEN_SetPref(101, 1u << 20) == QAVLEN_OK && QAVLEN_SetPref(102, 1u << 20) == QAVLEN_OK &&
                       QAVLEN_OpenMEMServices() == QAVLEN_OK && QAVLEN_OpenLNKServices() == QAVLEN_OK;
  if (!opened || size < 1 || size > (1u << 16)) return 0;
  const uint8_t* body = data + 1;
  const uint32_t bytes = static_cast<uint32_t>(size - 1);
  switch (data[0] % 4) {
    case 0: {
      qavlen::LnkEnvelope e{};
      qavlen::LnkParseEnvelope(body, bytes, &e);
      if (PutRecord(body, bytes)) RunRecord(true);
      break;
    }
    case 1: {
      uint8_t table[qavlen::kLnkTableEntries];
      qavlen::LnkParseTable(body, bytes, table);
      break;
    }
    case 2: {
      uint32_t value = 0;
      qavlen::LnkParsePreset(body, bytes, &value);
      if (PutRecord(body, bytes)) RunRecord(false);
      break;
    }
    default:
      RunNetwork(body, bytes);
  }
  return 0;
}
