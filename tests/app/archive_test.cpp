/*
 * Checks how archives are read, mounted and loaded, and how the images inside them are recognised
 * and decoded. Most tests build an archive in memory with datakit, sometimes overwrite
 * little-endian fields at fixed offsets, and write it to a temporary folder to mount it. They then
 * reach the members by name, through a loaded copy that must be freed with PoolFree or through a
 * handle that must be closed. Damaged directories, members and images have to fail with a null
 * result or a logged line. The last test runs datakit's own checks on archives and packed files.
 */
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/world_copy.h"
#include "app/res.h"
#include "datakit/lib/archive.h"
#include "datakit/lib/images.h"
#include "platform/image.h"
#include "res_fixture.h"
#include "platform/bytes.h"

namespace {

using datakit::ArchiveMember;
using datakit::Bytes;
namespace fs = std::filesystem;


// Builds a 64-byte BMP: a 14-byte file header and a 40-byte info header, which leaves 10 bytes
// after offset 54. The three parameters are written as given and may contradict the real length,
// which is how the tests make bad headers.
std::vector<uint8_t> Bmp(uint32_t reserved, uint32_t pixelOffset, uint32_t fileSize) {
  std::vector<uint8_t> b(64, 0);
  b[0] = 'B';
  b[1] = 'M';
  PutLeU32(b.data() + 2, fileSize);
  PutLeU32(b.data() + 6, reserved);
  PutLeU32(b.data() + 10, pixelOffset);
  PutLeU32(b.data() + 14, 40);
  return b;
}

// Has the eight signature bytes of a PNG followed by 40 bytes of filler, so it is recognised as a
// PNG by its start but cannot be decoded.
std::vector<uint8_t> FakePng() {
  std::vector<uint8_t> b = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  for (int i = 0; i < 40; ++i) b.push_back(static_cast<uint8_t>(i * 13));
  return b;
}

// Starts each test with a fresh mount in its own folder, so the counts and lookups below see just
// what the test itself mounted.
class ArchiveTest : public testsupport::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    ResMount("nothing-yet");
  }
  // Looks up the node without opening it, so a test can inspect mapping, sizes and owner. Null
  // means that no such name is mounted. Names are given in upper case here, while loading and
  // opening also accept lower case.
  FileNode* Node(const char* name) {
    ResFindCursor cursor;
    std::snprintf(cursor.name, sizeof cursor.name, "%s", name);
    return ResFindNode(&cursor);
  }
  // Writes the archive, mounts it and returns what the mount printed to stderr. The count covers
  // the file itself as well as its members, so a file that mounts without members gives 1.
  std::string Mount(const std::string& file, const std::vector<uint8_t>& bytes, int* count) {
    datakit::WriteFile(dir_ / file, bytes.data(), bytes.size());
    testing::internal::CaptureStderr();
    *count = ResMountPattern(file.c_str());
    return testing::internal::GetCapturedStderr();
  }
};

TEST_F(ArchiveTest, DirectoryRoundTripAndMemberLoads) {
  // The third field of a member asks for it to be imploded. The empty member is here because a
  // length of zero must load as a valid block and not look like a failure.
  std::vector<ArchiveMember> members = {
      {"a.txt", Bytes("first member"), false},
      {"pic.bmp", Bmp(0, 54, 64), false},
      {"empty.dat", {}, false},
  };
  auto bytes = datakit::ArchiveBytes(members);
  std::vector<ArchiveEntry> entries;
  std::string error;
  ASSERT_EQ(ArchiveReadDirectory(bytes.data(), bytes.size(), bytes.size(), &entries, &error), ArchiveCheck::Ok);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_STREQ(entries[1].name, "pic.bmp");
  EXPECT_EQ(entries[1].flags, ResTypeBmp);
  // "first member" has 12 characters. For a member stored plain, the size and the stored size
  // agree.
  EXPECT_EQ(entries[0].size, 12u);
  EXPECT_EQ(entries[0].storedSize, 12u);

  int count = 0;
  Mount("round.sqg", bytes, &count);
  EXPECT_EQ(count, 4);
  for (const auto& m : members) {
    // Starts at a wrong value so that the empty member passes only if the load really sets the
    // size to 0.
    uint32_t size = 99;
    void* data = ResLoadFile(m.name.c_str(), &size, nullptr, 0);
    ASSERT_NE(data, nullptr) << m.name;
    ASSERT_EQ(size, m.data.size());
    // The comparison is left out for the empty member, whose vector may hand memcmp a null
    // pointer.
    if (size) EXPECT_EQ(std::memcmp(data, m.data.data(), size), 0) << m.name;
    PoolFree(data);
  }
  EXPECT_EQ(Node("A.TXT")->archive, Node("ROUND.SQG"));
}

