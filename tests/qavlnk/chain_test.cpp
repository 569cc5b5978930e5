// A chain as the engine sound builds one: two servers, a volume and a pitch converter and an
// amplifier into a submixer in front of a driver. What the submixer hands the driver is
// computed again here from the sounds' samples.
#include <algorithm>

#include "datakit/lib/lnkdata.h"
#include "qavlnk/audio_fixture.h"

namespace {

using namespace lnktest;

constexpr uint32_t kOne = LNK_ONE;

int16_t At(const std::vector<uint8_t>& pcm, size_t sample) {
  if (sample * 2 + 1 >= pcm.size()) return 0;
  return static_cast<int16_t>(pcm[sample * 2] | pcm[sample * 2 + 1] << 8);
}

TEST(Chain, ServersThroughConvertersIntoTheSubmixer) {
  AudioEnv env;
  const auto a = Sound("CHAINA.WAV", 2, 16, 3000), b = Sound("CHAINB.WAV", 2, 16, 3000);
  const std::vector<uint8_t> pa = datakit::SoundPcm(a), pb = datakit::SoundPcm(b);
  std::array<uint8_t, 256> invert{};
  for (int i = 0; i < 256; ++i) invert[i] = uint8_t(255 - i);
  const std::vector<uint8_t> table = datakit::TableRecord(invert);
  NamePair tablePair = Pair("INVERT.TBL");
  uint32_t handle = 0;
  ASSERT_EQ(QAVLEN_AllocMEMBuffer(&tablePair, QAVLEN_MEM_VARIABLE, uint32_t(table.size()), nullptr, &handle), QAVLEN_OK);
  void* at = nullptr;
  ASSERT_EQ(QAVLEN_LockMEMBuffer(nullptr, handle, QAVLEN_LOCK_WRITE, &at), QAVLEN_OK);
  std::memcpy(at, table.data(), table.size());
  QAVLEN_UnlockMEMBuffer(nullptr, handle, QAVLEN_LOCK_WRITE);

  NetDescription d;
  const uint32_t soundA = d.Add(Object(LNKOBJ_RESOURCE, env.Write(a)));
  const uint32_t soundB = d.Add(Object(LNKOBJ_RESOURCE, env.Write(b)));
  const uint32_t serveA = d.Add(Builtin("SINGLESERVE"));
  const uint32_t serveB = d.Add(Builtin("SINGLESERVE"));
  const uint32_t vol = d.Add(Builtin("VOL"));
  const uint32_t pitch = d.Add(Builtin("PITCH"));
  const uint32_t nla = d.Add(Builtin("NLA"));
  const uint32_t mix = d.Add(Builtin("MIX"));
  const uint32_t drive = d.Add(Builtin("DRIVE"));
  d.Join(soundA, 0, serveA, 0);
  d.Join(soundB, 0, serveB, 0);
  d.Join(serveA, 3, vol, 0);
  d.Join(d.Add(Named("VOLUME")), 0, vol, 1);
  d.Join(vol, 2, mix, 0);
  d.Join(serveB, 3, pitch, 0);
  d.Join(d.Add(Named("PITCH")), 0, pitch, 1);
  d.Join(pitch, 2, nla, 0);
  d.Join(d.Add(Object(LNKOBJ_RESOURCE, "INVERT.TBL")), 0, nla, 1);
  d.Join(d.Add(Named("BEND")), 0, nla, 2);
  d.Join(nla, 3, mix, 5);
  d.Join(mix, 8, drive, 0);
  uint32_t n = 0;
  ASSERT_EQ(d.Create(&n), QAVLEN_OK);
  ASSERT_EQ(QAVLEN_InitLNKNetwork(n), QAVLEN_OK);
  ASSERT_EQ(SetNamed(n, "VOLUME", kOne / 2), QAVLEN_OK);
  ASSERT_EQ(SetNamed(n, "BEND", kOne), QAVLEN_OK);

  Pull pull;
  size_t frame = 0;
  for (int chunk = 0; chunk < 6; ++chunk) {
    ASSERT_EQ(Talk(n, mix, &pull, 880, 10 * chunk), QAVLEN_OK);
    ASSERT_EQ(pull.request.returnedBytes, 880u);
    const std::vector<uint8_t> out = pull.Bytes();
    for (size_t i = 0; i < 220; ++i, ++frame)
      for (size_t ch = 0; ch < 2; ++ch) {
        const int32_t va = At(pa, frame * 2 + ch) >> 1;  // volume 0.5
        // Pitch 1.0 plays one frame late; the inverting table at full amount flips the top
        // byte (h -> 255 - h of its unsigned form) and keeps the low one.
        const int16_t sb = frame == 0 ? 0 : At(pb, (frame - 1) * 2 + ch);
        const uint8_t high = uint8_t(((255 - ((uint8_t(sb >> 8) + 128) & 0xFF)) + 128) & 0xFF);
        const int16_t vb = int16_t(uint16_t(high << 8 | (sb & 0xFF)));
        const int16_t want = int16_t((va + vb) / 2);
        ASSERT_EQ(At(out, i * 2 + ch), want) << "frame " << frame << " channel " << ch;
      }
  }
  Destroy(n);
}

}  // namespace
