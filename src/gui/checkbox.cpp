// Check box and check-box groups: the record in user word 0, the box image beside a caption,
// exclusive groups of up to 19 boxes.
#include <cstring>

#include "app/mem.h"
#include "gui/gui_internal.h"
#include "gui/guibitmap.h"
#include "gui/guicontrols.h"

// Runs a check box as a window handler with a small record of its own, which holds the checked
// state, the box and caption rectangles and the group. The record is made on kGuiCreated and freed
// on kGuiDestroyed, and the other messages reach it through user word 0. Boxes may share a group
// block that each member's record points to, so the block and those pointers must go together. A
// click or a set-check message toggles or sets a lone box, while in a group it moves the check to
// that box.
static_assert(sizeof(GuiCheckBoxGroup) <= sizeof(GuiWindow), "a group is a block of the window pool");

namespace {

const uint32_t kCheckColours[5] = {0x000000, 0xFFFFFF, 0x808080, 0x000000, 0x000000};

// Null for a null window and while user word 0 is zero, as kGuiDestroyed leaves it, so callers
// test the result before use.
GuiCheckBoxData* DataOf(GuiWindow* w) { return w ? reinterpret_cast<GuiCheckBoxData*>(w->user[0]) : nullptr; }

void RepaintBox(GuiWindow* w, GuiCheckBoxData* d) { GuiInvalidateRect(w, &d->boxRect); }

// The right and bottom edges lie outside: a box from 0 to 16 is hit at x 0 to 15.
bool Contains(const GuiRect& r, int32_t x, int32_t y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Every member is released from the group, which is freed: the remaining boxes become
// independent.
void Dissolve(GuiCheckBoxGroup* g) {
  if (!g) return;
  // Members are checked against the registry before their records are read, and a record that
  // points to a different group keeps its pointer.
  for (int32_t i = 0; i < g->count; ++i)
    if (GuiCheckBoxData* d = GuiRegistered(g->members[i]) ? DataOf(g->members[i]) : nullptr)
      if (d->group == g) d->group = nullptr;
  PoolFreeFixed(g);
}

// The box becomes the checked member of its group: members with its id checked, the others not.
void CheckInGroup(GuiWindow* w, GuiCheckBoxData* d) {
  GuiCheckBoxGroup* g = d->group;
  for (int32_t i = 0; i < g->count; ++i) {
    GuiWindow* m = g->members[i];
    GuiCheckBoxData* md = GuiRegistered(m) ? DataOf(m) : nullptr;
    if (!md) continue;
    int32_t want = m->id == w->id ? 1 : 0;
    // Only boxes whose state changes are repainted.
    if (md->checked != want) {
      md->checked = want;
      RepaintBox(m, md);
    }
  }
  g->checkedId = w->id;
}

void Paint(GuiWindow* w, GuiCheckBoxData* d) {
  gdi::DC* dc = GuiGetWindowDC(w, 0);
  if (!dc) return;
  bool enabled = !(w->state & kGuiStateDisabled);
  const char* cell = d->checked ? (enabled ? "CHCK" : "DSCK") : (enabled ? "NORM" : "DS");
  // boxRect is relative to the window, so the window's own corner is added for drawing.
  GuiDrawCellAt(w->bitmap, dc, cell, w->rect.left + d->boxRect.left, w->rect.top + d->boxRect.top, 0);
  if (w->text) {
    GuiRect r = d->captionRect;
    GuiClientToScreenRect(w, &r);
    gdi::Font* old = gdi::SelectFont(dc, GuiGetFontHandle(w));
    int mode = gdi::SetBkMode(dc, gdi::kTransparent);
    gdi::SetTextColor(dc, enabled ? w->colours[kGuiColourText] : w->colours[kGuiColourDisabled]);
    gdi::DrawText(dc, w->text, -1, &r, gdi::kDtLeft | gdi::kDtVCenter | gdi::kDtSingleLine);
    gdi::SetBkMode(dc, mode);
    gdi::SelectFont(dc, old);
  }
  GuiReleaseWindowDC(dc);
}

}  // namespace

GuiWindow* GuiCreateCheckBox(GuiWindow* parent, const GuiRect* rect, const char* caption, int32_t id,
                             int alternativeLook) {
  GuiWindow* w = GuiCreateWindow(parent, rect, GuiCheckBoxProc, id, kGuiStyleShaped,
                                 alternativeLook ? "NPCHECKBOX.BMP" : "CHECKBOX.BMP", 1);
  if (w) GuiSetText(w, caption);
  return w;
}

// The box takes the size of the "NORM" cell and is centred in height. With a 200 by 20 window and
// a 16 by 12 cell, top is 4; on the right the box spans x 184 to 200 and the caption gets 0 to
// 184. Without the cell the box is empty.
void GuiLayoutCheckBox(GuiWindow* w) {
  GuiCheckBoxData* d = DataOf(w);
  if (!d) return;
  GuiRect norm;
  int32_t cw = 0, ch = 0;
  if (w->bitmap && GuiFindBitmapRect(w->bitmap, "NORM", &norm)) {
    cw = norm.Width();
    ch = norm.Height();
  }
  int32_t width = w->rect.Width(), height = w->rect.Height();
  int32_t top = (height - ch) / 2;
  if (!d->boxLeft) {
    d->boxRect = {width - cw, top, width, top + ch};
    d->captionRect = {0, 0, width - cw, height};
  } else {
    d->boxRect = {0, top, cw, top + ch};
    d->captionRect = {cw + GuiGetTextWidth(2, "X"), 0, width, height};
  }
}

void GuiSetCheckBoxAlign(GuiWindow* w, int boxLeft) {
  GuiCheckBoxData* d = GuiRegistered(w) ? DataOf(w) : nullptr;
  if (!d) return;
  d->boxLeft = boxLeft;
  GuiLayoutCheckBox(w);
  GuiInvalidateRect(w, nullptr);
}

GuiCheckBoxGroup* GuiGroupCheckBoxes(GuiWindow* const* boxes, int count) {
  // Mended: a count below 1 made a group with no members whose first member was read.
  if (!boxes || count < 1 || count > kGuiCheckGroupMax || !PoolGUIWindow) return nullptr;
  // Every box is tested before a group is dissolved, so a bad entry leaves the existing groups as
  // they were.
  for (int i = 0; i < count; ++i)
    if (!GuiRegistered(boxes[i]) || !DataOf(boxes[i])) return nullptr;
  // Mended: a box already in a group was taken into the new one while its old group still
  // listed it, and kept a destroyed window when it went; the old group dissolves first.
  for (int i = 0; i < count; ++i)
    if (GuiCheckBoxData* d = DataOf(boxes[i]); d->group) Dissolve(d->group);
  // If no block is to be had, the old groups are already gone and the boxes stay independent.
  auto* g = static_cast<GuiCheckBoxGroup*>(PoolAllocFixed(PoolGUIWindow));
  if (!g) return nullptr;
  std::memset(g, 0, sizeof *g);
  g->count = count;
  for (int i = 0; i < count; ++i) {
    g->members[i] = boxes[i];
    DataOf(boxes[i])->group = g;
  }
  g->checkedId = boxes[0]->id;
  GuiCheckBoxData* first = DataOf(boxes[0]);
  if (!first->checked) {
    first->checked = 1;
    RepaintBox(boxes[0], first);
  }
  return g;
}

int32_t GuiCheckBoxProc(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  GuiCheckBoxData* d = DataOf(w);
  switch (message) {
    case kGuiCreated: {
      if (!w->bitmap) return 0;
      auto* record = static_cast<GuiCheckBoxData*>(PoolAlloc(PoolGUIGeneral, sizeof(GuiCheckBoxData), 1));
      if (!record) return 0;
      std::memset(record, 0, sizeof *record);
      // The record must be stored before the layout call, which fetches it through DataOf; d was
      // read at the top, before this record existed.
      w->user[0] = reinterpret_cast<uintptr_t>(record);
      GuiSetFont(w, 2);
      GuiSetColors(w, kCheckColours);
      GuiLayoutCheckBox(w);
      return 0;
    }
    case kGuiDestroyed:
      GuiSetBitmap(w, nullptr);
      if (d) {
        // The group goes before the record, because dissolving it may still read and write this
        // record. Losing one member therefore frees the others from the group too.
        Dissolve(d->group);
        PoolFree(d);
      }
      w->user[0] = 0;
      return 0;
    case kGuiGetCheck:
      return d ? d->checked : 0;
    case kGuiSetCheck:
      if (!d) return 0;
      if (!d->group) {
        int32_t want = a != 0 ? 1 : 0;
        if (want != d->checked) {
          d->checked = want;
          RepaintBox(w, d);
        }
      } else if (!d->checked) {
        CheckInGroup(w, d);
      }
      return 0;
    case kGuiPaint:
      if (w->bitmap && d) Paint(w, d);
      return 0;
    case kGuiTextChanged:
    case kGuiFontChanged:
    case kGuiColoursChanged:
      // The box image does not depend on text, font or text colours, so the caption area is
      // enough.
      if (d) GuiInvalidateRect(w, &d->captionRect);
      return 0;
    case kGuiBitmapChanged:
      // The new bitmap's "NORM" cell may differ in size, so both rectangles are worked out again.
      GuiLayoutCheckBox(w);
      GuiInvalidateRect(w, nullptr);
      return 0;
    case kGuiLeftDown: {
      // Only the box reacts to a click, not its caption.
      if (!d || (w->state & kGuiStateDisabled) || !Contains(d->boxRect, int32_t(a), int32_t(b))) return 0;
      if (!d->group) {
        d->checked = !d->checked;
        RepaintBox(w, d);
      } else if (!d->checked) {
        CheckInGroup(w, d);
      }
      // The parent is told even when a click on the checked member of a group changed nothing.
      // Neither w nor d is used after this send, so the parent's handler may destroy the box.
      if (w->parent && GuiRegistered(w->parent))
        GuiSendMessage(w->parent, kGuiCommand, GuiParam(intptr_t(w->id)), GuiParam(intptr_t(d->checked)));
      GuiPlayEffect(10);
      return 0;
    }
    default:
      return 0;
  }
}
