// The output device: its sinks (the card through SDL's pull callback, the null sink with its
// manual clock and capture, the WAV file), its primary format and its clock.
#include <algorithm>
#include <chrono>

#include "platform/audio_internal.h"

namespace audio {
namespace {

// Opens and closes the output device and drives its mixing. One of three drivers produces the
// frames: SDL calling CardCallback for the card, ClockLoop on its own thread for a real-time null
// or WAV sink, or the thread that calls DeviceAdvance on a manual clock. Each of them mixes under
// the device's mutex, the same one the buffer calls take. CardCallback turns SDL's byte count into
// frames and adds them to framesPlayed, the count the other two compare against to know how much
// is due.
void CardCallback(void* user, Uint8* stream, int len) {
  Device* d = static_cast<Device*>(user);
  std::lock_guard<std::mutex> lock(d->mutex);
  uint32_t frames = static_cast<uint32_t>(len) / d->primary.blockAlign;
  MixLocked(d, stream, frames);
  d->framesPlayed += frames;
}

Result CardOpen(Device* d) {
  SDL_AudioSpec want{}, have{};
  want.freq = static_cast<int>(d->primary.rate);
  want.format = d->primary.bits == 8 ? AUDIO_U8 : AUDIO_S16LSB;
  want.channels = static_cast<Uint8>(d->primary.channels);
  want.samples = static_cast<Uint16>(std::clamp<uint32_t>(d->desc.periodFrames, 64, 8192));
  want.callback = CardCallback;
  want.userdata = d;
  // SDL converts to whatever the card takes, so the mix is always in the primary format.
  d->card = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (d->card == 0) return kErrAllocated;
  // SDL opens a device paused; this starts the callbacks.
  SDL_PauseAudioDevice(d->card, 0);
  return kOk;
}

void CardClose(Device* d) {
  if (d->card) SDL_CloseAudioDevice(d->card);  // waits for a callback in progress
  d->card = 0;
}

void ClockLoop(Device* d) {
  using namespace std::chrono;
  auto start = steady_clock::now();
  uint64_t base = d->framesPlayed;
  uint32_t rate = 0;
  std::unique_lock<std::mutex> wait(d->clockMutex);
  while (d->clockRun) {
    uint32_t periodMs = std::max<uint32_t>(1, d->desc.periodFrames * 1000 / std::max<uint32_t>(1, d->primary.rate));
    // Waiting releases clockMutex, which lets DeviceClose clear clockRun. Waking early does no
    // harm, as the frames due are worked out from the time passed.
    d->clockWake.wait_for(wait, milliseconds(periodMs));
    if (!d->clockRun) break;
    std::lock_guard<std::mutex> lock(d->mutex);
    if (rate != d->primary.rate) {  // a new format restarts the count
      rate = d->primary.rate;
      start = steady_clock::now();
      base = d->framesPlayed;
      continue;
    }
    // Counted from a fixed start rather than by adding periods, so late wake-ups do not add up: at
    // 22050 Hz, 500000 microseconds after the start, base + 11025 frames are due and only the
    // shortfall is produced.
    uint64_t due = base + uint64_t(duration_cast<microseconds>(steady_clock::now() - start).count()) * rate / 1000000;
    if (due > d->framesPlayed) ProduceLocked(d, static_cast<uint32_t>(due - d->framesPlayed));
  }
}

}  // namespace

Format PcmFormat(uint16_t channels, uint32_t rate, uint16_t bits) {
  Format f;
  f.tag = 1;
  f.channels = channels;
  f.rate = rate;
  f.bits = bits;
  f.blockAlign = static_cast<uint16_t>(channels * bits / 8);
  f.bytesPerSecond = f.blockAlign * rate;
  return f;
}

bool FormatIsPlayable(const Format& f) {
  return f.tag == 1 && (f.channels == 1 || f.channels == 2) && (f.bits == 8 || f.bits == 16) &&
         f.rate >= kFrequencyMin && f.rate <= kFrequencyMax && f.blockAlign == f.channels * f.bits / 8 &&
         f.bytesPerSecond == f.rate * f.blockAlign;
}

Result DeviceOpen(const DeviceDesc& desc, Device** out) {
  if (!out) return kErrInvalidParam;
  *out = nullptr;
  if (!FormatIsPlayable(desc.primary)) return kErrBadFormat;
  if (desc.periodFrames == 0 || desc.primaryMs == 0 || desc.primaryMs > 10000) return kErrInvalidParam;
  auto* d = new Device;
  d->desc = desc;
  d->primary = desc.primary;
  if (desc.sink == Sink::Card) {
    d->desc.clock = Clock::RealTime;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      delete d;
      return kErrNoDriver;
    }
    d->sdlAudio = true;
    if (Result r = CardOpen(d); r != kOk) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      delete d;
      return r;
    }
  } else if (desc.sink == Sink::WavFile && !WavBegin(d)) {
    delete d;
    return kErrGeneric;
  }
  if (desc.sink != Sink::Card && desc.clock == Clock::RealTime) {
    // Set before the thread starts, since ClockLoop ends at once if it finds this false.
    d->clockRun = true;
    d->clockThread = std::thread(ClockLoop, d);
  }
  *out = d;
  return kOk;
}

