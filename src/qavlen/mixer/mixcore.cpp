// The mixing core of the software mixers: voices are added one after another into per-frame
// sums and counts, then every frame is written as the mean of the voices that played in it.
#include "qavlen/mixer/mixcore.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

void MixComputeGains(int32_t volume, int32_t pan, uint32_t* left, uint32_t* right) {
  const uint32_t g = static_cast<uint32_t>((int64_t{volume} + 10000) * 65536 / 10000);
  const uint32_t reduced = static_cast<uint32_t>(uint64_t{g} * static_cast<uint32_t>(10000 - std::abs(pan)) / 10000);
  *left = pan > 0 ? reduced : g;
  *right = pan < 0 ? reduced : g;
}

uint32_t MixComputeStep(uint32_t hz, uint32_t sourceRate, uint32_t outputRate) {
  // Held to the output's rate: a voice plays at its own pitch whatever rate the output runs at
  // (a step taken against the voice's rate alone played a 22050 Hz wave an octave high in a
  // 44100 Hz output).
  const uint64_t rate = hz != 0 ? hz : sourceRate;
  if (outputRate == 0) return 65536;
  return static_cast<uint32_t>(std::min<uint64_t>(rate * 65536 / outputRate, 0xFFFFFFFFu));
}

namespace {

constexpr uint32_t kChunkFrames = 256;

template <bool k16>
inline int32_t Sample(const uint8_t* p) {
  if constexpr (k16) {
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8));
  } else {
    return (int32_t{p[0]} - 128) * 256;
  }
}

inline int32_t Interpolate(int32_t s0, int32_t s1, uint32_t fraction) {
  const int32_t f = static_cast<int32_t>(fraction);
  const int32_t v = ((s0 * (65536 - f)) >> 16) + ((s1 * f) >> 16);
  // Held to the sample range: the two rounded halves of a full-scale negative sample can sum to
  // one below it, which a 16-bit wrap turned into full-scale positive.
  return std::clamp(v, -32768, 32767);
}

// Mixes one playing voice of 8 or 16 bits into `frames` frames of sums; returns the frames in
// which it played (it stops inside the chunk when it reaches its end without the loop bit).
template <bool k16, bool kStereo, bool kInterpolate>
uint32_t MixVoice(MixVoiceRecord& v, int32_t* sumL, int32_t* sumR, uint32_t frames) {
  constexpr uint32_t kFrameBytes = (k16 ? 2u : 1u) * (kStereo ? 2u : 1u);
  constexpr uint32_t kSampleBytes = k16 ? 2u : 1u;
  const uint32_t end = v.bufferBytes - v.bufferBytes % kFrameBytes;
  const uint8_t* buf = v.bufferAddress;
  const bool looping = (v.state.load(std::memory_order_relaxed) & kMixLooping) != 0;
  const uint32_t step = v.step;
  const int32_t gl = static_cast<int32_t>(v.gainLeft), gr = static_cast<int32_t>(v.gainRight);
  uint32_t pos = v.readPos, fraction = v.fraction;
  uint64_t consumed = 0;
  if (end == 0 || buf == nullptr) return 0;
  if (pos >= end) pos %= end;
  uint32_t f = 0;
  bool playing = true;
  for (; f < frames && playing; ++f) {
    const uint8_t* p0 = buf + pos;
    int32_t l0 = Sample<k16>(p0);
    int32_t r0 = kStereo ? Sample<k16>(p0 + kSampleBytes) : l0;
    if constexpr (kInterpolate) {
      uint32_t next = pos + kFrameBytes;
      if (next >= end) next = looping ? 0 : pos;
      const uint8_t* p1 = buf + next;
      const int32_t l1 = Sample<k16>(p1);
      const int32_t r1 = kStereo ? Sample<k16>(p1 + kSampleBytes) : l1;
      l0 = Interpolate(l0, l1, fraction);
      r0 = kStereo ? Interpolate(r0, r1, fraction) : l0;
    }
    sumL[f] += (l0 * gl) >> 16;
    sumR[f] += (r0 * gr) >> 16;
    const uint32_t t = step + fraction;
    fraction = t & 0xFFFF;
    const uint64_t advance = uint64_t{t >> 16} * kFrameBytes;
    consumed += advance;
    uint64_t next = pos + advance;
    if (next >= end) {
      next %= end;
      if (!looping) playing = false;
    }
    pos = static_cast<uint32_t>(next);
  }
  v.readPos = pos;
  v.fraction = fraction;
  v.level -= static_cast<uint32_t>(std::min<uint64_t>(v.level, consumed));
  if (!playing) v.state.fetch_and(~kMixPlaying, std::memory_order_acq_rel);
  return f;
}

