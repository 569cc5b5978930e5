// Library files of named records: the writer's layout, lookups with and without the cached
// directory, loading records, chunks and files, and corrupt or half-written libraries.
#include <cstring>

#include "datakit/lib/sounds.h"
#include "platform/bytes.h"
#include "qavlen_fixture.h"

using namespace qavtest;

namespace {

// Tests named records in library files by writing real libraries to a fresh folder and reading
// them back through the lookup and load calls. TwoMembers makes the two-record library that most
// tests start from, Find looks a record up through a context of its own, and Buffer copies a
// loaded buffer out by name. Other libraries come from the data kit's writer, whose bytes the
// first test holds equal to those of QAVLEN_CreateLib. A loaded directory changes how later
// lookups work, so the order of loads, sorts and lookups within a test matters.
class Lib : public MemTest {
 protected:
  // boom.wav (101 bytes) in one folder and HIT2.WAV (50 bytes) in another, as a library.
  fs::path TwoMembers(const char* libraryName = "two.tzk") {
    fs::create_directories(dir_ / "A");
    fs::create_directories(dir_ / "B");
    // The odd size matters: 101 bytes make the writer add a pad byte, which the layout test
    // expects at 165.
    boom_ = std::vector<uint8_t>(101);
    hit_ = std::vector<uint8_t>(50);
    for (size_t i = 0; i < boom_.size(); ++i) boom_[i] = static_cast<uint8_t>(i * 3);
    for (size_t i = 0; i < hit_.size(); ++i) hit_[i] = static_cast<uint8_t>(200 - i);
    WriteBytes(dir_ / "A" / "boom.wav", boom_);
    WriteBytes(dir_ / "B" / "HIT2.WAV", hit_);
    NamePair members[2] = {Pair((dir_ / "A" / "boom.wav").string()), Pair((dir_ / "B" / "HIT2.WAV").string())};
    fs::path lib = dir_ / libraryName;
    // An EXPECT, because gtest's ASSERT macros return without a value and can't be used in a
    // function that returns one.
    EXPECT_EQ(QAVLEN_CreateLib(lib.string().c_str(), members, 2), QAVLEN_OK);
    return lib;
  }
  // Handle 0 makes the calls go by name. The bytes are copied while the shared lock is held, since
  // a later allocation may move or purge an unlocked buffer.
  std::vector<uint8_t> Buffer(const NamePair& name) {
    uint32_t size = 0;
    void* p = nullptr;
    EXPECT_EQ(QAVLEN_GetMEMBufSize(&name, 0, &size), QAVLEN_OK);
    EXPECT_EQ(QAVLEN_LockMEMBuffer(&name, 0, QAVLEN_LOCK_SHARED, &p), QAVLEN_OK);
    std::vector<uint8_t> out(static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + size);
    QAVLEN_UnlockMEMBuffer(&name, 0, QAVLEN_LOCK_SHARED);
    return out;
  }
  // Opens and closes a context for each lookup, so nothing but a cached directory carries over
  // between calls. The offset is stored even when the lookup fails, so it means something only
  // after QAVLEN_OK.
  uint32_t Find(const fs::path& lib, const char* record, uint32_t* offset = nullptr) {
    IffContext ctx = Context(lib);
    EXPECT_EQ(IFF_OpenFile(&ctx), QAVLEN_OK);
    uint32_t r = QAVLEN_FindLIBRec(&ctx, record);
    if (offset) *offset = ctx.chunkStart;
    IFF_CloseFile(&ctx);
    return r;
  }
  std::vector<uint8_t> boom_, hit_;
};

}  // namespace

TEST_F(Lib, TheWritersLayoutOfTwoMembers) {
  fs::path lib = TwoMembers();
  std::vector<uint8_t> bytes = ReadBytes(lib);
  ASSERT_EQ(bytes.size(), 216u);
  // The form's size leaves out its own 8-byte header: 216 - 8 = 208.
  EXPECT_EQ(LeU32(&bytes[4]), 208u);
  EXPECT_EQ(std::memcmp(&bytes[8], "QVLBQVLD", 8), 0);
  EXPECT_EQ(LeU32(&bytes[16]), 36u);  // two entries of 18 bytes
  // Offsets count from the start of the file and point at the data, past the chunk header: 20 + 36
  // = 56 ends the directory, and 8 more give 64.
  EXPECT_EQ(LeU32(&bytes[20]), 64u);
  EXPECT_EQ(LeU32(&bytes[24]), 101u);
  // The length byte leaves out the closing zero, so an entry takes 4 + 4 + 1 + 8 + 1 = 18 bytes.
  EXPECT_EQ(bytes[28], 8);
  EXPECT_EQ(std::memcmp(&bytes[29], "BOOM.WAV\0", 9), 0);
  // The second record starts on an even offset: 64 + 101 = 165, plus the pad byte.
  EXPECT_EQ(LeU32(&bytes[38]), 166u);
  EXPECT_EQ(std::memcmp(&bytes[56], "QVLR", 4), 0);
  // The pad byte counts in the chunk's size, 101 + 1 + 50 = 152, but not in the record's own
  // length, which stays 101.
  EXPECT_EQ(LeU32(&bytes[60]), 152u);
  EXPECT_EQ(bytes[165], 0) << "the odd record's pad byte";
  // The data kit's own writer makes the same bytes.
  EXPECT_EQ(datakit::SoundLibrary({{"boom.wav", boom_}, {"HIT2.WAV", hit_}}), bytes);
}

