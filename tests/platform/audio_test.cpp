// The sound output layer: the mix of secondary buffers (rate, volume, pan, looping, limiting),
// cursors and locks, lost buffers, write-primary, timers on the manual clock and in real time,
// the WAV sink and the card through SDL's dummy driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "platform/audio.h"
#include "platform/bytes.h"
#include "support/tempdir.h"
#include "support/watchdog.h"

using namespace audio;
using namespace std::chrono_literals;

namespace {

// Exercises the sound output layer by writing known samples into buffers, advancing a device and
// comparing what comes out of the mix. Most tests own a NullDevice, whose manual clock moves only
// when Run or DeviceAdvance asks, so frame counts, cursors and timer ticks can be checked exactly.
// The tests in real time poll a counter instead, under a Watchdog. Pcm16 and Samples16 turn sample
// values into the little-endian bytes of the buffers and back. A test releases the buffers it
// creates, and may do so even after their device is closed.
constexpr uint32_t kAllControls = kBufCtrlVolume | kBufCtrlPan | kBufCtrlFrequency | kBufGetPosition2;

// Owns one device with default settings apart from the primary format, and closes it when it goes
// out of scope. It does not keep track of the buffers made from it.
struct NullDevice {
  Device* device = nullptr;
  explicit NullDevice(Format primary = PcmFormat(2, 22050, 16)) {
    DeviceDesc desc;
    desc.primary = primary;
    // Has to be an EXPECT: gtest's ASSERT macros return from the function, which a constructor
    // does not allow.
    EXPECT_EQ(DeviceOpen(desc, &device), kOk);
  }
  ~NullDevice() { DeviceClose(device); }
  // Creates a buffer exactly as long as the given bytes, so a sound ends or loops right after its
  // last sample. The caller releases it.
  Buffer* Make(const Format& f, const std::vector<uint8_t>& bytes, uint32_t flags = kAllControls) {
    Buffer* b = nullptr;
    EXPECT_EQ(BufferCreate(device, flags, f, static_cast<uint32_t>(bytes.size()), &b), kOk);
    Write(b, 0, bytes);
    return b;
  }
  // Copies bytes in through a lock. A range that runs past the end comes back as two parts, the
  // second one starting at the front of the buffer.
  static void Write(Buffer* b, uint32_t at, const std::vector<uint8_t>& bytes) {
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    ASSERT_EQ(BufferLock(b, at, static_cast<uint32_t>(bytes.size()), &p1, &n1, &p2, &n2), kOk);
    std::memcpy(p1, bytes.data(), n1);
    // Without a wrap the second part is null with length 0, so it is skipped.
    if (n2) std::memcpy(p2, bytes.data() + n1, n2);
    ASSERT_EQ(BufferUnlock(b, p1, n1, p2, n2), kOk);
  }
  // Returns just the bytes mixed by this call, since taking the capture empties it: frames times
  // the bytes per frame of the primary format.
  std::vector<uint8_t> Run(uint32_t frames) {
    EXPECT_EQ(DeviceAdvance(device, frames), kOk);
    return DeviceTakeCapture(device);
  }
};

// The cast keeps the bit pattern of negative samples: -100 becomes 0xFF9C and is stored as 9C FF.
std::vector<uint8_t> Pcm16(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> out;
  for (int16_t s : samples) AppendLeU16(out, static_cast<uint16_t>(s));
  return out;
}

// Stereo stays interleaved, left at even and right at odd indices. A single byte left over at the
// end is dropped.
std::vector<int16_t> Samples16(const std::vector<uint8_t>& bytes) {
  std::vector<int16_t> out;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) out.push_back(LeI16(&bytes[i]));
  return out;
}

}  // namespace

// The source is four stereo frames, including both ends of the 16-bit range, which have to pass
// unchanged.
TEST(AudioMix, BufferAtTheOutputRatePlaysBitExactThenStopsWithItsCursorsAtZero) {
  NullDevice dev;
  std::vector<int16_t> src{100, -100, 2000, -2000, 32767, -32768, 7, 9};
  Buffer* b = dev.Make(PcmFormat(2, 22050, 16), Pcm16(src));
  ASSERT_EQ(BufferPlay(b, 0), kOk);
  auto first = Samples16(dev.Run(3));
  EXPECT_EQ(first, std::vector<int16_t>(src.begin(), src.begin() + 6));
  // Starting from 99 shows that the call really writes both cursors.
  uint32_t play = 99, write = 99;
  ASSERT_EQ(BufferGetPosition(b, &play, &write), kOk);
  // Cursors count bytes: three frames of 4 bytes are 12.
  EXPECT_EQ(play, 12u);
  EXPECT_EQ(write, play);
  // One frame is left, so the other two are silence.
  auto rest = Samples16(dev.Run(3));
  EXPECT_EQ(rest, (std::vector<int16_t>{7, 9, 0, 0, 0, 0})) << "silence after the end";
  uint32_t status = 99;
  ASSERT_EQ(BufferGetStatus(b, &status), kOk);
  EXPECT_EQ(status, 0u);
  ASSERT_EQ(BufferGetPosition(b, &play, &write), kOk);
  EXPECT_EQ(play, 0u);
  // The device also counts the silent frames, 3 + 3.
  EXPECT_EQ(DeviceFramesPlayed(dev.device), 6u);
  BufferRelease(b);
}