// Spoils one field at a time in a two-member archive. A bad count makes the whole directory
// unusable, while a bad second entry must cost only that entry, so one.txt has to stay loadable.
TEST_F(ArchiveTest, UntrustworthyEntriesAreSkippedAndDirectoriesOutsideTheFileRefused) {
  const auto good = datakit::ArchiveBytes({{"one.txt", Bytes("0123456789"), false}, {"two.txt", Bytes("abc"), false}});
  // The header takes 16 bytes and each entry 48. Within an entry the size is at 0, the stored size
  // at 4, the data offset at 12 and the 32-byte name at 16. With two entries the directory ends at
  // 16 + 2 x 48 = 112, so a data offset of 20 falls inside it.
  const size_t e1 = 16 + 48;  // second entry
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> spoil;
    const char* message;
    bool whole;  // the directory itself cannot be trusted: the archive is refused
  } cases[] = {
      {"count past the end", [](auto& b) { PutLeU32(b.data() + 12, 1000); }, "runs past the end of the file", true},
      {"huge count", [](auto& b) { PutLeU32(b.data() + 12, 0xFFFFFFFF); }, "runs past the end of the file", true},
      {"unterminated name", [&](auto& b) { std::memset(b.data() + e1 + 16, 'x', 32); }, "not terminated", false},
      {"data offset 0", [&](auto& b) { PutLeU32(b.data() + e1 + 12, 0); }, "lies in the header or directory", false},
      {"data in the directory", [&](auto& b) { PutLeU32(b.data() + e1 + 12, 20); }, "lies in the header or directory", false},
      {"data past the end", [&](auto& b) { PutLeU32(b.data() + e1 + 4, 4); PutLeU32(b.data() + e1 + 0, 4); PutLeU32(b.data() + e1 + 12, static_cast<uint32_t>(b.size() - 2)); }, "runs past the end", false},
      {"offset and size wrap", [&](auto& b) { PutLeU32(b.data() + e1 + 12, 0xFFFFFFF0u); }, "runs past the end", false},
      {"expands beyond the limit", [&](auto& b) { PutLeU32(b.data() + e1 + 0, 0xFFFFFFFFu); }, "beyond the limit", false},
  };
  // Gives each case its own file name, since the files of refused cases stay mounted while later
  // cases run.
  int n = 0;
  for (const auto& c : cases) {
    auto bytes = good;
    c.spoil(bytes);
    std::string error;
    std::vector<ArchiveEntry> entries;
    EXPECT_EQ(ArchiveReadDirectory(bytes.data(), bytes.size(), bytes.size(), &entries, &error),
              c.whole ? ArchiveCheck::Bad : ArchiveCheck::Ok)
        << c.what;
    // The message is expected even when the result is Ok, because a skipped entry is reported
    // through the same string.
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(entries.size(), c.whole ? 0u : 1u) << c.what;
    std::string file = "bad" + std::to_string(n++) + ".sqm";
    int count = -1;
    std::string log = Mount(file, bytes, &count);
    if (c.whole) {
      // Refused with a clear line: it stays a plain file without members.
      EXPECT_EQ(count, 1) << c.what;
      EXPECT_NE(log.find("refused"), std::string::npos) << c.what;
      EXPECT_EQ(Node("ONE.TXT"), nullptr) << c.what;
      continue;
    }
    // The bad entry is skipped with a line; the rest of the archive stays readable.
    EXPECT_EQ(count, 2) << c.what;
    EXPECT_NE(log.find("entry skipped"), std::string::npos) << c.what << ": " << log;
    EXPECT_EQ(Node("TWO.TXT"), nullptr) << c.what;
    uint32_t size = 0;
    void* one = ResLoadFile("one.txt", &size, nullptr, 0);
    ASSERT_NE(one, nullptr) << c.what;
    EXPECT_EQ(std::string(static_cast<char*>(one), size), "0123456789") << c.what;
    PoolFree(one);
    // Unmounts the archive so that the next case cannot find this one's members. The refused cases
    // need no such reset, as they left no members behind.
    ResShutdown();
    ResMount("nothing-yet");
  }
}