TEST_F(Lib, LookupsWithAndWithoutTheCachedDirectory) {
  fs::path lib = TwoMembers();
  uint32_t offset = 0;
  EXPECT_EQ(Find(lib, "boom.wav", &offset), QAVLEN_OK);
  EXPECT_EQ(offset, 64u);
  EXPECT_EQ(Find(lib, "nothing"), QAVLEN_ERR_LIB_NOT_FOUND);
  uint32_t dir = 0;
  ASSERT_EQ(QAVLEN_LoadLIBDirectory(lib.string().c_str(), nullptr, &dir), QAVLEN_OK);
  // The cached directory is a named buffer, so a second load is refused instead of replacing the
  // first.
  EXPECT_EQ(QAVLEN_LoadLIBDirectory(lib.string().c_str(), nullptr, nullptr), QAVLEN_ERR_MEM_NAME_TAKEN);
  EXPECT_EQ(Find(lib, "hit2.wav", &offset), QAVLEN_OK) << "unsorted: searched in entry order";
  EXPECT_EQ(offset, 166u);
  EXPECT_EQ(Find(lib, "Boom.Wav", &offset), QAVLEN_OK);
  EXPECT_EQ(offset, 64u);

  // A library whose entries are not in name order: marked sorted without sorting, a binary
  // search may miss; sorted, it finds every record.
  std::vector<uint8_t> bytes = datakit::SoundLibrary({{"zulu", {1}}, {"alpha", {2}}, {"mike", {3}}});
  WriteBytes(dir_ / "abc.tzk", bytes);
  std::string abc = (dir_ / "abc.tzk").string();
  ASSERT_EQ(QAVLEN_LoadLIBDirectory(abc.c_str(), nullptr, &dir), QAVLEN_OK);
  ASSERT_EQ(QAVLEN_SetLIBSorted(abc.c_str(), 0), QAVLEN_OK);
  // The entries stand as zulu, alpha, mike. A search that starts at alpha, the middle one, goes
  // right for zulu and so never looks at the first entry.
  EXPECT_EQ(Find(dir_ / "abc.tzk", "zulu"), QAVLEN_ERR_LIB_NOT_FOUND);
  ASSERT_EQ(QAVLEN_SortLIBDirectory(nullptr, dir), QAVLEN_OK);
  for (const char* name : {"zulu", "ALPHA", "mike"}) EXPECT_EQ(Find(dir_ / "abc.tzk", name), QAVLEN_OK) << name;
  EXPECT_EQ(Find(dir_ / "abc.tzk", "golf"), QAVLEN_ERR_LIB_NOT_FOUND);
  uint32_t other = 0;
  ASSERT_EQ(QAVLEN_AllocMEMBuffer(nullptr, QAVLEN_MEM_FIXED, 4, nullptr, &other), QAVLEN_OK);
  EXPECT_EQ(QAVLEN_SortLIBDirectory(nullptr, other), QAVLEN_ERR_LIB_CORRUPT) << "not a directory";
}

// Buffer names compare by base name alone, and both files here are demo.tzk, so the cache must
// tell the folders apart some other way. Otherwise the second load would be refused as a taken
// name.
TEST_F(Lib, LibrariesOfOneNameInTwoFoldersKeepTheirOwnCaches) {
  fs::create_directories(dir_ / "one");
  fs::create_directories(dir_ / "two");
  WriteBytes(dir_ / "one" / "demo.tzk", datakit::SoundLibrary({{"a.wav", {1, 2, 3}}}));
  WriteBytes(dir_ / "two" / "demo.tzk", datakit::SoundLibrary({{"b.wav", {4, 5}}, {"a.wav", {6}}}));
  ASSERT_EQ(QAVLEN_LoadLIBDirectory((dir_ / "one" / "demo.tzk").string().c_str(), nullptr, nullptr), QAVLEN_OK);
  ASSERT_EQ(QAVLEN_LoadLIBDirectory((dir_ / "two" / "demo.tzk").string().c_str(), nullptr, nullptr), QAVLEN_OK);
  uint32_t one = 0, two = 0;
  EXPECT_EQ(Find(dir_ / "one" / "demo.tzk", "a.wav", &one), QAVLEN_OK);
  EXPECT_EQ(Find(dir_ / "two" / "demo.tzk", "a.wav", &two), QAVLEN_OK);
  // In the second library a.wav comes after another entry and another record, so its offset is
  // larger. Equal offsets would mean that one directory answered for both files.
  EXPECT_NE(one, two);
  EXPECT_EQ(Find(dir_ / "one" / "demo.tzk", "b.wav"), QAVLEN_ERR_LIB_NOT_FOUND);
}

