// Rectangle regions: a region is a set of disjoint rectangles.
#include <algorithm>
#include <atomic>
#include <new>
#include <vector>

#include "platform/gdi.h"
#include "platform/gdi_internal.h"

namespace gdi {

namespace {
// Computes unions, intersections and differences of pixel areas held as lists of rectangles.
// CombineRgn is the centre: it builds its result in a local list with Intersection and Difference,
// lets Coalesce shrink that list, and only then moves it into the destination. KindOf takes each
// list entry as real area, so code that adds a rectangle must keep the list free of empty and
// overlapping entries. Regions live on the heap and are freed through DeleteRegion.
std::atomic<int> regionFailures{0};

// Appends r less s (up to four pieces).
void Subtract(const Rect& r, const Rect& s, std::vector<Rect>* out) {
  // The top and bottom strips take the full width of r and the side strips only the height of the
  // overlap, so the pieces never overlap. {0,0,10,10} less {3,3,6,6} gives {0,0,10,3},
  // {0,6,10,10}, {0,3,3,6} and {6,3,10,6}.
  Rect i = IntersectRects(r, s);
  if (i.Empty()) {
    out->push_back(r);
    return;
  }
  if (r.top < i.top) out->push_back({r.left, r.top, r.right, i.top});
  if (i.bottom < r.bottom) out->push_back({r.left, i.bottom, r.right, r.bottom});
  if (r.left < i.left) out->push_back({r.left, i.top, i.left, i.bottom});
  if (i.right < r.right) out->push_back({i.right, i.top, r.right, i.bottom});
}

// Cuts each rectangle of b in turn out of what is left of a. Pieces stay inside their source
// rectangle, so a disjoint a gives a disjoint result.
std::vector<Rect> Difference(const std::vector<Rect>& a, const std::vector<Rect>& b) {
  std::vector<Rect> cur = a, next;
  for (const Rect& s : b) {
    next.clear();
    for (const Rect& r : cur) Subtract(r, s, &next);
    cur.swap(next);
    if (cur.empty()) break;
  }
  return cur;
}

// Two disjoint inputs give disjoint pairwise overlaps, so the result needs no further cutting.
std::vector<Rect> Intersection(const std::vector<Rect>& a, const std::vector<Rect>& b) {
  std::vector<Rect> out;
  for (const Rect& r : a)
    for (const Rect& s : b) {
      Rect i = IntersectRects(r, s);
      if (!i.Empty()) out.push_back(i);
    }
  return out;
}

// Joins neighbours that share a whole edge, so repeated unions stay small.
void Coalesce(std::vector<Rect>* rects) {
  // Each merge restarts the search, because a grown rectangle may now match one that was passed
  // over. {0,0,5,10} and {5,0,9,10} become {0,0,9,10}.
  bool merged = true;
  while (merged && rects->size() > 1) {
    merged = false;
    for (size_t i = 0; i < rects->size() && !merged; ++i)
      for (size_t j = i + 1; j < rects->size(); ++j) {
        Rect& a = (*rects)[i];
        const Rect& b = (*rects)[j];
        bool horizontal = a.top == b.top && a.bottom == b.bottom && (a.right == b.left || b.right == a.left);
        bool vertical = a.left == b.left && a.right == b.right && (a.bottom == b.top || b.bottom == a.top);
        if (horizontal || vertical) {
          a = UnionRects(a, b);
          // The erase invalidates b, so both loops must end here before it is used again.
          rects->erase(rects->begin() + long(j));
          merged = true;
          break;
        }
      }
  }
}

int KindOf(const Region* r) {
  if (!r) return kRegionError;
  return r->rects.empty() ? kRegionNull : r->rects.size() == 1 ? kRegionSimple : kRegionComplex;
}
}  // namespace

Rect IntersectRects(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.Empty()) return Rect{};
  return r;
}

// Gives the bounding box, which can cover area in neither input. Skipping empty inputs lets
// GetRgnBox start from a blank Rect without pulling in the point 0,0.
Rect UnionRects(const Rect& a, const Rect& b) {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

void InjectRegionFailures(int count) { regionFailures = count; }

Region* CreateRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  // Makes the next creations return null, as many as InjectRegionFailures set, so callers can
  // exercise their failure path.
  if (regionFailures > 0) {
    --regionFailures;
    return nullptr;
  }
  Region* r = new (std::nothrow) Region;
  if (!r) return nullptr;
  Rect rect{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
  if (!rect.Empty()) r->rects.push_back(rect);
  return r;
}

Region* CreateRectRgnIndirect(const Rect& r) { return CreateRectRgn(r.left, r.top, r.right, r.bottom); }

void DeleteRegion(Region* region) { delete region; }

// dest may also be a or b, since it is written only after the result is complete. On an error it
// keeps its old contents; copy mode ignores b, which may then be null.
int CombineRgn(Region* dest, const Region* a, const Region* b, int mode) {
  if (!dest || !a || (mode != kCombineCopy && !b)) return kRegionError;
  std::vector<Rect> out;
  switch (mode) {
    case kCombineAnd:
      out = Intersection(a->rects, b->rects);
      break;
    case kCombineOr:
      out = a->rects;
      // Adds only the part of b outside a, as adding b whole would break disjointness where they
      // overlap.
      for (const Rect& r : Difference(b->rects, a->rects)) out.push_back(r);
      break;
    case kCombineXor:
      out = Difference(a->rects, b->rects);
      for (const Rect& r : Difference(b->rects, a->rects)) out.push_back(r);
      break;
    case kCombineDiff:
      out = Difference(a->rects, b->rects);
      break;
    case kCombineCopy:
      out = a->rects;
      break;
    default:
      return kRegionError;
  }
  Coalesce(&out);
  dest->rects = std::move(out);
  return KindOf(dest);
}

int OffsetRgn(Region* region, int32_t dx, int32_t dy) {
  if (!region) return kRegionError;
  for (Rect& r : region->rects) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
  }
  return KindOf(region);
}

int GetRgnBox(const Region* region, Rect* out) {
  if (!region || !out) return kRegionError;
  Rect box{};
  for (const Rect& r : region->rects) box = UnionRects(box, r);
  *out = box;
  return KindOf(region);
}

int SetRectRgn(Region* region, const Rect& r) {
  if (!region) return kRegionError;
  region->rects.clear();
  if (!r.Empty()) region->rects.push_back(r);
  return KindOf(region);
}

bool RectInRegion(const Region* region, const Rect& r) {
  if (!region) return false;
  for (const Rect& s : region->rects)
    if (!IntersectRects(r, s).Empty()) return true;
  return false;
}

bool PtInRegion(const Region* region, int32_t x, int32_t y) {
  if (!region) return false;
  for (const Rect& s : region->rects)
    if (x >= s.left && x < s.right && y >= s.top && y < s.bottom) return true;
  return false;
}

bool EqualRgn(const Region* a, const Region* b) {
  if (!a || !b) return false;
  // The same area can be split into different rectangles, so equality is tested as nothing left
  // over in either direction, not by comparing the lists.
  return Difference(a->rects, b->rects).empty() && Difference(b->rects, a->rects).empty();
}

bool RegionEmpty(const Region* region) { return !region || region->rects.empty(); }
size_t RegionRectCount(const Region* region) { return region ? region->rects.size() : 0; }
// The pointer leads into the region's own storage: it holds only until the region is changed or
// deleted, and RegionRectCount gives its length.
const Rect* RegionRects(const Region* region) { return region ? region->rects.data() : nullptr; }

}  // namespace gdi
