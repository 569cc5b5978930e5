// The way-set list: the start picture and letters of each way point icon of the planner.
#include <algorithm>

#include "frontend/planner/planner.h"
#include "gui/gui.h"

// Ties way point icons to their way sets in a linked list and picks each icon's picture from its
// node. New nodes go in at the head, so a walk meets the newest way point of a set first. Even
// image numbers are plain pictures and the odd number after each is its highlighted twin, so sets
// and letters move in steps of two. Adding a node first clears the old highlights, and removal
// renumbers what remains.
PlannerWaySetNode* PlannerWaySets;
int PlannerNextLetter = 1;

namespace {

constexpr uint32_t kMsgSetBitmap = 0x1001;

PlannerWaySetNode* NodeOf(int icon) {
  for (PlannerWaySetNode* n = PlannerWaySets; n; n = n->next)
    if (n->icon == icon) return n;
  return nullptr;
}

// Shows the node's picture on its icon, when the icon has a window.
void Show(const PlannerWaySetNode* n) {
  if (n->icon < 0 || n->icon >= kPlannerWayPointIcons) return;
  GuiWindow* w = PlannerWayPointIcons[n->icon].window;
  if (!w) return;
  GuiSendMessage(w, kMsgSetBitmap, reinterpret_cast<GuiParam>(PlannerWaySetNodePicture(n)), 0);
  GuiInvalidateRect(w, nullptr);
}

PlannerWaySetNode* Push(int32_t image, int32_t kind, int icon, int set) {
  auto* n = new PlannerWaySetNode{image, kind, icon, set, PlannerWaySets};
  PlannerWaySets = n;
  return n;
}

}  // namespace

const char* PlannerWaySetNodePicture(const PlannerWaySetNode* n) {
  if (n->kind == 0) {
    // Mended: the start pictures stop at the 19th set; loaded sets past it read beyond the
    // table and now show the 19th's picture.
    int i = std::clamp(n->image, 0, 37);
    // Parity carries the highlight past the limit: set 20 has image 38 plain or 39 highlighted,
    // which become 36 and 37.
    if (n->image > 37) i = 36 + (n->image & 1);
    return PlannerWaySetImages[i];
  }
  return PlannerIconImages[std::clamp(n->image, 0, 119)];
}

PlannerWaySetNode* PlannerStartWaySetNode(int icon) {
  int s = ++PlannerWaySetCount;
  PlannerCurrentWaySet = s;
  PlannerNextLetter = 1;
  PlannerUnhighlightWaySets();
  PlannerWaySetNode* n = Push(2 * s - 1, 0, icon, s);
  Show(n);
  return n;
}

PlannerWaySetNode* PlannerAddWayPointNode(int icon) {
  // The counter may run past 25; further way points then all start with image 49, the highlighted
  // Z.
  int letter = std::clamp(PlannerNextLetter, 1, 25);  // B .. Z
  PlannerUnhighlightWaySets();
  PlannerWaySetNode* n = Push(2 * letter - 1, 1, icon, PlannerCurrentWaySet);
  PlannerNextLetter++;
  Show(n);
  return n;
}

void PlannerSelectWaySet(int icon) {
  PlannerWaySetNode* n = NodeOf(icon);
  if (!n) return;
  PlannerCurrentWaySet = n->set;
  for (PlannerWaySetNode* m = PlannerWaySets; m; m = m->next)
    if (m->set == n->set) {
      // The first match is the set's newest node. Image 5 is letter 3, so 5 / 2 + 2 continues with
      // letter 4.
      PlannerNextLetter = m->kind == 0 ? 1 : m->image / 2 + 2;
      return;
    }
}

void PlannerHighlightWaySetNode(int icon) {
  if (PlannerWaySetNode* n = NodeOf(icon)) {
    n->image |= 1;
    Show(n);
  }
}

void PlannerUnhighlightWaySets() {
  for (PlannerWaySetNode* n = PlannerWaySets; n; n = n->next)
    if (n->image & 1) {
      n->image--;
      Show(n);
    }
}

void PlannerRemoveWaySetNode(int freed, int moved) {
  PlannerWaySetNode** link = &PlannerWaySets;
  while (*link && (*link)->icon != freed) link = &(*link)->next;
  PlannerWaySetNode* removed = *link;
  if (!removed) return;
  int s = removed->set, p = removed->image, kind = removed->kind;
  PlannerNextLetter = std::max(1, p / 2);
  *link = removed->next;
  delete removed;
  if (!PlannerWaySets) PlannerCurrentWaySet--;
  // The old node is already gone here, so the number `freed` belongs to one node only.
  if (moved != freed)
    if (PlannerWaySetNode* m = NodeOf(moved)) m->icon = freed;
  bool left = false;
  for (PlannerWaySetNode* n = PlannerWaySets; n; n = n->next) {
    if (n->set != s) continue;
    left = true;
    // Without its start, the set's B becomes the new plain start (image 4 in set 3) and later
    // letters move down one: D at 4 becomes C at 2.
    if (kind == 0 && n->kind == 1 && n->image <= 1) {
      n->kind = 0;
      n->image = 2 * s - 2;
    } else if (kind == 0 || (n->kind == 1 && n->image > p)) {
      n->image -= 2;
    } else {
      continue;
    }
    Show(n);
  }
  int highest = 0;
  for (PlannerWaySetNode* n = PlannerWaySets; n; n = n->next) {
    // Set numbers close up only when the removed node was its set's last. Letter pictures do not
    // depend on the set number, so only starts are redrawn.
    if (!left && n->set > s) {
      n->set--;
      if (n->kind == 0) n->image -= 2, Show(n);
    }
    highest = std::max(highest, n->set);
  }
  PlannerWaySetCount = PlannerCurrentWaySet = highest;
}

void PlannerFreeWaySets() {
  while (PlannerWaySetNode* n = PlannerWaySets) {
    PlannerWaySets = n->next;
    delete n;
  }
}

void PlannerResetWaySetLetters() {
  PlannerNextLetter = 1;
  PlannerCurrentWaySet = 0;
}