TEST_F(Lib, LoadingRecordsChunksAndFiles) {
  fs::path lib = TwoMembers();
  NamePair boom = Pair(lib.string(), "boom.wav");
  uint32_t h = 0, again = 0;
  ASSERT_EQ(QAVLEN_LoadLIBRecord(&boom, QAVLEN_MEM_VARIABLE, nullptr, &h), QAVLEN_OK);
  EXPECT_EQ(Buffer(boom), boom_);
  EXPECT_EQ(QAVLEN_LoadLIBRecord(&boom, QAVLEN_MEM_VARIABLE, nullptr, &again), QAVLEN_ERR_MEM_NAME_TAKEN);
  // Unlike QAVLEN_LoadLIBRecord, this call takes a buffer already loaded under the name as a
  // success and gives back its handle.
  EXPECT_EQ(QAVLEN_LoadResource(&boom, QAVLEN_MEM_VARIABLE, nullptr, &again), QAVLEN_OK);
  EXPECT_EQ(again, h);
  NamePair missing = Pair(lib.string(), "gone.wav");
  EXPECT_EQ(QAVLEN_LoadLIBRecord(&missing, QAVLEN_MEM_VARIABLE, nullptr, &again), QAVLEN_ERR_LIB_NOT_FOUND);

  // With an empty record name the pair stands for a file on disk, so no library is searched.
  NamePair plain = Pair((dir_ / "B" / "HIT2.WAV").string());
  ASSERT_EQ(QAVLEN_LoadResource(&plain, QAVLEN_MEM_GLOBAL, nullptr, &h), QAVLEN_OK);
  EXPECT_EQ(Buffer(plain), hit_);
  NamePair nofile = Pair((dir_ / "none.wav").string());
  EXPECT_EQ(QAVLEN_LoadLIBFile(&nofile, QAVLEN_MEM_GLOBAL, nullptr, &h), QAVLEN_ERR_FILE_NOT_FOUND);

  // A chunk of a record: the sample sounds' library, the format chunk of one wave.
  std::vector<std::pair<std::string, std::vector<uint8_t>>> members;
  for (const auto& s : datakit::SampleSounds()) members.emplace_back(s.name, datakit::SoundFile(s));
  WriteBytes(dir_ / "demo.tzk", datakit::SoundLibrary(members));
  NamePair fmt = Pair((dir_ / "demo.tzk").string(), "HIT2.WAV");
  // The chunk is stored under the record's name, not the chunk's, so Buffer finds it with the same
  // pair, and its size is that of the chunk alone.
  ASSERT_EQ(QAVLEN_LoadLIBRecChunk(&fmt, QAVLEN_FOURCC('f', 'm', 't', ' '), QAVLEN_MEM_FIXED, nullptr), QAVLEN_OK);
  std::vector<uint8_t> format = Buffer(fmt);
  ASSERT_EQ(format.size(), 16u);
  // In a wave's format chunk the channel count is at byte 2 and the sample rate at byte 4.
  EXPECT_EQ(LeU16(&format[2]), 2u);
  EXPECT_EQ(LeU32(&format[4]), 22050u);
  NamePair nochunk = Pair((dir_ / "demo.tzk").string(), "boom.wav");
  EXPECT_EQ(QAVLEN_LoadLIBRecChunk(&nochunk, QAVLEN_FOURCC('s', 'm', 'p', 'l'), QAVLEN_MEM_FIXED, nullptr),
            QAVLEN_ERR_IFF_CHUNK_NOT_FOUND);
  uint32_t found = 0;
  EXPECT_EQ(QAVLEN_GetMEMHandle(&nochunk, &found), QAVLEN_ERR_MEM_NOT_FOUND) << "no buffer is left behind";

  // A sound record read in place through its own form.
  IffContext ctx = Context(dir_ / "demo.tzk");
  ASSERT_EQ(IFF_OpenFile(&ctx), QAVLEN_OK);
  ASSERT_EQ(QAVLEN_FindLIBRec(&ctx, "firloop1.aif"), QAVLEN_OK);
  // The lookup leaves chunkStart at the record's data, which is a whole sound file with its own
  // form header. Moving formStart there before IFF_SetupForm makes the later calls read that inner
  // form instead of the library's.
  ctx.formStart = ctx.chunkStart;
  ASSERT_EQ(IFF_SetupForm(&ctx), QAVLEN_OK);
  EXPECT_EQ(ctx.fileType, IFF_TYPE_AIFF);
  WaveFormat w{};
  uint32_t frames = 0, bytes = 0;
  ASSERT_EQ(IFF_Audio_GetSpecs(&ctx, &w, &frames, &bytes), QAVLEN_OK);
  EXPECT_EQ(frames, 1200u);
  IFF_CloseFile(&ctx);
}