TEST(AudioMix, LoopingBufferWrapsAndReportsLooping) {
  NullDevice dev(PcmFormat(1, 22050, 16));
  Buffer* b = dev.Make(PcmFormat(1, 22050, 16), Pcm16({1, 2, 3}));
  ASSERT_EQ(BufferPlay(b, kPlayLooping), kOk);
  // Seven frames over a ring of three go round twice and end one frame in, which is byte 2 for the
  // cursor below.
  EXPECT_EQ(Samples16(dev.Run(7)), (std::vector<int16_t>{1, 2, 3, 1, 2, 3, 1}));
  uint32_t status = 0, play = 0;
  ASSERT_EQ(BufferGetStatus(b, &status), kOk);
  EXPECT_EQ(status, kStatusPlaying | kStatusLooping);
  ASSERT_EQ(BufferGetPosition(b, &play, nullptr), kOk);
  EXPECT_EQ(play, 2u);
  ASSERT_EQ(BufferStop(b), kOk);
  EXPECT_EQ(Samples16(dev.Run(2)), (std::vector<int16_t>{0, 0}));
  ASSERT_EQ(BufferPlay(b, kPlayLooping), kOk);  // resumes from where it stopped
  EXPECT_EQ(Samples16(dev.Run(2)), (std::vector<int16_t>{2, 3}));
  BufferRelease(b);
}

// Volume and pan are in hundredths of a decibel: -600 is -6 dB, a factor of about 0.501. A
// positive pan turns down the left side and a negative one the right, on top of the volume, so
// -600 for both leaves 0.501 * 0.501 = 0.251 on the right.
TEST(AudioMix, VolumeAndPanScaleEachSide) {
  struct Case {
    int32_t volume, pan;
    double left, right;
  };
  const Case cases[] = {
      {0, 0, 1.0, 1.0},     {-600, 0, 0.501, 0.501},   {0, 10000, 0.0, 1.0},   {0, -10000, 1.0, 0.0},
      {0, 600, 0.501, 1.0}, {-10000, 0, 0.0, 0.0},     {-600, -600, 0.501, 0.251},
  };
  for (const Case& c : cases) {
    NullDevice dev;
    Buffer* b = dev.Make(PcmFormat(1, 22050, 16), Pcm16({16000, 16000}));
    // Both are set before the sound starts, so the very first frame is already at its level.
    ASSERT_EQ(BufferSetVolume(b, c.volume), kOk);
    ASSERT_EQ(BufferSetPan(b, c.pan), kOk);
    ASSERT_EQ(BufferPlay(b, 0), kOk);
    auto out = Samples16(dev.Run(1));
    EXPECT_NEAR(out[0], 16000 * c.left, 40) << c.volume << "/" << c.pan;
    EXPECT_NEAR(out[1], 16000 * c.right, 40) << c.volume << "/" << c.pan;
    BufferRelease(b);
  }
}

// A playing sound whose volume or pan changes glides to its new level within a few
// milliseconds: stepped at once, an engine clicked at each change of its level or placement.
TEST(AudioMix, AVolumeOrPanChangeWhilePlayingGlidesWithoutAStep) {
  struct Case {
    int32_t volume, pan;
    double left, right;
  };
  // In the last row -300 gives 0.708, and the pan of -600 brings the right side to 0.708 * 0.501 =
  // 0.355.
  const Case cases[] = {{-600, 0, 0.501, 0.501}, {0, 10000, 0.0, 1.0}, {-300, -600, 0.708, 0.355}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.volume << "/" << c.pan);
    NullDevice dev;
    // A constant source makes the gain the only thing that can change the output, so a difference
    // between two frames is a step in the gain.
    Buffer* b = dev.Make(PcmFormat(1, 22050, 16), Pcm16(std::vector<int16_t>(64, 16000)));
    ASSERT_EQ(BufferPlay(b, kPlayLooping), kOk);
    auto before = Samples16(dev.Run(100));
    // A hundred stereo frames are 200 samples; the last frame is at 198 and 199.
    EXPECT_EQ(before[198], 16000);
    EXPECT_EQ(before[199], 16000);
    ASSERT_EQ(BufferSetVolume(b, c.volume), kOk);
    ASSERT_EQ(BufferSetPan(b, c.pan), kOk);
    auto after = Samples16(dev.Run(2000));  // 2000 frames in one pull and in short ones alike
    for (int k = 0; k < 20; k++) {
      auto more = Samples16(dev.Run(7));
      after.insert(after.end(), more.begin(), more.end());
    }
    // Holds the last sample of each side, starting at the old level, so a jump on the very first
    // frame after the change is caught too.
    int16_t last[2] = {16000, 16000};
    int largest = 0;
    for (size_t i = 0; i < after.size(); i++) {
      largest = std::max(largest, std::abs(after[i] - last[i % 2]));
      last[i % 2] = after[i];
    }
    EXPECT_LE(largest, 200) << "the largest step from one frame to the next";
    // Not yet there after a millisecond, at the new level within 50 ms.
    EXPECT_LT(std::abs(after[2 * 20] - 16000), std::abs(after[2 * 20] - 16000 * c.left) + 1);
    // Frame 1100 at 22050 Hz is 49.9 ms after the change, and stereo puts it at index 2 * 1100.
    EXPECT_NEAR(after[2 * 1100], 16000 * c.left, 40);
    EXPECT_NEAR(after[2 * 1100 + 1], 16000 * c.right, 40);
    EXPECT_NEAR(after.end()[-2], 16000 * c.left, 40);
    EXPECT_NEAR(after.end()[-1], 16000 * c.right, 40);
    // Stopped and started again, the sound starts at its setting at once.
    ASSERT_EQ(BufferStop(b), kOk);
    ASSERT_EQ(BufferSetVolume(b, 0), kOk);
    ASSERT_EQ(BufferSetPan(b, 0), kOk);
    ASSERT_EQ(BufferPlay(b, kPlayLooping), kOk);
    // One frame is enough here: a glide from the old level would show in it.
    auto again = Samples16(dev.Run(1));
    EXPECT_EQ(again[0], 16000);
    EXPECT_EQ(again[1], 16000);
    BufferRelease(b);
  }
}

