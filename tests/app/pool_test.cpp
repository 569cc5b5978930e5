/*
 * Checks the memory pools and the file mappings. Pools come in two kinds, with blocks of variable
 * or of fixed size, and the tests cover their reuse, growth, sharing between threads, names and
 * shutdown. Misuse is observed through a replaceable error handler: one test swaps in a handler
 * that records errors, while the default one ends the program. The mapping tests compare views of
 * a file with the bytes written to it.
 */
#include <functional>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "app/mem.h"
#include "res_fixture.h"

namespace {

using testsupport::TempFolderTest;

// Kept at namespace scope because the handler is a plain function that receives only the record.
// SetUp empties it, and the misuse test empties it again before each case.
std::vector<HeapErrorRecord> errors;
void CaptureError(const HeapErrorRecord* r) { errors.push_back(*r); }

class PoolTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    errors.clear();
  }
};

TEST_F(PoolTest, VariableBlocksZeroFillAndDropWithTheirPool) {
  PoolHandle pool = PoolCreate(PoolFlagSerialize);
  auto* a = static_cast<unsigned char*>(PoolAlloc(pool, 1000, 1));
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(a[i], 0) << i;
  std::memset(a, 0xAB, 1000);
  // A request for 0 bytes still gives a real block: it is not null, it counts towards the 3 below
  // and it is freed like the others.
  void* b = PoolAlloc(pool, 0, 0);
  void* c = PoolAlloc(pool, 64, 0);
  EXPECT_NE(b, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(c) % 16, 0u);
  EXPECT_EQ(PoolBlockCount(pool), 3u);
  EXPECT_EQ(PoolFree(b), 1);
  EXPECT_EQ(PoolBlockCount(pool), 2u);
  // The rest goes with the pool (the leak checker would see it otherwise).
  PoolDestroy(pool);
  EXPECT_FALSE(PoolIsLive(pool));
}

TEST_F(PoolTest, FixedBlocksAreRecycledAndGrowInSteps) {
  // Ten blocks are taken from a pool created with a step of 3, so it has to grow several times
  // while earlier blocks are in use.
  PoolHandle pool = PoolCreateFixed(24, 3, PoolFlagSerialize);
  std::vector<void*> blocks;
  for (int i = 0; i < 10; ++i) {
    void* b = PoolAllocFixed(pool);
    std::memset(b, i, 24);
    blocks.push_back(b);
  }
  EXPECT_EQ(PoolBlockCount(pool), 10u);
  EXPECT_EQ(PoolFreeFixed(blocks[4]), 1);
  // The block just freed is the next one handed out, so its address is the same.
  EXPECT_EQ(PoolAllocFixed(pool), blocks[4]);
  EXPECT_EQ(PoolFree(blocks[5]), 1);  // the general free knows a fixed block too
  PoolDestroy(pool);
}

