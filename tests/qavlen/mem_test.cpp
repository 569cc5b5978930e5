// Named memory buffers: names and handles, locks across threads, frees of locked buffers, the
// heaps' gap choice, compaction around locked buffers, purges, user memory and refusals.
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "qavlen/timer/tmclock.h"
#include "qavlen/timer/tmservice.h"
#include "qavlen_fixture.h"
#include "support/watchdog.h"

using namespace qavtest;
using namespace std::chrono_literals;

namespace {

// Tests the named memory buffers through the public calls: allocate, lock, free, then check
// addresses, used bytes and error codes. Address locks and unlocks a buffer just to learn where it
// is, so its answer holds only until the buffer is moved or freed. Alloc and Used wrap the calls
// that must succeed. The gap, compaction and purge tests depend on exact sizes and on the order of
// allocations and frees, as each step sets up the heap for the next. The fixture opens the service
// for each test, and tests that need other heap sizes close it and open it again.
uint8_t* Address(uint32_t handle) {
  void* p = nullptr;
  EXPECT_EQ(QAVLEN_LockMEMBuffer(nullptr, handle, QAVLEN_LOCK_SHARED, &p), QAVLEN_OK);
  EXPECT_EQ(QAVLEN_UnlockMEMBuffer(nullptr, handle, QAVLEN_LOCK_SHARED), QAVLEN_OK);
  return static_cast<uint8_t*>(p);
}

// Without a purge spec an allocation may not push out other buffers, so by default these calls
// need free room in the heap.
uint32_t Alloc(uint16_t space, uint32_t size, const PurgeSpec* spec = nullptr, const NamePair* name = nullptr) {
  uint32_t h = 0;
  EXPECT_EQ(QAVLEN_AllocMEMBuffer(name, space, size, spec, &h), QAVLEN_OK) << size;
  return h;
}

// Counts the bytes asked for, not the 8-byte steps they take up: a buffer of 100 counts as 100
// although it fills 104.
uint32_t Used(uint16_t space) {
  uint32_t used = 0, free = 0;
  EXPECT_EQ(QAVLEN_GetMEMStatus(space, &used, &free), QAVLEN_OK);
  return used;
}

class Mem : public MemTest {};

}  // namespace

TEST_F(Mem, NamesCompareByUpperCasedBaseNames) {
  // The folder and the case are dropped, so both pairs come down to A.WAV and the second
  // allocation clashes with the first.
  NamePair a = Pair("C:\\SND\\A.WAV"), b = Pair("a.wav");
  uint32_t h = 0;
  ASSERT_EQ(QAVLEN_AllocMEMBuffer(&a, QAVLEN_MEM_GLOBAL, 8, nullptr, &h), QAVLEN_OK);
  EXPECT_EQ(QAVLEN_AllocMEMBuffer(&b, QAVLEN_MEM_GLOBAL, 8, nullptr, nullptr), QAVLEN_ERR_MEM_NAME_TAKEN);
  uint32_t found = 0;
  ASSERT_EQ(QAVLEN_GetMEMHandle(&b, &found), QAVLEN_OK);
  EXPECT_EQ(found, h);

  // File and record are each cut down to a base name of their own.
  NamePair rec = Pair("lib\\demo.tzk", "sfx\\boom"), out{};
  uint32_t r = Alloc(QAVLEN_MEM_FIXED, 4, nullptr, &rec);
  ASSERT_EQ(QAVLEN_GetMEMName(r, &out), QAVLEN_OK);
  EXPECT_STREQ(out.file, "DEMO.TZK");
  EXPECT_STREQ(out.record, "BOOM");
  // The pair holds all 40 characters; the service keeps the first 31.
  NamePair longName = Pair(std::string(40, 'q'));
  uint32_t l = Alloc(QAVLEN_MEM_FIXED, 4, nullptr, &longName);
  ASSERT_EQ(QAVLEN_GetMEMName(l, &out), QAVLEN_OK);
  EXPECT_EQ(std::string(out.file), std::string(31, 'Q'));

  // Renames: to a name another buffer has is refused; by name or handle otherwise.
  EXPECT_EQ(QAVLEN_SetMEMName(nullptr, r, &b), QAVLEN_ERR_MEM_NAME_TAKEN);
  NamePair fresh = Pair("x:fresh.wav");
  // Handle 0 means that the buffer is looked up by name. The rename keeps the handle, so r still
  // refers to it, and the old name is gone at once.
  EXPECT_EQ(QAVLEN_SetMEMName(&rec, 0, &fresh), QAVLEN_OK);
  EXPECT_EQ(QAVLEN_GetMEMHandle(&fresh, &found), QAVLEN_OK);
  EXPECT_EQ(found, r);
  EXPECT_EQ(QAVLEN_GetMEMHandle(&rec, &found), QAVLEN_ERR_MEM_NOT_FOUND);

  // Unnamed buffers never conflict; handles are distinct and never 0.
  uint32_t u1 = Alloc(QAVLEN_MEM_FIXED, 4), u2 = Alloc(QAVLEN_MEM_FIXED, 4);
  EXPECT_NE(u1, 0u);
  EXPECT_NE(u1, u2);
  EXPECT_EQ(QAVLEN_GetMEMPtrHandle(Address(u2), &found), QAVLEN_OK);
  EXPECT_EQ(found, u2);
  // Only a buffer's start address leads back to its handle, not an address inside it.
  EXPECT_EQ(QAVLEN_GetMEMPtrHandle(Address(u2) + 1, &found), QAVLEN_ERR_MEM_NOT_FOUND);
}

