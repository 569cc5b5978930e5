// The sound output layer: one output device with a primary format and secondary buffers that
// it mixes, each a ring of PCM bytes with a play cursor and a write cursor, played once or in
// a loop at a volume, pan and frequency of its own; periodic timers that follow the device's
// clock.
//
// Three sinks take the mixed output:
// - the sound card through SDL2 audio: SDL's callback pulls the mix (SDL_AUDIODRIVER=dummy
//   keeps this path running where there is no card);
// - the null sink: nothing plays by itself; DeviceAdvance moves a manual clock and the frames
//   it mixes are captured for the caller to inspect;
// - a WAV file: the mix is written to a PCM WAV file, on the manual clock or in real time.
//
// Units: volume in hundredths of a decibel, -10000 (silence) to 0; pan from -10000 (left only)
// to 10000 (right only), the other side attenuated by the same amount; frequency in Hz,
// 100..100000, 0 for the format's own rate. Cursors and sizes are byte offsets of a buffer.
//
// Cursors: the play cursor is the byte the device takes next; the write cursor is where
// writing is safe from, and equals the play cursor here because the device takes the mix as it
// plays (nothing is held ahead in the buffer). An owner that refills a looping buffer as a ring
// writes from its own write position up to the play cursor.
//
// Threads: every call may come from any thread. The device mixes on SDL's audio thread, on the
// thread that calls DeviceAdvance, or on the real-time clock's own thread, under the device's
// lock; BufferLock hands out addresses inside the buffer that stay valid until BufferUnlock
// (or until the buffer is released), so the owner copies without holding the device.
//
// Result codes: 0 is success, negative values are failures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace audio {

using Result = int32_t;
constexpr Result kOk = 0;
constexpr Result kErrGeneric = int32_t(0x80004005u);
constexpr Result kErrInvalidParam = int32_t(0x80070057u);
constexpr Result kErrOutOfMemory = int32_t(0x8007000Eu);
constexpr Result kErrAllocated = int32_t(0x8878000Au);       // the device is in use elsewhere
constexpr Result kErrNoDriver = int32_t(0x88780078u);        // no sound device at all
constexpr Result kErrBadFormat = int32_t(0x88780064u);       // the format is refused
constexpr Result kErrInvalidCall = int32_t(0x88780032u);     // not allowed in the object's state
constexpr Result kErrBufferLost = int32_t(0x88780096u);      // the buffer must be restored
constexpr Result kErrControlUnavail = int32_t(0x8878001Eu);  // the buffer lacks that control

// A PCM format (tag 1), 8-bit unsigned or 16-bit signed little-endian samples, 1 or 2 channels.
struct Format {
  uint16_t tag = 1;
  uint16_t channels = 2;
  uint32_t rate = 22050;
  uint32_t bytesPerSecond = 88200;
  uint16_t blockAlign = 4;
  uint16_t bits = 16;
};
// A consistent PCM format from its three numbers.
Format PcmFormat(uint16_t channels, uint32_t rate, uint16_t bits);
// True when the format can be played: tag 1, 1 or 2 channels, 8 or 16 bits, 100..100000 Hz,
// block align and bytes per second consistent with them.
bool FormatIsPlayable(const Format& format);

// Buffer flags (BufferCreate). A primary buffer stands for the device's own output.
constexpr uint32_t kBufPrimary = 0x1;
constexpr uint32_t kBufStatic = 0x2;
constexpr uint32_t kBufCtrl3D = 0x10;
constexpr uint32_t kBufCtrlFrequency = 0x20;
constexpr uint32_t kBufCtrlPan = 0x40;
constexpr uint32_t kBufCtrlVolume = 0x80;
constexpr uint32_t kBufGetPosition2 = 0x10000;
// Play flags (BufferPlay).
constexpr uint32_t kPlayLooping = 0x1;
// Status bits (BufferGetStatus).
constexpr uint32_t kStatusPlaying = 0x1;
constexpr uint32_t kStatusBufferLost = 0x2;
constexpr uint32_t kStatusLooping = 0x4;
// Cooperative levels (DeviceSetCooperativeLevel): with write-primary the device plays the
// primary buffer's bytes as they stand and mixes no secondary buffer.
constexpr uint32_t kCoopNormal = 0x1;
constexpr uint32_t kCoopPriority = 0x2;
constexpr uint32_t kCoopWritePrimary = 0x4;

constexpr int32_t kVolumeMin = -10000, kVolumeMax = 0;
constexpr int32_t kPanLeft = -10000, kPanRight = 10000;
constexpr uint32_t kFrequencyMin = 100, kFrequencyMax = 100000;

enum class Sink { Card, Null, WavFile };
enum class Clock { Manual, RealTime };

struct DeviceDesc {
  Sink sink = Sink::Null;
  Clock clock = Clock::Manual;    // the card always runs in real time
  std::string wavPath;            // Sink::WavFile
  uint32_t periodFrames = 512;    // frames mixed per pull of the card or per real-time step
  uint32_t primaryMs = 100;       // length of the primary buffer
  Format primary = PcmFormat(2, 22050, 8);
};

