// The sound output layer's records, shared by its device, buffer, mixing, WAV and timer files.
#pragma once

#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio.h"

namespace audio {

class Buffer {
 public:
  Device* device = nullptr;  // null once the device has closed
  uint32_t flags = 0;
  bool primary = false;
  Format format;
  std::vector<uint8_t> data;
  // Play state, changed under the device's lock.
  bool playing = false;
  bool looping = false;
  bool lost = false;
  uint32_t playPos = 0;      // byte offset, a whole frame
  double fraction = 0.0;     // part of a source frame already played past playPos
  int32_t volume = kVolumeMax;
  int32_t pan = 0;
  // The gains the mix applied to the last frame, gliding towards those of the volume and pan;
  // below 0 until the first frame after a start, which takes them at once.
  float heardLeft = -1.0f, heardRight = -1.0f;
  uint32_t frequency = 0;
  int locks = 0;
};

class Device {
 public:
  DeviceDesc desc;
  std::mutex mutex;          // buffers, their play state, the mix and the sinks
  Format primary;
  uint32_t coop = kCoopNormal;
  std::vector<Buffer*> buffers;
  Buffer* primaryBuffer = nullptr;
  std::atomic<uint64_t> framesPlayed{0};
  std::vector<float> scratch;  // mix accumulator, two channels per frame
  // The mix's limiter: the gain applied, the gain it moves to and the frames it holds there.
  float limiterGain = 1.0f;
  float limiterTarget = 1.0f;
  uint32_t limiterHold = 0;

  // Card sink.
  bool sdlAudio = false;
  SDL_AudioDeviceID card = 0;
  // Null sink.
  std::vector<uint8_t> capture;
  // WAV sink.
  std::FILE* wav = nullptr;
  uint64_t wavDataBytes = 0;
  Format wavFormat;
  // Real-time clock of the null and WAV sinks.
  std::thread clockThread;
  std::mutex clockMutex;
  std::condition_variable clockWake;
  bool clockRun = false;

  // Timers on the manual clock.
  std::mutex timerMutex;
  std::vector<Timer*> timers;
};

class Timer {
 public:
  TimerCallback callback = nullptr;
  void* user = nullptr;
  uint32_t periodMs = 0;
  // Manual clock: the device whose frames drive it and the frame of the next tick.
  Device* device = nullptr;
  uint64_t dueFrame = 0;
  // Real time: its own thread.
  std::thread thread;
  std::mutex mutex;
  std::condition_variable wake;
  bool run = false;
  std::atomic<bool> busy{false};
  std::atomic<std::thread::id> tickThread{};  // read by a TimerStop on another thread
  bool stoppedInTick = false;
  bool realTime = false;
};

// Mixes `frames` frames of the primary format into out (device lock held).
void MixLocked(Device* device, uint8_t* out, uint32_t frames);
// Mixes `frames` frames and hands them to the null or WAV sink (device lock held).
void ProduceLocked(Device* device, uint32_t frames);
// WAV sink: starts the file's header, appends data, completes the sizes.
bool WavBegin(Device* device);
void WavAppend(Device* device, const uint8_t* data, size_t bytes);
void WavFinish(Device* device);
// Manual-clock timers: the next tick at or after `from` frames; runs those due at `at`.
uint64_t TimersNextDue(Device* device);
void TimersRunDue(Device* device, uint64_t at);
void TimersDetach(Device* device);

}  // namespace audio