TEST_F(PoolTest, MisuseReachesTheErrorHandlerWithItsCode) {
  // The recording handler returns, which lets the test go on after each misuse. The default
  // handler has to be put back at the end, since later tests may depend on it.
  HeapKitSetErrorHandler(CaptureError);
  PoolHandle fixed = PoolCreateFixed(16, 4, 0);
  PoolHandle var = PoolCreate(0);
  void* f = PoolAllocFixed(fixed);
  // Freed once here, so the free in the first case is already the second.
  PoolFreeFixed(f);
  struct Case {
    const char* what;
    std::function<void()> call;
    uint32_t code;
  } cases[] = {
      {"fixed block freed twice", [&] { PoolFreeFixed(f); }, HeapErrorBadBlock},
      {"fixed allocation from a variable pool", [&] { PoolAllocFixed(var); }, HeapErrorBadPool},
      {"variable allocation from a fixed pool", [&] { PoolAlloc(fixed, 8, 0); }, HeapErrorBadPool},
      {"allocation from a dropped pool", [&] {
         PoolHandle gone = PoolCreate(0);
         PoolDestroy(gone);
         PoolAlloc(gone, 8, 0);
       }, HeapErrorBadPool},
      {"a dropped pool dropped again", [&] {
         PoolHandle gone = PoolCreate(0);
         PoolDestroy(gone);
         PoolDestroy(gone);
         // One record after two calls shows that the first PoolDestroy reported nothing. A failing
         // ASSERT leaves only this lambda, not the test.
         ASSERT_EQ(errors.size(), 1u);
         EXPECT_EQ(errors[0].pool, gone) << "the handle given is reported, not a null one";
       }, HeapErrorBadPool},
      {"block size 0", [&] { PoolCreateFixed(0, 4, 0); }, HeapErrorBadSize},
      {"exhausted memory", [&] {
         // The limit is 1 MiB and the request 2 MiB. Setting it to 0 afterwards lifts it again, so
         // later allocations are not affected.
         HeapKitSetAllocLimit(1 << 20);
         PoolAlloc(var, 2 << 20, 0);
         HeapKitSetAllocLimit(0);
       }, HeapErrorNoMemory},
  };
  for (const auto& c : cases) {
    errors.clear();
    c.call();
    ASSERT_EQ(errors.size(), 1u) << c.what;
    EXPECT_EQ(errors[0].errorCode, c.code) << c.what;
  }
  HeapKitSetErrorHandler(MemErrorHandler);
}

TEST_F(PoolTest, SerialisedPoolServesTwoThreads) {
  PoolHandle var = PoolCreate(PoolFlagSerialize);
  PoolHandle fixed = PoolCreateFixed(48, 16, PoolFlagSerialize);
  auto work = [&] {
    std::vector<void*> held;
    for (int i = 0; i < 2000; ++i) {
      held.push_back(PoolAlloc(var, 16 + i % 50, i & 1));
      held.push_back(PoolAllocFixed(fixed));
      // Blocks are pushed in pairs, variable then fixed, so held[0] suits PoolFree and held[1]
      // suits PoolFreeFixed. From the 11th round on, the list grows to 22 and drops back to 20.
      if (held.size() > 20) {
        PoolFree(held[0]);
        PoolFreeFixed(held[1]);
        held.erase(held.begin(), held.begin() + 2);
      }
    }
  };
  std::thread a(work), b(work);
  a.join();
  b.join();
  // Each thread ends with 20 blocks still held, 40 in all; a lost update in either pool would
  // change the sum.
  EXPECT_EQ(PoolBlockCount(var) + PoolBlockCount(fixed), 2u * 20u);
  MemPoolRelease(var);
  MemPoolRelease(fixed);
}

TEST_F(PoolTest, PoolNamesAndTheErrorText) {
  // The name is found by comparing the handle with the known pool variables, so this one needs a
  // live pool before its name can appear in the text.
  PoolSimEntity = PoolCreateFixed(808, 300, PoolFlagSerialize);
  const char* name = nullptr;
  MemPoolName(&name, nullptr);
  EXPECT_STREQ(name, "NULL Poll Ptr");
  MemPoolName(&name, PoolKQ7General);
  EXPECT_STREQ(name, "MemPoolKQ7General");
  PoolHandle anonymous = PoolCreate(0);
  MemPoolName(&name, anonymous);
  EXPECT_STREQ(name, "unknown");

  HeapErrorRecord record{2, PoolSimEntity};
  char text[256];
  MemErrorText(text, sizeof text, &record);
  char hex[32];
  std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(PoolSimEntity)));
  EXPECT_EQ(std::string(text), std::string("Memory pool error: Pool SimEntity (") + hex + ") Memory error. Code=2");
}

