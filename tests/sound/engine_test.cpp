// The engine and wind networks built in the audio library on the null sink.
#include "qavlen/digout/dorecords.h"
#include "sound/engine/enginenets.h"
#include "sound/sound_fixture.h"

namespace soundtest {
namespace {

// Adds the sound archive's path to the usual fixture, since the network builders take a path and
// not a name pair.
class EngineNets : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    ASSERT_EQ(started_, 1);
    NamePair pair;
    // Just the file half of the pair is used afterwards, so the record name given here does not
    // matter.
    ASSERT_EQ(SoundArchiveNamePair(0, "JUNK", &pair), 1);
    path_ = pair.file;
    // The builders refuse a path of 64 characters, as a later test shows. Checking here makes a
    // deep working directory fail with its path printed, not as a puzzling build error.
    ASSERT_LE(path_.size(), 63u) << path_;
  }
  // Sums what is in use in memory spaces 2 and 3, for comparing the amount before and after a
  // build.
  static uint32_t MemoryBuffers() {
    uint32_t used = 0, free = 0, total = 0;
    for (uint16_t space = 2; space <= 3; space++) {
      QAVLEN_GetMEMStatus(space, &used, &free);
      total += used;
    }
    return total;
  }
  std::string path_;
};

// For each variant two networks exist side by side but just the first is started and driven. This
// shows that they share loaded records and the voice request while each has a driver voice of its
// own.
TEST_F(EngineNets, EveryVariantBuildsSilentAndASecondBuildLoadsNothing) {
  for (uint32_t variant = 0; variant < kEngineVariantCount; variant++) {
    SCOPED_TRACE(variant);
    uint32_t first = 0, second = 0;
    ASSERT_EQ(EngineSoundBuildNetwork(&first, path_.c_str(), variant), 0u);
    ASSERT_NE(first, 0u);
    // Taken after the first build has loaded its records. The check at the end of the round comes
    // after both networks are destroyed, so anything the second build had loaded for itself and
    // left behind would show there.
    const uint32_t used = MemoryBuffers();
    ASSERT_EQ(EngineSoundBuildNetwork(&second, path_.c_str(), variant), 0u);
    uint16_t a = 0xFFFF, b = 0xFFFF;
    ASSERT_EQ(EngineSoundDriverVoice(first, &a), 0u);
    ASSERT_EQ(EngineSoundDriverVoice(second, &b), 0u);
    EXPECT_NE(a, b);  // one shared voice request, a driver voice each
    uint16_t status = 0;
    QAVLEN_GetDOVoiceStatus(a, &status);
    EXPECT_NE(status, 3);  // silent until started
    uint16_t started = 0;
    ASSERT_EQ(EngineSoundStart(first, &started), 0u);
    // The start reports the same voice that the driver lookup gave before it, so starting does not
    // move the network to another voice.
    EXPECT_EQ(started, a);
    QAVLEN_GetDOVoiceStatus(a, &status);
    EXPECT_EQ(status, 3);
    // Rpm, damage and torque go in as 16.16 fixed point, hence the shifts; volume and pan are
    // plain signed mixer values.
    EXPECT_EQ(EngineSoundSetRpm(first, 1200u << 16), 0u);
    EXPECT_EQ(EngineSoundSetDamage(first, 0), 0u);
    EXPECT_EQ(EngineSoundSetTorque(first, 1u << 16), 0u);
    EXPECT_EQ(EngineSoundSetVolume(first, -600), 0u);
    EXPECT_EQ(EngineSoundSetPan(first, 2000), 0u);
    PlayOn(50);
    EXPECT_EQ(EngineSoundStop(first), 0u);
    EXPECT_EQ(EngineSoundDestroy(second), 0u);
    EXPECT_EQ(EngineSoundDestroy(first), 0u);
    EXPECT_LE(MemoryBuffers(), used + 64) << "the second build loaded records again";
  }
  NamePair wcs{};
  std::strcpy(wcs.file, "ENGINE.WCS");
  uint32_t handle = 0;
  // The networks are destroyed by now, yet the shared request is still found in memory by its
  // name.
  ASSERT_EQ(QAVLEN_GetMEMHandle(&wcs, &handle), 0u);
  // The shared request reads as the library writes one: always the highest priority, kept open.
  DoVoiceSpec expected{};
  std::strcpy(expected.group, QAVLEN_NOGROUP);
  expected.priority = expected.minimumPriority = 0xFFFFFFFFu;
  expected.keepOpen = 1;
  uint8_t want[kVoiceSpecBytes];
  // The expected request is written out to bytes first, so the comparison is with the library's
  // record layout and not with the struct's padding.
  DoPutVoiceSpec(want, expected);
  void* at = nullptr;
  ASSERT_EQ(QAVLEN_LockMEMBuffer(&wcs, handle, 0, &at), 0u);
  EXPECT_EQ(std::memcmp(at, want, kVoiceSpecBytes), 0);
  QAVLEN_UnlockMEMBuffer(&wcs, handle, 0);
}

