// The movie's sound stream: one looping output buffer that a worker thread fills from the
// audio queue at its own write position, with silence when nothing is queued, publishing the
// sound clock that paces the pictures. Without a usable device the same cursor arithmetic
// runs on a timer.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "movie/stream.h"
#include "platform/audio.h"

namespace {

// A buffer that keeps reporting itself lost after this many restores gives up the chunk.
constexpr int kLostBufferRetries = 8;

int SoundStreamWorker(void* parameter) {
  auto* s = static_cast<MovieStream*>(parameter);
  std::this_thread::sleep_for(std::chrono::milliseconds(kMovieWorkerSleepMs));
  for (;;) {
    if (s->sound.run.exchange(1) == 0) return 0;  // the stop handshake
    SoundStreamPass(s);
    s->sound.workerTicks.fetch_add(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(kMovieWorkerSleepMs));
  }
}

audio::Buffer* RingBuffer(MovieStream* s) {
  MovieRecord* r = s->record;
  return r->buffer ? r->buffer : r->callerBuffer;
}

// A restored buffer is silent and stopped at 0: it plays again from there, and writing
// starts over at its start.
void Restore(MovieStream* s, audio::Buffer* b) {
  audio::BufferRestore(b);
  audio::BufferPlay(b, audio::kPlayLooping);
  s->sound.writePos = 0;
}

// Hands `bytes` bytes (null: silence) to the ring at the write position. Answers false when
// the buffer could not be locked (the bytes are then dropped).
bool WriteRing(MovieStream* s, const uint8_t* data, uint32_t bytes) {
  audio::Buffer* b = RingBuffer(s);
  if (!b || bytes == 0) return false;
  void *p1 = nullptr, *p2 = nullptr;
  uint32_t n1 = 0, n2 = 0;
  audio::Result r = audio::BufferLock(b, s->sound.writePos, bytes, &p1, &n1, &p2, &n2);
  // A lost buffer is restored and locked again, a bounded number of times.
  for (int i = 0; r == audio::kErrBufferLost && i < kLostBufferRetries; ++i) {
    Restore(s, b);
    r = audio::BufferLock(b, s->sound.writePos, bytes, &p1, &n1, &p2, &n2);
  }
  if (r != audio::kOk) return false;
  if (data) {
    std::memcpy(p1, data, n1);
    if (p2) std::memcpy(p2, data + n1, n2);
  } else {
    std::memset(p1, 0, n1);
    if (p2) std::memset(p2, 0, n2);
  }
  audio::BufferUnlock(b, p1, n1, p2, n2);
  return true;
}

}  // namespace

void SoundStreamSetup(MovieStream* s) {
  MovieRecord* r = s->record;
  if ((r->flags & kMovieCreateSound) && !r->sound) {
    audio::DeviceDesc desc;
    desc.sink = audio::Sink::Card;
    desc.clock = audio::Clock::RealTime;
    int32_t rate = s->format.rate >= 8000 && s->format.rate <= 48000 ? s->format.rate : 22050;
    desc.primary = audio::PcmFormat(2, uint32_t(rate), 16);
    audio::Device* device = nullptr;
    if (audio::DeviceOpen(desc, &device) == audio::kOk && device) {
      if (audio::DeviceSetCooperativeLevel(device, audio::kCoopPriority) != audio::kOk) {
        audio::DeviceClose(device);
        device = nullptr;
      }
    } else {
      device = nullptr;
    }
    r->sound = device;
    s->sound.createdDevice = device != nullptr;
  }
  if (!r->sound) {
    r->callerBuffer = nullptr;
    return;
  }
  audio::DeviceCaps caps;
  audio::DeviceGetCaps(r->sound, &caps);
  s->sound.requestedSize = kMovieSoundBufferBytes;
  if ((r->flags & kMovieCallerSound) && r->callerBuffer) {
    audio::BufferCaps bc;
    if (audio::BufferGetCaps(r->callerBuffer, &bc) == audio::kOk && bc.bytes) s->sound.requestedSize = bc.bytes;
  }
}

