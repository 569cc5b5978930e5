// The data kit's envelopes, tables, presets and network descriptions: read back by the
// library's readers, and the sample network run from the records of a sound library file.
#include <filesystem>

#include "datakit/lib/lnkdata.h"
#include "datakit/lib/sounds.h"
#include "qavlen/builtins/resources.h"
#include "qavlnk/data_fixture.h"
#include "support/tempdir.h"

namespace {

using namespace lnktest;
namespace fs = std::filesystem;

constexpr uint32_t kOne = LNK_ONE;

// Compares the names as C strings, so bytes behind a terminator do not count. The size check comes
// first because the loop indexes both lists by the length of a.
bool SameObjects(const std::vector<LnkObjectRecord>& a, const std::vector<LnkObjectRecord>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].kind != b[i].kind || std::strcmp(a[i].a, b[i].a) || std::strcmp(a[i].b, b[i].b)) return false;
  return true;
}

TEST(ControlData, RecordsRoundTripThroughTheLibrarysReaders) {
  // The points include the largest 32-bit input and an output that falls again, so a reader that
  // narrowed or reordered values would be noticed.
  const std::vector<datakit::EnvelopePointSpec> points{{0, 5}, {kOne, 7 * kOne}, {0xFFFFFFFF, 0}};
  const std::vector<uint8_t> env = datakit::EnvelopeRecord(points);
  qavlen::LnkEnvelope e{};
  ASSERT_EQ(qavlen::LnkParseEnvelope(env.data(), uint32_t(env.size()), &e), QAVLEN_OK);
  ASSERT_EQ(e.pointCount, 3u);
  for (size_t i = 0; i < points.size(); ++i) {
    EXPECT_EQ(e.points[i].input, points[i].input);
    EXPECT_EQ(e.points[i].output, points[i].output);
  }
  std::array<uint8_t, 256> table{};
  // 255 - i never equals i (127 gives 128), so a table left as the identity would differ at every
  // index.
  for (int i = 0; i < 256; ++i) table[i] = uint8_t(255 - i);
  const std::vector<uint8_t> tbl = datakit::TableRecord(table);
  uint8_t back[256];
  ASSERT_EQ(qavlen::LnkParseTable(tbl.data(), uint32_t(tbl.size()), back), QAVLEN_OK);
  EXPECT_EQ(std::memcmp(back, table.data(), 256), 0);
  const std::vector<uint8_t> pre = datakit::PresetRecord(0x12345678);
  uint32_t value = 0;
  ASSERT_EQ(qavlen::LnkParsePreset(pre.data(), uint32_t(pre.size()), &value), QAVLEN_OK);
  EXPECT_EQ(value, 0x12345678u);
  // In these three calls only the stated length is cut while the buffer stays whole, so the
  // refusal has to come from the length check. A constant's record has 8 bytes of header and 4 of
  // value, so 11 is one byte short.
  EXPECT_EQ(qavlen::LnkParsePreset(pre.data(), 11, &value), QAVLEN_ERR_NET_INCOMPATIBLE);
  EXPECT_EQ(qavlen::LnkParseTable(tbl.data(), 259, back), QAVLEN_ERR_NET_INCOMPATIBLE);
  EXPECT_EQ(qavlen::LnkParseEnvelope(env.data(), 3, &e), QAVLEN_ERR_NET_INCOMPATIBLE);
}

TEST(ControlData, NetworkDescriptionsRoundTripAndBadOnesAreRefused) {
  const datakit::NetworkDescription sample = datakit::SampleNetwork();
  const std::vector<uint8_t> file = datakit::NetworkFile(sample);
  datakit::NetworkDescription back;
  std::string error;
  ASSERT_TRUE(datakit::ReadNetworkFile(file.data(), file.size(), &back, &error)) << error;
  EXPECT_TRUE(SameObjects(back.objects, sample.objects));
  ASSERT_EQ(back.nets.size(), sample.nets.size());
  EXPECT_EQ(std::memcmp(back.nets.data(), sample.nets.data(), back.nets.size() * sizeof(LnkNetRecord)), 0);

  // Overwrites bytes in a fresh copy of the good file, keeping its length, so each patched case
  // differs in one place only.
  auto patched = [&file](size_t at, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> f = file;
    std::copy(bytes.begin(), bytes.end(), f.begin() + at);
    return f;
  };
  // The file holds a 4-byte object count, 132 bytes per object, a 4-byte net count and then the
  // nets. With 2 objects the net count would sit at 4 + 2 * 132 = 268.
  const size_t netsAt = 4 + sample.objects.size() * 132;
  std::vector<uint8_t> unterminated = file;
  // The first object starts at 4 with its 4-byte kind, so its first string fills bytes 8 to 71.
  // Overwriting all 64 leaves it no terminator.
  std::fill(unterminated.begin() + 8, unterminated.begin() + 8 + 64, 'A');
  std::vector<uint8_t> longer = file;
  longer.push_back(0);
  // In order: too short for the object count, last byte missing, one byte too many, object count
  // 0x7FFFFFFF, net count 0xFFFFFFFF, first kind 4, a string without end, and 13 in the third word
  // of the first net. The huge counts times the record size do not fit 32 bits.
  for (const std::vector<uint8_t>& bad :
       {std::vector<uint8_t>(file.begin(), file.begin() + 3), std::vector<uint8_t>(file.begin(), file.end() - 1),
        longer, patched(0, {0xFF, 0xFF, 0xFF, 0x7F}), patched(netsAt, {0xFF, 0xFF, 0xFF, 0xFF}),
        patched(4, {4, 0, 0, 0}), unterminated, patched(netsAt + 4 + 8, {13, 0, 0, 0})}) {
    // Cleared each time, or the message of the previous case would satisfy the check below.
    error.clear();
    EXPECT_FALSE(datakit::ReadNetworkFile(bad.data(), bad.size(), &back, &error));
    EXPECT_FALSE(error.empty());
  }
}

