// The converters VOL, PITCH and NLA and the submixer MIX, fed by scripted test sources.
#include <algorithm>
#include <numeric>

#include "qavlnk/data_fixture.h"

namespace {

using namespace lnktest;

class Converters : public DataTest {
 protected:
  // source → function (control named "C") → sink; NLA also gets the table "T.TBL".
  uint32_t Chain(const std::string& function, uint32_t channels, uint32_t bits, const std::vector<uint8_t>& data) {
    PutSource("SRC.TST", channels, bits, data);
    NetDescription d;
    const uint32_t source = AddScripted(d, "TestSource", "SRC.TST");
    converter_ = d.Add(Builtin(function));
    const bool nla = function == "NLA";
    d.Join(source, 1, converter_, 0);
    d.Join(d.Add(Named("C")), 0, converter_, nla ? 2 : 1);
    if (nla) d.Join(d.Add(Resource("T.TBL")), 0, converter_, 1);
    d.Join(converter_, nla ? 3 : 2, d.Add(Plugin("TestSink")), 0);
    return Started(d);
  }
  static void Table(const std::vector<std::pair<int, int>>& entries, uint32_t count = 256) {
    std::vector<uint8_t> b(4 + 256);
    std::memcpy(b.data(), &count, 4);
    for (int i = 0; i < 256; ++i) b[4 + i] = uint8_t(i);
    for (auto [in, out] : entries) b[4 + in] = uint8_t(out);
    PutResource("T.TBL", b);
  }
  uint32_t converter_ = 0;
};

TEST_F(Converters, VolumeScalesWithSaturation) {
  uint32_t n = Chain("VOL", 1, 8, {0, 128, 255, 0, 128, 255});
  EXPECT_EQ(Pull(n, converter_, 3).bytes, (std::vector<uint8_t>{0, 128, 255}));  // unity until set
  ASSERT_EQ(SetNamed(n, "C", 0x8000), QAVLEN_OK);
  EXPECT_EQ(Pull(n, converter_, 3).bytes, (std::vector<uint8_t>{64, 128, 191}));
  EXPECT_EQ(Pull(n, converter_, 3).rc, QAVLEN_ERR_NET_OUT_OF_DATA);  // the source's answer passes on
  EXPECT_EQ(Write(n, converter_, 0, 0), QAVLEN_ERR_NET_BAD_PORT);
  Done(n);

  n = Chain("VOL", 1, 16, Wide({20000, -20000, 100, -100}));
  ASSERT_EQ(Write(n, converter_, 1, 2 * LNK_ONE), QAVLEN_OK);
  EXPECT_EQ(Narrow(Pull(n, converter_, 4).bytes), (std::vector<int16_t>{32767, -32768}));
  ASSERT_EQ(Write(n, converter_, 1, 0xFFFFFFFF), QAVLEN_OK);  // the largest gain clips, never wraps
  EXPECT_EQ(Narrow(Pull(n, converter_, 4).bytes), (std::vector<int16_t>{32767, -32768}));
  WaveFormat f{};
  EXPECT_EQ(QAVLEN_SendLNKNetFunc(LNKCMD_GETFORMAT, &f, n, converter_), QAVLEN_OK);
  EXPECT_EQ(f.bitsPerSample, 16);
  EXPECT_EQ(QAVLEN_SendLNKNetFunc(LNKCMD_SETFORMAT, &f, n, converter_), QAVLEN_ERR_NET_UNKNOWN_COMMAND);
  EXPECT_EQ(QAVLEN_SendLNKNetFunc(LNKCMD_READ, &f, n, converter_), QAVLEN_ERR_NET_UNKNOWN_COMMAND);
  EXPECT_EQ(QAVLEN_SendLNKNetFunc(LNKCMD_INIT, nullptr, n, converter_), QAVLEN_ERR_NET_ALREADY_INITIALISED);
  Done(n);
}

TEST_F(Converters, AVolumeFromAFunctionIsReadWithTheChunkTime) {
  PutSource("SRC.TST", 1, 8, std::vector<uint8_t>(2000, 228));
  PutControl("GAIN.TST", LNK_ONE / 4);
  NetDescription d;
  const uint32_t source = AddScripted(d, "TestSource", "SRC.TST");
  const uint32_t gain = AddScripted(d, "TestControl", "GAIN.TST");
  const uint32_t vol = d.Add(Builtin("VOL"));
  d.Join(source, 1, vol, 0);
  d.Join(gain, 1, vol, 1);
  d.Join(vol, 2, d.Add(Plugin("TestSink")), 0);
  const uint32_t n = Started(d);
  // A request larger than the function's own 1024 bytes is served whole.
  const Pulled p = Pull(n, vol, 1500, 77);
  ASSERT_EQ(p.rc, QAVLEN_OK);
  EXPECT_EQ(p.bytes, std::vector<uint8_t>(1500, 153));
  EXPECT_EQ(ControlScript("GAIN.TST")->lastTime, 77u);
  // A source that claims more than it was asked for is held to the request.
  SourceScript("SRC.TST")->overReport = 9;
  EXPECT_EQ(Pull(n, vol, 100).bytes.size(), 100u);
  ControlScript("GAIN.TST")->answer = QAVLEN_ERR_NET_BAD_PORT;
  EXPECT_EQ(Pull(n, vol, 10).rc, QAVLEN_ERR_NET_BAD_PORT);
  Done(n);
}

TEST_F(Converters, PitchResamplesAcrossPulls) {
  uint32_t n = Chain("PITCH", 1, 8, {10, 20, 30, 40, 50, 60});
  EXPECT_EQ(Pull(n, converter_, 3).bytes, (std::vector<uint8_t>{128, 10, 20}));  // one frame late
  EXPECT_EQ(Pull(n, converter_, 3).bytes, (std::vector<uint8_t>{30, 40, 50}));   // through the kept frame
  EXPECT_EQ(Pull(n, converter_, 3).rc, QAVLEN_ERR_NET_OUT_OF_DATA);
  Done(n);

  std::vector<uint8_t> ramp(100);
  std::iota(ramp.begin(), ramp.end(), uint8_t(0));
  n = Chain("PITCH", 1, 8, ramp);
  ASSERT_EQ(SetNamed(n, "C", LNK_ONE / 2), QAVLEN_OK);
  const Pulled half = Pull(n, converter_, 100);
  EXPECT_EQ(SourceScript("SRC.TST")->lastRequested, 50u);
  ASSERT_EQ(half.bytes.size(), 100u);
  EXPECT_EQ(half.bytes[0], 128);
  EXPECT_EQ(half.bytes[1], 64);  // halfway from the silence frame to 0
  EXPECT_EQ(half.bytes[2], 0);
  EXPECT_EQ(half.bytes[3], 0);   // halfway from 0 to 1, truncated
  EXPECT_EQ(half.bytes[98], 48);
  ASSERT_EQ(SetNamed(n, "C", 0), QAVLEN_OK);  // nothing to read: out of data
  EXPECT_EQ(Pull(n, converter_, 100).rc, QAVLEN_ERR_NET_OUT_OF_DATA);
  Done(n);
}

TEST_F(Converters, PitchReadsLargeInputsInPiecesAndNeverWritesPastTheRequest) {
  // 16-bit mono at pitch 2.0 for a driver chunk of 880 bytes needs 1760 bytes of input: more
  // than one 1024-byte pull. Every output frame j is input frame 2j - 1.
  std::vector<int16_t> in(2000);
  std::iota(in.begin(), in.end(), int16_t(-1000));
  uint32_t n = Chain("PITCH", 1, 16, Wide(in));
  ASSERT_EQ(Write(n, converter_, 1, 2 * LNK_ONE), QAVLEN_OK);
  const std::vector<int16_t> out = Narrow(Pull(n, converter_, 880).bytes);
  ASSERT_EQ(out.size(), 440u);
  EXPECT_EQ(out[0], 0);
  for (size_t j = 1; j < out.size(); ++j) ASSERT_EQ(out[j], in[2 * j - 1]) << j;
  EXPECT_EQ(SourceScript("SRC.TST")->pulls, 2u);
  EXPECT_EQ(Write(n, converter_, 0, 0), QAVLEN_ERR_NET_BAD_PORT);
  Done(n);

  // A 7-byte request of 16-bit data once pulled 8 bytes and wrote 8: it takes the 3 frames
  // that fit.
  n = Chain("PITCH", 1, 16, std::vector<uint8_t>(100, 1));
  EXPECT_EQ(Pull(n, converter_, 7).bytes.size(), 6u);
  EXPECT_EQ(SourceScript("SRC.TST")->lastRequested, 6u);
  Done(n);

  // Odd requests and pitches of every size. Pull() allocates exactly the request, and checks
  // the count.
  for (uint32_t channels : {1u, 2u})
    for (uint32_t bits : {8u, 16u}) {
      n = Chain("PITCH", channels, bits, std::vector<uint8_t>(20000, 77));
      for (uint32_t pitch : {0x4000u, 0xFFFFu, LNK_ONE, 0x18000u, 0x3FFFFu, 0xFFFFFFFFu})
        for (uint32_t requested : {1u, 3u, 7u, 13u, 880u, 1500u}) {
          ASSERT_EQ(Write(n, converter_, 1, pitch), QAVLEN_OK);
          const Pulled p = Pull(n, converter_, requested);
          EXPECT_TRUE(p.rc == QAVLEN_OK || p.rc == QAVLEN_ERR_NET_OUT_OF_DATA) << p.rc;
          EXPECT_EQ(p.bytes.size() % (channels * bits / 8), 0u);
        }
      Done(n);
    }
}

// Pulled chunk after chunk from a source that does not run dry, the converter fills every
// request whole, and its output is one continuous resampling of the input: output j lies at
// input position j times the pitch, one frame late. (An estimate of the input to read came
// up a frame short at most pitches, and the chunk ended a frame early: a click downstream.)
TEST_F(Converters, PitchFillsEveryRequestWithOneContinuousResampling) {
  std::vector<int16_t> in(200000);
  for (size_t i = 0; i < in.size(); ++i) in[i] = int16_t(int(i * 37 % 4001) - 2000);
  for (uint32_t channels : {1u, 2u})
    for (uint32_t pitch : {0x5555u, 0xE38Eu, LNK_ONE, 0x10C4Au, 0x15EB8u, 0x2A3D7u}) {
      SCOPED_TRACE(testing::Message() << channels << " channels, pitch " << pitch);
      const uint32_t n = Chain("PITCH", channels, 16, Wide(in));
      ASSERT_EQ(Write(n, converter_, 1, pitch), QAVLEN_OK);
      const uint32_t frameBytes = 2 * channels;
      std::vector<int16_t> out;
      for (uint32_t chunk : {441u, 220u, 221u, 1000u, 3u, 441u, 441u, 512u})
        for (int repeat = 0; repeat < 4; ++repeat) {
          const Pulled p = Pull(n, converter_, chunk * frameBytes);
          ASSERT_EQ(p.rc, QAVLEN_OK);
          ASSERT_EQ(p.bytes.size(), chunk * frameBytes) << "after " << out.size() / channels << " frames";
          const std::vector<int16_t> got = Narrow(p.bytes);
          out.insert(out.end(), got.begin(), got.end());
        }
      // The source holds interleaved frames: channel c of frame i is in[i * channels + c].
      auto input = [&](int64_t frame, uint32_t c) -> int64_t { return frame < 0 ? 0 : in[frame * channels + c]; };
      for (size_t j = 0; j < out.size() / channels; ++j) {
        const uint64_t x = uint64_t{j} * pitch;
        const int64_t k = int64_t(x >> 16), f = int64_t(x & 0xFFFF);
        for (uint32_t c = 0; c < channels; ++c)
          ASSERT_EQ(out[j * channels + c], int16_t((input(k - 1, c) * (65536 - f) + input(k, c) * f) >> 16))
              << "frame " << j << " channel " << c;
      }
      Done(n);
    }
}

TEST_F(Converters, AmplifierBendsTowardsTheTable) {
  Table({{100, 200}, {200, 100}, {0x90, 0x10}});
  uint32_t n = Chain("NLA", 1, 8, {100, 200, 100, 200, 100, 200});
  EXPECT_EQ(Pull(n, converter_, 2).bytes, (std::vector<uint8_t>{100, 200}));  // amount 0 passes
  ASSERT_EQ(SetNamed(n, "C", LNK_ONE / 2), QAVLEN_OK);
  EXPECT_EQ(Pull(n, converter_, 2).bytes, (std::vector<uint8_t>{150, 150}));
  ASSERT_EQ(Write(n, converter_, 2, LNK_ONE), QAVLEN_OK);
  EXPECT_EQ(Pull(n, converter_, 2).bytes, (std::vector<uint8_t>{200, 100}));
  EXPECT_EQ(Write(n, converter_, 1, LNK_ONE), QAVLEN_ERR_NET_BAD_PORT);
  Done(n);

  // 16-bit: the table acts on the high byte taken as unsigned (0x10 + 128 = 0x90 → 0x10).
  n = Chain("NLA", 1, 16, Wide({0x1034, -1}));
  ASSERT_EQ(SetNamed(n, "C", LNK_ONE), QAVLEN_OK);
  EXPECT_EQ(Narrow(Pull(n, converter_, 4).bytes), (std::vector<int16_t>{int16_t(0x9034), -1}));
  Done(n);
}

TEST_F(Converters, AmplifierRefusesABadTable) {
  // A count other than 256, and the right count in a record too short for its entries.
  std::vector<uint8_t> wrongCount(260, 0), tooShort(200, 0);
  wrongCount[0] = 255;
  tooShort[1] = 1;
  PutSource("SRC.TST", 1, 8, {1});
  for (const std::vector<uint8_t>* bad : {&wrongCount, &tooShort}) {
    PutResource("T.TBL", *bad);
    NetDescription d;
    const uint32_t source = AddScripted(d, "TestSource", "SRC.TST");
    const uint32_t nla = d.Add(Builtin("NLA"));
    d.Join(source, 1, nla, 0);
    d.Join(d.Add(Resource("T.TBL")), 0, nla, 1);
    d.Join(d.Add(Named("C")), 0, nla, 2);
    d.Join(nla, 3, d.Add(Plugin("TestSink")), 0);
    const uint32_t n = Make(d);
    EXPECT_EQ(QAVLEN_InitLNKNetwork(n), QAVLEN_ERR_NET_INCOMPATIBLE);
    EXPECT_EQ(QAVLEN_DestroyLNKNetwork(n), QAVLEN_OK);
  }
}

TEST_F(Converters, RequiredPortsAndWrongKinds) {
  PutSource("SRC.TST", 1, 8, {1});
  struct Case {
    bool source, control, plug, namedSource;
    QAVLEN_Result rc;
  };
  for (const Case c : {Case{false, true, true, false, QAVLEN_ERR_NET_REQUIRED_PORT},
                       Case{true, false, true, false, QAVLEN_ERR_NET_REQUIRED_PORT},
                       Case{true, true, false, false, QAVLEN_ERR_NET_REQUIRED_PORT},
                       Case{false, true, true, true, QAVLEN_ERR_NET_INCOMPATIBLE}}) {
    const uint32_t before = Used(QAVLEN_MEM_FIXED);
    NetDescription d;
    const uint32_t source = AddScripted(d, "TestSource", "SRC.TST");
    const uint32_t vol = d.Add(Builtin("VOL"));
    if (c.source) d.Join(source, 1, vol, 0);
    if (c.namedSource) d.Join(d.Add(Named("S")), 0, vol, 0);
    if (c.control) d.Join(d.Add(Named("C")), 0, vol, 1);
    if (c.plug) d.Join(vol, 2, d.Add(Plugin("TestSink")), 0);
    const uint32_t n = Make(d);
    EXPECT_EQ(QAVLEN_InitLNKNetwork(n), c.rc);
    EXPECT_EQ(Used(QAVLEN_MEM_FIXED), before);  // a failed initialisation keeps no state
    EXPECT_EQ(QAVLEN_SendLNKNetFunc(LNKCMD_SHUTDOWN, nullptr, n, vol), QAVLEN_ERR_NET_NOT_INITIALISED);
    EXPECT_EQ(Pull(n, vol, 4).rc, QAVLEN_ERR_NET_NOT_INITIALISED);
    EXPECT_EQ(QAVLEN_SendLNKNetFunc(LNKCMD_TICK, nullptr, n, vol), QAVLEN_OK);
    EXPECT_EQ(QAVLEN_DestroyLNKNetwork(n), QAVLEN_OK);
  }
}

class Submixer : public DataTest {
 protected:
  // Sources "S0.TST".. joined to channels `joined` of a submixer.
  uint32_t Mixer(const std::vector<uint32_t>& joined) {
    NetDescription d;
    std::vector<uint32_t> sources;
    for (size_t i = 0; i < joined.size(); ++i)
      sources.push_back(AddScripted(d, "TestSource", "S" + std::to_string(i) + ".TST"));
    mix_ = d.Add(Builtin("MIX"));
    for (size_t i = 0; i < joined.size(); ++i) d.Join(sources[i], 1, mix_, joined[i]);
    d.Join(mix_, 8, d.Add(Plugin("TestSink")), 0);
    return Make(d);
  }
  uint32_t mix_ = 0;
};

TEST_F(Submixer, AveragesOverTheJoinedChannels) {
  PutSource("S0.TST", 1, 8, {228, 28, 128});
  PutSource("S1.TST", 1, 8, {128, 28, 128});
  PutSource("S2.TST", 1, 8, {});
  uint32_t n = Mixer({0, 3, 7});
  ASSERT_EQ(QAVLEN_InitLNKNetwork(n), QAVLEN_OK);
  // (100 + 0 + 0) / 3 and (-100 - 100 + 0) / 3 truncated towards zero; the third ran out.
  EXPECT_EQ(Pull(n, mix_, 3).bytes, (std::vector<uint8_t>{161, 62, 128}));
  EXPECT_EQ(Pull(n, mix_, 3).rc, QAVLEN_ERR_NET_OUT_OF_DATA);
  SourceScript("S1.TST")->answer = QAVLEN_ERR_NET_BAD_PORT;
  EXPECT_EQ(Pull(n, mix_, 3).rc, QAVLEN_ERR_NET_BAD_PORT);
  WaveFormat f{1, 2, 8000, 16000, 2, 8, 0};
  EXPECT_EQ(QAVLEN_SendLNKNetFunc(LNKCMD_SETFORMAT, &f, n, mix_), QAVLEN_OK);
  WaveFormat back{};
  EXPECT_EQ(QAVLEN_SendLNKNetFunc(LNKCMD_GETFORMAT, &back, n, mix_), QAVLEN_OK);
  EXPECT_EQ(back.channels, 2);
  EXPECT_EQ(Write(n, mix_, 0, 0), QAVLEN_ERR_NET_UNKNOWN_COMMAND);
  Done(n);
}

TEST_F(Submixer, LargeRequestsMixInPiecesAndShortChannelsStaySilent) {
  std::vector<int16_t> a(1500, 3000), b(300, -3000);
  PutSource("S0.TST", 2, 16, Wide(a));
  PutSource("S1.TST", 2, 16, Wide(b));
  const uint32_t n = Mixer({1, 2});
  ASSERT_EQ(QAVLEN_InitLNKNetwork(n), QAVLEN_OK);
  const std::vector<int16_t> out = Narrow(Pull(n, mix_, 2400).bytes);
  ASSERT_EQ(out.size(), 1200u);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[299], 0);
  EXPECT_EQ(out[300], 1500);  // the short channel is silent for the rest, the divisor stays 2
  EXPECT_EQ(out[1199], 1500);
  EXPECT_EQ(SourceScript("S1.TST")->pulls, 1u);  // not pulled again in the same request
  EXPECT_EQ(SourceScript("S0.TST")->pulls, 3u);
  Done(n);
}

TEST_F(Submixer, NeedsTwoChannelsOfOneFormat) {
  PutSource("S0.TST", 1, 8, {1});
  PutSource("S1.TST", 1, 16, {1, 2});
  uint32_t n = Mixer({4});
  EXPECT_EQ(QAVLEN_InitLNKNetwork(n), QAVLEN_ERR_NET_REQUIRED_PORT);
  EXPECT_EQ(QAVLEN_DestroyLNKNetwork(n), QAVLEN_OK);
  n = Mixer({0, 1});
  EXPECT_EQ(QAVLEN_InitLNKNetwork(n), QAVLEN_ERR_NET_INCOMPATIBLE);
  EXPECT_EQ(QAVLEN_DestroyLNKNetwork(n), QAVLEN_OK);
}

}  // namespace
