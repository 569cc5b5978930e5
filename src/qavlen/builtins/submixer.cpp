// The submixer MIX: averages two to eight wavesample sources of one format.
#include <algorithm>
#include <cstring>

#include "platform/bytes.h"
#include "qavlen/builtins/builtins.h"
#include "qavlen/builtins/protocol.h"

namespace qavlen {
namespace {

// Mixes by pulling: a LNKCMD_TALK to LnkMix asks the functions on the joined channels for the same
// stretch of data and puts the averaged samples into the caller's request. LNKCMD_INIT must come
// first, since it finds the joined channels and settles the one format that Talk and MixPiece work
// in. Talk splits a request into pieces that fit the pull buffers in MixState and pads channels
// that run dry with silence, so that MixPiece can read every joined channel in full.
constexpr uint32_t kChannels = 8;

// Init resolves ports by their place here: indexes 0 to 7 are the channels, so Channel 1 is port
// 0, and index kChannels is the output.
constexpr PortSpec kMixPorts[kChannels + 1] = {
    {256, 128, "Channel 1 Wavesample Socket"}, {256, 128, "Channel 2 Wavesample Socket"},
    {256, 128, "Channel 3 Wavesample Socket"}, {256, 128, "Channel 4 Wavesample Socket"},
    {256, 128, "Channel 5 Wavesample Socket"}, {256, 128, "Channel 6 Wavesample Socket"},
    {256, 128, "Channel 7 Wavesample Socket"}, {256, 128, "Channel 8 Wavesample Socket"},
    {128, 256, "Mixer Wavesample Output"}};

struct MixState {
  uint32_t channelObject[kChannels], channelPort[kChannels], channelJoined[kChannels];
  // One buffer per channel, because MixPiece reads the same offset of all joined channels after
  // the whole round of pulls.
  LnkPullRequest pulls[kChannels];
  uint32_t plugObject, plugPort;
  uint32_t joinedCount;
  WaveFormat format;
};

QAVLEN_Result Init(LnkNetworkBlock* block, uint32_t object, MixState* s) {
  QAVLEN_Result rc = QAVLEN_OK;
  for (uint32_t ch = 0; ch < kChannels && !rc; ++ch) {
    rc = LnkResolveFunctionPort(block, object, ch, false, LNKPORT_DATA_IN, &s->channelObject[ch],
                                &s->channelPort[ch]);
    s->channelJoined[ch] = s->channelObject[ch] != LNK_UNCONNECTED;
    // Counts up from the value already in the state, so the state must come in zeroed.
    s->joinedCount += s->channelJoined[ch];
  }
  if (!rc) rc = LnkResolveFunctionPort(block, object, kChannels, true, LNKPORT_DATA_OUT, &s->plugObject, &s->plugPort);
  if (!rc && s->joinedCount < 2) rc = QAVLEN_ERR_NET_REQUIRED_PORT;
  bool first = true;
  for (uint32_t ch = 0; ch < kChannels && !rc; ++ch) {
    if (!s->channelJoined[ch]) continue;
    WaveFormat f{};
    rc = QAVLEN_TalkLNKNetFunc(LNKCMD_GETFORMAT, &f, block, s->channelObject[ch]);
    if (rc) break;
    // The first joined channel sets the format of the mix; a later one with another channel count
    // or sample size ends the loop with an error.
    if (first) s->format = f;
    else if (f.channels != s->format.channels || f.bitsPerSample != s->format.bitsPerSample)
      rc = QAVLEN_ERR_NET_INCOMPATIBLE;
    first = false;
  }
  return rc;
}

// Sums one piece of every joined channel into `out`, divided by the joined count.
void MixPiece(const MixState* s, uint32_t bytes, uint8_t* out) {
  // Init refuses fewer than two joined channels, so this divisor is not zero. Ended channels still
  // count, which keeps the level of the others steady when one stops.
  const int32_t count = static_cast<int32_t>(s->joinedCount);
  if (s->format.bitsPerSample == 8) {
    for (uint32_t i = 0; i < bytes; ++i) {
      int32_t sum = 0;
      for (uint32_t ch = 0; ch < kChannels; ++ch)
        if (s->channelJoined[ch]) sum += int32_t{s->pulls[ch].data[i]} - 128;
      // 8-bit samples are centred on 128, so signed offsets are summed: 228 and 128 give 100 + 0,
      // halved to 50 and stored as 178. An average stays within the range of its inputs, so the
      // cast loses nothing.
      out[i] = static_cast<uint8_t>(sum / count + 128);
    }
    return;
  }
  for (uint32_t i = 0; i + 1 < bytes; i += 2) {
    int32_t sum = 0;
    for (uint32_t ch = 0; ch < kChannels; ++ch)
      if (s->channelJoined[ch]) sum += LeI16(s->pulls[ch].data + i);
    PutLeU16(out + i, static_cast<uint16_t>(sum / count));
  }
  // An odd byte count leaves half a 16-bit sample at the end, which the loop skips.
  if (bytes & 1) out[bytes - 1] = 0;
}

QAVLEN_Result Talk(LnkNetworkBlock* block, MixState* s, LnkDataRequest* r) {
  // Cleared first so that every early return reports no bytes, even when earlier pieces were
  // already written to the output.
  r->returnedBytes = 0;
  if (s->format.bitsPerSample != 8 && s->format.bitsPerSample != 16) return QAVLEN_OK;
  const uint8_t silence = LnkSilenceByte(s->format);
  // Held to the channels' own 1024-byte requests: a larger request is mixed in pieces (it ran
  // past them). A channel that ends or comes up short in one piece stays silent for the rest.
  bool ended[kChannels];
  bool active = false;
  // Unjoined channels start as ended, so the all_of test below waits for the joined ones alone.
  // The flags last for one request; the next request asks every joined channel again.
  for (uint32_t ch = 0; ch < kChannels; ++ch) ended[ch] = !s->channelJoined[ch];
  uint8_t* out = LnkRequestData(r);
  const uint32_t total = r->requestedBytes;
  for (uint32_t offset = 0; offset < total;) {
    // A request of 2500 bytes becomes pieces of 1024, 1024 and 452.
    const uint32_t piece = std::min(total - offset, kLnkPullBytes);
    for (uint32_t ch = 0; ch < kChannels; ++ch) {
      if (!s->channelJoined[ch]) continue;
      LnkPullRequest& p = s->pulls[ch];
      // Clears what the previous piece left, since MixPiece also reads the channels that have
      // ended.
      std::memset(p.data, silence, piece);
      if (ended[ch]) continue;
      p.request = LnkDataRequest{piece, 0, r->timeMs};
      const QAVLEN_Result rc = QAVLEN_TalkLNKNetFunc(LNKCMD_TALK, &p, block, s->channelObject[ch]);
      if (rc == QAVLEN_ERR_NET_OUT_OF_DATA) {
        ended[ch] = true;
        std::memset(p.data, silence, piece);
        continue;
      }
      if (rc) return rc;
      active = true;
      const uint32_t got = std::min(p.request.returnedBytes, piece);
      // A short answer marks the channel as ended: 600 of 1024 bytes leaves 424 bytes of silence
      // to add.
      if (got < piece) {
        ended[ch] = true;
        std::memset(p.data + got, silence, piece - got);
      }
    }
    // Can only return in the first piece, as active is not cleared again. A channel that answers
    // success with zero bytes still counts as active.
    if (!active) return QAVLEN_ERR_NET_OUT_OF_DATA;
    MixPiece(s, piece, out + offset);
    offset += piece;
    if (std::all_of(ended, ended + kChannels, [](bool e) { return e; })) {
      // With no channel left to pull, the rest is filled in one go and the request still reports
      // its full length.
      std::memset(out + offset, silence, total - offset);
      break;
    }
  }
  r->returnedBytes = total;
  return QAVLEN_OK;
}

}  // namespace

QAVLEN_Result LnkMix(uint16_t command, void* params, LnkNetworkBlock* block, uint32_t object) {
  QAVLEN_Result rc = QAVLEN_OK;
  // Name and ports are answered before the state is looked at, so this works without LNKCMD_INIT.
  if (LnkDescribe(command, params, "2-To-8 Channel Submixer", kMixPorts, kChannels + 1, &rc)) return rc;
  auto* s = LnkStateOf<MixState>(block, object);
  switch (command) {
    case LNKCMD_INIT:
      return LnkInitState(block, object, sizeof(MixState),
                          [&](void* at) { return Init(block, object, static_cast<MixState*>(at)); });
    case LNKCMD_SHUTDOWN:
      return LnkFreeFunctionState(block, object);
    case LNKCMD_TICK:
    case LNKCMD_SETNAMED:
    case LNKCMD_SETLOOPMODE:
    case LNKCMD_SETLOOPING:
    case LNKCMD_SETLOOPS:
      return QAVLEN_OK;
    case LNKCMD_SETFORMAT:
    case LNKCMD_GETFORMAT:
      if (!s) return QAVLEN_ERR_NET_NOT_INITIALISED;
      if (!params) return QAVLEN_ERR_INVALID_ARGUMENT;
      if (command == LNKCMD_SETFORMAT) s->format = *static_cast<const WaveFormat*>(params);
      else *static_cast<WaveFormat*>(params) = s->format;
      return QAVLEN_OK;
    case LNKCMD_TALK:
      if (!s) return QAVLEN_ERR_NET_NOT_INITIALISED;
      if (!params) return QAVLEN_ERR_INVALID_ARGUMENT;
      return Talk(block, s, static_cast<LnkDataRequest*>(params));
    default:
      return QAVLEN_ERR_NET_UNKNOWN_COMMAND;
  }
}

}  // namespace qavlen
