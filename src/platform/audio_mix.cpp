// Mixing the playing secondary buffers into the primary format: each buffer is read at its
// own rate (linear interpolation between frames), scaled by its volume and pan, and summed;
// a sum beyond full scale is limited (below), then written as 8- or 16-bit output. With
// write-primary the primary buffer's bytes are played as they stand.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/audio_internal.h"
#include "platform/bytes.h"

namespace audio {
namespace {

float Attenuation(int32_t hundredthsDb) {
  if (hundredthsDb <= kVolumeMin) return 0.0f;
  return static_cast<float>(std::pow(10.0, hundredthsDb / 2000.0));
}

// One frame of a buffer as two channels in -1..1.
void ReadFrame(const Buffer& b, uint32_t frame, float* left, float* right) {
  const uint8_t* p = b.data.data() + size_t(frame) * b.format.blockAlign;
  float l, r;
  if (b.format.bits == 8) {
    l = (int(p[0]) - 128) / 128.0f;
    r = b.format.channels == 2 ? (int(p[1]) - 128) / 128.0f : l;
  } else {
    l = LeI16(p) / 32768.0f;
    r = b.format.channels == 2 ? LeI16(p + 2) / 32768.0f : l;
  }
  *left = l;
  *right = r;
}

void MixBuffer(Buffer& b, float* acc, uint32_t frames, uint32_t outRate) {
  uint32_t count = static_cast<uint32_t>(b.data.size() / b.format.blockAlign);
  if (count == 0) {
    b.playing = false;
    return;
  }
  const float gain = Attenuation(b.volume);
  const float targetLeft = gain * (b.pan > 0 ? Attenuation(-b.pan) : 1.0f);
  const float targetRight = gain * (b.pan < 0 ? Attenuation(b.pan) : 1.0f);
  // Mended: a new volume or pan took effect between one frame and the next, so a playing sound
  // stepped by the whole change at once: the engine clicked whenever its level or placement
  // moved by a step (0.3 dB for a sound drawing nearer, several dB when a loop's level
  // changed). The gains now glide to a new setting with a 5 ms time constant; a sound that
  // starts takes its setting at once.
  if (b.heardLeft < 0 || b.heardRight < 0) b.heardLeft = targetLeft, b.heardRight = targetRight;
  float gainLeft = b.heardLeft, gainRight = b.heardRight;
  const float glide = 1.0f - std::exp(-1.0f / (0.005f * static_cast<float>(outRate ? outRate : 22050)));
  auto approach = [glide](float& g, float target) {
    g += (target - g) * glide;
    if (std::fabs(target - g) < 1e-5f) g = target;
  };
  double step = double(b.frequency ? b.frequency : b.format.rate) / outRate;
  uint32_t pos = b.playPos / b.format.blockAlign;
  if (pos >= count) pos = 0;
  double frac = b.fraction;
  for (uint32_t i = 0; i < frames; ++i) {
    float l0, r0;
    ReadFrame(b, pos, &l0, &r0);
    if (frac > 0.0) {
      uint32_t next = pos + 1;
      if (next >= count) next = b.looping ? 0 : pos;
      float l1, r1;
      ReadFrame(b, next, &l1, &r1);
      l0 += (l1 - l0) * float(frac);
      r0 += (r1 - r0) * float(frac);
    }
    if (gainLeft != targetLeft) approach(gainLeft, targetLeft);
    if (gainRight != targetRight) approach(gainRight, targetRight);
    acc[2 * i] += l0 * gainLeft;
    acc[2 * i + 1] += r0 * gainRight;
    frac += step;
    double whole = std::floor(frac);
    frac -= whole;
    uint64_t ahead = uint64_t(pos) + uint64_t(whole);
    if (ahead >= count) {
      if (!b.looping) {
        b.playing = false;
        pos = 0;
        frac = 0.0;
        break;
      }
      ahead %= count;
    }
    pos = static_cast<uint32_t>(ahead);
  }
  b.playPos = pos * b.format.blockAlign;
  b.fraction = frac;
  b.heardLeft = gainLeft;
  b.heardRight = gainRight;
}

void WritePrimary(Buffer& b, uint8_t* out, uint32_t bytes) {
  size_t size = b.data.size();
  if (!b.playing || size == 0) {
    std::memset(out, b.format.bits == 8 ? 0x80 : 0, bytes);
    return;
  }
  uint32_t done = 0;
  while (done < bytes) {
    uint32_t run = static_cast<uint32_t>(std::min<size_t>(bytes - done, size - b.playPos));
    std::memcpy(out + done, b.data.data() + b.playPos, run);
    done += run;
    b.playPos = static_cast<uint32_t>((b.playPos + run) % size);
  }
}

}  // namespace

void MixLocked(Device* d, uint8_t* out, uint32_t frames) {
  const Format& f = d->primary;
  if (d->coop == kCoopWritePrimary && d->primaryBuffer) {
    WritePrimary(*d->primaryBuffer, out, frames * f.blockAlign);
    return;
  }
  d->scratch.assign(size_t(frames) * 2, 0.0f);
  for (Buffer* b : d->buffers)
    if (!b->primary && b->playing && !b->lost) MixBuffer(*b, d->scratch.data(), frames, f.rate);
  const float* acc = d->scratch.data();
  // Mended: a sum beyond full scale was clamped, so loud moments (guns over engines) clipped
  // with flat tops on every crest. The mix now passes through a limiter: a frame that would
  // pass full scale drops the gain at once to what brings it to full scale (so only the rising
  // edge of a loud onset is held there), and the gain then glides over about 5 ms to what
  // brings that peak to 0.9 of full scale, holds while the mix stays that loud and 100 ms
  // after, and recovers with a 300 ms time constant. Past the onset the gain changes smoothly,
  // so the limiter neither clips nor clicks; a mix that stays within full scale passes bit for
  // bit.
  constexpr float kCeiling = 0.9f;
  const float rate = static_cast<float>(f.rate ? f.rate : 22050);
  const float attack = 1.0f - std::exp(-1.0f / (0.005f * rate));
  const float release = 1.0f - std::exp(-1.0f / (0.3f * rate));
  const auto holdFrames = static_cast<uint32_t>(0.1f * rate);
  float gain = d->limiterGain, target = d->limiterTarget;
  uint32_t hold = d->limiterHold;
  for (uint32_t i = 0; i < frames; ++i) {
    const float peak = std::max(std::fabs(acc[2 * i]), std::fabs(acc[2 * i + 1]));
    gain = gain > target ? gain - (gain - target) * attack : target;
    if (peak * gain > 1.0f) {
      gain = 1.0f / peak;
      target = std::min(target, kCeiling / peak);
      hold = holdFrames;
    } else if (peak * target > kCeiling) {
      hold = holdFrames;
    } else if (hold > 0) {
      --hold;
    } else if (target < 1.0f) {
      target += (1.0f - target) * release;
      if (target > 0.99999f) target = 1.0f;
    }
    const float g = gain;
    float l = std::clamp(acc[2 * i] * g, -1.0f, 1.0f), r = std::clamp(acc[2 * i + 1] * g, -1.0f, 1.0f);
    float v[2] = {l, r};
    if (f.channels == 1) v[0] = (l + r) * 0.5f;
    for (int c = 0; c < f.channels; ++c) {
      if (f.bits == 8) {
        *out++ = static_cast<uint8_t>(std::clamp(128L + std::lrint(v[c] * 128.0f), 0L, 255L));
      } else {
        long s = std::clamp(std::lrint(v[c] * 32768.0f), -32768L, 32767L);
        PutLeU16(out, static_cast<uint32_t>(s));
        out += 2;
      }
    }
  }
  d->limiterGain = gain;
  d->limiterTarget = target;
  d->limiterHold = hold;
}

void ProduceLocked(Device* d, uint32_t frames) {
  std::vector<uint8_t> block(size_t(frames) * d->primary.blockAlign);
  MixLocked(d, block.data(), frames);
  d->framesPlayed += frames;
  if (d->desc.sink == Sink::Null)
    d->capture.insert(d->capture.end(), block.begin(), block.end());
  else if (d->desc.sink == Sink::WavFile)
    WavAppend(d, block.data(), block.size());
}

}  // namespace audio
