// Texture memory of the board's units: one block list per unit, best fit, no block across a
// 2 MB boundary, free blocks merged only when an allocation does not fit.
#include <cstring>

#include "gx/glide/glide.h"

namespace {

// A unit whose blockCount is zero has nothing to offer: GlideTexMemFindFit answers -1 for it, so
// allocations fail without a separate check that the unit exists.
GlideTexMemUnit units[2];

GlideTexBlock* List(GlideTexMemUnit& u) { return u.lists[u.current]; }

// Takes `size` bytes of unit `unit` when a block fits; false otherwise.
bool TryUnit(int unit, uint32_t size, uint32_t* start, int32_t* glideUnit, int32_t* unitIndex) {
  int index = GlideTexMemFindFit(unit, size);
  if (index < 0) return false;
  GlideTexMemUnit& u = units[unit];
  GlideTexBlock* list = List(u);
  GlideTexBlock& found = list[index];
  if (found.Size() > size) {
    // The remainder goes directly behind the block it was cut from, which keeps the list in
    // address order for the binary search in GlideTexMemFree. The spare entry is there because
    // GlideTexMemFindFit refuses a nearly full list.
    std::memmove(&list[index + 2], &list[index + 1], sizeof(GlideTexBlock) * size_t(u.blockCount - index - 1));
    list[index + 1] = {found.start + size, found.Size() - size};
    ++u.blockCount;
  }
  // Bit 0 can carry the in-use flag because sizes are even: requests are rounded to 8 and
  // GlideTexMemResetUnit clears the bit. The remainder above needs the old size, so this comes
  // after the split.
  found.sizeAndFlag = size | 1u;
  ++u.live;
  *start = found.start;
  *unitIndex = unit;
  *glideUnit = unit == 0 ? glideboard::kTmu0 : glideboard::kTmu1;
  return true;
}

}  // namespace

GlideTexMemUnit* GlideTexMemUnitOf(int unit) { return unit == 0 || unit == 1 ? &units[unit] : nullptr; }

void GlideTexMemInit(int unitCount) {
  std::memset(static_cast<void*>(units), 0, sizeof units);
  units[0].low = GXGlide.grTexMinAddress(glideboard::kTmu0);
  units[0].high = GXGlide.grTexMaxAddress(glideboard::kTmu0);
  GlideTexMemResetUnit(0);
  if (unitCount > 1) {
    units[1].low = GXGlide.grTexMinAddress(glideboard::kTmu1);
    units[1].high = GXGlide.grTexMaxAddress(glideboard::kTmu1);
  }
  // With one unit, low and high are both still zero here, so unit 1 gets an empty list.
  GlideTexMemResetUnit(1);
}

void GlideTexMemResetUnit(int unit) {
  GlideTexMemUnit& u = units[unit];
  u.blockCount = 0;
  u.current = 0;
  u.live = 0;
  // The 64-bit counter cannot wrap when high lies near the top of the 32-bit range. Boundaries
  // count from low: a 3 MB unit starts as blocks of 2 MB and 1 MB.
  for (uint64_t a = u.low; a < u.high && u.blockCount < kGlideTexBlocks; a += kGlideTexBoundary) {
    uint64_t size = uint64_t(u.high) - a < kGlideTexBoundary ? uint64_t(u.high) - a : kGlideTexBoundary;
    u.lists[0][u.blockCount++] = {uint32_t(a), uint32_t(size) & ~1u};
  }
}

int GlideTexMemFindFit(int unit, uint32_t size) {
  GlideTexMemUnit& u = units[unit];
  if (u.blockCount >= kGlideTexBlocks - 1 || u.blockCount <= 0) return -1;
  const GlideTexBlock* list = List(u);
  uint32_t best = 100000000;
  int candidate = -1;
  for (int i = 0; i < u.blockCount; ++i) {
    if (list[i].InUse()) continue;
    uint32_t s = list[i].Size();
    if (s == size) return i;
    // The strict comparison keeps the lowest address among blocks of equal size.
    if (size <= s && s < best) {
      best = s;
      candidate = i;
    }
  }
  return candidate;
}

void GlideTexMemCompact(int unit) {
  GlideTexMemUnit& u = units[unit];
  const GlideTexBlock* in = u.lists[u.current];
  GlideTexBlock* out = u.lists[1 - u.current];
  int n = 0;
  for (int i = 0; i < u.blockCount;) {
    out[n] = in[i++];
    if (!out[n].InUse()) {
      // Merging stops at a free block that starts on a boundary, so no merged block spans two
      // segments.
      while (i < u.blockCount && !in[i].InUse() && (in[i].start - u.low) % kGlideTexBoundary != 0)
        out[n].sizeAndFlag += in[i++].Size();
    }
    ++n;
  }
  u.current = 1 - u.current;
  u.blockCount = n;
}

int GlideTexMemAlloc(uint32_t* start, int32_t* glideUnit, int32_t* unitIndex, int request, uint32_t size) {
  // Rounds up to a multiple of 8: 13 becomes 16, and 16 stays 16.
  size = (size + 7) & ~7u;
  if (request == -1) {
    if (TryUnit(0, size, start, glideUnit, unitIndex) || TryUnit(1, size, start, glideUnit, unitIndex))
      return -1;
    // Merging can also bring a full list back under the entry limit.
    GlideTexMemCompact(0);
    GlideTexMemCompact(1);
    if (TryUnit(1, size, start, glideUnit, unitIndex) || TryUnit(0, size, start, glideUnit, unitIndex))
      return -1;
    return kGlideTexMemFull;
  }
  if (request != 0 && request != 1) return kGlideTexMemFull;
  if (TryUnit(request, size, start, glideUnit, unitIndex)) return -1;
  GlideTexMemCompact(request);
  if (TryUnit(request, size, start, glideUnit, unitIndex)) return -1;
  return kGlideTexMemFull;
}

void GlideTexMemFree(int unit, uint32_t address) {
  if (unit != 0 && unit != 1) return;
  GlideTexMemUnit& u = units[unit];
  GlideTexBlock* list = List(u);
  int lo = 0, hi = u.blockCount - 1;
  while (lo <= hi) {
    int mid = lo + (hi - lo) / 2;
    if (list[mid].start == address) {
      // A block that is already free is left alone, so the live count stays true.
      if (!list[mid].InUse()) return;
      list[mid].sizeAndFlag &= ~1u;
      // Freeing the last live block rebuilds the initial list, which merges everything without a
      // compaction.
      if (--u.live <= 0) GlideTexMemResetUnit(unit);
      return;
    }
    if (list[mid].start < address) lo = mid + 1;
    else hi = mid - 1;
  }
}

// The address ranges go too, so GlideTexMemInit must run before the next allocation can succeed.
void GlideTexMemClear() { std::memset(static_cast<void*>(units), 0, sizeof units); }
