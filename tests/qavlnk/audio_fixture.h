// Shared set-up of the tests of the wavesample functions and streams: MEM, DIGOUT (the null
// sink on a held clock) and LNK open, a temporary folder of sounds written by the data kit,
// and the pulls and networks these tests make.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "datakit/lib/sounds.h"
#include "qavlnk/lnk_fixture.h"
#include "qavmix/session.h"
#include "support/tempdir.h"

namespace lnktest {

namespace fs = std::filesystem;

// A pull with room for 8192 bytes.
struct Pull {
  LnkDataRequest request{};
  uint8_t data[8192];
  // Copies just the first returnedBytes bytes of data, so it has meaning only after a pull has
  // filled in request. The array itself is never initialised, and what lies beyond that count is
  // indeterminate or left from an earlier, longer pull.
  std::vector<uint8_t> Bytes() const { return {data, data + request.returnedBytes}; }
};

// The two defaults equal the values that ~AudioEnv writes back for preferences 308 and 306.
struct AudioOptions {
  uint32_t chunkMs = 5;  // preference 308
  uint32_t readBufferBytes = 16384;  // preference 306
  qavmix::Output output{1, 2, 22050, 16};
};

class AudioEnv {
 public:
  // The preferences are set before the session and the LNK services open. Failures are recorded
  // with EXPECT because gtest's ASSERT macros return from the function, which a constructor does
  // not allow.
  explicit AudioEnv(const AudioOptions& o = AudioOptions{}) {
    EXPECT_EQ(QAVLEN_SetPref(101, 1u << 20), QAVLEN_OK);
    EXPECT_EQ(QAVLEN_SetPref(102, 1u << 21), QAVLEN_OK);
    EXPECT_EQ(QAVLEN_SetPref(308, o.chunkMs), QAVLEN_OK);
    EXPECT_EQ(QAVLEN_SetPref(306, o.readBufferBytes), QAVLEN_OK);
    session_ = std::make_unique<qavmix::Session>(o.output);
    EXPECT_EQ(QAVLEN_OpenLNKServices(), QAVLEN_OK);
    dir = testsupport::UniqueTempDir("qavsrv");
  }
  // Teardown mirrors the constructor: LNK closes while the session still exists. The session is
  // reset by hand because as a member it would otherwise live until after this body, past the
  // restoring of the preferences. 307 and 0 are written too, although the constructor leaves them
  // alone, so a test may change them.
  ~AudioEnv() {
    QAVLEN_CloseLNKServices();
    session_.reset();
    QAVLEN_SetPref(101, 131072);
    QAVLEN_SetPref(102, 131072);
    QAVLEN_SetPref(306, 16384);
    QAVLEN_SetPref(307, 8192);
    QAVLEN_SetPref(308, 5);
    QAVLEN_SetPref(0, 1);
    fs::remove_all(dir);
  }
  AudioEnv(const AudioEnv&) = delete;
  AudioEnv& operator=(const AudioEnv&) = delete;

  // Writes a sound file into the folder; its path.
  std::string Write(const datakit::SoundSpec& spec) const {
    const fs::path path = dir / spec.name;
    std::vector<uint8_t> bytes = datakit::SoundFile(spec);
    // The temporary stream is destroyed at the end of this statement, so the file is flushed and
    // closed before its path is returned.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path.string();
  }
  std::string WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) const {
    const fs::path path = dir / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path.string();
  }
  qavmix::Session& Session() { return *session_; }

  fs::path dir;

 private:
  std::unique_ptr<qavmix::Session> session_;
};

inline datakit::SoundSpec Sound(const std::string& name, uint16_t channels, uint16_t bits, uint32_t frames,
                                uint32_t rate = 22050) {
  datakit::SoundSpec s;
  s.name = name;
  s.channels = channels;
  s.bits = bits;
  s.rate = rate;
  s.frames = frames;
  return s;
}

inline NamePair Pair(const std::string& file, const std::string& record = "") {
  // Zeroing the pair first supplies the terminators, since strncpy adds none when it stops at size
  // - 1.
  NamePair n{};
  std::strncpy(n.file, file.c_str(), sizeof n.file - 1);
  std::strncpy(n.record, record.c_str(), sizeof n.record - 1);
  return n;
}

inline QAVLEN_Result Talk(uint32_t network, uint32_t object, Pull* pull, uint32_t bytes, uint32_t timeMs = 0) {
  // The request is rebuilt for each pull, so no count from an earlier one remains. The command
  // gets the address of the whole Pull, hence request must stay its first member. The caller keeps
  // bytes within the size of data.
  pull->request = LnkDataRequest{bytes, 0, timeMs};
  return QAVLEN_SendLNKNetFunc(LNKCMD_TALK, pull, network, object);
}

inline uint16_t VoiceOf(uint32_t network, uint32_t driver) {
  uint16_t voice = 0xFFFF;
  EXPECT_EQ(QAVLEN_SendLNKNetFunc(LNKCMD_GETVOICE, &voice, network, driver), QAVLEN_OK);
  return voice;
}

inline uint32_t Room(uint16_t voice) {
  uint32_t size = 0, room = 0;
  // If the call fails, the test is marked as failed but runs on with a room of 0.
  EXPECT_EQ(QAVLEN_GetMIXBufRoom(voice, &size, &room), QAVLEN_OK);
  return room;
}

inline QAVLEN_Result SetNamed(uint32_t network, const std::string& name, uint32_t value) {
  LnkNamedValue v = NamedValue(name, value);
  return QAVLEN_SendLNKNetwork(LNKCMD_SETNAMED, &v, network);
}

inline QAVLEN_Result Write(uint32_t network, uint32_t object, uint32_t port, uint32_t value) {
  LnkControlValue v = Control(port, 0, value);
  return QAVLEN_SendLNKNetFunc(LNKCMD_WRITE, &v, network, object);
}

// Bytes in use in a heap, to show that nothing is left behind.
inline uint32_t MemUsed(uint16_t space) {
  uint32_t used = 0, free = 0;
  EXPECT_EQ(QAVLEN_GetMEMStatus(space, &used, &free), QAVLEN_OK);
  return used;
}

inline void Destroy(uint32_t network) {
  // Both steps are expected to succeed, so this suits networks that were initialised.
  EXPECT_EQ(QAVLEN_ShutDownLNKNetwork(network), QAVLEN_OK);
  EXPECT_EQ(QAVLEN_DestroyLNKNetwork(network), QAVLEN_OK);
}

}  // namespace lnktest