// At 11025 Hz on a 22050 Hz output the source moves half a frame per output frame, so every second
// value is the middle of its neighbours, as 500 between 0 and 1000.
TEST(AudioMix, FrequencyResamplesWithInterpolation) {
  NullDevice dev(PcmFormat(1, 22050, 16));
  Buffer* b = dev.Make(PcmFormat(1, 11025, 16), Pcm16({0, 1000, 2000, 3000}));
  ASSERT_EQ(BufferPlay(b, 0), kOk);
  EXPECT_EQ(Samples16(dev.Run(6)), (std::vector<int16_t>{0, 500, 1000, 1500, 2000, 2500}));
  uint32_t freq = 0;
  ASSERT_EQ(BufferGetFrequency(b, &freq), kOk);
  EXPECT_EQ(freq, 11025u) << "0 reads back as the format's own rate";
  ASSERT_EQ(BufferSetFrequency(b, 44100), kOk);
  // The first run stopped at source frame 3, so the cursor goes back to 0 before the faster pass.
  ASSERT_EQ(BufferSetPosition(b, 0), kOk);
  ASSERT_EQ(BufferPlay(b, 0), kOk);
  // 44100 / 22050 moves two source frames at a time: 0, 2000, then past the fourth frame.
  EXPECT_EQ(Samples16(dev.Run(3)), (std::vector<int16_t>{0, 2000, 0})) << "every other frame, then the end";
  BufferRelease(b);
}

TEST(AudioMix, EightBitSourcesAndOutputsAndClipping) {
  {
    NullDevice dev(PcmFormat(1, 22050, 16));
    Buffer* b = dev.Make(PcmFormat(1, 22050, 8), {0xFF, 0x80, 0x00, 0x80});
    ASSERT_EQ(BufferPlay(b, 0), kOk);
    // Eight-bit samples are unsigned with silence at 0x80, so 0xFF becomes (255 - 128) * 256 =
    // 32512 and 0x00 becomes -32768.
    EXPECT_EQ(Samples16(dev.Run(3)), (std::vector<int16_t>{32512, 0, -32768}));
    BufferRelease(b);
  }
  {
    NullDevice dev(PcmFormat(2, 22050, 8));
    Buffer* b = dev.Make(PcmFormat(1, 22050, 8), {0xFF, 0x40, 0x80, 0x80});
    ASSERT_EQ(BufferPlay(b, 0), kOk);
    // A mono source goes to both sides unchanged, giving two bytes per frame.
    EXPECT_EQ(dev.Run(2), (std::vector<uint8_t>{0xFF, 0xFF, 0x40, 0x40}));
    BufferRelease(b);
  }
  {
    NullDevice dev(PcmFormat(1, 22050, 16));  // two loud buffers are limited instead of wrapping round
    Buffer* a = dev.Make(PcmFormat(1, 22050, 16), Pcm16({30000, -30000}));
    Buffer* b = dev.Make(PcmFormat(1, 22050, 16), Pcm16({30000, -30000}));
    ASSERT_EQ(BufferPlay(a, 0), kOk);
    ASSERT_EQ(BufferPlay(b, 0), kOk);
    const std::vector<int16_t> out = Samples16(dev.Run(2));
    ASSERT_EQ(out.size(), 2u);
    // The sum of 60000 would wrap round to -5536 in 16 bits, and -60000 to 5536.
    EXPECT_EQ(out[0], 32767);
    EXPECT_LT(out[1], -32000);
    BufferRelease(a);
    BufferRelease(b);
  }
}