TEST_F(Mem, FreeWhileTwoReadersLeavesItForTheLastUnlock) {
  NamePair name = Pair("held.wav");
  uint32_t h = Alloc(QAVLEN_MEM_FIXED, 100, nullptr, &name);
  void* p = nullptr;
  ASSERT_EQ(QAVLEN_LockMEMBuffer(&name, 0, QAVLEN_LOCK_SHARED, &p), QAVLEN_OK);
  ASSERT_EQ(QAVLEN_LockMEMBuffer(nullptr, h, QAVLEN_LOCK_SHARED, &p), QAVLEN_OK);
  // Freeing a locked buffer succeeds but only marks it. From here no lookup, lock or second free
  // finds it, while unlocks by handle still do, so that the readers can finish.
  EXPECT_EQ(QAVLEN_FreeMEMBuffer(&name, 0), QAVLEN_OK);
  uint32_t size = 0, found = 0;
  EXPECT_EQ(QAVLEN_LockMEMBuffer(nullptr, h, QAVLEN_LOCK_SHARED, &p), QAVLEN_ERR_MEM_NOT_FOUND);
  EXPECT_EQ(QAVLEN_GetMEMBufSize(nullptr, h, &size), QAVLEN_ERR_MEM_NOT_FOUND);
  EXPECT_EQ(QAVLEN_GetMEMHandle(&name, &found), QAVLEN_ERR_MEM_NOT_FOUND);
  EXPECT_EQ(QAVLEN_FreeMEMBuffer(nullptr, h), QAVLEN_ERR_MEM_NOT_FOUND) << "already marked";
  EXPECT_EQ(Used(QAVLEN_MEM_FIXED), 100u) << "its bytes are still held";
  EXPECT_EQ(QAVLEN_UnlockMEMBuffer(nullptr, h, QAVLEN_LOCK_SHARED), QAVLEN_OK);
  // The first of two readers has left; the bytes go only with the last unlock.
  EXPECT_EQ(Used(QAVLEN_MEM_FIXED), 100u);
  EXPECT_EQ(QAVLEN_UnlockMEMBuffer(nullptr, h, QAVLEN_LOCK_SHARED), QAVLEN_OK);
  EXPECT_EQ(Used(QAVLEN_MEM_FIXED), 0u);
  EXPECT_EQ(QAVLEN_UnlockMEMBuffer(nullptr, h, QAVLEN_LOCK_SHARED), QAVLEN_ERR_MEM_NOT_FOUND);
}

