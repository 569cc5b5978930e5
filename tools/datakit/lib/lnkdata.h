// Data kit writers for what the audio library's link functions read: envelopes (.ENV),
// conversion tables (.TBL) and presets (.PRE), which the sound library holds as records, and
// network descriptions (.NET): the object and net lists that a caller hands to the library.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "datakit/lib/datakit.h"
#include "qavlen/qavlen.h"

namespace datakit {

struct EnvelopePointSpec {
  uint32_t input, output;  // 16.16
};

std::vector<uint8_t> EnvelopeRecord(const std::vector<EnvelopePointSpec>& points);
std::vector<uint8_t> TableRecord(const std::array<uint8_t, 256>& table);
std::vector<uint8_t> PresetRecord(uint32_t value);

// A network description: the object list, then the net list, each a u32 count and its records
// field by field in little-endian order ({u32 kind; char a[64]; char b[64]} and
// {u32 objectA, portA, objectB, portB}).
struct NetworkDescription {
  std::vector<LnkObjectRecord> objects;
  std::vector<LnkNetRecord> nets;
};
std::vector<uint8_t> NetworkFile(const NetworkDescription& network);
// Reads a network description; false with the reason when the bytes are not one (a count past
// the end, bytes left over, an unknown kind, a name without its terminator, a net naming an
// object that is not in the list).
bool ReadNetworkFile(const uint8_t* data, size_t size, NetworkDescription* network, std::string* error);
// The description in the library's interface form: an object list and a net list.
std::vector<uint8_t> ObjectListOf(const NetworkDescription& network);
std::vector<uint8_t> NetListOf(const NetworkDescription& network);

// The sound library's name as the sample network's resource objects give it.
extern const char* const kSampleLibraryName;
// The envelope, table and preset records of the sample world, by record name.
std::vector<std::pair<std::string, std::vector<uint8_t>>> ControlRecords();
// The sample control network: RPM drives a pulse oscillator through an envelope, and the
// pulses are handed round four outputs chosen by a second, jittered envelope.
NetworkDescription SampleNetwork();
// DATA/SOUNDS/control.net
fs::path SampleNetworkPath(const Layout& layout);

}  // namespace datakit