// Two loud sounds whose sum runs past full scale for a tenth of a second, then one quiet sound:
// past the rising edge of the first crest the loud part keeps its waveform (no sample at full
// scale, no step larger than the sum's own, one gain) and the quiet part is given back its level.
TEST(AudioMix, ASumBeyondFullScaleIsLimitedNotClipped) {
  NullDevice dev(PcmFormat(1, 22050, 16));
  // At 22050 Hz these are a tenth of a second and two seconds.
  constexpr int kLoud = 2205, kTotal = 22050 * 2;
  std::vector<int16_t> loud(kTotal, 0), quiet(kTotal, 0);
  std::vector<double> sum(kTotal);
  for (int i = 0; i < kTotal; ++i) {
    const double s = std::sin(2 * 3.14159265358979 * 220 * i / 22050.0);
    if (i < kLoud) loud[i] = static_cast<int16_t>(std::lrint(26000 * s));
    quiet[i] = static_cast<int16_t>(std::lrint(8000 * s));
    // The mix as it would be without a limit, made from the rounded samples; it peaks near 2 *
    // 26000 + 8000 = 60000.
    sum[i] = 2.0 * loud[i] + quiet[i];
  }
  Buffer* a = dev.Make(PcmFormat(1, 22050, 16), Pcm16(loud));
  Buffer* b = dev.Make(PcmFormat(1, 22050, 16), Pcm16(loud));
  Buffer* c = dev.Make(PcmFormat(1, 22050, 16), Pcm16(quiet));
  for (Buffer* x : {a, b, c}) ASSERT_EQ(BufferPlay(x, 0), kOk);
  const std::vector<int16_t> out = Samples16(dev.Run(kTotal));
  ASSERT_EQ(out.size(), size_t(kTotal));
  int atFull = 0, longestRun = 0, run = 0;
  double largestStep = 0, sumLargestStep = 0;
  for (int i = 26; i < kLoud; ++i) {  // the first crest of 220 Hz tops at frame 25
    const bool full = std::abs(out[i]) >= 32767;
    atFull += full;
    run = full ? run + 1 : 0;
    longestRun = std::max(longestRun, run);
    // A step needs the frame before it, and frame 25 still belongs to the crest that is left out.
    if (i > 26) {
      largestStep = std::max(largestStep, std::fabs(double(out[i]) - out[i - 1]));
      sumLargestStep = std::max(sumLargestStep, std::fabs(sum[i] - sum[i - 1]));
    }
  }
  EXPECT_EQ(longestRun, 0) << "a flat top";
  EXPECT_EQ(atFull, 0);
  // The added 1 allows for rounding to whole samples.
  EXPECT_LE(largestStep, sumLargestStep + 1);
  // Once the limiter has settled (within 50 ms) the loud part is scaled as a whole: one gain
  // within 1 %.
  double low = 10, high = 0;
  // Frame 1100 is 49.9 ms. Only large sums are used, because in small ones rounding would sway the
  // quotient.
  for (int i = 1100; i < kLoud; ++i)
    if (std::fabs(sum[i]) > 20000) {
      low = std::min(low, out[i] / sum[i]);
      high = std::max(high, out[i] / sum[i]);
    }
  // Bringing 60000 down to 32767 needs a gain of about 0.55, so 0.45 leaves some headroom but
  // refuses a sound turned down far more than needed.
  EXPECT_GT(low, 0.45);
  EXPECT_LT(high - low, 0.01 * high);
  // The limiter lets go smoothly: nearly two seconds after the loud part the quiet one plays
  // within 3 % of its own level, never louder.
  for (int i = kTotal - 2205; i < kTotal; ++i) {
    ASSERT_LE(std::abs(out[i]), std::abs(quiet[i]) + 1) << i;
    // 3 % of the quiet peak of 8000 is 240.
    ASSERT_NEAR(out[i], quiet[i], 0.03 * 8000) << i;
  }
  for (Buffer* x : {a, b, c}) BufferRelease(x);
}

// Bad creation arguments are refused first, then controls a buffer was not created with, then
// values out of range.
TEST(AudioBuffer, RefusalsOfFormatsSizesControlsAndRanges) {
  NullDevice dev;
  Buffer* b = nullptr;
  Format odd = PcmFormat(2, 22050, 16);
  // Stereo at 16 bits needs 4 bytes per frame, so 3 contradicts the other fields.
  odd.blockAlign = 3;
  EXPECT_EQ(BufferCreate(dev.device, 0, odd, 100, &b), kErrBadFormat);
  EXPECT_EQ(BufferCreate(dev.device, 0, PcmFormat(3, 22050, 16), 100, &b), kErrBadFormat);
  EXPECT_EQ(BufferCreate(dev.device, 0, PcmFormat(2, 22050, 24), 100, &b), kErrBadFormat);
  EXPECT_EQ(BufferCreate(dev.device, 0, PcmFormat(2, 99, 16), 100, &b), kErrBadFormat);
  // Three bytes do not hold even one 4-byte frame; the next size is 256 MiB.
  EXPECT_EQ(BufferCreate(dev.device, 0, PcmFormat(2, 22050, 16), 3, &b), kErrInvalidParam);
  EXPECT_EQ(BufferCreate(dev.device, 0, PcmFormat(2, 22050, 16), 0x10000000, &b), kErrInvalidParam);
  // None of the refusals may hand out a buffer.
  EXPECT_EQ(b, nullptr);

  ASSERT_EQ(BufferCreate(dev.device, kBufCtrlVolume, PcmFormat(2, 22050, 16), 64, &b), kOk);
  int32_t v = 0;
  // This buffer was created with the volume control alone, so pan and frequency are refused even
  // for values in range.
  EXPECT_EQ(BufferSetPan(b, 0), kErrControlUnavail);
  EXPECT_EQ(BufferSetFrequency(b, 8000), kErrControlUnavail);
  // Volume only turns down: 0 is the loudest and -10000 the lowest.
  EXPECT_EQ(BufferSetVolume(b, 1), kErrInvalidParam);
  EXPECT_EQ(BufferSetVolume(b, -10001), kErrInvalidParam);
  EXPECT_EQ(BufferSetVolume(b, -300), kOk);
  EXPECT_EQ(BufferGetVolume(b, &v), kOk);
  EXPECT_EQ(v, -300);
  // The buffer is 64 bytes long, so 64 is the first position past its end.
  EXPECT_EQ(BufferSetPosition(b, 64), kErrInvalidParam);
  EXPECT_EQ(BufferSetPosition(b, 7), kOk);
  uint32_t play = 0;
  EXPECT_EQ(BufferGetPosition(b, &play, nullptr), kOk);
  // Byte 7 lies within the second 4-byte frame and is rounded down to that frame's start.
  EXPECT_EQ(play, 4u) << "positions fall on whole frames";
  BufferRelease(b);

  ASSERT_EQ(BufferCreate(dev.device, kBufCtrlPan | kBufCtrlFrequency, PcmFormat(1, 8000, 8), 16, &b), kOk);
  EXPECT_EQ(BufferSetPan(b, 10001), kErrInvalidParam);
  // Frequencies go from 100 to 100000, with 0 allowed as the format's own rate.
  EXPECT_EQ(BufferSetFrequency(b, 99), kErrInvalidParam);
  EXPECT_EQ(BufferSetFrequency(b, 100001), kErrInvalidParam);
  EXPECT_EQ(BufferSetFrequency(b, 0), kOk);
  BufferRelease(b);
}