// A size below the stored size means a plain member with spare bytes, not an imploded one. Both
// the loaded copy and the handle must stop at the size, here after 4 of 10 bytes.
TEST_F(ArchiveTest, PlainMembersStoredWithMoreBytesThanTheirSizeLoadTheirSize) {
  auto bytes = datakit::ArchiveBytes({{"one.txt", Bytes("0123456789"), false}, {"two.txt", Bytes("abc"), false}});
  PutLeU32(bytes.data() + 16, 4);  // one.txt: 4 bytes of the 10 stored
  std::string error;
  EXPECT_EQ(ArchiveReadDirectory(bytes.data(), bytes.size(), bytes.size(), nullptr, &error), ArchiveCheck::Ok);
  EXPECT_EQ(error, "");
  int count = 0;
  std::string log = Mount("plain.sqi", bytes, &count);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(log, "");
  uint32_t size = 0;
  void* one = ResLoadFile("one.txt", &size, nullptr, 0);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(std::string(static_cast<char*>(one), size), "0123");
  PoolFree(one);
  ResFile f;
  ResFileOpen(&f, nullptr, "one.txt", 1);
  ASSERT_NE(f.data, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(f.data), f.size), "0123");
  ResFileClose(&f);
}

// Each of the four header words is changed in turn to a value that rules the file out as an
// archive. Unlike a spoilt directory this is no error: the file mounts as a plain one and nothing
// is logged. Entries and error may both be null.
TEST_F(ArchiveTest, OtherHeadersAreNoArchive) {
  const auto good = datakit::ArchiveBytes({{"one.txt", Bytes("0123456789"), false}});
  struct Case {
    size_t at;
    uint32_t value;
  } cases[] = {{0, 17}, {4, 2}, {8, 0}, {12, 0}};
  for (const auto& c : cases) {
    auto bytes = good;
    PutLeU32(bytes.data() + c.at, c.value);
    EXPECT_EQ(ArchiveReadDirectory(bytes.data(), bytes.size(), bytes.size(), nullptr, nullptr),
              ArchiveCheck::NotArchive);
  }
  // One byte less than the 16-byte header.
  EXPECT_EQ(ArchiveReadDirectory(good.data(), 15, 15, nullptr, nullptr), ArchiveCheck::NotArchive);
  int count = 0;
  std::string log = Mount("short.sqi", std::vector<uint8_t>(good.begin(), good.begin() + 10), &count);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(log, "");
}

// The start of the data decides the type, not the name. Near misses must give ResTypeOther: a JPEG
// with an Exif marker in place of JFIF, GIF87a, a BMP whose reserved field is not zero, a bare
// "BM" and no data at all.
TEST_F(ArchiveTest, ContentTypesAreSniffedFromTheFirstBytes) {
  std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1};
  std::vector<uint8_t> exif = {0xFF, 0xD8, 0xFF, 0xE1, 0, 16, 'E', 'x', 'i', 'f', 0, 1};
  struct Case {
    std::vector<uint8_t> data;
    uint32_t type;
  } cases[] = {
      {jpeg, ResTypeJpeg},           {exif, ResTypeOther},        {Bytes("GIF89a...."), ResTypeGif},
      {Bytes("GIF87a...."), ResTypeOther}, {FakePng(), ResTypePng},  {Bmp(0, 54, 64), ResTypeBmp},
      {Bmp(1, 54, 64), ResTypeOther}, {Bytes("BM"), ResTypeOther},   {{}, ResTypeOther},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(ResSniffType(cases[i].data.data(), cases[i].data.size()), cases[i].type) << i;
}