TEST_F(Mem, LocksAndUnlocksMatchTheirFlags) {
  uint32_t h = Alloc(QAVLEN_MEM_VARIABLE, 16);
  void* p = nullptr;
  ASSERT_EQ(QAVLEN_LockMEMBuffer(nullptr, h, QAVLEN_LOCK_SHARED, &p), QAVLEN_OK);
  EXPECT_EQ(QAVLEN_UnlockMEMBuffer(nullptr, h, QAVLEN_LOCK_WRITE), QAVLEN_ERR_MEM_NOT_LOCKED);
  // One half of the pair is held, the other is not. The call must fail without dropping the shared
  // lock, or the next unlock would fail too.
  EXPECT_EQ(QAVLEN_UnlockMEMBuffer(nullptr, h, QAVLEN_LOCK_BOTH), QAVLEN_ERR_MEM_NOT_LOCKED);
  EXPECT_EQ(QAVLEN_UnlockMEMBuffer(nullptr, h, QAVLEN_LOCK_SHARED), QAVLEN_OK) << "the failures changed nothing";
  EXPECT_EQ(QAVLEN_UnlockMEMBuffer(nullptr, h, QAVLEN_LOCK_SHARED), QAVLEN_ERR_MEM_NOT_LOCKED);
  EXPECT_EQ(QAVLEN_LockMEMBuffer(nullptr, h, 3, &p), QAVLEN_ERR_MEM_BAD_LOCK_FLAG);
  EXPECT_EQ(QAVLEN_UnlockMEMBuffer(nullptr, h, 3), QAVLEN_ERR_MEM_BAD_LOCK_FLAG);
  ASSERT_EQ(QAVLEN_LockMEMBuffer(nullptr, h, QAVLEN_LOCK_BOTH, &p), QAVLEN_OK);
  // A lock taken with both flags is undone by one unlock with both flags.
  EXPECT_EQ(QAVLEN_UnlockMEMBuffer(nullptr, h, QAVLEN_LOCK_BOTH), QAVLEN_OK);
}

