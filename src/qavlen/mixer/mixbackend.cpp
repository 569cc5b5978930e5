// The MIXER service's open and close and its three back-ends on the sound output: type 1 lets
// the output mix the voices' buffers; types 0 and 2 mix the voices themselves into a ring of
// 20 ms, refilled by a periodic timer and delivered into the output's primary buffer.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "qavlen/mixer/frame_link.h"
#include "qavlen/mixer/mixoutput.h"
#include "qavlen/mixer/mixstate.h"

using qav::Held;
using qav::Mutex;

namespace {

std::mutex descLock;
audio::DeviceDesc& Desc() {
  static audio::DeviceDesc desc = [] {
    audio::DeviceDesc d;
    d.sink = audio::Sink::Card;
    d.clock = audio::Clock::RealTime;
    return d;
  }();
  return desc;
}

const MixCodeMap kDeviceCodes[] = {{audio::kErrAllocated, 1},
                                   {audio::kErrNoDriver, 2},
                                   {audio::kErrOutOfMemory, 100},
                                   {0, 10000}};
const MixCodeMap kCoopCodes[] = {{audio::kErrInvalidParam, 101}, {audio::kErrAllocated, 1}, {0, 10000}};

audio::Format ToAudio(const WaveFormat& w) {
  audio::Format f;
  f.tag = w.formatTag;
  f.channels = w.channels;
  f.rate = w.samplesPerSec;
  f.bytesPerSecond = w.avgBytesPerSec;
  f.blockAlign = w.blockAlign;
  f.bits = w.bitsPerSample;
  return f;
}

void ClearVoices(MixerState& m) {
  for (uint32_t i = 0; i < MixVoicesInUse(); ++i) {
    MixVoiceRecord& v = m.voices[i];
    v.state.store(0);
    v.dsBuffer = nullptr;
    v.bufferHandle = 0;
    v.bufferAddress = nullptr;
    v.bufferBytes = v.filled = v.padded = v.readPos = v.writePos = v.fraction = v.level = v.lastPlay = 0;
    v.step = 65536;
    v.gainLeft = v.gainRight = 65536;
    v.callback = nullptr;
    v.user = 0;
  }
}

uint32_t OpenDevice(MixerState& m, uint32_t level) {
  audio::DeviceDesc desc;
  {
    std::lock_guard<std::mutex> g(descLock);
    desc = Desc();
  }
  desc.primary = ToAudio(m.outFormat);
  audio::Result r = audio::DeviceOpen(desc, &m.device);
  if (r != audio::kOk) {
    m.device = nullptr;
    return MixMapResult(r, kDeviceCodes);
  }
  r = audio::DeviceSetCooperativeLevel(m.device, level);
  if (r != audio::kOk) return MixMapResult(r, kCoopCodes);
  return 0;
}

uint32_t MakePrimary(MixerState& m) {
  const uint32_t flags = audio::kBufPrimary | (qav::Pref(304) == 1 ? audio::kBufCtrl3D : 0);
  if (audio::BufferCreate(m.device, flags, ToAudio(m.outFormat), 0, &m.primary) != audio::kOk) {
    m.primary = nullptr;
    return 703;
  }
  return 0;
}

uint32_t MakeRing(MixerState& m) {
  m.mixBytes = m.outFormat.avgBytesPerSec / 50;
  m.mixBytes -= m.mixBytes % m.outFormat.blockAlign;
  if (m.mixBytes == 0 || qav::AllocLockedBuffer(2, m.mixBytes, &m.ringHandle, &m.ring) != 0) {
    m.ringHandle = 0;
    m.ring = nullptr;
    return 702;
  }
  std::memset(m.ring, m.outFormat.bitsPerSample == 8 ? 0x80 : 0, m.mixBytes);
  m.ringWrite = m.ringRead = m.ringLevel = 0;
  m.deviceWrite = m.lastPlay = m.ahead = 0;
  m.lastFrames = audio::DeviceFramesPlayed(m.device);
  return 0;
}

void TimerEntry(void*) { MixTimerTick(); }

uint32_t StartSoftware(MixerState& m) {
  const bool waveOut = m.type == 0;
  if (uint32_t rc = OpenDevice(m, audio::kCoopWritePrimary)) return waveOut ? 718 : rc;
  audio::DeviceCaps caps;
  if (waveOut && audio::DeviceGetCaps(m.device, &caps) != audio::kOk) return 719;
  if (uint32_t rc = MakePrimary(m)) return waveOut ? 718 : rc;
  if (audio::DeviceSetPrimaryFormat(m.device, ToAudio(m.outFormat)) != audio::kOk) return waveOut ? 718 : 712;
  audio::BufferCaps bcaps;
  if (audio::BufferGetCaps(m.primary, &bcaps) != audio::kOk) return waveOut ? 719 : 705;
  m.primaryBytes = bcaps.bytes;
  if (uint32_t rc = MakeRing(m)) return rc;
  if (waveOut && qav::AllocLockedBuffer(2, m.mixBytes, &m.outputHandle, &m.output) != 0) {
    m.outputHandle = 0;
    m.output = nullptr;
    return 722;
  }
  m.periodMs = waveOut ? 5 : std::max<uint32_t>(1, (m.mixBytes * 1000 / m.outFormat.avgBytesPerSec) / 2);
  audio::BufferPlay(m.primary, audio::kPlayLooping);
  if (audio::TimerStart(m.device, m.periodMs, TimerEntry, nullptr, &m.timer) != audio::kOk) {
    m.timer = nullptr;
    return 724;
  }
  return 0;
}

uint32_t StartBuffers(MixerState& m) {
  if (uint32_t rc = OpenDevice(m, audio::kCoopPriority)) return rc;
  if (uint32_t rc = MakePrimary(m)) return rc;
  if (qav::Pref(304) == 1) return 713;  // the sound output has no 3D listener
  if (audio::DeviceSetPrimaryFormat(m.device, ToAudio(m.outFormat)) != audio::kOk) return 712;
  return 0;
}

// Writes silence over `bytes` of the primary buffer from `at` on.
void SilencePrimary(MixerState& m, uint32_t at, uint32_t bytes) {
  void *p1 = nullptr, *p2 = nullptr;
  uint32_t b1 = 0, b2 = 0;
  if (bytes == 0 || audio::BufferLock(m.primary, at, bytes, &p1, &b1, &p2, &b2) != audio::kOk) return;
  const int silence = m.outFormat.bitsPerSample == 8 ? 0x80 : 0;
  std::memset(p1, silence, b1);
  if (p2) std::memset(p2, silence, b2);
  audio::BufferUnlock(m.primary, p1, b1, p2, b2);
}

// Bytes the device has played since the last tick. The play cursor alone cannot tell a full
// lap of the primary buffer (a tick held off for longer than the buffer's 100 ms took a lap
// for a few bytes, and the output played the old bytes again); the device's play counter
// tells the laps.
uint64_t PlayedSinceLastTick(MixerState& m, uint32_t play) {
  const uint64_t frames = audio::DeviceFramesPlayed(m.device);
  const uint64_t elapsed = (frames - m.lastFrames) * m.outFormat.blockAlign;
  m.lastFrames = frames;
  const uint64_t cursor = (play + m.primaryBytes - m.lastPlay) % m.primaryBytes;
  // The counter is read after the cursor, so it may run a little ahead of it.
  const uint64_t laps = elapsed > cursor ? (elapsed - cursor + m.primaryBytes / 2) / m.primaryBytes : 0;
  return cursor + laps * m.primaryBytes;
}

// Moves what the ring holds into the primary buffer ahead of its play cursor, keeping at most
// two rings' worth ahead.
void Deliver(MixerState& m) {
  uint32_t play = 0, write = 0;
  if (audio::BufferGetPosition(m.primary, &play, &write) != audio::kOk || m.primaryBytes == 0) return;
  const uint64_t consumed = PlayedSinceLastTick(m, play);
  // What the device has played of what was delivered is silenced, so that an output that runs
  // dry plays silence and not the same bytes a lap later.
  const auto played = static_cast<uint32_t>(std::min<uint64_t>(m.ahead, consumed));
  SilencePrimary(m, m.lastPlay, played);
  m.lastPlay = play;
  m.ahead -= played;
  if (m.ahead == 0) m.deviceWrite = play;  // started, or the output ran dry: go on from its cursor
  const uint32_t target = std::min(m.primaryBytes, 2 * m.mixBytes);
  uint32_t n = std::min(m.ringLevel, target > m.ahead ? target - m.ahead : 0);
  n -= n % m.outFormat.blockAlign;
  if (n == 0) return;
  // Type 0 hands the bytes to the output through its output buffer.
  const uint8_t* src = m.ring;
  uint32_t srcPos = m.ringRead;
  if (m.output) {
    const uint32_t first = std::min(n, m.mixBytes - m.ringRead);
    std::memcpy(m.output, m.ring + m.ringRead, first);
    std::memcpy(m.output + first, m.ring, n - first);
    src = m.output;
    srcPos = 0;
  }
  void *p1 = nullptr, *p2 = nullptr;
  uint32_t b1 = 0, b2 = 0;
  if (audio::BufferLock(m.primary, m.deviceWrite, n, &p1, &b1, &p2, &b2) != audio::kOk) return;
  auto copyOut = [&](uint8_t* dst, uint32_t bytes) {
    while (bytes > 0) {
      const uint32_t span = m.output ? bytes : std::min(bytes, m.mixBytes - srcPos);
      std::memcpy(dst, src + srcPos, span);
      dst += span;
      bytes -= span;
      srcPos = m.output ? srcPos + span : (srcPos + span) % m.mixBytes;
    }
  };
  copyOut(static_cast<uint8_t*>(p1), b1);
  if (p2) copyOut(static_cast<uint8_t*>(p2), b2);
  audio::BufferUnlock(m.primary, p1, b1, p2, b2);
  m.ringRead = (m.ringRead + n) % m.mixBytes;
  m.ringLevel -= n;
  m.deviceWrite = (m.deviceWrite + n) % m.primaryBytes;
  m.ahead += n;
}

}  // namespace