TEST_F(EngineNets, TheJetIsDrivenThroughObject42AndTheWindThrough37) {
  uint32_t jet = 0, wind = 0;
  ASSERT_EQ(EngineSoundBuildNetwork(&jet, path_.c_str(), kEngineVariantJet), 0u);
  ASSERT_EQ(WindSoundBuildNetwork(&wind, path_.c_str()), 0u);
  uint16_t viaCount = 0xFFFF, direct = 0xFFFF;
  ASSERT_EQ(EngineSoundDriverVoice(jet, &viaCount), 0u);
  // Asks the driver object directly, past EngineSoundDriverVoice. Equal answers show that the
  // helper finds the right object for the jet, whose network is laid out differently from the
  // piston one.
  ASSERT_EQ(QAVLEN_SendLNKNetFunc(LNKCMD_GETVOICE, &direct, jet, kJetDriver), 0u);
  EXPECT_EQ(viaCount, direct);
  uint16_t voice = 0xFFFF;
  ASSERT_EQ(WindSoundStart(wind, &voice), 0u);
  EXPECT_NE(voice, 0xFFFF);
  EXPECT_EQ(WindSoundSetAirspeed(wind, 125u << 16), 0u);
  EXPECT_EQ(WindSoundSetFlaps(wind, 61u << 16), 0u);
  EXPECT_EQ(WindSoundStop(wind), 0u);
  // The wind network has its own build, start and stop, but is destroyed through the same function
  // as the engines.
  EXPECT_EQ(EngineSoundDestroy(wind), 0u);
  EXPECT_EQ(EngineSoundDestroy(jet), 0u);
}

TEST_F(EngineNets, AFailedBuildLeavesTheHandleAndALongPathIsRefused) {
  // 77 stands for a handle the caller already holds. It must survive each failed build, so a
  // caller has to look at the return code, not at the handle.
  uint32_t network = 77;
  const std::string longPath(64, 'a');
  EXPECT_EQ(EngineSoundBuildNetwork(&network, longPath.c_str(), 4), QAVLEN_ERR_LNK_NAME);
  EXPECT_EQ(network, 77u);
  EXPECT_NE(EngineSoundBuildNetwork(&network, "DATA/none.tzk", 4), 0u);
  EXPECT_NE(WindSoundBuildNetwork(&network, "DATA/none.tzk"), 0u);
  EXPECT_EQ(network, 77u);
}

// The record depends on both the variant and the object number. Objects 60 and 38, right after the
// piston and wind drivers at 59 and 37, give null because their voice request is built in memory
// and has no record in the archive.
TEST_F(EngineNets, TheRecordsOfTheVariantsAreTheirOwn) {
  EXPECT_STREQ(EngineSoundRecord(PistonDescription, 5, 50), "LOOP_SPITEXT.WAV");
  EXPECT_STREQ(EngineSoundRecord(PistonDescription, 0, 19), "IGNITION1_BF109EXT.WAV");
  EXPECT_STREQ(EngineSoundRecord(PistonDescription, 3, 10), "RPM2.ENV");
  EXPECT_STREQ(EngineSoundRecord(PistonDescription, 4, 35), "CMP-RPM1.ENV");
  EXPECT_STREQ(EngineSoundRecord(JetDescription, 6, 16), "ME262DAMAGE2.WAV");
  EXPECT_EQ(EngineSoundRecord(PistonDescription, 0, 60), nullptr);  // the voice request
  EXPECT_EQ(EngineSoundRecord(WindDescription, 0, 38), nullptr);
  EXPECT_STREQ(PistonObjects[59].b, "QAVLEN_DOLNK_DRIVE");
  EXPECT_STREQ(JetObjects[42].b, "QAVLEN_DOLNK_DRIVE");
  EXPECT_STREQ(WindObjects[37].b, "QAVLEN_DOLNK_DRIVE");
}

}  // namespace
}  // namespace soundtest