TEST_F(Mem, AWriterWaitsForTheOtherWriterOnlyAndLearnsWhenItsBufferWentAway) {
  // The test blocks threads on purpose, so a missed wake-up would otherwise hang the run.
  testsupport::Watchdog dog(10s, "write locks");
  uint32_t h = Alloc(QAVLEN_MEM_FIXED, 32);
  void* p = nullptr;
  ASSERT_EQ(QAVLEN_LockMEMBuffer(nullptr, h, QAVLEN_LOCK_WRITE, &p), QAVLEN_OK);
  // 0 is not started, 1 is about to ask for the lock, 2 is past it.
  std::atomic<int> state{0};
  std::atomic<uint32_t> result{99};
  std::thread second([&] {
    void* q = nullptr;
    state = 1;
    result = QAVLEN_LockMEMBuffer(nullptr, h, QAVLEN_LOCK_BOTH, &q);
    state = 2;
  });
  while (state == 0) std::this_thread::sleep_for(1ms);
  // Gives the thread time to go from setting state to the lock call. A lock that didn't wait would
  // bring state to 2 by now.
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(state, 1) << "waits for the writer";
  void* shared = nullptr;
  // This comes while one writer holds the buffer and another waits; neither holds up a reader.
  EXPECT_EQ(QAVLEN_LockMEMBuffer(nullptr, h, QAVLEN_LOCK_SHARED, &shared), QAVLEN_OK) << "a reader never waits";
  EXPECT_EQ(QAVLEN_UnlockMEMBuffer(nullptr, h, QAVLEN_LOCK_SHARED), QAVLEN_OK);
  EXPECT_EQ(QAVLEN_UnlockMEMBuffer(nullptr, h, QAVLEN_LOCK_WRITE), QAVLEN_OK);
  // The join comes first, so the second thread's result is final and its lock is held before the
  // unlock below.
  second.join();
  EXPECT_EQ(result, QAVLEN_OK);
  // The second thread took this lock and the main thread releases it: locks belong to the buffer,
  // not to a thread.
  EXPECT_EQ(QAVLEN_UnlockMEMBuffer(nullptr, h, QAVLEN_LOCK_BOTH), QAVLEN_OK);

  // The writer frees the buffer while another waits: the waiting one gets an error, and the
  // storage that a new buffer takes meanwhile is not handed to it.
  ASSERT_EQ(QAVLEN_LockMEMBuffer(nullptr, h, QAVLEN_LOCK_WRITE, &p), QAVLEN_OK);
  // Set back before the thread starts, or the 2 left from the first round would end the wait below
  // at once.
  state = 0;
  std::thread third([&] {
    void* q = nullptr;
    state = 1;
    result = QAVLEN_LockMEMBuffer(nullptr, h, QAVLEN_LOCK_WRITE, &q);
    state = 2;
  });
  while (state == 0) std::this_thread::sleep_for(1ms);
  std::this_thread::sleep_for(10ms);
  EXPECT_EQ(QAVLEN_FreeMEMBuffer(nullptr, h), QAVLEN_OK);
  // This is the last lock on a buffer marked as freed, so the unlock gives up its storage while
  // the third thread still waits for it.
  EXPECT_EQ(QAVLEN_UnlockMEMBuffer(nullptr, h, QAVLEN_LOCK_WRITE), QAVLEN_OK);
  // The same size in the same heap, so it can take the very place just given up. The waiting
  // thread must notice that its handle is dead and not lock this buffer instead.
  uint32_t other = Alloc(QAVLEN_MEM_FIXED, 32);
  third.join();
  EXPECT_EQ(result, QAVLEN_ERR_MEM_NOT_FOUND);
  EXPECT_EQ(QAVLEN_FreeMEMBuffer(nullptr, other), QAVLEN_OK);
}

TEST_F(Mem, FixedHeapPrefersAnExactGapThenTheTail) {
  // In steps of 8 these take 104, 56, 64 and 56 bytes, so they start at 0, 104, 160 and 224, and
  // the tail begins at 280.
  uint32_t a = Alloc(QAVLEN_MEM_FIXED, 100), b = Alloc(QAVLEN_MEM_FIXED, 50), c = Alloc(QAVLEN_MEM_FIXED, 64);
  uint32_t d = Alloc(QAVLEN_MEM_FIXED, 50);
  uint8_t* base = Address(a);
  // Buffers take their heap in steps of 8 bytes, so every buffer starts aligned.
  EXPECT_EQ(Address(b), base + 104);
  EXPECT_EQ(Address(d), base + 224);
  ASSERT_EQ(QAVLEN_FreeMEMBuffer(nullptr, a), QAVLEN_OK);
  ASSERT_EQ(QAVLEN_FreeMEMBuffer(nullptr, c), QAVLEN_OK);  // gaps of 100 and 64, then the tail
  uint32_t exact = Alloc(QAVLEN_MEM_FIXED, 64);
  // The gap at the base comes first and is large enough, but the one at 160 fits exactly and wins.
  EXPECT_EQ(Address(exact), base + 160);
  uint32_t tail = Alloc(QAVLEN_MEM_FIXED, 50);
  // 50 bytes would fit in the 104 free at the base, yet with no exact gap the tail is used.
  EXPECT_EQ(Address(tail), base + 280);
  for (uint32_t h : {b, d, exact, tail}) EXPECT_EQ(reinterpret_cast<uintptr_t>(Address(h)) % 8, 0u);
  // The variable heap takes the first gap that is large enough.
  uint32_t v1 = Alloc(QAVLEN_MEM_VARIABLE, 100), v2 = Alloc(QAVLEN_MEM_VARIABLE, 10);
  Alloc(QAVLEN_MEM_VARIABLE, 64);
  uint8_t* vbase = Address(v1);
  ASSERT_EQ(QAVLEN_FreeMEMBuffer(nullptr, v1), QAVLEN_OK);
  // The gap of 104 is no exact fit for 64, so the fixed heap's rule would have gone to the tail
  // here.
  EXPECT_EQ(Address(Alloc(QAVLEN_MEM_VARIABLE, 64)), vbase);
  (void)v2;
}

