#include <cstring>

#include "fixture.h"
#include "loopback.h"

class Queue : public WorldTest {
 protected:
  EventQueue q{};
  void TearDown() override {
    EventQueueFree(&q);
    WorldTest::TearDown();
  }
  void Write(uint32_t n, uint32_t size = 128) {
    unsigned char payload[256] = {};
    std::memcpy(payload, &n, 4);
    EventQueueWrite(&q, size, 0x20003, payload);
  }
  // The numbers of the records left, in reading order.
  std::vector<uint32_t> ReadAll() {
    std::vector<uint32_t> out;
    while (const GameEvent* e = EventQueueRead(&q)) {
      uint32_t n;
      std::memcpy(&n, e->Payload(), 4);
      out.push_back(n);
    }
    return out;
  }
};

TEST_F(Queue, OneRecordIsReadOnce) {
  EventQueueInit(&q, 300000);
  EXPECT_EQ(EventQueueRead(&q), nullptr);
  uint32_t v = 0x11223344;
  EXPECT_EQ(EventQueueWrite(&q, 4, 0x20005, &v), 15u);
  const GameEvent* e = EventQueueRead(&q);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Type(), 0x20005u);
  EXPECT_EQ(e->Size(), 4u);
  EXPECT_EQ(std::memcmp(e->Payload(), &v, 4), 0);
  EXPECT_EQ(EventQueueRead(&q), nullptr);
}

TEST_F(Queue, LapEndsAndTheReaderFollows) {
  EventQueueInit(&q, 300000);
  for (uint32_t i = 0; i < 2158; i++) Write(i);
  EXPECT_EQ(q.wrapped, 0u);
  EXPECT_EQ(q.write, 2158u * 139);
  for (int i = 0; i < 5; i++) EventQueueRead(&q);  // the reader is at an older record
  Write(2158);  // starts the next lap at offset 0
  EXPECT_EQ(q.wrapped, 1u);
  EXPECT_EQ(q.lapEnd, 2158u * 139);
  EXPECT_EQ(q.write, 139u);
  auto all = ReadAll();
  ASSERT_EQ(all.size(), 2154u);
  for (uint32_t i = 0; i < all.size(); i++) ASSERT_EQ(all[i], i + 5);
  EXPECT_EQ(q.growCount, 0u);
}

TEST_F(Queue, GrowsOnceByThePlayersThenDropsTheOldest) {
  struct Case {
    uint32_t joined;  // players in the session (none: no driver)
    uint32_t grownCapacity;
  } cases[] = {{0, 30000}, {0b111, 120000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.joined);
    if (c.joined) LoopbackInstall(c.joined, 0);
    EventQueueInit(&q, 30000);
    uint32_t written = 0;
    // Fill the ring until the first overflow, then read nothing and keep writing.
    for (; q.growCount == 0; written++) Write(written);
    EXPECT_EQ(q.capacity, c.grownCapacity);
    if (c.joined) {
      // Grown: nothing was lost.
      auto kept = ReadAll();
      ASSERT_EQ(kept.size(), written);
      for (uint32_t i = 0; i < written; i++) ASSERT_EQ(kept[i], i);
    }
    // A second overflow (or the first, without a driver) drops the oldest records.
    uint32_t before = written;
    for (uint32_t i = 0; i < 3 * c.grownCapacity / 139; i++) Write(written++);
    EXPECT_EQ(q.capacity, c.grownCapacity);
    auto left = ReadAll();
    ASSERT_FALSE(left.empty());
    EXPECT_EQ(left.back(), written - 1);
    for (size_t i = 1; i < left.size(); i++) ASSERT_EQ(left[i], left[i - 1] + 1);
    EXPECT_GT(left.front(), before);
    EXPECT_LE(left.size() * 139, c.grownCapacity);
    EventQueueFree(&q);
    LoopbackRemove();
  }
}

TEST_F(Queue, RecordsThatCannotBeFramedAreRefused) {
  EventQueueInit(&q, 100);
  unsigned char big[200] = {};
  EventQueueWrite(&q, 200, 0x20003, big);  // larger than the ring
  EventQueueWrite(&q, 4, 0x20000, big);    // first byte 0 would read as a lap's end
  EXPECT_EQ(EventQueueRead(&q), nullptr);
  EXPECT_EQ(q.write, 0u);
}
