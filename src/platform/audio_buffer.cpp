// Secondary and primary buffers: creation, play state, cursors, locks and settings.
#include <algorithm>
#include <cstring>

#include "platform/audio_internal.h"

namespace audio {
namespace {

// Creates sound buffers and carries out the calls on them. Almost all of these go through
// WithDevice, which holds the device's mutex while the state changes, so the mix sees no half-made
// change. BufferCreate enters a buffer in the device's list, and BufferRelease takes it out before
// freeing it. DeviceClose clears a buffer's device pointer, after which only BufferRelease still
// works on it.
constexpr uint32_t kMinBytes = 4, kMaxBytes = 0x0FFFFFFF;

// Unsigned 8-bit samples rest at the midpoint 0x80 and signed 16-bit ones at 0, so one byte value
// can fill either.
uint8_t Silence(const Format& f) { return f.bits == 8 ? 0x80 : 0; }

// Runs `op` under the device's lock, for a buffer whose device is still open.
template <typename Op>
Result WithDevice(Buffer* b, Op op) {
  if (!b) return kErrInvalidParam;
  Device* d = b->device;
  if (!d) return kErrInvalidCall;
  // The mutex is not recursive, so op must not call another buffer function on the same device.
  std::lock_guard<std::mutex> lock(d->mutex);
  return op(*d);
}

}  // namespace

Result BufferCreate(Device* d, uint32_t flags, const Format& format, uint32_t bytes, Buffer** out) {
  if (!d || !out) return kErrInvalidParam;
  *out = nullptr;
  auto* b = new Buffer;
  b->device = d;
  b->flags = flags;
  std::lock_guard<std::mutex> lock(d->mutex);
  if (flags & kBufPrimary) {
    if (d->primaryBuffer) {
      delete b;
      return kErrInvalidCall;
    }
    b->primary = true;
    b->format = d->primary;
    // With the default description this is 22050 * 100 / 1000 = 2205 frames of 2 bytes, or 4410
    // bytes. DeviceOpen limits primaryMs to 10000, so the product fits in 32 bits; max keeps one
    // frame when the division gives 0.
    b->data.assign(size_t(b->format.blockAlign) * std::max<uint32_t>(1, b->format.rate * d->desc.primaryMs / 1000),
                   Silence(b->format));
    d->primaryBuffer = b;
  } else {
    if (!FormatIsPlayable(format)) {
      delete b;
      return kErrBadFormat;
    }
    if (bytes < kMinBytes || bytes > kMaxBytes || bytes < format.blockAlign) {
      delete b;
      return kErrInvalidParam;
    }
    b->format = format;
    // Only whole frames are played; a ragged tail is kept for locking but never heard.
    b->data.assign(bytes, Silence(format));
  }
  d->buffers.push_back(b);
  *out = b;
  return kOk;
}

void BufferRelease(Buffer* b) {
  if (!b) return;
  if (Device* d = b->device) {
    std::lock_guard<std::mutex> lock(d->mutex);
    // Once it is out of the list, the buffer is beyond the mix's reach and can be freed after the
    // lock is let go.
    d->buffers.erase(std::remove(d->buffers.begin(), d->buffers.end(), b), d->buffers.end());
    if (d->primaryBuffer == b) d->primaryBuffer = nullptr;
  }
  delete b;
}

Result BufferGetCaps(Buffer* b, BufferCaps* caps) {
  if (!caps) return kErrInvalidParam;
  return WithDevice(b, [&](Device&) {
    caps->flags = b->flags;
    caps->bytes = static_cast<uint32_t>(b->data.size());
    return kOk;
  });
}

Result BufferGetFormat(Buffer* b, Format* format) {
  if (!format) return kErrInvalidParam;
  return WithDevice(b, [&](Device&) {
    *format = b->format;
    return kOk;
  });
}

Result BufferPlay(Buffer* b, uint32_t flags) {
  return WithDevice(b, [&](Device& d) {
    if (b->lost) return kErrBufferLost;
    if (b->primary && !(flags & kPlayLooping)) return kErrInvalidParam;  // the primary only loops
    b->looping = flags & kPlayLooping;
    if (!b->playing) b->heardLeft = b->heardRight = -1.0f;  // a sound starts at its own level
    b->playing = true;
    return kOk;
  });
}

// The cursor stays where it is, so a later BufferPlay goes on from there.
Result BufferStop(Buffer* b) {
  return WithDevice(b, [&](Device&) {
    b->playing = false;
    return kOk;
  });
}

Result BufferGetStatus(Buffer* b, uint32_t* status) {
  if (!status) return kErrInvalidParam;
  return WithDevice(b, [&](Device&) {
    *status = (b->playing ? kStatusPlaying : 0) | (b->playing && b->looping ? kStatusLooping : 0) |
              (b->lost ? kStatusBufferLost : 0);
    return kOk;
  });
}

Result BufferGetPosition(Buffer* b, uint32_t* play, uint32_t* write) {
  return WithDevice(b, [&](Device&) {
    if (play) *play = b->playPos;
    if (write) *write = b->playPos;
    return kOk;
  });
}

Result BufferSetPosition(Buffer* b, uint32_t play) {
  return WithDevice(b, [&](Device&) {
    if (play >= b->data.size()) return kErrInvalidParam;
    // Rounded down to a whole frame: with a block align of 4, 4103 becomes 4100. The fraction is
    // dropped as well, or playing would begin partway through that frame.
    b->playPos = play - play % b->format.blockAlign;
    b->fraction = 0.0;
    return kOk;
  });
}

Result BufferLock(Buffer* b, uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1, void** part2,
                  uint32_t* bytes2) {
  if (!part1 || !bytes1) return kErrInvalidParam;
  return WithDevice(b, [&](Device& d) {
    if (b->lost) return kErrBufferLost;
    if (b->primary && d.coop != kCoopWritePrimary) return kErrInvalidCall;
    size_t size = b->data.size();
    if (bytes == 0 || bytes > size || offset >= size) return kErrInvalidParam;
    // A range that runs past the end splits in two: in a buffer of 1000 bytes, 300 bytes from
    // offset 900 give 100 at the offset and 200 at the start.
    uint32_t first = static_cast<uint32_t>(std::min<size_t>(bytes, size - offset));
    *part1 = b->data.data() + offset;
    *bytes1 = first;
    if (first < bytes && !part2) return kErrInvalidParam;  // a wrapping lock needs its second part
    if (part2) *part2 = first < bytes ? b->data.data() : nullptr;
    if (bytes2) *bytes2 = bytes - first;
    // While this count is above 0 on the primary buffer, DeviceSetPrimaryFormat refuses a new
    // format, because resizing the data could move the bytes handed out here.
    ++b->locks;
    return kOk;
  });
}

Result BufferUnlock(Buffer* b, void* part1, uint32_t bytes1, void* part2, uint32_t bytes2) {
  return WithDevice(b, [&](Device&) {
    if (b->locks == 0) return kErrInvalidParam;
    auto base = reinterpret_cast<uintptr_t>(b->data.data());
    auto inside = [&](void* p, uint32_t n) {
      auto q = reinterpret_cast<uintptr_t>(p);
      // A null part must have length 0. The length is compared with the room left after q, so a
      // huge one cannot wrap round and pass.
      return !p ? n == 0 : q >= base && q <= base + b->data.size() && n <= base + b->data.size() - q;
    };
    if (!inside(part1, bytes1) || !inside(part2, bytes2)) return kErrInvalidParam;
    --b->locks;
    return kOk;
  });
}

Result BufferSetVolume(Buffer* b, int32_t volume) {
  return WithDevice(b, [&](Device&) {
    if (!(b->flags & kBufCtrlVolume)) return kErrControlUnavail;
    if (volume < kVolumeMin || volume > kVolumeMax) return kErrInvalidParam;
    b->volume = volume;
    return kOk;
  });
}

Result BufferGetVolume(Buffer* b, int32_t* volume) {
  if (!volume) return kErrInvalidParam;
  return WithDevice(b, [&](Device&) {
    if (!(b->flags & kBufCtrlVolume)) return kErrControlUnavail;
    *volume = b->volume;
    return kOk;
  });
}

Result BufferSetPan(Buffer* b, int32_t pan) {
  return WithDevice(b, [&](Device&) {
    if (!(b->flags & kBufCtrlPan)) return kErrControlUnavail;
    if (pan < kPanLeft || pan > kPanRight) return kErrInvalidParam;
    b->pan = pan;
    return kOk;
  });
}

Result BufferGetPan(Buffer* b, int32_t* pan) {
  if (!pan) return kErrInvalidParam;
  return WithDevice(b, [&](Device&) {
    if (!(b->flags & kBufCtrlPan)) return kErrControlUnavail;
    *pan = b->pan;
    return kOk;
  });
}

Result BufferSetFrequency(Buffer* b, uint32_t frequency) {
  return WithDevice(b, [&](Device&) {
    if (!(b->flags & kBufCtrlFrequency) || b->primary) return kErrControlUnavail;
    if (frequency != 0 && (frequency < kFrequencyMin || frequency > kFrequencyMax)) return kErrInvalidParam;
    // 0 is stored as it is and stands for the format's own rate; BufferGetFrequency turns it back
    // into a number, so 0 on a 22050 Hz buffer reads as 22050.
    b->frequency = frequency;
    return kOk;
  });
}

Result BufferGetFrequency(Buffer* b, uint32_t* frequency) {
  if (!frequency) return kErrInvalidParam;
  return WithDevice(b, [&](Device&) {
    if (!(b->flags & kBufCtrlFrequency) || b->primary) return kErrControlUnavail;
    *frequency = b->frequency ? b->frequency : b->format.rate;
    return kOk;
  });
}

Result BufferRestore(Buffer* b) {
  return WithDevice(b, [&](Device&) {
    // A buffer that is not lost keeps its bytes and goes on playing. A lost one comes back silent
    // and stopped, with volume, pan and frequency kept, so its owner must refill it and call
    // BufferPlay again.
    if (b->lost) {
      std::fill(b->data.begin(), b->data.end(), Silence(b->format));
      b->lost = false;
      b->playing = false;
      b->playPos = 0;
      b->fraction = 0.0;
    }
    return kOk;
  });
}

}  // namespace audio