TEST(AudioBuffer, LocksWrapAtTheEndAndRefuseWhatDoesNotFit) {
  NullDevice dev;
  Buffer* b = nullptr;
  ASSERT_EQ(BufferCreate(dev.device, 0, PcmFormat(2, 22050, 16), 16, &b), kOk);
  void *p1 = nullptr, *p2 = nullptr;
  uint32_t n1 = 0, n2 = 0;
  // From byte 12 of 16 there are 4 bytes to the end, and the other 4 come from the front, which
  // puts the first part 12 bytes above the second.
  ASSERT_EQ(BufferLock(b, 12, 8, &p1, &n1, &p2, &n2), kOk);
  EXPECT_EQ(n1, 4u);
  EXPECT_EQ(n2, 4u);
  EXPECT_EQ(static_cast<uint8_t*>(p1) - static_cast<uint8_t*>(p2), 12);
  EXPECT_EQ(BufferUnlock(b, p1, n1, p2, n2), kOk);
  EXPECT_EQ(BufferUnlock(b, p1, n1, p2, n2), kErrInvalidParam) << "nothing is locked any more";
  EXPECT_EQ(BufferLock(b, 0, 16, &p1, &n1, &p2, &n2), kOk);
  EXPECT_EQ(p2, nullptr);
  EXPECT_EQ(n2, 0u);
  // A refused unlock leaves the lock standing, so the correct one two checks later still succeeds.
  EXPECT_EQ(BufferUnlock(b, p1, n1, p2, 99), kErrInvalidParam) << "a second part that is not there";
  EXPECT_EQ(BufferUnlock(b, p1, 17, nullptr, 0), kErrInvalidParam) << "past the end";
  EXPECT_EQ(BufferUnlock(b, p1, n1, nullptr, 0), kOk);
  EXPECT_EQ(BufferLock(b, 0, 17, &p1, &n1, &p2, &n2), kErrInvalidParam);
  EXPECT_EQ(BufferLock(b, 16, 1, &p1, &n1, &p2, &n2), kErrInvalidParam);
  EXPECT_EQ(BufferLock(b, 0, 0, &p1, &n1, &p2, &n2), kErrInvalidParam);
  // This range wraps, so it is refused when there is nowhere to report the second part.
  EXPECT_EQ(BufferLock(b, 12, 8, &p1, &n1, nullptr, nullptr), kErrInvalidParam);
  BufferRelease(b);
}

// A lost buffer refuses locks and playing until it is restored, and its old bytes do not come
// back.
TEST(AudioBuffer, LostBuffersRefuseUntilRestoredAndComeBackSilent) {
  NullDevice dev(PcmFormat(1, 22050, 16));
  Buffer* b = dev.Make(PcmFormat(1, 22050, 16), Pcm16({5, 5, 5, 5}));
  ASSERT_EQ(BufferPlay(b, kPlayLooping), kOk);
  DeviceLoseBuffers(dev.device);
  uint32_t status = 0;
  ASSERT_EQ(BufferGetStatus(b, &status), kOk);
  // Only the lost bit is left: the playing and looping bits are gone.
  EXPECT_EQ(status, kStatusBufferLost);
  void *p1 = nullptr, *p2 = nullptr;
  uint32_t n1 = 0, n2 = 0;
  EXPECT_EQ(BufferLock(b, 0, 2, &p1, &n1, &p2, &n2), kErrBufferLost);
  EXPECT_EQ(BufferPlay(b, 0), kErrBufferLost);
  EXPECT_EQ(Samples16(dev.Run(2)), (std::vector<int16_t>{0, 0}));
  ASSERT_EQ(BufferRestore(b), kOk);
  // Restoring does not start the sound again, so it has to be played anew.
  ASSERT_EQ(BufferPlay(b, 0), kOk);
  EXPECT_EQ(Samples16(dev.Run(2)), (std::vector<int16_t>{0, 0})) << "restored bytes are silence";
  // A lock works again too; Write asserts that it does.
  NullDevice::Write(b, 0, Pcm16({9}));
  BufferRelease(b);
}