struct DeviceCaps {
  uint32_t minRate = kFrequencyMin, maxRate = kFrequencyMax;
  uint32_t maxBuffers = 0;        // 0: no limit
  uint32_t liveBuffers = 0;       // secondary buffers that exist now
};

struct BufferCaps {
  uint32_t flags = 0;
  uint32_t bytes = 0;
};

class Device;
class Buffer;

// Opens a device on the described sink. Card: kErrNoDriver when SDL has no audio driver,
// kErrAllocated when the card cannot be opened. WavFile: kErrGeneric when the file cannot be
// made. Sinks that cannot play take no lock on anything outside the process.
Result DeviceOpen(const DeviceDesc& desc, Device** out);
// Stops the device and frees it. Buffers still alive are cut loose: every later call on them
// answers kErrInvalidCall, except BufferRelease, which frees them. A WAV sink's file is
// completed.
void DeviceClose(Device* device);
Result DeviceGetCaps(Device* device, DeviceCaps* caps);
Result DeviceSetCooperativeLevel(Device* device, uint32_t level);
// The primary format: the format the device produces. Changing it reopens the card.
Result DeviceSetPrimaryFormat(Device* device, const Format& format);
Format DevicePrimaryFormat(Device* device);
// Output frames produced since the device opened (the device's position in samples).
uint64_t DeviceFramesPlayed(Device* device);
// Manual clock: mixes `frames` output frames now, running the timers that fall due on the way.
// kErrInvalidCall on a real-time device.
Result DeviceAdvance(Device* device, uint32_t frames);
// Null sink: hands over the bytes mixed since the last call, in the primary format.
std::vector<uint8_t> DeviceTakeCapture(Device* device);
// Test hook: makes every buffer of the device lost, as when another program takes the card.
void DeviceLoseBuffers(Device* device);

// Creates a buffer. Secondary: a playable format and 4..0x0FFFFFFF bytes (kErrBadFormat,
// kErrInvalidParam), stopped, cursors at 0, full volume, centred, own rate, filled with
// silence. Primary (kBufPrimary; format and bytes are ignored): the device's primary buffer in
// the primary format, primaryMs long; only one exists at a time.
Result BufferCreate(Device* device, uint32_t flags, const Format& format, uint32_t bytes, Buffer** out);
// Stops the buffer and frees it (outstanding locks end with it).
void BufferRelease(Buffer* buffer);
Result BufferGetCaps(Buffer* buffer, BufferCaps* caps);
Result BufferGetFormat(Buffer* buffer, Format* format);
// Plays from the play cursor; a playing buffer only takes the new looping flag. A buffer that
// plays once stops by itself at its end with its cursors back at 0.
Result BufferPlay(Buffer* buffer, uint32_t flags);
Result BufferStop(Buffer* buffer);
Result BufferGetStatus(Buffer* buffer, uint32_t* status);
Result BufferGetPosition(Buffer* buffer, uint32_t* play, uint32_t* write);
Result BufferSetPosition(Buffer* buffer, uint32_t play);
// Locks `bytes` from `offset`, wrapping at the end: the first part runs from offset, the
// second (null when none) from 0. bytes 0 or over the size, or an offset past the end:
// kErrInvalidParam; a lost buffer: kErrBufferLost; a primary buffer below write-primary:
// kErrInvalidCall.
Result BufferLock(Buffer* buffer, uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1, void** part2,
                  uint32_t* bytes2);
Result BufferUnlock(Buffer* buffer, void* part1, uint32_t bytes1, void* part2, uint32_t bytes2);
// Settings: kErrControlUnavail without the buffer's control flag, kErrInvalidParam out of range.
Result BufferSetVolume(Buffer* buffer, int32_t volume);
Result BufferGetVolume(Buffer* buffer, int32_t* volume);
Result BufferSetPan(Buffer* buffer, int32_t pan);
Result BufferGetPan(Buffer* buffer, int32_t* pan);
Result BufferSetFrequency(Buffer* buffer, uint32_t frequency);
Result BufferGetFrequency(Buffer* buffer, uint32_t* frequency);
// Makes a lost buffer usable again (its bytes are silence, it is stopped at 0).
Result BufferRestore(Buffer* buffer);

// Periodic timers. With a device on the manual clock the timer ticks as the clock advances
// (in DeviceAdvance, before the frames of its tick are mixed); otherwise a thread of its own
// calls it every periodMs. A tick still running when the next falls due makes that one skip.
using TimerCallback = void (*)(void* user);
class Timer;
// periodMs 1..1000, else kErrInvalidParam.
Result TimerStart(Device* clockDevice, uint32_t periodMs, TimerCallback callback, void* user, Timer** out);
// Stops the timer; when it returns, no tick runs and none will.
void TimerStop(Timer* timer);

}  // namespace audio
