// Envelope, table and preset records, network descriptions, and the sample world's ones.
#include "datakit/lib/lnkdata.h"

#include <algorithm>
#include <cstring>

#include "datakit/lib/sounds.h"
#include "platform/bytes.h"

namespace datakit {
namespace {

// Builds the byte records of a small sound-control network and reads such a network back with
// checks. A description is a list of objects and a list of nets, and the nets refer to objects by
// their position in the list. NetworkFile writes both lists one after the other, and
// ReadNetworkFile accepts just that layout. SampleNetwork names the records that ControlRecords
// supplies, so the record names in the two must agree.
constexpr uint32_t kOne = LNK_ONE;
// A 4-byte kind and two 64-byte names, 132 bytes in all.
constexpr size_t kObjectBytes = 4 + 64 + 64;
constexpr size_t kNetBytes = 16;

// Writes all 64 bytes, the zeros after the text included, so that objects keep a fixed size.
void AppendName(std::vector<uint8_t>& out, const char (&name)[64]) { out.insert(out.end(), name, name + 64); }

// The record starts zeroed and at most 63 characters are copied, so each name keeps its
// terminator; longer text is cut.
LnkObjectRecord Object(uint32_t kind, const std::string& a, const std::string& b = "") {
  LnkObjectRecord o{};
  o.kind = kind;
  std::strncpy(o.a, a.c_str(), sizeof o.a - 1);
  std::strncpy(o.b, b.c_str(), sizeof o.b - 1);
  return o;
}
LnkObjectRecord Builtin(const std::string& tag) { return Object(LNKOBJ_FUNCTION, QAVLEN_LNK_INTERNAL, "QAVLEN_DOLNK_" + tag); }
LnkObjectRecord Record(uint32_t kind, const std::string& record) { return Object(kind, kSampleLibraryName, record); }

}  // namespace

const char* const kSampleLibraryName = "DATA\\demo.tzk";

// A point count, then an input and output pair for each point: three points take 4 + 3 x 8 = 28
// bytes.
std::vector<uint8_t> EnvelopeRecord(const std::vector<EnvelopePointSpec>& points) {
  std::vector<uint8_t> out;
  AppendLeU32(out, static_cast<uint32_t>(points.size()));
  for (const EnvelopePointSpec& p : points) {
    AppendLeU32(out, p.input);
    AppendLeU32(out, p.output);
  }
  return out;
}

std::vector<uint8_t> TableRecord(const std::array<uint8_t, 256>& table) {
  std::vector<uint8_t> out;
  AppendLeU32(out, 256);
  out.insert(out.end(), table.begin(), table.end());
  return out;
}

// Eight zero bytes come before the value, which makes the record 12 bytes long.
std::vector<uint8_t> PresetRecord(uint32_t value) {
  std::vector<uint8_t> out(8, 0);
  AppendLeU32(out, value);
  return out;
}

std::vector<uint8_t> ObjectListOf(const NetworkDescription& n) {
  std::vector<uint8_t> out;
  AppendLeU32(out, static_cast<uint32_t>(n.objects.size()));
  for (const LnkObjectRecord& o : n.objects) {
    AppendLeU32(out, o.kind);
    AppendName(out, o.a);
    AppendName(out, o.b);
  }
  return out;
}

std::vector<uint8_t> NetListOf(const NetworkDescription& n) {
  std::vector<uint8_t> out;
  AppendLeU32(out, static_cast<uint32_t>(n.nets.size()));
  for (const LnkNetRecord& r : n.nets)
    for (uint32_t v : {r.objectA, r.portA, r.objectB, r.portB}) AppendLeU32(out, v);
  return out;
}

// No padding lies between the lists. The sample network has 13 objects and 16 nets: 4 + 13 x 132 +
// 4 + 16 x 16 = 1980 bytes.
std::vector<uint8_t> NetworkFile(const NetworkDescription& n) {
  std::vector<uint8_t> out = ObjectListOf(n);
  std::vector<uint8_t> nets = NetListOf(n);
  out.insert(out.end(), nets.begin(), nets.end());
  return out;
}

// Fills a local description and moves it out only at the end, so a failure leaves the caller's
// network as it was.
bool ReadNetworkFile(const uint8_t* data, size_t size, NetworkDescription* network, std::string* error) {
  auto fail = [error](const std::string& why) {
    *error = why;
    return false;
  };
  NetworkDescription n;
  size_t at = 0;
  if (size < 4) return fail("no object count");
  const uint32_t objects = LeU32(data);
  at = 4;
  // Dividing the bytes left, rather than multiplying the count, keeps a huge count from
  // overflowing. With 136 bytes in all, (136 - 4) / 132 allows one object.
  if (objects > (size - at) / kObjectBytes) return fail("object count " + std::to_string(objects) + " past the end");
  for (uint32_t i = 0; i < objects; ++i, at += kObjectBytes) {
    LnkObjectRecord o{};
    o.kind = LeU32(data + at);
    std::memcpy(o.a, data + at + 4, 64);
    std::memcpy(o.b, data + at + 68, 64);
    if (o.kind > LNKOBJ_CONSTVALUE) return fail("object " + std::to_string(i) + ": unknown kind " + std::to_string(o.kind));
    // Both names must hold a zero within their 64 bytes, so that later code can read them as C
    // strings.
    if (!std::memchr(o.a, 0, 64) || !std::memchr(o.b, 0, 64))
      return fail("object " + std::to_string(i) + ": a name without its terminator");
    n.objects.push_back(o);
  }
  if (size - at < 4) return fail("no net count");
  const uint32_t nets = LeU32(data + at);
  at += 4;
  if (nets > (size - at) / kNetBytes) return fail("net count " + std::to_string(nets) + " past the end");
  for (uint32_t i = 0; i < nets; ++i, at += kNetBytes) {
    LnkNetRecord r{LeU32(data + at), LeU32(data + at + 4), LeU32(data + at + 8), LeU32(data + at + 12)};
    // Indices start at 0, so one equal to the object count is already outside.
    if (r.objectA >= objects || r.objectB >= objects)
      return fail("net " + std::to_string(i) + ": an object outside the list");
    n.nets.push_back(r);
  }
  // The lists must use up the data exactly; bytes left over are an error.
  if (at != size) return fail(std::to_string(size - at) + " bytes after the nets");
  *network = std::move(n);
  return true;
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> ControlRecords() {
  std::array<uint8_t, 256> curve{};
  for (int i = 0; i < 256; ++i) {
    // A soft clip: x - x^3 / 3 on the signed byte, scaled to reach the top at the ends.
    const int x = i - 128;
    // The ends map to themselves and the middle is lifted: x = -128 gives -128, x = 64 gives 64 x
    // 45056 / 32768 = 88, stored as 216, and x = 127 gives 127, stored as 255.
    const int y = x * (3 * 16384 - x * x) / (2 * 16384);
    curve[i] = static_cast<uint8_t>(std::clamp(128 + y, 0, 255));
  }
  // SELECT.ENV ends one below 4 * kOne, so its output divided by kOne gives 0 to 3, one value for
  // each of the four demux outputs that SampleNetwork joins.
  return {
      {"RPM.ENV", EnvelopeRecord({{0, 2 * kOne}, {1000 * kOne, 10 * kOne}, {3000 * kOne, 50 * kOne}})},
      {"SELECT.ENV", EnvelopeRecord({{0, 0}, {3000 * kOne, 4 * kOne - 1}})},
      {"CURVE.TBL", TableRecord(curve)},
      {"ONE.PRE", PresetRecord(kOne)},
      {"MODE2.PRE", PresetRecord(2 * kOne)},
      {"JITTER.PRE", PresetRecord(5 * kOne)},
  };
}

NetworkDescription SampleNetwork() {
  NetworkDescription n;
  // Returns the new object's index, which join needs for its nets. An object must therefore be
  // added before it can be joined, and the order of adding fixes the numbering.
  auto add = [&n](const LnkObjectRecord& o) {
    n.objects.push_back(o);
    return static_cast<uint32_t>(n.objects.size() - 1);
  };
  auto join = [&n](uint32_t a, uint32_t pa, uint32_t b, uint32_t pb) { n.nets.push_back({a, pa, b, pb}); };
  const uint32_t rpm = add(Object(LNKOBJ_NAMEDVALUE, "RPM"));
  const uint32_t rateShape = add(Record(LNKOBJ_RESOURCE, "RPM.ENV"));
  const uint32_t selectShape = add(Record(LNKOBJ_RESOURCE, "SELECT.ENV"));
  const uint32_t one = add(Record(LNKOBJ_CONSTVALUE, "ONE.PRE"));
  const uint32_t mode = add(Record(LNKOBJ_CONSTVALUE, "MODE2.PRE"));
  const uint32_t jitter = add(Record(LNKOBJ_CONSTVALUE, "JITTER.PRE"));
  const uint32_t rate = add(Builtin("CTRLENV"));
  const uint32_t pulse = add(Builtin("OSC"));
  const uint32_t random = add(Builtin("RANDOM"));
  const uint32_t select = add(Builtin("CTRLENV"));
  const uint32_t demux = add(Builtin("CTRLDEMUX"));
  const uint32_t any = add(Builtin("OR"));
  const uint32_t count = add(Builtin("DIST16"));
  // RPM feeds port 0 of both envelopes, and each gets its shape on port 1. The first drives the
  // pulse, while the second, also fed by the random object, selects the demux output.
  join(rpm, 0, rate, 0);
  join(rateShape, 0, rate, 1);
  join(rate, 5, pulse, 0);
  join(one, 0, pulse, 1);
  join(jitter, 0, random, 1);
  join(random, 2, select, 2);
  join(rpm, 0, select, 0);
  join(selectShape, 0, select, 1);
  join(mode, 0, select, 3);
  join(pulse, 3, demux, 0);
  join(select, 5, demux, 1);
  // Demux ports 3 to 6 go to inputs 0 to 3 of the OR, so a pulse reaches the counter whichever
  // output is selected.
  for (uint32_t i = 0; i < 4; ++i) join(demux, 3 + i, any, i);
  join(any, 8, count, 0);
  return n;
}

fs::path SampleNetworkPath(const Layout& layout) { return SoundFolder(layout) / "control.net"; }

}  // namespace datakit