TEST(AudioBuffer, WritePrimaryPlaysThePrimaryBufferAsItStands) {
  DeviceDesc desc;
  desc.primary = PcmFormat(1, 1000, 16);
  desc.primaryMs = 4;  // 4 frames
  Device* d = nullptr;
  ASSERT_EQ(DeviceOpen(desc, &d), kOk);
  Buffer* primary = nullptr;
  // The primary takes no format or size of its own; both come from the device, here 4 frames of 2
  // bytes.
  ASSERT_EQ(BufferCreate(d, kBufPrimary, Format{}, 0, &primary), kOk);
  Buffer* second = nullptr;
  EXPECT_EQ(BufferCreate(d, kBufPrimary, Format{}, 0, &second), kErrInvalidCall) << "one primary";
  BufferCaps caps;
  ASSERT_EQ(BufferGetCaps(primary, &caps), kOk);
  EXPECT_EQ(caps.bytes, 8u);
  void *p1 = nullptr, *p2 = nullptr;
  uint32_t n1 = 0, n2 = 0;
  EXPECT_EQ(BufferLock(primary, 0, 8, &p1, &n1, &p2, &n2), kErrInvalidCall) << "only at write-primary";
  EXPECT_EQ(DeviceSetPrimaryFormat(d, PcmFormat(1, 1000, 16)), kErrInvalidCall) << "not at the normal level";
  // Locking the primary is allowed from this level on, so the write has to follow it.
  ASSERT_EQ(DeviceSetCooperativeLevel(d, kCoopWritePrimary), kOk);
  NullDevice::Write(primary, 0, Pcm16({1, 2, 3, 4}));
  EXPECT_EQ(BufferPlay(primary, 0), kErrInvalidParam) << "the primary plays only looping";
  ASSERT_EQ(BufferPlay(primary, kPlayLooping), kOk);
  ASSERT_EQ(DeviceAdvance(d, 6), kOk);
  // Six frames over a ring of four start again at the first sample.
  EXPECT_EQ(Samples16(DeviceTakeCapture(d)), (std::vector<int16_t>{1, 2, 3, 4, 1, 2}));
  BufferRelease(primary);
  DeviceClose(d);
}

// The pattern of a stream: a looping ring refilled from the owner's write position up to the
// play cursor while the device plays it. What comes out is the fed sequence, one ring late.
TEST(AudioBuffer, RingRefilledBehindThePlayCursorPlaysTheFedSequence) {
  NullDevice dev(PcmFormat(1, 22050, 16));
  // Bytes, at two per mono sample.
  constexpr uint32_t kRing = 64;  // 32 frames
  Buffer* ring = nullptr;
  ASSERT_EQ(BufferCreate(dev.device, kAllControls, PcmFormat(1, 22050, 16), kRing, &ring), kOk);
  ASSERT_EQ(BufferPlay(ring, kPlayLooping), kOk);
  uint32_t writePos = 0;
  int16_t next = 1;
  std::vector<int16_t> heard;
  for (int pass = 0; pass < 20; ++pass) {
    uint32_t play = 0;
    ASSERT_EQ(BufferGetPosition(ring, &play, nullptr), kOk);
    // The space from the write position forward to the play cursor. Adding the ring length first
    // keeps the unsigned difference from going below zero: play 10 and write 0 give 74 % 64 = 10.
    uint32_t free = (play + kRing - writePos) % kRing;
    // Equal positions come out as 0, which on the first pass has to mean empty, not full.
    if (pass == 0) free = kRing;  // an empty ring is all free
    std::vector<int16_t> chunk;
    for (uint32_t i = 0; i < free / 2; ++i) chunk.push_back(next++);
    if (!chunk.empty()) NullDevice::Write(ring, writePos, Pcm16(chunk));
    writePos = (writePos + free) % kRing;
    // Pulls of 5 to 11 frames stay below the ring's 32, so the cursor cannot go a full round
    // between two refills, which the modulo would not show.
    auto out = Samples16(dev.Run(5 + pass % 7));  // uneven device pulls
    heard.insert(heard.end(), out.begin(), out.end());
  }
  for (size_t i = 0; i < heard.size(); ++i) ASSERT_EQ(heard[i], int16_t(i + 1)) << "at " << i;
  BufferRelease(ring);
}

TEST(AudioDevice, ClosingCutsLiveBuffersLooseAndReleaseStillFreesThem) {
  // On the heap, so that the device can be closed in the middle of the test.
  auto* dev = new NullDevice;
  Buffer* b = dev->Make(PcmFormat(2, 22050, 16), Pcm16({1, 2}));
  ASSERT_EQ(BufferPlay(b, kPlayLooping), kOk);
  delete dev;
  uint32_t status = 0;
  EXPECT_EQ(BufferGetStatus(b, &status), kErrInvalidCall);
  EXPECT_EQ(BufferPlay(b, 0), kErrInvalidCall);
  // The handle stays valid after its device is gone and is still the owner's to release.
  BufferRelease(b);
}