// Opening with a last argument of 0 gives a view into the archive's mapping instead of a copy.
// Both handles share one mapping, which is counted per handle and must live until the last one
// closes, whatever the order.
TEST_F(ArchiveTest, HandlesInPlaceShareTheArchivesMapping) {
  int count = 0;
  Mount("pics.sqd", datakit::ArchiveBytes({{"a.bmp", Bmp(0, 54, 64), false}, {"b.txt", Bytes("text"), false}}),
        &count);
  FileNode* archive = Node("PICS.SQD");
  ResFile a, b;
  ResFileOpen(&a, nullptr, "a.bmp", 0);
  ResFileOpen(&b, nullptr, "B.TXT", 0);
  ASSERT_NE(a.data, nullptr);
  ASSERT_NE(b.data, nullptr);
  EXPECT_TRUE(a.viewHeld);
  EXPECT_EQ(a.contentType, ResTypeBmp);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b.data), b.size), "text");
  ASSERT_NE(archive->mapping, nullptr);
  EXPECT_EQ(archive->mappingUses, 2u);

  const uint8_t* bits = nullptr;
  uint32_t bitsSize = 0;
  // The result points at the info header, just past the 14-byte file header. The pixels run from
  // offset 54 to the end of the 64 bytes, which makes 10.
  EXPECT_EQ(ResBmpPixels(&a, &bits, &bitsSize), a.data + 14);
  EXPECT_EQ(bits, a.data + 54);
  EXPECT_EQ(bitsSize, 10u);
  EXPECT_EQ(ResBmpPixels(&b, &bits, &bitsSize), nullptr);

  ResFileClose(&a);
  EXPECT_NE(archive->mapping, nullptr);
  ResFileClose(&b);
  EXPECT_EQ(archive->mapping, nullptr);  // closed with its last view
  EXPECT_EQ(PoolBlockCount(PoolFileMap), 0u);
}

// The three headers have a reserved field that is not zero, a file size of 5000 for 64 bytes of
// data, and a pixel offset of 3 that falls inside the headers. The handles still open; only the
// request for pixels is turned down.
TEST_F(ArchiveTest, BmpHeadersPointingOutsideTheirDataGiveNoPixels) {
  int count = 0;
  Mount("bmps.sqd",
        datakit::ArchiveBytes({{"reserved.bmp", Bmp(7, 54, 64), false},
                               {"past.bmp", Bmp(0, 54, 5000), false},
                               {"inside.bmp", Bmp(0, 3, 64), false}}),
        &count);
  for (const char* name : {"reserved.bmp", "past.bmp", "inside.bmp"}) {
    ResFile f;
    ResFileOpen(&f, nullptr, name, 0);
    ASSERT_NE(f.data, nullptr) << name;
    // A dummy address that is not null, to show that a refusal clears the pointer instead of
    // leaving it as it was.
    const uint8_t* bits = reinterpret_cast<const uint8_t*>(1);
    EXPECT_EQ(ResBmpPixels(&f, &bits, nullptr), nullptr) << name;
    EXPECT_EQ(bits, nullptr);
    ResFileClose(&f);
  }
}

// The expected bytes come from decoding the same file directly, not from the source pattern, so
// the loss in JPEG does not matter. Loading and opening with a last argument of 1 must both give
// that same BMP.
TEST_F(ArchiveTest, ImagesComeBackAsBmpImagesWhenDecoded) {
  datakit::RgbImage pattern = datakit::TestPattern(8, 6, 3);
  // One index for each of the 8 x 6 pixels, cycling through the four palette colours.
  std::vector<uint8_t> indices(48);
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint8_t>(i % 4);
  std::vector<datakit::Rgb> palette = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  datakit::GifFrame frame{0, 0, 8, 6, indices, false, {}};
  std::vector<ArchiveMember> members = {
      {"p.png", datakit::EncodePng(8, 6, 2 /* RGB */, 8, pattern.rgb), false},
      {"j.jpg", datakit::EncodeJpeg(pattern, 90), false},
      {"g.gif", datakit::EncodeGif(8, 6, palette, 0, {frame}), false},
  };
  int count = 0;
  Mount("images.sqg", datakit::ArchiveBytes(members), &count);
  for (const auto& m : members) {
    ASSERT_FALSE(m.data.empty()) << m.name;
    std::vector<uint8_t> expected;
    ASSERT_TRUE(ImageDecodeToBmp(m.data.data(), m.data.size(), expected, nullptr)) << m.name;
    uint32_t size = 0;
    void* bmp = ResLoadFile(m.name.c_str(), &size, nullptr, 1);
    ASSERT_NE(bmp, nullptr) << m.name;
    EXPECT_EQ(size, expected.size()) << m.name;  // the BMP's size, not the file's
    EXPECT_EQ(std::memcmp(bmp, expected.data(), size), 0) << m.name;
    PoolFree(bmp);
    ResFile f;
    ResFileOpen(&f, nullptr, m.name.c_str(), 1);
    ASSERT_NE(f.data, nullptr) << m.name;
    EXPECT_EQ(f.contentType, ResTypeBmp);
    // The decoded image is a separate block, so the handle holds no view of the archive.
    EXPECT_FALSE(f.viewHeld);
    const uint8_t* bits = nullptr;
    uint32_t bitsSize = 0;
    EXPECT_NE(ResBmpPixels(&f, &bits, &bitsSize), nullptr) << m.name;
    EXPECT_EQ(bitsSize, 6u * 24u) << m.name;  // rows of 8 pixels padded to 24 bytes
    ResFileClose(&f);
  }
}