void DeviceClose(Device* d) {
  if (!d) return;
  if (d->clockThread.joinable()) {
    {
      // Changing the flag under clockMutex means the loop cannot miss the wake-up between testing
      // it and starting to wait.
      std::lock_guard<std::mutex> lock(d->clockMutex);
      d->clockRun = false;
    }
    d->clockWake.notify_all();
    d->clockThread.join();
  }
  // The card goes before the mutex is taken below: a running callback needs that mutex to finish,
  // and the close waits for it.
  CardClose(d);
  if (d->sdlAudio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  TimersDetach(d);
  {
    std::lock_guard<std::mutex> lock(d->mutex);
    for (Buffer* b : d->buffers) {
      b->device = nullptr;
      b->playing = false;
    }
    d->buffers.clear();
    d->primaryBuffer = nullptr;
    if (d->wav) WavFinish(d);
  }
  delete d;
}

Result DeviceGetCaps(Device* d, DeviceCaps* caps) {
  if (!d || !caps) return kErrInvalidParam;
  std::lock_guard<std::mutex> lock(d->mutex);
  *caps = DeviceCaps{};
  caps->liveBuffers = static_cast<uint32_t>(d->buffers.size() - (d->primaryBuffer ? 1 : 0));
  return kOk;
}

Result DeviceSetCooperativeLevel(Device* d, uint32_t level) {
  if (!d) return kErrInvalidParam;
  if (level != kCoopNormal && level != kCoopPriority && level != kCoopWritePrimary) return kErrInvalidParam;
  std::lock_guard<std::mutex> lock(d->mutex);
  d->coop = level;
  return kOk;
}

Result DeviceSetPrimaryFormat(Device* d, const Format& format) {
  if (!d) return kErrInvalidParam;
  if (!FormatIsPlayable(format)) return kErrBadFormat;
  {
    std::lock_guard<std::mutex> lock(d->mutex);
    if (d->coop == kCoopNormal) return kErrInvalidCall;  // only the priority levels own the format
    // A lock has handed out addresses into the primary's bytes, which the assign below may move.
    if (d->primaryBuffer && d->primaryBuffer->locks) return kErrInvalidCall;
  }
  // The card is closed outside the lock: closing waits for its callback, which takes it.
  bool card = d->card != 0;
  if (card) CardClose(d);
  {
    std::lock_guard<std::mutex> lock(d->mutex);
    d->primary = format;
    if (Buffer* p = d->primaryBuffer) {
      p->format = format;
      p->data.assign(size_t(format.blockAlign) * std::max<uint32_t>(1, format.rate * d->desc.primaryMs / 1000),
                     format.bits == 8 ? 0x80 : 0);
      p->playPos = 0;
    }
    if (d->wav && d->wavDataBytes > 0) {  // the file restarts in the new format
      WavFinish(d);
      if (!WavBegin(d)) return kErrGeneric;
    }
    if (d->wav) d->wavFormat = format;
  }
  if (card) return CardOpen(d);
  return kOk;
}

Format DevicePrimaryFormat(Device* d) {
  std::lock_guard<std::mutex> lock(d->mutex);
  return d->primary;
}

uint64_t DeviceFramesPlayed(Device* d) { return d ? d->framesPlayed.load() : 0; }

Result DeviceAdvance(Device* d, uint32_t frames) {
  if (!d) return kErrInvalidParam;
  if (d->desc.clock != Clock::Manual || d->desc.sink == Sink::Card) return kErrInvalidCall;
  uint64_t end = d->framesPlayed + frames;
  while (d->framesPlayed < end) {
    uint64_t now = d->framesPlayed;
    // The device's mutex is not held here, so a timer callback can make buffer calls, which take
    // it.
    TimersRunDue(d, now);
    // Mixing stops at the next tick: with 1000 frames asked for from 0 and a tick due at frame
    // 300, 300 frames are mixed, then the tick runs, then mixing goes on.
    uint64_t stop = std::min(end, TimersNextDue(d));
    // At least one frame is mixed per pass, so a tick still due now cannot stall the loop.
    if (stop <= now) stop = now + 1;
    std::lock_guard<std::mutex> lock(d->mutex);
    ProduceLocked(d, static_cast<uint32_t>(stop - now));
  }
  // The loop ends on reaching the last frame, so a tick due exactly there runs here.
  TimersRunDue(d, d->framesPlayed);
  return kOk;
}

std::vector<uint8_t> DeviceTakeCapture(Device* d) {
  std::lock_guard<std::mutex> lock(d->mutex);
  std::vector<uint8_t> out;
  // Swapping with an empty vector hands over the bytes without a copy and starts the next capture
  // empty.
  out.swap(d->capture);
  return out;
}

void DeviceLoseBuffers(Device* d) {
  std::lock_guard<std::mutex> lock(d->mutex);
  // The list holds the primary buffer too. BufferPlay and BufferLock then answer kErrBufferLost
  // until BufferRestore.
  for (Buffer* b : d->buffers) {
    b->lost = true;
    b->playing = false;
  }
}

}  // namespace audio