TEST_F(PoolTest, AFailedAllocationEndsTheProgramWithThePoolsName) {
  // In this style the child process runs the test program afresh instead of continuing from a
  // fork. The allocation limit is set inside the statement, so it applies to the child alone.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  PoolFILM = PoolCreate(PoolFlagSerialize);
  EXPECT_DEATH(
      {
        HeapKitSetAllocLimit(1024);
        PoolAlloc(PoolFILM, 4096, 0);
      },
      "Memory pool error: Pool FILM \\([0-9a-f]+\\) Memory error\\. Code=2");
}

TEST_F(PoolTest, InitialiseOnceAndShutDownEverything) {
  EXPECT_EQ(MemInit(), 0);  // already
  PoolHandle leftover = PoolCreate(0);
  PoolAlloc(leftover, 100, 0);
  // Shutdown also drops pools that were never destroyed, with the blocks still in them, and sets
  // the global handles to null.
  EXPECT_EQ(MemShutdown(), 1);
  EXPECT_FALSE(PoolIsLive(leftover));
  EXPECT_EQ(PoolKQ7General, nullptr);
  EXPECT_EQ(FileMapOpen("anything"), nullptr);  // not ready
  // Returns 1 this time because the shutdown came first, and leaves the pools ready again as they
  // were when the test began.
  EXPECT_EQ(MemInit(), 1);
}

class FileMapTest : public TempFolderTest {
 protected:
  std::vector<uint8_t> WriteSample(const char* name, size_t size) {
    std::vector<uint8_t> bytes(size);
    // i * 7 alone would repeat every 256 bytes; i / 251 shifts the pattern, so byte 0 is 0 but
    // byte 256 is 1. A view placed at a wrong offset therefore shows up in the comparison.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
    datakit::WriteFile(dir_ / name, bytes.data(), bytes.size());
    return bytes;
  }
};

TEST_F(FileMapTest, ViewsAtAnyOffsetRoundDownToTheGranularity) {
  auto bytes = WriteSample("data.bin", 200000);
  FileMapping* m = FileMapOpen("DATA.BIN");  // any case
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->size, 200000u);
  const uint32_t g = MemAllocationGranularity;
  for (uint32_t offset : {0u, 1u, 70000u, g - 1, g, 199900u}) {
    FileView* v = FileMapView(m, offset, 100);
    ASSERT_NE(v, nullptr) << offset;
    // With a granularity of 65536, for example, offset 70000 has base 65536: the data starts 4464
    // bytes into the view, and 4564 bytes are mapped for the 100 asked for.
    uint32_t base = offset - offset % g;
    EXPECT_EQ(v->data - static_cast<const uint8_t*>(v->address), offset - base) << offset;
    EXPECT_EQ(v->mappedSize, 100u + offset - base) << offset;
    EXPECT_EQ(m->viewBase, base);
    EXPECT_EQ(std::memcmp(v->data, bytes.data() + offset, 100), 0) << offset;
    EXPECT_EQ(FileMapUnview(v), 1);
  }
  // A length of 0 maps from the offset to the end of the file.
  FileView* whole = FileMapView(m, 0, 0);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(whole->mappedSize, 200000u);
  EXPECT_EQ(std::memcmp(whole->data, bytes.data(), bytes.size()), 0);
  // 199950 + 100 passes the end by 50 bytes and is refused, not shortened; 199900 + 100 in the
  // loop above ends exactly at 200000 and is allowed.
  EXPECT_EQ(FileMapView(m, 199950, 100), nullptr);  // past the end
  FileMapUnview(whole);
  EXPECT_EQ(FileMapClose(m), 1);
}

TEST_F(FileMapTest, EmptyAndMissingFilesCannotBeMapped) {
  WriteSample("empty.bin", 0);
  EXPECT_EQ(FileMapOpen("empty.bin"), nullptr);
  EXPECT_EQ(FileMapOpen("missing.bin"), nullptr);
  EXPECT_EQ(FileMapOpen("."), nullptr);  // a folder
  // The failed opens must not leave a block behind in the pool for file handles.
  EXPECT_EQ(PoolBlockCount(PoolFileHandle), 0u);
}

}  // namespace