// The sample network with its records loaded from a sound library file, as a game would.
class SampleNetwork : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    dir_ = testsupport::UniqueTempDir("qavctl");
    const fs::path library = dir_ / "demo.tzk";  // the name the network's objects give
    const std::vector<uint8_t> bytes = datakit::SoundLibrary(datakit::ControlRecords());
    datakit::WriteFile(library, bytes.data(), bytes.size());
    // Every record is loaded on its own by file and record name. A failed ASSERT in SetUp makes
    // gtest skip the test body, so the network never runs on a partly loaded library.
    for (const auto& [record, unused] : datakit::ControlRecords()) {
      NamePair pair{};
      std::strncpy(pair.file, library.c_str(), sizeof pair.file - 1);
      std::strncpy(pair.record, record.c_str(), sizeof pair.record - 1);
      ASSERT_EQ(QAVLEN_LoadResource(&pair, QAVLEN_MEM_VARIABLE, nullptr, nullptr), QAVLEN_OK) << record;
    }
  }
  void TearDown() override {
    // The base class is torn down first, so the library file is still there while it finishes.
    DataTest::TearDown();
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

TEST_F(SampleNetwork, PulsesAtTheRateOfTheRpmAndGoToTheSelectedOutput) {
  const datakit::NetworkDescription sample = datakit::SampleNetwork();
  const std::vector<uint8_t> objects = datakit::ObjectListOf(sample), nets = datakit::NetListOf(sample);
  uint32_t n = 0;
  ASSERT_EQ(QAVLEN_CreateLNKNetwork(reinterpret_cast<const LnkObjectList*>(objects.data()),
                                    reinterpret_cast<const LnkNetList*>(nets.data()), &n),
            QAVLEN_OK);
  ASSERT_EQ(QAVLEN_InitLNKNetwork(n), QAVLEN_OK);
  uint32_t demux = 0, any = 0;
  for (uint32_t i = 0; i < sample.objects.size(); ++i) {
    // The position in the description is also the object number that Read takes, so both objects
    // are found by function name and the test does not depend on their order.
    if (std::strcmp(sample.objects[i].b, "QAVLEN_DOLNK_CTRLDEMUX") == 0) demux = i;
    if (std::strcmp(sample.objects[i].b, "QAVLEN_DOLNK_OR") == 0) any = i;
  }
  // RPM 1000: a rate of 10.0 (toggles every 100 ms) and a selector near 1.33 (output 2).
  ASSERT_EQ(SetNamed(n, "RPM", 1000 * kOne), QAVLEN_OK);
  std::vector<uint32_t> toggles;
  uint32_t last = 0;
  // Steps of 1 ms catch each toggle at its exact time. The bound is inclusive because the last
  // toggle is due at 1000.
  for (uint32_t t = 1; t <= 1000; ++t) {
    uint32_t pulse = 0, plug = 0;
    ASSERT_EQ(Read(n, any, 8, t, &pulse), QAVLEN_OK);
    ASSERT_EQ(Read(n, demux, 4, t, &plug), QAVLEN_OK);
    // Ports 3 to 6 are checked as the outputs. Port 4, the second of them, must follow the pulse
    // at every step, low as well as high, while the other three stay at 0.
    EXPECT_EQ(plug, pulse) << t;
    for (uint32_t other : {3u, 5u, 6u}) {
      ASSERT_EQ(Read(n, demux, other, t, &plug), QAVLEN_OK);
      EXPECT_EQ(plug, 0u) << t;
    }
    // last starts at 0, so a pulse that is already high at the first read counts as a toggle at 1.
    if (pulse != last) toggles.push_back(t);
    last = pulse;
  }
  // The first pulse rises at the first read; the next are due at 100, 200, ...
  ASSERT_EQ(toggles.size(), 11u);
  EXPECT_EQ(toggles[0], 1u);
  // Due times count from 0 and not from the first read: the second toggle comes at 100, only 99 ms
  // after the first, and toggles[10] at 1000.
  for (size_t i = 1; i < toggles.size(); ++i) EXPECT_EQ(toggles[i], 100 * i);
  Done(n);
}

}  // namespace