TEST_F(ArchiveTest, AnImageThatCannotBeDecodedGivesNothing) {
  int count = 0;
  Mount("img.sqs", datakit::ArchiveBytes({{"bad.png", FakePng(), false}}), &count);
  // Not zero at the start, so the failed load is seen to reset it.
  uint32_t size = 5;
  EXPECT_EQ(ResLoadFile("bad.png", &size, nullptr, 1), nullptr);
  EXPECT_EQ(size, 0u);
  void* raw = ResLoadFile("bad.png", &size, nullptr, 0);  // undecoded it loads
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(size, FakePng().size());
  // A failed decode leaves the input block with the caller, which is why raw is still freed below.
  EXPECT_EQ(ResDecodeImage(raw, &size, nullptr), nullptr);
  EXPECT_EQ(ResDecodeImage(nullptr, &size, nullptr), nullptr);
  PoolFree(raw);
  ResFile f;
  ResFileOpen(&f, nullptr, "bad.png", 1);
  EXPECT_EQ(f.data, nullptr);
  EXPECT_EQ(f.node, nullptr);
  EXPECT_EQ(Node("IMG.SQS")->mapping, nullptr);  // nothing left open
}

// Raising an entry's size above its stored size is enough to have it treated as imploded. The
// directory accepts such entries, so the mount counts both; the failure shows only when the data
// is expanded.
TEST_F(ArchiveTest, MembersThatDoNotExpandFailToLoad) {
  // Entries that claim to be imploded but hold garbage, or nothing.
  auto bytes = datakit::ArchiveBytes({{"junk.dat", Bytes("\x07\x09garbage!"), false}, {"none.dat", {}, false}});
  PutLeU32(bytes.data() + 16, 500);       // junk.dat expands to 500 bytes
  PutLeU32(bytes.data() + 16 + 48, 10);   // none.dat: 10 bytes from nothing
  int count = 0;
  Mount("broken.sqi", bytes, &count);
  EXPECT_EQ(count, 3);
  uint32_t size = 1;
  EXPECT_EQ(ResLoadFile("junk.dat", &size, nullptr, 0), nullptr);
  EXPECT_EQ(ResLoadFile("none.dat", &size, nullptr, 0), nullptr);
  ResFile f;
  ResFileOpen(&f, nullptr, "junk.dat", 1);
  EXPECT_EQ(f.data, nullptr);
  // Held in place without decoding, the handle holds the stored bytes and says so.
  ResFileOpen(&f, nullptr, "junk.dat", 0);
  ASSERT_NE(f.data, nullptr);
  EXPECT_EQ(f.size, 10u);
  ResFile g;
  // Converting a held handle is the later route to expansion and must fail in the same way. The
  // source handle stays open and still has to be closed.
  ResFileConvert(&g, &f, nullptr, 1);
  EXPECT_EQ(g.data, nullptr);
  ResFileClose(&f);

  // Expansion is refused before any decoding for null data, for no stored bytes, and for a size
  // that is not greater than the stored size, as with 4 to 4 or 4 to 3.
  uint8_t stored[4] = {0, 4, 0, 0};
  struct Case {
    const void* data;
    uint32_t storedSize, size;
  } refused[] = {{nullptr, 4, 10}, {stored, 0, 10}, {stored, 4, 4}, {stored, 4, 3}};
  for (const auto& c : refused) EXPECT_EQ(ResExplodeBuffer(c.data, c.storedSize, c.size, nullptr), nullptr);
}

// The directory read at mounting still promises 100000 bytes when the file holds just 5000, so the
// load has to check what is really there.
TEST_F(ArchiveTest, AnArchiveCutShortOnDiskAfterMountingFailsCleanly) {
  std::vector<uint8_t> big(100000, 'z');
  auto bytes = datakit::ArchiveBytes({{"big.dat", big, false}});
  int count = 0;
  Mount("cut.sqi", bytes, &count);
  fs::resize_file(dir_ / "cut.sqi", 5000);
  uint32_t size = 0;
  EXPECT_EQ(ResLoadFile("big.dat", &size, nullptr, 0), nullptr);
}

