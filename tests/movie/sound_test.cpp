// The sound decoders against the data kit's encoders.
#include <gtest/gtest.h>

#include <cmath>

#include "datakit/lib/movie_encode.h"
#include "movie/sound_codec.h"
#include "platform/bytes.h"

namespace {

// Signal-to-noise ratio in dB of decoded stereo frames against interleaved source samples.
double Snr(const std::vector<uint8_t>& decoded, const std::vector<int16_t>& source, int channels) {
  double signal = 0, noise = 0;
  // Counted in source frames, so decoded must hold at least 4 bytes for each of them.
  size_t frames = source.size() / size_t(channels);
  for (size_t i = 0; i < frames; ++i)
    for (int c = 0; c < 2; ++c) {
      // The decoders write stereo even for mono sound, so with one channel both outputs are held
      // against the same source sample.
      double want = source[i * size_t(channels) + size_t(channels == 2 ? c : 0)];
      double got = LeI16(decoded.data() + i * 4 + size_t(c) * 2);
      signal += want * want;
      noise += (want - got) * (want - got);
    }
  // An exact match would divide by zero, so it returns 99, above every threshold used here.
  return noise == 0 ? 99 : 10 * std::log10(signal / noise);
}

TEST(MovieSound, BlockAdpcmRoundTripsMonoAndStereo) {
  for (int channels : {1, 2}) {
    // One encoder serves all three chunks, so its prediction carries over from chunk to chunk as
    // the sound does.
    datakit::AdpcmEncoder enc;
    AdpcmChannel ch[2];
    std::vector<uint8_t> all;
    std::vector<int16_t> source;
    for (int chunk = 0; chunk < 3; ++chunk) {
      std::vector<int16_t> s = datakit::SampleSound(channels, chunk * 560, 560);
      source.insert(source.end(), s.begin(), s.end());
      std::vector<uint8_t> p = datakit::EncodeAdpcmChunk(s, channels, enc);
      // The chunk header carries the states the decoders start from.
      ch[0] = AdpcmChannel{LeI16(p.data() + 4), LeI16(p.data() + 6)};
      ch[1] = AdpcmChannel{LeI16(p.data() + 8), LeI16(p.data() + 10)};
      // After the 12-byte header a block takes 15 bytes per channel. 560 samples in 20 blocks are
      // 28 each, or 28 * 4 = 112 bytes of stereo output.
      size_t blocks = (p.size() - 12) / (channels == 2 ? 30 : 15);
      EXPECT_EQ(blocks, 20u);
      std::vector<uint8_t> out(blocks * 112);
      if (channels == 2) AdpcmStereoDecode(ch[0], ch[1], p.data() + 12, blocks, out.data());
      else AdpcmMonoDecode(ch[0], p.data() + 12, blocks, out.data());
      all.insert(all.end(), out.begin(), out.end());
    }
    EXPECT_GT(Snr(all, source, channels), 25) << channels;
  }
}

TEST(MovieSound, BlockAdpcmSamplesFollowTheFilterFormula) {
  // Filter 2 (460, -208), shift 4 (+8 = 12): s = (s1 460 + s2 -208 + (nibble << 28 >> 12) + 128) >> 8.
  AdpcmChannel ch{1000, 800};
  // Nibble 9 is -7 as a signed 4-bit value. 460000 - 166400 - 458752 + 128 = -165024, and shifted
  // down by 8 that gives -645.
  EXPECT_EQ(AdpcmSample(ch, 2, 4, 0x9), (1000 * 460 - 800 * 208 + (-7 << 16) + 128) >> 8);
  // The former s1 has moved into s2, ready for the next sample.
  EXPECT_EQ(ch.s2, 1000);
  // Saturates at the 16-bit range; a filter beyond the table decodes as filter 0.
  AdpcmChannel loud{32000, 0};
  // The nibble alone adds 7 << 20 >> 8 = 28672, and the prediction from 32000 takes the sum past
  // the limit.
  EXPECT_EQ(AdpcmSample(loud, 1, 0, 0x7), 32767);
  AdpcmChannel odd{5000, 5000};
  // The result is 1, with nothing of the two 5000s in it: filter 0 does not predict.
  EXPECT_EQ(AdpcmSample(odd, 9, 12, 0x1), (256 + 128) >> 8);
}

TEST(MovieSound, ImaRoundTripsAndKeepsItsStateAcrossChunks) {
  std::vector<int16_t> source = datakit::SampleSound(2, 0, 2000);
  datakit::ImaEncoder enc;
  // The samples are interleaved, so the cut must fall on an even index; 1000 values are 500 stereo
  // frames.
  std::vector<uint8_t> first = datakit::EncodeImaChunk({source.begin(), source.begin() + 1000}, enc);
  std::vector<uint8_t> second = datakit::EncodeImaChunk({source.begin() + 1000, source.end()}, enc);
  std::vector<uint8_t> whole(first);
  whole.insert(whole.end(), second.begin(), second.end());
  ImaChannel l, r;
  // Each code byte holds one 4-bit code per channel and decodes to one stereo frame of 4 bytes.
  std::vector<uint8_t> a(first.size() * 4), b(second.size() * 4), c(whole.size() * 4);
  ImaDecodeStereo(first.data(), first.size(), a.data(), l, r);
  // Uses the l and r that the first call left behind; fresh channels would break the match with
  // the whole decode.
  ImaDecodeStereo(second.data(), second.size(), b.data(), l, r);
  ImaChannel l2, r2;
  ImaDecodeStereo(whole.data(), whole.size(), c.data(), l2, r2);
  a.insert(a.end(), b.begin(), b.end());
  EXPECT_EQ(a, c);
  EXPECT_GT(Snr(c, source, 2), 20);
  // The step index stays within the table however the codes run.
  ImaChannel ch;
  for (int i = 0; i < 200; ++i) ImaStep(ch, 7);
  EXPECT_EQ(ch.index, 88);
  EXPECT_EQ(ch.sample, 32767);
  // Code 0 lowers the index by one a step, so 200 steps are more than the 88 needed to reach the
  // floor.
  for (int i = 0; i < 200; ++i) ImaStep(ch, 0);
  EXPECT_EQ(ch.index, 0);
}

}  // namespace