void SoundBufferCreate(MovieStream* s) {
  MovieRecord* r = s->record;
  MovieSoundState& st = s->sound;
  st.writePos = 0;
  st.entryDone = 0;
  if (r->sound) {
    audio::Buffer* b = nullptr;
    bool ok = false;
    if ((r->flags & kMovieCallerSound) && r->callerBuffer) {
      b = r->callerBuffer;
      ok = true;
    } else {
      uint32_t rate = uint32_t(std::clamp(s->format.rate, int32_t(audio::kFrequencyMin), int32_t(audio::kFrequencyMax)));
      uint32_t flags = audio::kBufGetPosition2 | audio::kBufCtrlFrequency | audio::kBufCtrlPan | audio::kBufCtrlVolume;
      ok = audio::BufferCreate(r->sound, flags, audio::PcmFormat(2, rate, 16), st.requestedSize, &b) == audio::kOk;
      if (ok) r->buffer = b;
      ok = ok && audio::BufferSetFrequency(b, rate) == audio::kOk;
    }
    audio::BufferCaps caps;
    ok = ok && audio::BufferGetCaps(b, &caps) == audio::kOk && caps.bytes > 0;
    ok = ok && audio::BufferPlay(b, audio::kPlayLooping) == audio::kOk;
    if (ok) {
      st.ringSize = caps.bytes;
      st.timerMode = false;
      st.bufferReady.store(1);
      return;
    }
    if (r->buffer) audio::BufferRelease(r->buffer);
    r->buffer = nullptr;
  }
  st.timerPos = 0;
  st.ringSize = kMovieSoundBufferBytes;
  st.timerMode = true;
  st.bufferReady.store(1);
}

void SoundStreamPass(MovieStream* s) {
  MovieSoundState& st = s->sound;
  if (!st.bufferReady.load()) return;
  uint32_t play = 0;
  if (st.timerMode) {
    st.timerPos += kMovieTimerStepBytes;
    if (st.timerPos >= st.ringSize) st.timerPos -= st.ringSize;
    play = st.timerPos;
  } else {
    uint32_t write = 0;
    audio::Buffer* b = RingBuffer(s);
    // A lost buffer stops where it was: it is restored here as well as when a lock finds it
    // lost, or a queue waiting for room behind its cursor would wait for ever.
    uint32_t status = 0;
    if (audio::BufferGetStatus(b, &status) == audio::kOk && (status & audio::kStatusBufferLost)) Restore(s, b);
    if (audio::BufferGetPosition(b, &play, &write) != audio::kOk) play = st.writePos;
    play %= st.ringSize;
  }
  int64_t freeBytes = int64_t(play) - int64_t(st.writePos);
  if (freeBytes < 0) freeBytes += st.ringSize;
  uint32_t room = uint32_t(freeBytes);

  if (s->audioQueued.load(std::memory_order_acquire) == 0) {
    if (!st.timerMode && room) WriteRing(s, nullptr, room);
    st.writePos = (st.writePos + room) % st.ringSize;
    st.clock.fetch_add(1);
    return;
  }
  const MovieAudioEntry& e = s->audio[s->audioRead.load() % kMovieQueueSize];
  uint32_t left = e.size - std::min(e.size, st.entryDone);
  uint32_t part = left;
  if (left > room) {
    // A chunk larger than the whole ring would never fit: it goes in parts. Others wait.
    if (e.size <= st.ringSize || room == 0) return;
    part = room;
  }
  if (!st.timerMode && part) WriteRing(s, e.data + st.entryDone, part);
  st.writePos = (st.writePos + part) % st.ringSize;
  if (part < left) {
    st.entryDone += part;
    return;
  }
  st.entryDone = 0;
  int32_t frame = e.frame;
  s->audioRead.fetch_add(1);
  st.clock.store(frame);
  s->audioQueued.fetch_sub(1, std::memory_order_release);
}

int SoundStreamStart(MovieStream* s) {
  s->sound.run.store(1);
  ThreadId id = 0;
  s->sound.worker = ThreadCreate(SoundStreamWorker, s, &id);
  return s->sound.worker ? 0 : 1;
}

int SoundStreamStop(MovieStream* s) {
  if (!s->sound.worker) return 1;
  s->sound.run.exchange(0);
  while (s->sound.run.exchange(0) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ThreadClose(s->sound.worker);  // joins the worker
  s->sound.worker = nullptr;
  return 0;
}

void SoundBufferRelease(MovieStream* s) {
  MovieRecord* r = s->record;
  if (r->buffer) audio::BufferRelease(r->buffer);
  r->buffer = nullptr;
  s->sound.bufferReady.store(0);
}

void SoundStreamRelease(MovieStream* s) {
  MovieRecord* r = s->record;
  if (s->sound.createdDevice && r->sound) {
    audio::DeviceClose(r->sound);
    r->sound = nullptr;
    s->sound.createdDevice = false;
  }
}