// Each bad description has to fail with its own error and leave the device pointer null.
TEST(AudioDevice, RefusesBadDescriptionsAndTheManualClockOnlyMovesWhenAsked) {
  Device* d = nullptr;
  DeviceDesc desc;
  desc.primary = PcmFormat(2, 22050, 12);
  EXPECT_EQ(DeviceOpen(desc, &d), kErrBadFormat);
  desc.primary = PcmFormat(2, 22050, 16);
  desc.periodFrames = 0;
  EXPECT_EQ(DeviceOpen(desc, &d), kErrInvalidParam);
  desc.sink = Sink::WavFile;
  desc.periodFrames = 512;
  // The folder does not exist, so the file cannot be created.
  desc.wavPath = "/nonexistent-folder/out.wav";
  EXPECT_EQ(DeviceOpen(desc, &d), kErrGeneric);
  EXPECT_EQ(d, nullptr);

  NullDevice dev;
  // Time passing alone must not move the manual clock.
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(DeviceFramesPlayed(dev.device), 0u);
  EXPECT_TRUE(dev.Run(0).empty());
}

namespace {
// What a timer's callback and its test share. The count is atomic because a real-time tick comes
// from another thread; the frames vector is not, so it is filled only when a device is set, which
// just the manual-clock test does.
struct TickLog {
  std::atomic<int> ticks{0};
  std::vector<uint64_t> frames;
  Device* device = nullptr;
  Timer* self = nullptr;
  // 0 stands for no limit, since the count is already 1 at the first comparison.
  int stopAfter = 0;
};
// Notes the frame of the tick, counts it and stops its own timer once the chosen count is reached.
void LogTick(void* user) {
  auto* log = static_cast<TickLog*>(user);
  if (log->device) log->frames.push_back(DeviceFramesPlayed(log->device));
  // The count is the tick's last touch of the log: a test that has seen it may let the log go
  // while a timer that stopped itself still ends its tick.
  Timer* self = log->self;
  const int stopAfter = log->stopAfter;
  if (++log->ticks == stopAfter) TimerStop(self);
}
}  // namespace

TEST(AudioTimer, ManualClockTimersTickAtTheirFramesAndMayStopThemselves) {
  NullDevice dev(PcmFormat(2, 22050, 8));
  TickLog log;
  log.device = dev.device;
  Timer* t = nullptr;
  // 5 ms at 22050 Hz is 110.25 frames, taken as 110, so 1000 frames hold nine ticks, the last one
  // at 990.
  ASSERT_EQ(TimerStart(dev.device, 5, LogTick, &log, &t), kOk);  // 110 frames
  ASSERT_EQ(DeviceAdvance(dev.device, 1000), kOk);
  EXPECT_EQ(log.frames, (std::vector<uint64_t>{110, 220, 330, 440, 550, 660, 770, 880, 990}));
  TimerStop(t);
  ASSERT_EQ(DeviceAdvance(dev.device, 1000), kOk);
  EXPECT_EQ(log.ticks, 9);

  TickLog self;
  self.stopAfter = 2;
  // The timer's handle is stored in the log itself, where the callback finds it to stop the timer.
  ASSERT_EQ(TimerStart(dev.device, 1, LogTick, &self, &self.self), kOk);
  // A hundred milliseconds would hold far more than two ticks of a 1 ms timer if it had not
  // stopped itself.
  ASSERT_EQ(DeviceAdvance(dev.device, 2205), kOk);
  EXPECT_EQ(self.ticks, 2);

  // Periods of 1 to 1000 ms are accepted, and a callback is required.
  EXPECT_EQ(TimerStart(dev.device, 0, LogTick, &log, &t), kErrInvalidParam);
  EXPECT_EQ(TimerStart(dev.device, 1001, LogTick, &log, &t), kErrInvalidParam);
  EXPECT_EQ(TimerStart(dev.device, 5, nullptr, &log, &t), kErrInvalidParam);

  Timer* orphan = nullptr;  // outlives its device
  Device* other = nullptr;
  ASSERT_EQ(DeviceOpen(DeviceDesc{}, &other), kOk);
  ASSERT_EQ(TimerStart(other, 5, LogTick, &log, &orphan), kOk);
  DeviceClose(other);
  // A timer whose device has closed must still take its stop call.
  TimerStop(orphan);
}

TEST(AudioTimer, RealTimeTimersTickOnTheirOwnAndNoneAfterStop) {
  // The waiting loops below have no limit of their own, so the watchdog ends a run in which the
  // timer does not tick.
  testsupport::Watchdog dog(10s, "real-time timer");
  TickLog log;
  Timer* t = nullptr;
  // With no device given, the timer runs in real time.
  ASSERT_EQ(TimerStart(nullptr, 2, LogTick, &log, &t), kOk);
  while (log.ticks < 3) std::this_thread::sleep_for(1ms);
  TimerStop(t);
  // Read after the stop has returned; from then on the count may not change.
  int seen = log.ticks;
  std::this_thread::sleep_for(10ms);
  EXPECT_EQ(log.ticks, seen);

  TickLog self;
  self.stopAfter = 1;
  ASSERT_EQ(TimerStart(nullptr, 1, LogTick, &self, &self.self), kOk);
  while (self.ticks < 1) std::this_thread::sleep_for(1ms);
  std::this_thread::sleep_for(10ms);
  EXPECT_EQ(self.ticks, 1);
}