TEST_F(Mem, CompactionSlidesUnlockedBuffersAndLeavesLockedOnes) {
  // SetUp has already opened the service, and opening it twice is refused.
  QAVLEN_CloseMEMServices();
  OpenMem(1000, 1000);
  // The sizes are multiples of 8 and add up to 1000, so the heap is full with no rounding. The
  // buffers start at 0, 48, 96, 296, 448, 648 and 800.
  const uint32_t sizes[] = {48, 48, 200, 152, 200, 152, 200};
  uint32_t h[7];
  for (int i = 0; i < 7; ++i) h[i] = Alloc(QAVLEN_MEM_FIXED, sizes[i]);
  uint8_t* base = Address(h[0]);
  void* locked = nullptr;
  ASSERT_EQ(QAVLEN_LockMEMBuffer(nullptr, h[1], QAVLEN_LOCK_BOTH, &locked), QAVLEN_OK);
  std::memset(Address(h[4]), 0x44, 200);
  std::memset(Address(h[6]), 0x66, 200);
  for (int i : {0, 3, 5}) ASSERT_EQ(QAVLEN_FreeMEMBuffer(nullptr, h[i]), QAVLEN_OK);  // gaps 48, 152, 152
  // 250 bytes need 256. The gaps add up to 352 but the largest is 152, so this can succeed only by
  // compaction.
  uint32_t big = Alloc(QAVLEN_MEM_FIXED, 250);
  EXPECT_EQ(locked, base + 48) << "the locked buffer stays";
  EXPECT_EQ(Address(h[1]), base + 48);
  // The 48 bytes before the locked buffer are too few for this one of 200, so it stays where it
  // was.
  EXPECT_EQ(Address(h[2]), base + 96);
  // Moves down from 448 to 296. Its old and new places overlap by 48 bytes, so the move must allow
  // for that.
  EXPECT_EQ(Address(h[4]), base + 296);
  EXPECT_EQ(Address(h[6]), base + 496);
  // The new buffer ends at 696 + 256 = 952, which leaves 48 of the 1000.
  EXPECT_EQ(Address(big), base + 696);
  EXPECT_EQ(Address(h[4])[199], 0x44);
  EXPECT_EQ(Address(h[6])[0], 0x66);
  EXPECT_EQ(QAVLEN_AllocMEMBuffer(nullptr, QAVLEN_MEM_FIXED, 49, nullptr, nullptr), QAVLEN_ERR_MEM_FIXED_HEAP)
      << "the 48 bytes before the locked buffer and the 48 of the tail are all that is left";
  EXPECT_EQ(QAVLEN_UnlockMEMBuffer(nullptr, h[1], QAVLEN_LOCK_BOTH), QAVLEN_OK);
}

