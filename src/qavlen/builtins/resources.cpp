// Readers of the envelope, conversion-table and preset records.
#include "qavlen/builtins/resources.h"

#include <cstring>

#include "platform/bytes.h"

namespace qavlen {

QAVLEN_Result LnkParseEnvelope(const uint8_t* data, uint32_t size, LnkEnvelope* envelope) {
  if (!data || size < 4) return QAVLEN_ERR_NET_INCOMPATIBLE;
  const uint32_t count = LeU32(data);
  // Held to the points an envelope holds: more than 8 ran past the state, and none left the
  // look-up nothing to answer.
  if (count == 0 || count > kLnkEnvelopePoints) return QAVLEN_ERR_NET_INCOMPATIBLE;
  if (size - 4 < count * 8) return QAVLEN_ERR_NET_INCOMPATIBLE;
  LnkEnvelope e{};
  e.pointCount = count;
  for (uint32_t i = 0; i < count; ++i) {
    e.points[i].input = LeU32(data + 4 + 8 * i);
    e.points[i].output = LeU32(data + 8 + 8 * i);
  }
  *envelope = e;
  return QAVLEN_OK;
}

QAVLEN_Result LnkParseTable(const uint8_t* data, uint32_t size, uint8_t table[kLnkTableEntries]) {
  // Held to the record's size: a short record was copied past its end.
  if (!data || size < 4 + kLnkTableEntries) return QAVLEN_ERR_NET_INCOMPATIBLE;
  if (LeU32(data) != kLnkTableEntries) return QAVLEN_ERR_NET_INCOMPATIBLE;
  std::memcpy(table, data + 4, kLnkTableEntries);
  return QAVLEN_OK;
}

QAVLEN_Result LnkParsePreset(const uint8_t* data, uint32_t size, uint32_t* value) {
  // Held to the buffer's size: a record shorter than 12 bytes was read past its end.
  if (!data || size < 12) return QAVLEN_ERR_NET_INCOMPATIBLE;
  *value = LeU32(data + 8);
  return QAVLEN_OK;
}

}  // namespace qavlen