// Reads the file back after closing the device and checks the header fields and samples byte by
// byte.
TEST(AudioDevice, WavSinkWritesTheMixAndRestartsOnANewFormat) {
  auto dir = testsupport::UniqueTempDir("audio-wav");
  std::string path = (dir / "mix.wav").string();
  DeviceDesc desc;
  desc.sink = Sink::WavFile;
  desc.wavPath = path;
  desc.primary = PcmFormat(1, 8000, 16);
  Device* d = nullptr;
  ASSERT_EQ(DeviceOpen(desc, &d), kOk);
  Buffer* b = nullptr;
  ASSERT_EQ(BufferCreate(d, 0, PcmFormat(1, 8000, 16), 6, &b), kOk);
  NullDevice::Write(b, 0, Pcm16({10, 20, 30}));
  ASSERT_EQ(BufferPlay(b, 0), kOk);
  // Three frames of sound and one of silence, 8 bytes of data.
  ASSERT_EQ(DeviceAdvance(d, 4), kOk);
  EXPECT_TRUE(DeviceTakeCapture(d).empty()) << "the WAV sink captures nothing in memory";
  BufferRelease(b);
  DeviceClose(d);
  // Opens the file anew on each call, because the second half of the test writes it again.
  auto read = [&] {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  };
  auto file = read();
  ASSERT_EQ(file.size(), 44u + 8);
  EXPECT_EQ(std::memcmp(file.data(), "RIFF", 4), 0);
  // The RIFF size leaves out its own first 8 bytes: 44 + 8 - 8. Offsets 22, 24 and 40 hold the
  // channels, the rate and the data size.
  EXPECT_EQ(LeU32(&file[4]), 36u + 8);
  EXPECT_EQ(LeU16(&file[22]), 1u);
  EXPECT_EQ(LeU32(&file[24]), 8000u);
  EXPECT_EQ(LeU32(&file[40]), 8u);
  EXPECT_EQ(Samples16({file.begin() + 44, file.end()}), (std::vector<int16_t>{10, 20, 30, 0}));

  ASSERT_EQ(DeviceOpen(desc, &d), kOk);
  ASSERT_EQ(DeviceAdvance(d, 3), kOk);
  // The normal level refuses a change of the primary format, so the level is raised first.
  ASSERT_EQ(DeviceSetCooperativeLevel(d, kCoopPriority), kOk);
  ASSERT_EQ(DeviceSetPrimaryFormat(d, PcmFormat(2, 11025, 8)), kOk);
  ASSERT_EQ(DeviceAdvance(d, 3), kOk);  // 6 bytes of 8-bit stereo
  DeviceClose(d);
  file = read();
  // Only the three frames after the change are there, at 2 bytes each; the three in the old format
  // are gone.
  ASSERT_EQ(file.size(), 44u + 6);
  EXPECT_EQ(LeU16(&file[22]), 2u);
  EXPECT_EQ(LeU32(&file[24]), 11025u);
  std::filesystem::remove_all(dir);
}

TEST(AudioDevice, CardThroughTheDummyDriverPullsTheMixInRealTime) {
  testsupport::Watchdog dog(10s, "card");
  DeviceDesc desc;
  desc.sink = Sink::Card;
  desc.primary = PcmFormat(2, 22050, 16);
  desc.periodFrames = 256;
  Device* d = nullptr;
  Result r = DeviceOpen(desc, &d);
  // A machine without a usable audio driver skips the test instead of failing it.
  if (r == kErrNoDriver || r == kErrAllocated) GTEST_SKIP() << "no SDL audio driver here";
  ASSERT_EQ(r, kOk);
  EXPECT_EQ(DeviceAdvance(d, 10), kErrInvalidCall) << "the card keeps its own time";
  Buffer* b = nullptr;
  // 4096 bytes are 1024 frames, so waiting for 2048 frames takes the loop round about twice.
  ASSERT_EQ(BufferCreate(d, kAllControls, PcmFormat(2, 22050, 16), 4096, &b), kOk);
  ASSERT_EQ(BufferPlay(b, kPlayLooping), kOk);
  uint32_t play = 0;
  while (DeviceFramesPlayed(d) < 2048) std::this_thread::sleep_for(2ms);
  ASSERT_EQ(BufferGetPosition(b, &play, nullptr), kOk);
  EXPECT_EQ(play % 4, 0u);
  ASSERT_EQ(DeviceSetCooperativeLevel(d, kCoopPriority), kOk);
  // Taken before the format changes, so that the wait for 512 more frames shows the reopened card
  // still pulling.
  uint64_t before = DeviceFramesPlayed(d);
  ASSERT_EQ(DeviceSetPrimaryFormat(d, PcmFormat(1, 11025, 8)), kOk);  // reopens the card
  while (DeviceFramesPlayed(d) < before + 512) std::this_thread::sleep_for(2ms);
  DeviceClose(d);
  EXPECT_EQ(BufferStop(b), kErrInvalidCall);
  BufferRelease(b);
}

// With the real-time clock even the null sink runs on its own, so advancing it by hand is refused.
// The wait for 200 frames takes about 25 ms at 8000 Hz.
TEST(AudioDevice, RealTimeNullSinkMixesWithoutBeingDriven) {
  testsupport::Watchdog dog(10s, "real-time null sink");
  DeviceDesc desc;
  desc.clock = Clock::RealTime;
  desc.primary = PcmFormat(1, 8000, 8);
  desc.periodFrames = 40;  // 5 ms
  Device* d = nullptr;
  ASSERT_EQ(DeviceOpen(desc, &d), kOk);
  EXPECT_EQ(DeviceAdvance(d, 10), kErrInvalidCall);
  while (DeviceFramesPlayed(d) < 200) std::this_thread::sleep_for(2ms);
  DeviceClose(d);
}