TEST_F(Mem, PurgeFreesTheLeastImportantRunOnly) {
  QAVLEN_CloseMEMServices();
  OpenMem(600, 600);
  // The three numbers are the floor, the starting value and what each tick takes off. With 0 as
  // the last, a value stays as it is.
  PurgeSpec never{0xFFFFFFFFu, 0xFFFFFFFFu, 0}, five{0, 500, 0}, three{0, 300, 0};
  // Three buffers of 200 fill the heap of 600 exactly, so each later allocation needs one of them
  // gone.
  uint32_t x = Alloc(QAVLEN_MEM_VARIABLE, 200, &never);
  uint32_t y = Alloc(QAVLEN_MEM_VARIABLE, 200, &five);
  uint32_t z = Alloc(QAVLEN_MEM_VARIABLE, 200, &three);
  uint8_t* zAt = Address(z);
  uint32_t size = 0;
  EXPECT_EQ(QAVLEN_AllocMEMBuffer(nullptr, QAVLEN_MEM_VARIABLE, 200, nullptr, nullptr), QAVLEN_ERR_MEM_VARIABLE_HEAP)
      << "without a purge spec nothing is freed";
  EXPECT_EQ(Used(QAVLEN_MEM_VARIABLE), 600u);
  PurgeSpec low{0, 250, 0};
  EXPECT_EQ(QAVLEN_AllocMEMBuffer(nullptr, QAVLEN_MEM_VARIABLE, 200, &low, nullptr), QAVLEN_ERR_MEM_VARIABLE_HEAP)
      << "no buffer is worth less than 250";
  PurgeSpec important{0, 1000, 0};
  // Worth 1000, the new buffer could push out either of the other two; the cheapest run is chosen.
  uint32_t n = Alloc(QAVLEN_MEM_VARIABLE, 200, &important);
  EXPECT_EQ(Address(n), zAt) << "the run worth 300 goes, not the one worth 500";
  EXPECT_EQ(QAVLEN_GetMEMBufSize(nullptr, z, &size), QAVLEN_ERR_MEM_NOT_FOUND);
  EXPECT_EQ(QAVLEN_GetMEMBufSize(nullptr, x, &size), QAVLEN_OK);
  EXPECT_EQ(QAVLEN_GetMEMBufSize(nullptr, y, &size), QAVLEN_OK);
  // A locked buffer is never purged; its value decays with the ticker once unlocked.
  void* p = nullptr;
  ASSERT_EQ(QAVLEN_LockMEMBuffer(nullptr, y, QAVLEN_LOCK_SHARED, &p), QAVLEN_OK);
  PurgeSpec mid{0, 600, 0};
  // Left are one that is never purged, the locked one worth 500 and the new one worth 1000.
  // Against 600 only the locked one is cheap enough, so the call fails.
  EXPECT_EQ(QAVLEN_AllocMEMBuffer(nullptr, QAVLEN_MEM_VARIABLE, 200, &mid, nullptr), QAVLEN_ERR_MEM_VARIABLE_HEAP);
  ASSERT_EQ(QAVLEN_UnlockMEMBuffer(nullptr, y, QAVLEN_LOCK_SHARED), QAVLEN_OK);
  // Makes room for the decaying buffer below, which can then be placed without a purge.
  ASSERT_EQ(QAVLEN_FreeMEMBuffer(nullptr, n), QAVLEN_OK);
  TmSetManualClock(true, 1000);
  TmServicePass();  // the ticker stands at 1000
  PurgeSpec decaying{100, 5000, 10};
  // Allocated at tick 1000 with a value of 5000, so at first a buffer worth 4000 can't push it
  // out.
  uint32_t d = Alloc(QAVLEN_MEM_VARIABLE, 200, &decaying);
  PurgeSpec above{0, 4000, 0};
  EXPECT_EQ(QAVLEN_AllocMEMBuffer(nullptr, QAVLEN_MEM_VARIABLE, 200, &above, nullptr), QAVLEN_OK)
      << "worth 500 is the cheapest";
  EXPECT_EQ(QAVLEN_GetMEMBufSize(nullptr, y, &size), QAVLEN_ERR_MEM_NOT_FOUND);
  TmSetManualClock(true, 1450);
  TmServicePass();  // 5000 - 10 x 450 = 500, then the floor of 100 at most
  // After 450 ticks the decaying buffer is worth 500, less than the 4000 of the one just
  // allocated, so it is the one to go.
  EXPECT_EQ(QAVLEN_AllocMEMBuffer(nullptr, QAVLEN_MEM_VARIABLE, 200, &above, nullptr), QAVLEN_OK);
  EXPECT_EQ(QAVLEN_GetMEMBufSize(nullptr, d, &size), QAVLEN_ERR_MEM_NOT_FOUND);
  // TearDown doesn't touch the clock, so it has to be handed back here or later tests in the
  // process would run on a stopped one.
  TmSetManualClock(false, 0);
}

