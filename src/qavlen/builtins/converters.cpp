// The audio converters VOL, PITCH and NLA: each answers a pull from downstream by pulling from
// its source and transforming the sample bytes by a control value. None changes the format.
#include <algorithm>

#include "platform/bytes.h"
#include "qavlen/builtins/builtins.h"
#include "qavlen/builtins/protocol.h"
#include "qavlen/builtins/resources.h"

namespace qavlen {
namespace {

constexpr PortSpec kVolPorts[3] = {
    {257, 128, "Wavesample Data Socket"}, {5, 2, "Volume Control Socket"}, {129, 256, "Wavesample Data Plug"}};
constexpr PortSpec kPitchPorts[3] = {
    {257, 128, "Wavesample Data Socket"}, {5, 2, "Pitch Control Socket"}, {129, 256, "Wavesample Data Plug"}};
constexpr PortSpec kNlaPorts[4] = {{257, 128, "Wavesample Data Socket"},
                                   {65537, 32768, "Conversion Table Socket"},
                                   {5, 2, "Non-Linearity Control Socket"},
                                   {129, 256, "Wavesample Data Plug"}};

enum class Kind { Vol, Pitch, Nla };

// What the three share: the data source, the control input, the plug and the source's format.
struct Converter {
  uint32_t sourceObject, sourcePort;
  LnkInput control;
  uint32_t plugObject, plugPort;
  WaveFormat format;
};

struct VolState {
  Converter c;  // control: the volume (16.16)
};

struct PitchState {
  Converter c;      // control: the pitch ratio (16.16)
  // 16.16 position of the next output in the next input, in frames; below 0 (at a pitch under
  // 1) it lies between the last two frames already read.
  int64_t phase;
  uint32_t previous[2];  // the last frame read, per channel
  uint32_t earlier[2];   // the frame before it
  LnkPullRequest pull;
};

struct NlaState {
  Converter c;  // control: the amount (16.16)
  uint32_t tableObject, tablePort;
  uint8_t table[kLnkTableEntries];
};

struct Layout {
  const char* name;
  const PortSpec* ports;
  uint32_t count;
  uint32_t control;  // the control input's port; the plug is the last port
  uint32_t bytes;    // the state's size
};

const Layout& LayoutOf(Kind k) {
  static const Layout layouts[3] = {
      {"Digital Audio Volume Converter", kVolPorts, 3, 1, sizeof(VolState)},
      {"Digital Audio Pitch Converter", kPitchPorts, 3, 1, sizeof(PitchState)},
      {"Digital Audio Non-Linear Amplifier", kNlaPorts, 4, 2, sizeof(NlaState)},
  };
  return layouts[static_cast<int>(k)];
}

QAVLEN_Result LoadTable(const LnkObjectRecord& table, NlaState* s) {
  return LnkReadResource(table, QAVLEN_MEM_VARIABLE,
                         [s](const uint8_t* data, uint32_t size) { return LnkParseTable(data, size, s->table); });
}

QAVLEN_Result Init(Kind k, LnkNetworkBlock* block, uint32_t object, void* at) {
  const Layout& l = LayoutOf(k);
  // Every state starts with the shared part.
  auto* c = static_cast<Converter*>(at);
  LnkObjectRecord table{};
  QAVLEN_Result rc =
      LnkResolveFunctionPort(block, object, 0, true, LNKPORT_DATA_IN, &c->sourceObject, &c->sourcePort);
  if (!rc && k == Kind::Nla) {
    auto* n = static_cast<NlaState*>(at);
    rc = LnkResolveResource(block, object, 1, &table, &n->tableObject, &n->tablePort);
  }
  if (!rc)
    rc = LnkResolveInput(block, object, l.control, true, InputFrom::Function | InputFrom::Named, &c->control);
  if (!rc) rc = LnkResolveFunctionPort(block, object, l.count - 1, true, LNKPORT_DATA_OUT, &c->plugObject, &c->plugPort);
  if (!rc) rc = QAVLEN_TalkLNKNetFunc(LNKCMD_GETFORMAT, &c->format, block, c->sourceObject);
  switch (k) {
    case Kind::Vol:
      // A named volume plays at unity gain until it is first set.
      c->control.value = LNK_ONE;
      break;
    case Kind::Pitch: {
      auto* p = static_cast<PitchState*>(at);
      c->control.value = LNK_ONE;
      p->phase = 0;
      p->previous[0] = p->previous[1] = p->earlier[0] = p->earlier[1] = c->format.bitsPerSample == 8 ? 128 : 0;
      break;
    }
    case Kind::Nla:
      if (!rc) rc = LoadTable(table, static_cast<NlaState*>(at));
      c->control.value = 0;
      break;
  }
  return rc;
}

// Reads a function-driven control, then pulls the source into the caller's own request and
// leaves the conversion to happen in place: held to the caller's area, where a request larger
// than the function's own 1024 bytes ran past them. Returns the bytes the source gave.
QAVLEN_Result PullInPlace(LnkNetworkBlock* block, Converter* c, LnkDataRequest* r, uint32_t* bytes) {
  *bytes = 0;
  if (QAVLEN_Result rc = LnkReadInput(block, &c->control, r->timeMs)) return rc;
  r->returnedBytes = 0;
  if (QAVLEN_Result rc = QAVLEN_TalkLNKNetFunc(LNKCMD_TALK, r, block, c->sourceObject)) {
    r->returnedBytes = 0;
    return rc;
  }
  // Held to the request: a source answering more than was asked for is clamped.
  *bytes = std::min(r->returnedBytes, r->requestedBytes);
  r->returnedBytes = *bytes;
  return QAVLEN_OK;
}

QAVLEN_Result TalkVol(LnkNetworkBlock* block, VolState* s, LnkDataRequest* r) {
  uint32_t n = 0;
  if (QAVLEN_Result rc = PullInPlace(block, &s->c, r, &n)) return rc;
  const int64_t volume = s->c.control.value;
  uint8_t* d = LnkRequestData(r);
  if (s->c.format.bitsPerSample == 8) {
    for (uint32_t i = 0; i < n; ++i) {
      const int64_t v = std::clamp<int64_t>(((int64_t{d[i]} - 128) * volume) >> 16, -128, 127);
      d[i] = static_cast<uint8_t>(v + 128);
    }
  } else if (s->c.format.bitsPerSample == 16) {
    for (uint32_t i = 0; i + 1 < n; i += 2) {
      const int64_t v = std::clamp<int64_t>((int64_t{LeI16(d + i)} * volume) >> 16, -32768, 32767);
      PutLeU16(d + i, static_cast<uint16_t>(v));
    }
  } else {
    r->returnedBytes = 0;
  }
  return QAVLEN_OK;
}

// Moves x towards y by the fraction a (16.16) of their distance.
inline uint32_t Bend(uint32_t x, uint32_t y, uint64_t a) {
  if (x < y) return (x + static_cast<uint32_t>(((y - x) * a) >> 16)) & 0xFF;
  if (x > y) return (x - static_cast<uint32_t>(((x - y) * a) >> 16)) & 0xFF;
  return x;
}

QAVLEN_Result TalkNla(LnkNetworkBlock* block, NlaState* s, LnkDataRequest* r) {
  uint32_t n = 0;
  if (QAVLEN_Result rc = PullInPlace(block, &s->c, r, &n)) return rc;
  const uint64_t a = s->c.control.value;
  if (a == 0) return QAVLEN_OK;
  uint8_t* d = LnkRequestData(r);
  if (s->c.format.bitsPerSample == 8) {
    for (uint32_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>(Bend(d[i], s->table[d[i]], a));
  } else if (s->c.format.bitsPerSample == 16) {
    // The table acts on the high byte of each sample, taken as unsigned.
    for (uint32_t i = 1; i < n; i += 2) {
      const uint32_t h = (d[i] + 128u) & 0xFF;
      d[i] = static_cast<uint8_t>((Bend(h, s->table[h], a) + 128u) & 0xFF);
    }
  } else {
    r->returnedBytes = 0;
  }
  return QAVLEN_OK;
}

// One channel's value of a frame: unsigned bytes for 8-bit data, signed for 16-bit.
inline int64_t SampleAt(const uint8_t* frame, bool wide, uint32_t channel) {
  return wide ? int64_t{LeI16(frame + 2 * channel)} : int64_t{frame[channel]};
}

// A frame already read (kept as the sample's bits): -1 the last, -2 the one before.
inline int64_t Kept(const PitchState* s, bool wide, int64_t index, uint32_t channel) {
  const uint32_t v = index == -1 ? s->previous[channel] : s->earlier[channel];
  return wide ? int64_t{static_cast<int16_t>(v)} : int64_t{v};
}

// Resamples `frames` input frames into `out` (room for `room` frames); returns the frames
// written. An output at position x (16.16) lies between input frames floor(x) - 1 and floor(x).
uint32_t Resample(PitchState* s, const uint8_t* in, uint32_t frames, uint8_t* out, uint32_t room) {
  const bool wide = s->c.format.bitsPerSample == 16;
  const uint32_t channels = s->c.format.channels;
  const uint32_t fs = channels * (wide ? 2 : 1);
  const int64_t pitch = s->c.control.value;
  int64_t phase = s->phase;
  uint32_t written = 0;
  auto at = [&](int64_t k, uint32_t ch) { return k < 0 ? Kept(s, wide, k, ch) : SampleAt(in + k * fs, wide, ch); };
  while ((phase >> 16) < int64_t{frames} && written < room) {
    const int64_t k = phase >> 16;
    const int64_t f = phase & 0xFFFF;
    for (uint32_t ch = 0; ch < channels; ++ch) {
      const int64_t a = at(k - 1, ch), b = at(k, ch);
      const int64_t v = (a * (65536 - f) + b * f) >> 16;
      if (wide) PutLeU16(out + written * fs + 2 * ch, static_cast<uint16_t>(v));
      else out[written * fs + ch] = static_cast<uint8_t>(v);
    }
    ++written;
    phase += pitch;
  }
  const uint32_t mask = wide ? 0xFFFF : 0xFF;
  for (uint32_t ch = 0; ch < channels && frames > 0; ++ch) {
    const int64_t before = at(int64_t{frames} - 2, ch);
    s->earlier[ch] = static_cast<uint32_t>(before) & mask;
    s->previous[ch] = static_cast<uint32_t>(SampleAt(in + (frames - 1) * fs, wide, ch)) & mask;
  }
  s->phase = phase - (int64_t{frames} << 16);
  return written;
}

// Mended: the input read for a request was an estimate (the pitch times the request, held to
// what the room allowed) that at many pitches came up a frame short, so the converter answered
// a frame short and the mixer downstream filled the frame with silence: a click every few
// tens or hundreds of milliseconds in a propeller loop. The input read now is exactly what
// the request's frames consume (at a pitch under 1 the last output may lie before the end of
// what was read: the two frames kept serve it), so a source that does not run dry fills every
// request.
QAVLEN_Result TalkPitch(LnkNetworkBlock* block, PitchState* s, LnkDataRequest* r) {
  if (QAVLEN_Result rc = LnkReadInput(block, &s->c.control, r->timeMs)) return rc;
  r->returnedBytes = 0;
  const WaveFormat& f = s->c.format;
  const bool wide = f.bitsPerSample == 16;
  if ((f.bitsPerSample != 8 && !wide) || (f.channels != 1 && f.channels != 2)) return QAVLEN_OK;
  const uint32_t fs = f.channels * (wide ? 2u : 1u);
  const int64_t pitch = s->c.control.value;
  const uint32_t room = r->requestedBytes / fs;
  if (pitch == 0 || room == 0) return QAVLEN_ERR_NET_OUT_OF_DATA;
  // Read in pieces of the function's own 1024-byte request (the input of a larger pitch or
  // request ran past both), each no more than the outputs still wanted consume.
  const uint32_t pieceFrames = kLnkPullBytes / fs;
  uint8_t* out = LnkRequestData(r);
  uint32_t written = 0;
  while (written < room) {
    // The last output still wanted lies between frames floor(x) - 1 and floor(x).
    const int64_t last = s->phase + int64_t{room - written - 1} * pitch;
    const int64_t needed = (last >> 16) + 1;
    if (needed <= 0) {  // served by the frames kept
      written += Resample(s, nullptr, 0, out + written * fs, room - written);
      continue;
    }
    const uint32_t piece = static_cast<uint32_t>(std::min<int64_t>(needed, pieceFrames)) * fs;
    s->pull.request = LnkDataRequest{piece, 0, r->timeMs};
    if (QAVLEN_Result rc = QAVLEN_TalkLNKNetFunc(LNKCMD_TALK, &s->pull, block, s->c.sourceObject)) {
      if (written && rc == QAVLEN_ERR_NET_OUT_OF_DATA) break;
      r->returnedBytes = written * fs;
      return rc;
    }
    const uint32_t got = std::min(s->pull.request.returnedBytes, piece);
    const uint32_t frames = got / fs;
    if (frames == 0) {
      if (written) break;
      return QAVLEN_ERR_NET_OUT_OF_DATA;
    }
    written += Resample(s, s->pull.data, frames, out + written * fs, room - written);
    if (got < piece) break;
  }
  r->returnedBytes = written * fs;
  return QAVLEN_OK;
}

QAVLEN_Result Entry(Kind k, uint16_t command, void* params, LnkNetworkBlock* block, uint32_t object) {
  const Layout& l = LayoutOf(k);
  QAVLEN_Result rc = QAVLEN_OK;
  if (LnkDescribe(command, params, l.name, l.ports, l.count, &rc)) return rc;
  auto* c = LnkStateOf<Converter>(block, object);
  switch (command) {
    case LNKCMD_INIT:
      return LnkInitState(block, object, l.bytes, [&](void* at) { return Init(k, block, object, at); });
    case LNKCMD_SHUTDOWN:
      return LnkFreeFunctionState(block, object);
    case LNKCMD_TICK:
    case LNKCMD_SETLOOPMODE:
    case LNKCMD_SETLOOPING:
      return QAVLEN_OK;
    case LNKCMD_SETNAMED:
      if (!c) return QAVLEN_ERR_NET_NOT_INITIALISED;
      LnkSetNamed(&c->control, 1, static_cast<const LnkNamedValue*>(params));
      return QAVLEN_OK;
    case LNKCMD_WRITE: {
      if (!c) return QAVLEN_ERR_NET_NOT_INITIALISED;
      auto* v = static_cast<LnkControlValue*>(params);
      if (!v) return QAVLEN_ERR_INVALID_ARGUMENT;
      if (v->port != l.control) return QAVLEN_ERR_NET_BAD_PORT;
      c->control.value = v->value;
      return QAVLEN_OK;
    }
    case LNKCMD_GETFORMAT:
      if (!c) return QAVLEN_ERR_NET_NOT_INITIALISED;
      if (!params) return QAVLEN_ERR_INVALID_ARGUMENT;
      *static_cast<WaveFormat*>(params) = c->format;
      return QAVLEN_OK;
    case LNKCMD_TALK: {
      if (!c) return QAVLEN_ERR_NET_NOT_INITIALISED;
      auto* r = static_cast<LnkDataRequest*>(params);
      if (!r) return QAVLEN_ERR_INVALID_ARGUMENT;
      switch (k) {
        case Kind::Vol:
          return TalkVol(block, reinterpret_cast<VolState*>(c), r);
        case Kind::Pitch:
          return TalkPitch(block, reinterpret_cast<PitchState*>(c), r);
        case Kind::Nla:
          return TalkNla(block, reinterpret_cast<NlaState*>(c), r);
      }
      return QAVLEN_ERR_NET_UNKNOWN_COMMAND;
    }
    default:
      return QAVLEN_ERR_NET_UNKNOWN_COMMAND;
  }
}

}  // namespace

QAVLEN_Result LnkVol(uint16_t c, void* p, LnkNetworkBlock* b, uint32_t o) { return Entry(Kind::Vol, c, p, b, o); }
QAVLEN_Result LnkPitch(uint16_t c, void* p, LnkNetworkBlock* b, uint32_t o) { return Entry(Kind::Pitch, c, p, b, o); }
QAVLEN_Result LnkNla(uint16_t c, void* p, LnkNetworkBlock* b, uint32_t o) { return Entry(Kind::Nla, c, p, b, o); }

}  // namespace qavlen
