/*
 * Takes mission files through a round trip: a file is loaded and packed into pool memory, and the
 * image is expanded back into a file, either at a path of the caller's choice or as a mission
 * received from a peer. The tests share a fixture that makes a MISSIONS folder and skips them when
 * the build has no codec. Refused input is checked by the return value and by what is left behind:
 * zeroed sizes, or no file on disk.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/packed.h"
#include "app/res.h"
#include "datakit/lib/archive.h"
#include "res_fixture.h"

namespace {

namespace fs = std::filesystem;

// Builds text that packs well, because the number in the line changes only about every 700 bytes.
// Text(100) appends eight lines of 13 bytes, 104 in all, and the resize cuts that to exactly 100,
// so the last line may be incomplete.
std::string Text(size_t size) {
  std::string s;
  while (s.size() < size) s += ".waypoint " + std::to_string(s.size() / 700) + "\r\n";
  s.resize(size);
  return s;
}

std::string Read(const fs::path& p) {
  auto bytes = datakit::ReadFile(p);
  return std::string(bytes.begin(), bytes.end());
}

class PackedTest : public testsupport::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    // GTEST_SKIP returns from SetUp at once and keeps the test body from running, so the folder
    // below is then not made.
    if (!datakit::CodecAvailable()) GTEST_SKIP() << "no codec in this build";
    ResMount("nothing");
    fs::create_directories(dir_ / "MISSIONS");
  }
};

TEST_F(PackedTest, AMissionPacksAndUnpacksUnchanged) {
  for (size_t size : {100u, 3000u, 20000u}) {
    std::string text = Text(size);
    datakit::WriteText(dir_ / "MISSIONS" / "sent.mis", text);
    uint32_t got = 0, stored = 0;
    void* image = FileLoadCompressed("MISSIONS\\SENT.MIS", &got, &stored, PoolKQ7General);
    ASSERT_NE(image, nullptr) << size;
    EXPECT_EQ(got, size);
    EXPECT_LT(stored, size);
    auto* header = static_cast<const uint8_t*>(image);
    EXPECT_EQ(header[0], 1) << "ASCII mode";
    // The second header byte holds the dictionary size as a power of two less 6: a value of 4
    // means 1 << 10, or 1024 bytes.
    EXPECT_EQ(1u << (6 + header[1]), ResImplodeDictionary(static_cast<uint32_t>(size))) << size;
    // Unpacked over an existing, longer file, it replaces the contents.
    datakit::WriteText(dir_ / "MISSIONS" / "got.mis", std::string(50000, 'x'));
    EXPECT_EQ(FileSaveCompressed(image, stored, "missions\\got.mis", got), 1);
    EXPECT_EQ(Read(dir_ / "MISSIONS" / "got.mis"), text);
    PoolFree(image);
  }
}

TEST_F(PackedTest, FilesThatCannotBePackedGiveNothing) {
  std::vector<uint8_t> noise(64);
  // 151 is odd, so the 64 bytes (7, 158, 53 and so on) are all different and offer no repeats to
  // pack.
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 151 + 7);
  datakit::WriteFile(dir_ / "noise.bin", noise.data(), noise.size());
  datakit::WriteFile(dir_ / "empty.mis", nullptr, 0);
  datakit::WriteText(dir_ / "fine.mis", Text(500));
  struct Case {
    const char* path;
    PoolHandle pool;
  } cases[] = {{"noise.bin", PoolKQ7General}, {"empty.mis", PoolKQ7General}, {"missing.mis", PoolKQ7General},
               {"MISSIONS", PoolKQ7General},  {"fine.mis", nullptr}};
  for (const auto& c : cases) {
    // Both start at 1, so the zeros expected below prove that a failed load writes to its outputs.
    uint32_t size = 1, stored = 1;
    EXPECT_EQ(FileLoadCompressed(c.path, &size, &stored, c.pool), nullptr) << c.path;
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(stored, 0u);
  }
}

TEST_F(PackedTest, ImagesThatDoNotExpandOrCannotBeWrittenLeaveNothing) {
  std::string text = Text(400);
  auto image = datakit::PackedImage(datakit::Bytes(text));
  uint32_t stored = static_cast<uint32_t>(image.size());
  EXPECT_EQ(FileSaveCompressed(image.data(), stored, "a.mis", 399), 0);  // wrong size
  EXPECT_EQ(FileSaveCompressed(image.data(), stored, "a.mis", 401), 0);
  EXPECT_EQ(FileSaveCompressed(image.data(), stored / 2, "a.mis", 400), 0);  // cut short
  EXPECT_FALSE(fs::exists(dir_ / "a.mis"));
  EXPECT_EQ(FileSaveCompressed(image.data(), stored, "no\\such\\folder\\a.mis", 400), 0);
  fs::create_directories(dir_ / "locked");
  fs::permissions(dir_ / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  if (::access((dir_ / "locked").c_str(), W_OK) != 0)  // not when running with privileges
    EXPECT_EQ(FileSaveCompressed(image.data(), stored, "locked\\a.mis", 400), 0);
  fs::permissions(dir_ / "locked", fs::perms::owner_all);
  // The same image succeeds with its true length and size, so the refusals above were not due to
  // the image itself.
  EXPECT_EQ(FileSaveCompressed(image.data(), stored, "a.mis", 400), 1);
  EXPECT_EQ(Read(dir_ / "a.mis"), text);
}

TEST_F(PackedTest, AMissionFromAPeerLandsOnlyInTheMissionsFolder) {
  std::string text = Text(2000);
  auto image = datakit::PackedImage(datakit::Bytes(text));
  auto stored = static_cast<uint32_t>(image.size());
  EXPECT_EQ(FileSaveReceivedMission(image.data(), stored, "peer.mis", 2000), 1);
  EXPECT_EQ(Read(dir_ / "MISSIONS" / "peer.mis"), text);

  // 32 characters, refused for its length alone, as the letters themselves are harmless.
  std::string tooLong(32, 'm');
  for (const char* name : {"", "..\\peer.mis", "../peer.mis", "sub\\peer.mis", "C:peer.mis", "<CD1>peer.mis",
                           "*.mis", "..", ".hidden", "a\tb.mis", tooLong.c_str()})
    EXPECT_EQ(FileSaveReceivedMission(image.data(), stored, name, 2000), 0) << name;
  // This is where "..\\peer.mis" would have landed, one level above MISSIONS.
  EXPECT_FALSE(fs::exists(dir_ / "peer.mis"));
  // Sizes: capped, and consistent with the image.
  EXPECT_EQ(FileSaveReceivedMission(image.data(), stored, "big.mis", kPackedMissionMaxSize + 1), 0);
  EXPECT_EQ(FileSaveReceivedMission(image.data(), 0, "zero.mis", 2000), 0);
  EXPECT_EQ(FileSaveReceivedMission(image.data(), stored, "zero.mis", 0), 0);
  // A link placed where the file goes is not followed out of the folder.
  fs::create_symlink(dir_ / "outside.txt", dir_ / "MISSIONS" / "link.mis");
  EXPECT_EQ(FileSaveReceivedMission(image.data(), stored, "link.mis", 2000), 0);
  // The link's target never existed, so a write that followed the link would have created it.
  EXPECT_FALSE(fs::exists(dir_ / "outside.txt"));
  // Without a missions folder nothing is written.
  fs::remove_all(dir_ / "MISSIONS");
  // The same arguments succeeded at the start of the test; only the folder has gone.
  EXPECT_EQ(FileSaveReceivedMission(image.data(), stored, "peer.mis", 2000), 0);
}

}  // namespace