void MixSetOutputDevice(const audio::DeviceDesc& desc) {
  std::lock_guard<std::mutex> g(descLock);
  Desc() = desc;
}

audio::Device* MixOutputDevice() { return Mixer().active.load() ? Mixer().device : nullptr; }

void MixTimerTick() {
  MixerState& m = Mixer();
  if (!m.active.load() || m.tickBusy.exchange(true)) return;
  // The voices and the ring belong to the exports while they hold the MIX mutex: a tick that
  // finds it taken leaves its turn to the next one (the ring holds 20 ms).
  if (qav::TryTake(Mutex::Mix)) {
    if (m.ring) {
      uint32_t free = m.mixBytes - m.ringLevel;
      const uint32_t first = std::min(free, m.mixBytes - m.ringWrite);
      MixVoicesIntoBuffer(m.voices, MixVoicesInUse(), m.out, m.ring + m.ringWrite, first);
      MixVoicesIntoBuffer(m.voices, MixVoicesInUse(), m.out, m.ring, free - first);
      m.ringWrite = (m.ringWrite + free) % m.mixBytes;
      m.ringLevel = m.mixBytes;
      Deliver(m);
    }
    qav::Release(Mutex::Mix);
  }
  m.tickBusy.store(false);
}

uint32_t MixBackendStart(MixerState& m) {
  uint32_t rc = m.type == 1 ? StartBuffers(m) : StartSoftware(m);
  if (rc != 0) MixBackendRelease(m);
  return rc;
}

