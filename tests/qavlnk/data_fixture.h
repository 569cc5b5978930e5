// Set-up of the tests of the data and control functions: the test plug-in's scripted sources
// and sink (plugins/sndsrc.c), resource buffers, and pulls of exact size (so that a function
// writing past the caller's data area is caught).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "qavlnk/lnk_fixture.h"
#include "qavlnk/plugins/testsource.h"

namespace lnktest {

inline LnkObjectRecord Plugin(const std::string& function) { return Object(LNKOBJ_FUNCTION, "SNDSRC.so", function); }
inline LnkObjectRecord Resource(const std::string& name) { return Object(LNKOBJ_RESOURCE, name); }
inline LnkObjectRecord Constant(const std::string& name) { return Object(LNKOBJ_CONSTVALUE, name); }

// An envelope, table or preset record as the functions read it.
inline std::vector<uint8_t> EnvelopeBytes(const std::vector<std::pair<uint32_t, uint32_t>>& points) {
  std::vector<uint8_t> b(4 + 8 * points.size());
  const uint32_t n = uint32_t(points.size());
  std::memcpy(b.data(), &n, 4);
  for (size_t i = 0; i < points.size(); ++i) {
    std::memcpy(b.data() + 4 + 8 * i, &points[i].first, 4);
    std::memcpy(b.data() + 8 + 8 * i, &points[i].second, 4);
  }
  return b;
}
inline std::vector<uint8_t> PresetBytes(uint32_t value) {
  std::vector<uint8_t> b(12, 0);
  std::memcpy(b.data() + 8, &value, 4);
  return b;
}

// The bytes a pull returned, and its answer.
struct Pulled {
  QAVLEN_Result rc;
  std::vector<uint8_t> bytes;
};

class DataTest : public LnkTest {
 protected:
  void SetUp() override {
    LnkTest::SetUp();
    ASSERT_EQ(QAVLEN_ScanLNKFolder(KQ7_LNK_PLUGIN_DIR), QAVLEN_OK);
  }

  // A named buffer holding `bytes`, in place of any buffer of that name.
  static void PutResource(const std::string& name, const std::vector<uint8_t>& bytes) {
    NamePair pair{};
    std::strncpy(pair.file, name.c_str(), sizeof pair.file - 1);
    uint32_t handle = 0;
    if (QAVLEN_GetMEMHandle(&pair, &handle) == QAVLEN_OK) ASSERT_EQ(QAVLEN_FreeMEMBuffer(nullptr, handle), QAVLEN_OK);
    ASSERT_EQ(QAVLEN_AllocMEMBuffer(&pair, QAVLEN_MEM_VARIABLE, uint32_t(bytes.size()), nullptr, &handle), QAVLEN_OK);
    void* at = nullptr;
    ASSERT_EQ(QAVLEN_LockMEMBuffer(nullptr, handle, QAVLEN_LOCK_WRITE, &at), QAVLEN_OK);
    if (!bytes.empty()) std::memcpy(at, bytes.data(), bytes.size());
    QAVLEN_UnlockMEMBuffer(nullptr, handle, QAVLEN_LOCK_WRITE);
  }
  template <typename T>
  static T* Lock(const std::string& name) {
    NamePair pair{};
    std::strncpy(pair.file, name.c_str(), sizeof pair.file - 1);
    uint32_t handle = 0;
    void* at = nullptr;
    EXPECT_EQ(QAVLEN_GetMEMHandle(&pair, &handle), QAVLEN_OK);
    EXPECT_EQ(QAVLEN_LockMEMBuffer(nullptr, handle, QAVLEN_LOCK_SHARED, &at), QAVLEN_OK);
    QAVLEN_UnlockMEMBuffer(nullptr, handle, QAVLEN_LOCK_SHARED);  // the buffers never move here
    return static_cast<T*>(at);
  }

  // A scripted source serving `data`; its script is the buffer `name`.
  static void PutSource(const std::string& name, uint32_t channels, uint32_t bits, const std::vector<uint8_t>& data) {
    TestSourceScript s{};
    s.channels = channels;
    s.bits = bits;
    s.dataBytes = uint32_t(data.size());
    std::vector<uint8_t> bytes(sizeof s + data.size());
    std::memcpy(bytes.data(), &s, sizeof s);
    if (!data.empty()) std::memcpy(bytes.data() + sizeof s, data.data(), data.size());
    PutResource(name, bytes);
  }
  static TestSourceScript* SourceScript(const std::string& name) { return Lock<TestSourceScript>(name); }

  static void PutControl(const std::string& name, uint32_t value) {
    TestControlScript s{};
    s.value = value;
    std::vector<uint8_t> bytes(sizeof s);
    std::memcpy(bytes.data(), &s, sizeof s);
    PutResource(name, bytes);
  }
  static TestControlScript* ControlScript(const std::string& name) { return Lock<TestControlScript>(name); }

  // Adds a plug-in function whose script is the buffer `script`; returns its object number.
  static uint32_t AddScripted(NetDescription& d, const std::string& function, const std::string& script) {
    const uint32_t f = d.Add(Plugin(function));
    d.Join(d.Add(Resource(script)), 0, f, 0);
    return f;
  }

  // One pull of `requested` bytes from a function, into an area of exactly that size.
  static Pulled Pull(uint32_t network, uint32_t object, uint32_t requested, uint32_t timeMs = 0) {
    std::unique_ptr<uint8_t[]> area(new uint8_t[sizeof(LnkDataRequest) + requested]);
    auto* r = reinterpret_cast<LnkDataRequest*>(area.get());
    *r = LnkDataRequest{requested, 0, timeMs};
    Pulled p{QAVLEN_SendLNKNetFunc(LNKCMD_TALK, r, network, object), {}};
    EXPECT_LE(r->returnedBytes, requested);
    const uint32_t n = std::min(r->returnedBytes, requested);
    p.bytes.assign(LnkRequestData(r), LnkRequestData(r) + n);
    return p;
  }

  uint32_t Started(const NetDescription& d) {
    const uint32_t network = Make(d);
    EXPECT_EQ(QAVLEN_InitLNKNetwork(network), QAVLEN_OK);
    return network;
  }
  static void Done(uint32_t network) {
    EXPECT_EQ(QAVLEN_ShutDownLNKNetwork(network), QAVLEN_OK);
    EXPECT_EQ(QAVLEN_DestroyLNKNetwork(network), QAVLEN_OK);
  }
};

// 16-bit samples as little-endian bytes, and back.
inline std::vector<uint8_t> Wide(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> b(samples.size() * 2);
  std::memcpy(b.data(), samples.data(), b.size());
  return b;
}
inline std::vector<int16_t> Narrow(const std::vector<uint8_t>& bytes) {
  std::vector<int16_t> s(bytes.size() / 2);
  std::memcpy(s.data(), bytes.data(), s.size() * 2);
  return s;
}

}  // namespace lnktest