template <bool k16, bool kStereo>
uint32_t MixVoiceOfStep(MixVoiceRecord& v, int32_t* sumL, int32_t* sumR, uint32_t frames) {
  // A step with a fraction reads two frames and interpolates; a whole step reads one.
  return (v.step & 0xFFFF) != 0 ? MixVoice<k16, kStereo, true>(v, sumL, sumR, frames)
                                : MixVoice<k16, kStereo, false>(v, sumL, sumR, frames);
}

uint32_t MixAnyVoice(MixVoiceRecord& v, int32_t* sumL, int32_t* sumR, uint32_t frames) {
  const bool stereo = v.format.channels == 2;
  switch (v.format.bitsPerSample) {
    case 8:
      return stereo ? MixVoiceOfStep<false, true>(v, sumL, sumR, frames)
                    : MixVoiceOfStep<false, false>(v, sumL, sumR, frames);
    case 16:
      return stereo ? MixVoiceOfStep<true, true>(v, sumL, sumR, frames)
                    : MixVoiceOfStep<true, false>(v, sumL, sumR, frames);
    default:
      return frames;  // counts in the mean, adds nothing and does not move
  }
}

template <bool k16, bool kMono>
void WriteFrames(const int32_t* sumL, const int32_t* sumR, const uint16_t* n, uint32_t frames, uint8_t* dst) {
  for (uint32_t f = 0; f < frames; ++f) {
    int32_t l = sumL[f], r = sumR[f];
    if (n[f] > 1) {
      l /= n[f];
      r /= n[f];
    }
    if constexpr (k16) {
      if constexpr (kMono) {
        const auto m = static_cast<uint16_t>((l + r) >> 1);
        dst[0] = static_cast<uint8_t>(m);
        dst[1] = static_cast<uint8_t>(m >> 8);
        dst += 2;
      } else {
        dst[0] = static_cast<uint8_t>(l);
        dst[1] = static_cast<uint8_t>(static_cast<uint32_t>(l) >> 8);
        dst[2] = static_cast<uint8_t>(r);
        dst[3] = static_cast<uint8_t>(static_cast<uint32_t>(r) >> 8);
        dst += 4;
      }
    } else {
      if constexpr (kMono) {
        *dst++ = static_cast<uint8_t>((((l + r) >> 1) >> 8) + 128);
      } else {
        dst[0] = static_cast<uint8_t>((l >> 8) + 128);
        dst[1] = static_cast<uint8_t>((r >> 8) + 128);
        dst += 2;
      }
    }
  }
}

}  // namespace

void MixVoicesIntoBuffer(MixVoiceRecord* voices, unsigned count, const MixOutput& out, uint8_t* dst,
                         uint32_t bytes) {
  const uint32_t frameBytes = MixOutputFrameBytes(out);
  uint32_t frames = bytes / frameBytes;
  // A tail shorter than one frame gets silence.
  std::memset(dst + frames * frameBytes, out.bits == 16 ? 0 : 0x80, bytes - frames * frameBytes);
  int32_t sumL[kChunkFrames], sumR[kChunkFrames];
  uint16_t n[kChunkFrames];
  count = std::min<unsigned>(count, QAVLEN_MIX_VOICES);
  while (frames > 0) {
    const uint32_t chunk = std::min(frames, kChunkFrames);
    std::memset(sumL, 0, chunk * sizeof *sumL);
    std::memset(sumR, 0, chunk * sizeof *sumR);
    std::memset(n, 0, chunk * sizeof *n);
    for (unsigned i = 0; i < count; ++i) {
      MixVoiceRecord& v = voices[i];
      if ((v.state.load(std::memory_order_acquire) & kMixPlaying) == 0) continue;
      const uint32_t played = MixAnyVoice(v, sumL, sumR, chunk);
      for (uint32_t f = 0; f < played; ++f) ++n[f];
    }
    if (out.bits == 16) {
      out.channels == 1 ? WriteFrames<true, true>(sumL, sumR, n, chunk, dst)
                        : WriteFrames<true, false>(sumL, sumR, n, chunk, dst);
    } else {
      out.channels == 1 ? WriteFrames<false, true>(sumL, sumR, n, chunk, dst)
                        : WriteFrames<false, false>(sumL, sumR, n, chunk, dst);
    }
    dst += chunk * frameBytes;
    frames -= chunk;
  }
}