void MixBackendRelease(MixerState& m) {
  if (m.timer) {
    audio::TimerStop(m.timer);
    m.timer = nullptr;
  }
  if (m.primary) {
    audio::BufferRelease(m.primary);
    m.primary = nullptr;
  }
  if (m.device) {
    audio::DeviceClose(m.device);
    m.device = nullptr;
  }
  if (m.ringHandle) qav::FreeLockedBuffer(m.ringHandle);
  if (m.outputHandle) qav::FreeLockedBuffer(m.outputHandle);
  m.ringHandle = m.outputHandle = 0;
  m.ring = m.output = nullptr;
  m.mixBytes = m.primaryBytes = 0;
}

extern "C" {

QAVLEN_Result QAVLEN_OpenMIXServices(void* window) {
  MixerState& m = Mixer();
  if (m.active.load()) return 701;
  Held held(Mutex::Mix);
  if (m.active.load()) return 701;
  m.type = qav::Pref(300);
  m.window = window;
  const uint16_t channels = static_cast<uint16_t>(qav::Pref(301));
  const uint16_t bits = static_cast<uint16_t>(qav::Pref(303));
  const uint32_t rate = qav::Pref(302);
  m.outFormat = WaveFormat{1, channels, rate, 0, static_cast<uint16_t>(bits * channels / 8), bits, 0};
  m.outFormat.avgBytesPerSec = m.outFormat.blockAlign * rate;
  // Held to outputs that can play: no channels, more than two or a rate of 0 gave the ring no
  // length and the core frames of another size than the output's.
  if (!audio::FormatIsPlayable(ToAudio(m.outFormat))) return 712;
  m.out = MixOutput{channels, bits, rate};
  ClearVoices(m);
  if (uint32_t rc = MixBackendStart(m)) return rc;
  m.active.store(true);
  return 0;
}

QAVLEN_Result QAVLEN_CloseMIXServices(void) {
  MixerState& m = Mixer();
  if (!m.active.load()) return 700;
  Held held(Mutex::Mix);
  if (!m.active.load()) return 700;
  QAVLEN_MIXQuiet();
  m.active.store(false);
  MixBackendRelease(m);
  return 0;
}

QAVLEN_Result QAVLEN_GetMIXInfo(MixInfo* info) {
  MixerState& m = Mixer();
  if (!m.active.load()) return 700;
  if (m.type != 1) return 0;
  Held held(Mutex::Mix);
  audio::DeviceCaps caps;
  if (!info || audio::DeviceGetCaps(m.device, &caps) != audio::kOk) return 705;
  std::memset(info, 0, sizeof *info);
  // Continuous rates, a device of its own (not emulated), every primary and secondary format.
  info->words[0] = 2 | 4 | 8 | 16 | 32 | 64 | 128 | 256 | 512 | 1024;
  info->words[1] = caps.minRate;
  info->words[2] = caps.maxRate;
  return 0;
}

QAVLEN_Result QAVLEN_MIXGetLPDSound(void** out) {
  MixerState& m = Mixer();
  if (!m.active.load()) return 700;
  if (!out) return 101;
  if (m.type == 0) return 725;
  *out = m.device;
  return 0;
}

QAVLEN_Result QAVLEN_MIXGetLPDSPrimary(void** out) {
  MixerState& m = Mixer();
  if (!m.active.load()) return 700;
  if (!out) return 101;
  if (m.type != 2) return 725;
  *out = m.primary;
  return 0;
}

QAVLEN_Result QAVLEN_MIXGetLPDS3DListener(void** out) {
  MixerState& m = Mixer();
  if (!m.active.load()) return 700;
  if (!out) return 101;
  if (m.type != 1) return 725;
  *out = nullptr;
  return 0;
}

}  // extern "C"