TEST_F(Lib, RefusalsAndCorruptDirectories) {
  fs::path lib = TwoMembers();
  std::string longPath = "/" + std::string(130, 'x') + ".tzk";
  EXPECT_EQ(QAVLEN_LoadLIBDirectory(longPath.c_str(), nullptr, nullptr), QAVLEN_ERR_LIB_NAME_TOO_LONG);
  EXPECT_EQ(QAVLEN_CreateLib(longPath.c_str(), nullptr, 0), QAVLEN_ERR_LIB_NAME_TOO_LONG);
  NamePair longPair = Pair("", "a");
  // With no zero in the array, the length check has to stop at the array's end instead of
  // searching on for one.
  std::memset(longPair.file, 'x', sizeof longPair.file);  // 128 characters, no room for the end
  EXPECT_EQ(QAVLEN_LoadLIBRecord(&longPair, 1, nullptr, nullptr), QAVLEN_ERR_LIB_NAME_TOO_LONG);
  std::string wave = (dir_ / "A" / "boom.wav").string();
  WriteBytes(dir_ / "w.wav", datakit::SoundFile(datakit::SampleSounds()[0]));
  EXPECT_EQ(QAVLEN_LoadLIBDirectory((dir_ / "w.wav").string().c_str(), nullptr, nullptr), QAVLEN_ERR_LIB_NOT_LIBRARY);

  std::vector<uint8_t> bytes = ReadBytes(lib);
  // Each call changes one byte of the intact library and writes the result over the same bad.tzk.
  // A failed load must leave no buffer under that name, or the next one would report a taken name.
  auto spoil = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> b = bytes;
    b[at] = value;
    WriteBytes(dir_ / "bad.tzk", b);
    return (dir_ / "bad.tzk").string();
  };
  // A record past the end of the file; an entry cut short by the chunk; no directory chunk.
  EXPECT_EQ(QAVLEN_LoadLIBDirectory(spoil(23, 0x10).c_str(), nullptr, nullptr), QAVLEN_ERR_LIB_CORRUPT);
  // Byte 23 is the top byte of the first record's offset, so 64 becomes 0x10000040. The lookup
  // fails although the entry it wants, the second, is intact.
  EXPECT_EQ(Find(spoil(23, 0x10), "hit2.wav"), QAVLEN_ERR_LIB_CORRUPT);
  // A directory of 30 bytes holds the first entry's 18 and only 12 of the second's.
  EXPECT_EQ(QAVLEN_LoadLIBDirectory(spoil(16, 30).c_str(), nullptr, nullptr), QAVLEN_ERR_LIB_CORRUPT);
  EXPECT_EQ(QAVLEN_LoadLIBDirectory(spoil(12, 'X').c_str(), nullptr, nullptr), QAVLEN_ERR_LIB_NO_DIRECTORY);

  // A member that is missing: the half-written library is removed.
  NamePair members[2] = {Pair(wave), Pair((dir_ / "gone.wav").string())};
  std::string partial = (dir_ / "partial.tzk").string();
  // The first member exists, so the failure comes from the second of the two.
  EXPECT_EQ(QAVLEN_CreateLib(partial.c_str(), members, 2), QAVLEN_ERR_FILE_NOT_FOUND);
  EXPECT_FALSE(fs::exists(partial));
  // Empty libraries are libraries.
  ASSERT_EQ(QAVLEN_CreateLib(partial.c_str(), nullptr, 0), QAVLEN_OK);
  EXPECT_EQ(ReadBytes(partial), datakit::SoundLibrary({}));
  EXPECT_EQ(QAVLEN_LoadLIBDirectory(partial.c_str(), nullptr, nullptr), QAVLEN_OK);
  // An empty directory is a valid one: the answer is not found, not corrupt.
  EXPECT_EQ(Find(partial, "a"), QAVLEN_ERR_LIB_NOT_FOUND);
}