// Tests both sides of each step: 2048 bytes still take the 1024 dictionary and 2049 the next one,
// 4096 still take 2048 and 4097 the largest.
TEST_F(ArchiveTest, ImplodeDictionaryFollowsTheInputSize) {
  struct Case {
    uint32_t size;
    unsigned dictionary;
  } cases[] = {{1, 1024}, {2048, 1024}, {2049, 2048}, {4096, 2048}, {4097, 4096}, {1u << 20, 4096}};
  for (const auto& c : cases) EXPECT_EQ(ResImplodeDictionary(c.size), c.dictionary) << c.size;
}

TEST_F(ArchiveTest, ImplodedMembersExpand) {
  if (!datakit::CodecAvailable()) GTEST_SKIP() << "no codec in this build";
  // Both inputs repeat themselves, the binary one every 7 bytes, so that they shrink. The text
  // must do so, because the stored size has to come out below the size.
  std::string text;
  for (int i = 0; i < 300; ++i) text += "an imploded line " + std::to_string(i % 9) + "\n";
  std::vector<uint8_t> binary(5000);
  for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<uint8_t>((i * i) % 7);
  int count = 0;
  Mount("packed.sqi", datakit::ArchiveBytes({{"text.txt", Bytes(text), true}, {"bin.dat", binary, true}}), &count);
  FileNode* node = Node("TEXT.TXT");
  ASSERT_LT(node->storedSize, node->size);
  uint32_t size = 0;
  void* data = ResLoadFile("text.txt", &size, nullptr, 0);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::string(static_cast<char*>(data), size), text);
  PoolFree(data);
  ResFile f, g;
  ResFileOpen(&f, nullptr, "bin.dat", 1);
  ASSERT_NE(f.data, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(f.data, f.data + f.size), binary);
  ResFileClose(&f);
  ResFileOpen(&f, nullptr, "text.txt", 0);  // in place: the stored bytes
  EXPECT_EQ(f.size, node->storedSize);
  // Expands from the handle held in place into a second one. The two are independent, and each
  // needs its own close.
  ResFileConvert(&g, &f, nullptr, 1);
  ASSERT_NE(g.data, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(g.data), g.size), text);
  ResFileClose(&f);
  ResFileClose(&g);
}

}  // namespace

namespace {

// Throws for an unknown name, so a renamed format ends the test with a clear message instead of a
// null reference.
const datakit::Format& FormatNamed(const std::string& name) {
  for (const auto& f : datakit::Formats())
    if (f.name == name) return f;
  throw std::runtime_error("no format " + name);
}

TEST_F(ArchiveTest, DataKitChecksWhatItWrites) {
  testsupport::WriteSampleWorld(dir_);
  const auto& archive = FormatNamed("archive");
  for (const char* file : {"base.sqi", "DATA/demo.sqg"}) {
    std::string report;
    ASSERT_TRUE(archive.claims(dir_ / file)) << file;
    EXPECT_TRUE(archive.check(dir_ / file, report)) << file << ": " << report;
  }
  auto bytes = datakit::ReadFile(dir_ / "base.sqi");
  // Sets the low byte of the entry count. At least 200 entries would need 16 + 200 x 48 = 9616
  // bytes, so the case relies on base.sqi being shorter than that.
  bytes[12] = 200;  // count past the end
  datakit::WriteFile(dir_ / "spoilt.sqs", bytes.data(), bytes.size());
  std::string report;
  EXPECT_FALSE(archive.check(dir_ / "spoilt.sqs", report));
  EXPECT_NE(report.find("past the end"), std::string::npos) << report;

  // Returns instead of skipping, so that the archive checks above still count as a pass in a build
  // without the codec.
  if (!datakit::CodecAvailable()) return;
  const auto& packed = FormatNamed("packed");
  auto image = datakit::PackedImage(datakit::Bytes(std::string(3000, 'm')));
  datakit::WriteFile(dir_ / "m.pkd", image.data(), image.size());
  ASSERT_TRUE(packed.claims(dir_ / "m.pkd"));
  EXPECT_TRUE(packed.check(dir_ / "m.pkd", report)) << report;
  EXPECT_NE(report.find("to 3000 bytes"), std::string::npos) << report;
  // With half of the packed data gone, the check has to fail instead of accepting a partial
  // result.
  image.resize(image.size() / 2);
  datakit::WriteFile(dir_ / "cut.pkd", image.data(), image.size());
  EXPECT_FALSE(packed.check(dir_ / "cut.pkd", report));
}

}  // namespace
