// The two heaps of the MEM service: gap choice, compaction around locked buffers, and the
// purge of less important unlocked buffers.
#include <algorithm>
#include <cstring>

#include "qavlen/frame/frame.h"
#include "qavlen/mem/mem.h"

namespace qavlen {
namespace {

struct Block {
  uint8_t* start;
  uint32_t size;
  int entry;  // directory index, -1 for a free gap
};

// The room a buffer takes in its heap. Held to 8-byte steps: buffers of odd sizes left the
// buffers after them at addresses that their records (network blocks, states) cannot use.
constexpr uint32_t kHeapStep = 8;
uint32_t Footprint(uint32_t size) { return (size + (kHeapStep - 1)) & ~(kHeapStep - 1); }

void HeapOf(uint16_t space, uint8_t** base, uint32_t* size) {
  MemState& m = Mem();
  *base = space == QAVLEN_MEM_FIXED ? m.fixedBase : m.variableBase;
  *size = space == QAVLEN_MEM_FIXED ? m.fixedSize : m.variableSize;
}

// Buffers and free gaps of a heap in address order; gaps of 0 bytes are left out.
std::vector<Block> Blocks(uint16_t space) {
  MemState& m = Mem();
  uint8_t* base;
  uint32_t size;
  HeapOf(space, &base, &size);
  std::vector<Block> buffers;
  for (size_t i = 0; i < m.directory.size(); ++i) {
    const MemEntry& e = m.directory[i];
    if (e.state != kSlotFree && e.space == space) buffers.push_back({e.storage, Footprint(e.size), static_cast<int>(i)});
  }
  std::sort(buffers.begin(), buffers.end(), [](const Block& a, const Block& b) { return a.start < b.start; });
  std::vector<Block> out;
  uint8_t* cursor = base;
  for (const Block& b : buffers) {
    if (b.start > cursor) out.push_back({cursor, static_cast<uint32_t>(b.start - cursor), -1});
    out.push_back(b);
    cursor = std::max(cursor, b.start + b.size);
  }
  if (base + size > cursor) out.push_back({cursor, static_cast<uint32_t>(base + size - cursor), -1});
  return out;
}

// The tail gap: from the highest end of any buffer to the heap's end (may be empty).
Block Tail(const std::vector<Block>& blocks, uint16_t space) {
  uint8_t* base;
  uint32_t size;
  HeapOf(space, &base, &size);
  if (!blocks.empty() && blocks.back().entry < 0) return blocks.back();
  return {base + size, 0, -1};
}

// Slides every unlocked buffer down onto the gap before it; locked buffers stay put.
void Compact(uint16_t space) {
  MemState& m = Mem();
  uint8_t* base;
  uint32_t size;
  HeapOf(space, &base, &size);
  uint8_t* cursor = base;
  for (const Block& b : Blocks(space)) {
    if (b.entry < 0) continue;
    MemEntry& e = m.directory[b.entry];
    if (e.storage > cursor && !e.Locked()) {
      std::memmove(cursor, e.storage, e.size);
      e.storage = cursor;
    }
    cursor = e.storage + Footprint(e.size);
  }
}

uint8_t* Purge(uint16_t space, uint32_t size, const PurgeSpec* spec) {
  if (!spec) return nullptr;  // a buffer without a purge spec never displaces another
  MemState& m = Mem();
  uint32_t ticker = ServiceTicker();
  std::vector<Block> blocks = Blocks(space);
  size_t bestFirst = 0, bestLast = 0;
  uint32_t bestMax = 0;
  bool found = false;
  size_t i = 0;
  while (i < blocks.size()) {
    bool inRun = false;
    size_t runFirst = 0;
    uint64_t runSize = 0;
    uint32_t windowMax = 0;
    while (i < blocks.size()) {
      const Block& b = blocks[i++];
      uint32_t value = 0;
      bool breaks = false;
      if (b.entry >= 0) {
        const MemEntry& e = m.directory[b.entry];
        value = MemPurgeValue(e, ticker);
        breaks = e.Locked();
      }
      if (breaks || value >= spec->priority) {
        inRun = false;
        runSize = 0;
        continue;
      }
      if (!inRun) {
        inRun = true;
        runFirst = i - 1;
      }
      runSize += b.size;
      windowMax = std::max(windowMax, value);
      if (runSize >= size) break;
    }
    if (inRun && runSize >= size && (!found || windowMax < bestMax)) {
      found = true;
      bestFirst = runFirst;
      bestLast = i - 1;
      bestMax = windowMax;
    }
  }
  if (!found) return nullptr;
  for (size_t k = bestFirst; k <= bestLast; ++k)
    if (blocks[k].entry >= 0) MemReleaseEntry(m.directory[blocks[k].entry]);
  return blocks[bestFirst].start;
}

}  // namespace

uint32_t MemPurgeValue(const MemEntry& e, uint32_t ticker) {
  if (e.spec.priority == 0) return 0;
  if (e.spec.floor == kNeverPurged) return kNeverPurged;
  uint64_t lost = uint64_t(e.spec.decay) * uint32_t(ticker - e.lastUseTick);
  uint64_t value = lost >= e.spec.priority ? 0 : e.spec.priority - lost;
  return static_cast<uint32_t>(std::max<uint64_t>(value, e.spec.floor));
}

uint8_t* MemHeapAllocate(uint16_t space, uint32_t size, const PurgeSpec* spec) {
  if (size > ~(kHeapStep - 1)) return nullptr;
  size = Footprint(size);
  std::vector<Block> blocks = Blocks(space);
  if (space == QAVLEN_MEM_FIXED) {
    for (const Block& b : blocks)
      if (b.entry < 0 && b.size == size) return b.start;
    Block tail = Tail(blocks, space);
    if (tail.size >= size) return tail.start;
  }
  for (const Block& b : blocks)
    if (b.entry < 0 && b.size >= size) return b.start;
  Compact(space);
  Block tail = Tail(Blocks(space), space);
  if (tail.size >= size) return tail.start;
  return Purge(space, size, spec);
}

}  // namespace qavlen