TEST_F(Mem, RefusalsAndUserMemory) {
  uint32_t h = 0, used = 0, free = 0;
  EXPECT_EQ(QAVLEN_AllocMEMBuffer(nullptr, 0, 8, nullptr, &h), QAVLEN_ERR_MEM_BAD_SPACE);
  EXPECT_EQ(QAVLEN_AllocMEMBuffer(nullptr, 5, 8, nullptr, &h), QAVLEN_ERR_MEM_BAD_SPACE);
  EXPECT_EQ(QAVLEN_AllocMEMBuffer(nullptr, 2, 0, nullptr, &h), QAVLEN_ERR_MEM_ZERO_SIZE);
  // One byte more than the whole fixed heap that SetUp opens.
  EXPECT_EQ(QAVLEN_AllocMEMBuffer(nullptr, 2, 4097, nullptr, &h), QAVLEN_ERR_MEM_FIXED_HEAP);
  EXPECT_EQ(QAVLEN_AllocMEMBuffer(nullptr, 4, 8, nullptr, &h), QAVLEN_ERR_MEM_NO_USER_HOOKS);
  EXPECT_EQ(QAVLEN_GetMEMStatus(7, &used, &free), QAVLEN_ERR_INVALID_ARGUMENT);
  EXPECT_EQ(QAVLEN_GetMEMStatus(1, &used, &free), QAVLEN_OK);
  EXPECT_GT(free, 0u);

  // Static, so that the lambda below can count its calls without a capture. The second call
  // returns null to play a user allocator that has run out.
  static int allocations = 0;
  QAVLEN_RegMEMUser([](uint32_t size) -> void* { return ++allocations == 2 ? nullptr : std::malloc(size); },
                    [](void* p) { std::free(p); });
  h = Alloc(QAVLEN_MEM_USER, 24);
  EXPECT_EQ(QAVLEN_AllocMEMBuffer(nullptr, 4, 8, nullptr, nullptr), QAVLEN_ERR_MEM_USER);
  EXPECT_EQ(QAVLEN_GetMEMStatus(4, &used, &free), QAVLEN_OK);
  // The allocation that failed isn't counted. User memory has no heap of a known size, so its free
  // bytes read 0.
  EXPECT_EQ(used, 24u);
  EXPECT_EQ(free, 0u);
  EXPECT_EQ(QAVLEN_ClearMEM(), QAVLEN_OK);
  EXPECT_EQ(QAVLEN_GetMEMStatus(4, &used, &free), QAVLEN_OK);
  EXPECT_EQ(used, 0u);

  QAVLEN_CloseMEMServices();
  OpenMem(4096, 4096, 2);
  Alloc(QAVLEN_MEM_GLOBAL, 8);
  Alloc(QAVLEN_MEM_FIXED, 8);
  // Both slots are taken by unnamed buffers in other heaps. The limit is on buffers in all spaces
  // together, not on bytes.
  EXPECT_EQ(QAVLEN_AllocMEMBuffer(nullptr, 3, 8, nullptr, &h), QAVLEN_ERR_MEM_DIRECTORY_FULL);
  QAVLEN_CloseMEMServices();
  EXPECT_EQ(QAVLEN_AllocMEMBuffer(nullptr, 3, 8, nullptr, &h), QAVLEN_ERR_MEM_INACTIVE);
  EXPECT_EQ(QAVLEN_GetMEMStatus(2, &used, &free), QAVLEN_ERR_MEM_INACTIVE);
  EXPECT_EQ(QAVLEN_CloseMEMServices(), QAVLEN_ERR_MEM_INACTIVE);
  // Leaves the service open, so the next call meets an active one and TearDown has something to
  // close.
  OpenMem(4096, 4096);
  EXPECT_EQ(QAVLEN_OpenMEMServices(), QAVLEN_ERR_MEM_ACTIVE);
}
