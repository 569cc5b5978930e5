// The GUI window tree: windows, the registry, message delivery, z-order, the top-level stack,
// focus, capture, geometry and attribute setters, the default hit test and class handler.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "app/mem.h"
#include "gui/gui.h"
#include "gui/gui_internal.h"
#include "gui/guibitmap.h"
#include "sound/sfx.h"

namespace {

// Serves as the destroy slot of GuiWindowOps. With freeStorage 0 the window is only torn down and
// its memory stays with the caller; GuiDestroyWindow passes 1, after which the pointer is dead.
void DestroyPlainWindow(GuiWindow* window, int freeStorage) {
  GuiDestructWindow(window);
  if (freeStorage) GuiFreeWindowStorage(window);
}

// Returns null for null or empty text, a missing pool or a failed allocation, so a window's text
// is either null or a string of at least one character. "OK" asks for 3 bytes, terminator
// included. The window owns the copy until FreeText.
char* CopyText(const char* text) {
  if (!text || !*text || !PoolGUIGeneral) return nullptr;
  size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(PoolAlloc(PoolGUIGeneral, n, 0));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

// Clearing the pointer makes a second call harmless, which GuiSetText and the destruction rely on.
void FreeText(GuiWindow* w) {
  if (w->text) PoolFree(w->text);
  w->text = nullptr;
}

// Code that moves or resizes a window calls this both before and after changing the rectangle, so
// the old and the new area are both reported.
void Dirty(GuiWindow* w) { GuiInvalidateScreenRect(w, nullptr); }

// Removes the window from its parent's list with the focus rule (115) and dirties it.
bool Unlink(GuiWindow* parent, GuiWindow* child, bool killFocus) {
  if (!parent || !child) return false;
  if (!GuiUnlinkChild(parent, child)) return false;
  // The child has already left the list when it hears of the lost focus, but its parent pointer is
  // still set, so its handler can still reach the parent.
  if (killFocus) GuiKillFocus(child);
  child->parent = nullptr;
  Dirty(child);
  return true;
}

uint32_t BitmapFlagsFor(const GuiWindow* w, uint32_t flags) {
  return flags | kGuiBmpMask | (GuiSession.inFlight ? kGuiBmpSizesOnly : 0u);
}

}  // namespace

// The slots are destroy, hit test and message procedure, in that order. Construction installs this
// table, and destruction puts it back before it sends its messages.
const GuiWindowClass GuiWindowOps = {DestroyPlainWindow, GuiHitTest, GuiWindowProc};
// Raised by GuiIsWindowAlive when it is asked about an unregistered pointer; a later successful
// check does not lower it.
int GuiStaleWindowFlag = 0;

// Looks up the pointer value without reading the window, so it may be asked about one that is
// already freed. Handlers can destroy windows, which is why callers ask again after sending a
// message and before touching the window.
bool GuiRegistered(const GuiWindow* window) {
  return window && GuiSession.registry.count(const_cast<GuiWindow*>(window)) != 0;
}

// Closes the gap and keeps the order of the others: taking B out of A, B, C moves one pointer and
// leaves A, C. It touches neither the child's parent pointer nor the focus; callers see to those.
bool GuiUnlinkChild(GuiWindow* parent, GuiWindow* child) {
  for (uint32_t i = 0; i < parent->childCount; ++i)
    if (parent->children[i] == child) {
      std::memmove(parent->children + i, parent->children + i + 1, (parent->childCount - i - 1) * sizeof(GuiWindow*));
      --parent->childCount;
      return true;
    }
  return false;
}

// The end of the list is the top of the z-order, since the hit test walks from last to first.
// Neither a duplicate nor child->parent is looked at here, so callers unlink first and set the
// parent themselves. Capacity runs 0, 4, 8, 16: the fifth child causes the first copy.
void GuiAppendChild(GuiWindow* parent, GuiWindow* child) {
  if (parent->childCount == parent->childCapacity) {
    uint32_t cap = parent->childCapacity ? parent->childCapacity * 2 : 4;
    auto** grown = static_cast<GuiWindow**>(PoolAlloc(PoolGUIGeneral, cap * sizeof(GuiWindow*), 0));
    if (parent->childCount) std::memcpy(grown, parent->children, parent->childCount * sizeof(GuiWindow*));
    if (parent->children) PoolFree(parent->children);
    parent->children = grown;
    parent->childCapacity = cap;
  }
  parent->children[parent->childCount++] = child;
}

// Storage of any size from the general pool. GuiConstructWindow does not set storagePool, so the
// code that places the object must, and with something other than PoolGUIWindow, or
// GuiFreeWindowStorage would return the block to the wrong pool.
void* GuiAllocWindowStorage(size_t bytes) {
  if (!PoolGUIGeneral) return nullptr;
  return PoolAlloc(PoolGUIGeneral, bytes, 1);
}

void GuiFreeWindowStorage(GuiWindow* window) {
  // Read before the destructor runs, because the field may not be read once the object's lifetime
  // has ended.
  void* pool = window->storagePool;
  window->~GuiWindow();
  if (pool == PoolGUIWindow) PoolFreeFixed(window);
  else PoolFree(window);
}

// ---- Creation and destruction -----------------------------------------------------------

GuiWindow* GuiCreateWindow(GuiWindow* parent, const GuiRect* rect, GuiHandler handler, int32_t id, uint32_t style,
                           const char* bitmapName, uint32_t font) {
  // Returns null when the pool is missing or has no block left. The window starts without text, as
  // construction is given null for it.
  if (!PoolGUIWindow) return nullptr;
  void* block = PoolAllocFixed(PoolGUIWindow);
  if (!block) return nullptr;
  GuiWindow* w = new (block) GuiWindow;
  // Set before construction, which already sends messages, so that the right pool is on record
  // from the first moment a handler can see the window.
  w->storagePool = PoolGUIWindow;
  GuiConstructWindow(w, parent, rect, id, style, nullptr, bitmapName, font, handler);
  return w;
}

// Builds a window in storage the caller provides. The incoming rectangle is relative to the parent
// and is stored in screen coordinates. The steps depend on their order: messages reach only
// registered windows, so registration comes before the bitmap, top-level and text steps that send
// them.
void GuiConstructWindow(GuiWindow* self, GuiWindow* parent, const GuiRect* rect, int32_t id, uint32_t style,
                        const char* text, const char* bitmapName, uint32_t font, GuiHandler handler) {
  GuiWindow* w = self;
  // 1. Fields.
  w->text = nullptr;
  w->rect = rect ? *rect : GuiRect{};
  w->bitmap = nullptr;
  w->handler = handler;
  w->parent = parent;
  w->id = id;
  w->font = font;
  w->hotKeyScan = w->hotKeyModifiers = 0;
  w->timerInterval = w->nextTick = 0;
  w->reserved[0] = w->reserved[1] = 0xFFFFFFFFu;
  w->style = style;
  w->state = 0;
  w->clip = nullptr;
  const uint32_t colours[5] = {0x000000, 0xFFFFFF, 0x808080, 0x000000, 0x000000};
  std::memcpy(w->colours, colours, sizeof colours);
  w->children = nullptr;
  w->childCount = w->childCapacity = 0;
  // A window without a handler is served through ops->proc, so the table must be in place before
  // registration opens the way for messages.
  w->ops = &GuiWindowOps;
  // 2. Registered.
  GuiSession.registry.insert(w);
  // 3. Absolute rectangle.
  if (parent) {
    // With a parent at left 100, a rectangle from 10 to 60 becomes 110 to 160. Children thus hold
    // absolute positions, and moving a parent has to shift each of them.
    w->rect.left += parent->rect.left;
    w->rect.right += parent->rect.left;
    w->rect.top += parent->rect.top;
    w->rect.bottom += parent->rect.top;
  }
  // 4. User words.
  std::memset(w->user, 0, sizeof w->user);
  // 5. Linked.
  if (parent) {
    // Unlinking first keeps the window from being listed twice. GuiRemoveChild clears the parent
    // pointer when it finds an entry, so the pointer is set again after the append.
    GuiRemoveChild(parent, w);
    GuiAppendChild(parent, w);
    w->parent = parent;
  } else if (id == -32768) {
    // A window without a parent becomes the session root only under this id; with another id it
    // belongs to no tree.
    GuiSession.root = w;
  }
  // 6. Bitmap.
  if (bitmapName && GuiSession.open) {
    uint32_t flags = BitmapFlagsFor(w, style & kGuiStyleMagenta);
    GuiBitmap* b = *bitmapName ? GuiBitmapCacheAcquire(bitmapName, flags) : nullptr;
    // Hands the acquired reference to the window, which gives it back when the bitmap is replaced
    // or the window is destroyed.
    GuiSetBitmap(w, b);
  }
  // 7. Top-level.
  if (style & kGuiStyleTopLevel) {
    // Taken before GuiBringToFront, whose messages can change the stack. A root built with this
    // style is already the top window while the stack is empty, so it is not pushed.
    GuiWindow* previousTop = GuiGetTopWindow();
    GuiBringToFront(w);
    if (previousTop != w) {
      GuiSession.topLevel.push_back(w);
      if (parent) GuiSendMessage(parent, kGuiChildTopLevel, reinterpret_cast<GuiParam>(w), 0);
    }
  }
  // 8. Text.
  FreeText(w);
  if (text && *text) {
    w->text = CopyText(text);
    if (w->text) GuiSendMessage(w, kGuiTextChanged, 0, 0);
  }
  // 9. Dirty.
  Dirty(w);
  // 10, 11. Layout and created.
  GuiPostMessage(w, kGuiLayout, 0, 0, 1);
  // With a handler, the created message arrives at once, ahead of the queued layout. Without one
  // it joins the back of the queue, behind the layout message posted at the front, and is handled
  // after the caller has regained control.
  if (handler) GuiSendMessage(w, kGuiCreated, 0, 0);
  else GuiPostMessage(w, kGuiCreated, 0, 0, 0);
}

// Undoes everything but the storage itself. The class table is reset first, so a window without a
// handler gets its last messages through GuiWindowProc and not through the procedure of a derived
// class. The window stays registered until step 9, because the messages of the earlier steps would
// not reach it otherwise.
void GuiDestructWindow(GuiWindow* self) {
  GuiWindow* w = self;
  // 1. Back to the base class.
  w->ops = &GuiWindowOps;
  // 2. Being destroyed, destroyed.
  if (GuiRegistered(w)) {
    // Sent while the parent link, children, text and bitmap are still in place, so a handler can
    // read them.
    GuiSendMessage(w, kGuiDestroying, 0, 0);
    if (GuiRegistered(w)) GuiSendMessage(w, kGuiDestroyed, 0, 0);
  }
  // 3.
  Dirty(w);
  // 4. Unlinked from the parent.
  if (w->parent) {
    bool listed = false;
    for (uint32_t i = 0; i < w->parent->childCount; ++i)
      if (w->parent->children[i] == w) listed = true;
    if (listed) Unlink(w->parent, w, true);
  }
  // 5. Children, last to first.
  while (w->childCount > 0) {
    // The child is unlinked before it is destroyed, so its own destruction finds no parent and
    // skips step 4. The count is read afresh each round, which keeps the loop right when a handler
    // removes children too.
    GuiWindow* child = w->children[w->childCount - 1];
    Unlink(w, child, true);
    GuiDestroyWindow(child);
  }
  // 6. Capture, focus, root.
  if (GuiSession.capture == w) GuiSession.capture = nullptr;
  // Reached with the focus still held when step 4 did not unlink the window, as for a root without
  // a parent.
  if (GuiSession.focus == w) {
    GuiSession.focus = nullptr;  // before the message: see GuiKillFocus
    GuiSendMessage(w, kGuiFocusLost, 0, 0);
  }
  if (GuiSession.root == w) GuiSession.root = nullptr;
  if (GuiSession.lastUnderMouse == w) GuiSession.lastUnderMouse = nullptr;
  if (GuiSession.lastUnderMouseInFlight == w) GuiSession.lastUnderMouseInFlight = nullptr;
  // 7. Top-level stack.
  auto& stack = GuiSession.topLevel;
  // Removes every entry, not just the top one: GuiPushTopLevel compares only with the current top,
  // so a window can be on the stack more than once.
  stack.erase(std::remove(stack.begin(), stack.end(), w), stack.end());
  // 8. Text, clip, bitmap.
  FreeText(w);
  if (w->clip) gdi::DeleteRegion(w->clip);
  w->clip = nullptr;
  if (w->bitmap) GuiBitmapCacheRelease(w->bitmap);
  w->bitmap = nullptr;
  // 9. Unregistered.
  GuiSession.registry.erase(w);
  // Mended: messages posted to the window stayed queued, and a window built later in the same
  // pool block (the pool hands the last freed block out first) received them as its own.
  if (GuiSession.posted)
    std::erase_if(*GuiSession.posted, [w](const GuiPostedMessage& m) { return m.window == w; });
  if (w->children) PoolFree(w->children);
  w->children = nullptr;
  w->childCount = w->childCapacity = 0;
}

// Destroys through the class table and frees the storage, so the pointer must not be used
// afterwards. The list holds several windows at once because a parent's destruction calls this for
// each child.
void GuiDestroyWindow(GuiWindow* window) {
  if (!window || !window->ops) return;
  // Mended: a handler that destroys its own window from a message of the destruction (a pop-up
  // that closes when it loses the focus gets 115 while it is being destroyed) started a second
  // destruction of the same window; a window already being destroyed is left to the first.
  static std::vector<GuiWindow*> underway;
  if (std::find(underway.begin(), underway.end(), window) != underway.end()) return;
  underway.push_back(window);
  window->ops->destroy(window, 1);
  // Searched again because nested destructions push onto the vector and can move its contents,
  // which would invalidate an iterator kept from before.
  underway.erase(std::find(underway.begin(), underway.end(), window));  // compared, not read
}

// ---- Messages ---------------------------------------------------------------------------

int32_t GuiSendMessage(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b) {
  // Runs the receiver before returning. A handler replaces the class procedure entirely, so it
  // must call that procedure itself for the default behaviour. An unregistered window yields 0,
  // the same answer as a message nobody took.
  if (!window || !GuiRegistered(window)) return 0;
  if (window->handler) return window->handler(window, message, a, b);
  return window->ops->proc(window, message, a, b);
}

// Only queues; whether the window still exists is checked at delivery. Urgent messages go to the
// front, so two urgent ones stand in the reverse of their posting order.
int GuiPostMessage(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b, int urgent) {
  if (!GuiSession.posted) GuiSession.posted = new std::deque<GuiPostedMessage>;
  GuiPostedMessage m{window, message, a, b};
  if (urgent) GuiSession.posted->push_front(m);
  else GuiSession.posted->push_back(m);
  return 1;
}

int32_t GuiDeliverPostedMessage(const GuiPostedMessage* p) {
  // Destruction purges the queue, but a message already taken off it can still name a dead window,
  // hence the check. Message number 0 counts as no message.
  if (!p || !p->window || !p->message || !GuiRegistered(p->window)) return 0;
  return GuiSendMessage(p->window, p->message, p->a, p->b);
}

GuiHandler GuiSetHandler(GuiWindow* window, GuiHandler handler) {
  if (!window) return nullptr;
  GuiHandler old = window->handler;
  window->handler = handler;
  return old;
}

// Slots run from 0 to 15. The result is the previous value, or -1 on failure; a stored value with
// all bits set also reads as -1, so the two cannot be told apart.
intptr_t GuiSetUserSlot(GuiWindow* window, uint32_t slot, uintptr_t value) {
  if (!GuiSession.open || !window || slot >= 16) return -1;
  uintptr_t old = window->user[slot];
  window->user[slot] = value;
  return intptr_t(old);
}

int GuiIsWindowAlive(GuiWindow* window) {
  if (GuiRegistered(window)) return 1;
  GuiStaleWindowFlag = 1;
  return 0;
}

// ---- Tree and searches ----------------------------------------------------------------------

GuiWindow* GuiGetRootWindow() { return GuiSession.open ? GuiSession.root : nullptr; }

// Searches depth first, the window itself before its children, and the lowest child first; with
// duplicate ids the first one met wins. The window must not be null, which GuiFindWindowById
// checks.
GuiWindow* GuiFindDescendantById(GuiWindow* window, int32_t id) {
  if (window->id == id) return window;
  for (uint32_t i = 0; i < window->childCount; ++i)
    if (GuiWindow* found = GuiFindDescendantById(window->children[i], id)) return found;
  return nullptr;
}

GuiWindow* GuiFindWindowById(GuiWindow* window, int32_t id) {
  return window ? GuiFindDescendantById(window, id) : nullptr;
}

// Climbs from the second window towards the root, so a window counts as its own descendant.
int GuiIsDescendant(GuiWindow* window, GuiWindow* other) {
  for (GuiWindow* w = other; w; w = w->parent)
    if (w == window) return 1;
  return 0;
}

// Finds the topmost window at a screen point; a hidden or disabled window takes its whole subtree
// out of the search. Children with kGuiStyleOutside are tried before the window's own hit test,
// since they may lie beyond it: in a parent spanning 0 to 100, such a child at 120 to 150 is still
// found at 130. They also win over ordinary siblings that stand higher.
GuiWindow* GuiWindowFromPoint(GuiWindow* window, GuiPoint p) {
  if (!window || (window->state & (kGuiStateDisabled | kGuiStateHidden))) return nullptr;
  for (uint32_t i = window->childCount; i-- > 0;) {
    GuiWindow* c = window->children[i];
    if (c->style & kGuiStyleOutside)
      if (GuiWindow* found = GuiWindowFromPoint(c, p)) return found;
  }
  if (!window->ops->hitTest(window, p.x, p.y)) return nullptr;
  for (uint32_t i = window->childCount; i-- > 0;) {
    GuiWindow* c = window->children[i];
    if (!(c->style & kGuiStyleOutside))
      if (GuiWindow* found = GuiWindowFromPoint(c, p)) return found;
  }
  return window;
}

// Returns the window that answered with non-zero, or null. With windowFirst 0 the children are
// asked from the top down and the window last; otherwise the window comes first and its children
// follow from the bottom up.
GuiWindow* GuiOfferMessage(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b, int windowFirst) {
  if (!window) return nullptr;
  if (!windowFirst) {
    for (uint32_t i = window->childCount; i-- > 0;) {
      // If the call for index 4 of five children leaves only two, indexes 3 and 2 are skipped and
      // the walk resumes at 1.
      if (i >= window->childCount) continue;  // a handler removed children
      if (GuiWindow* found = GuiOfferMessage(window->children[i], message, a, b, 0)) return found;
      // Mended: a child's handler that destroyed this window left the walk reading the freed
      // window; the offer ends there, taken by nobody.
      if (!GuiRegistered(window)) return nullptr;
    }
  }
  // A hidden window is not asked about messages 96 to 127, though its children still are.
  bool inputMessage = message >= 96 && message <= 127;
  if (!((window->state & kGuiStateHidden) && inputMessage))
    if (GuiRegistered(window) && GuiSendMessage(window, message, a, b) != 0) return window;
  if (windowFirst && GuiRegistered(window)) {
    // Registration is tested before childCount is read, because the previous child's handler may
    // have destroyed this window.
    for (uint32_t i = 0; GuiRegistered(window) && i < window->childCount; ++i)
      if (GuiWindow* found = GuiOfferMessage(window->children[i], message, a, b, 1)) return found;
  }
  return nullptr;
}

// Asks children before the window, topmost first. Hidden windows drop out with their subtree,
// while a disabled one is only passed over itself. A match counts only if the window answers
// kGuiHotKey with non-zero; otherwise the search goes on.
GuiWindow* GuiFindHotKey(GuiWindow* window, uint32_t scan, uint32_t modifiers) {
  if (!window || (window->state & kGuiStateHidden)) return nullptr;
  for (uint32_t i = window->childCount; i-- > 0;) {
    if (i >= window->childCount) continue;
    if (GuiWindow* found = GuiFindHotKey(window->children[i], scan, modifiers)) return found;
    if (!GuiRegistered(window)) return nullptr;  // as in the offer above
  }
  if (window->hotKeyScan == scan && window->hotKeyModifiers == modifiers && !(window->state & kGuiStateDisabled) &&
      GuiRegistered(window) && GuiSendMessage(window, kGuiHotKey, scan, modifiers) != 0)
    return window;
  return nullptr;
}

// ---- Z-order, top-level stack, focus, capture -----------------------------------------------

int GuiRaiseChild(GuiWindow* parent, GuiWindow* child) {
  // Moves the child to the end of the list, the top of the z-order, and shows it if hidden. A
  // child not yet listed is simply adopted; with a null parent only the showing is done.
  if (!child) return 0;
  if (parent) {
    bool listed = false;
    for (uint32_t i = 0; i < parent->childCount; ++i)
      if (parent->children[i] == child) listed = true;
    if (listed) {
      // A child holding the focus loses it here, with the message. GuiBringToFront gives it back,
      // so an already focused window sees a loss followed by a gain.
      if (GuiSession.focus == child) {
        GuiSession.focus = nullptr;  // before the message: see GuiKillFocus
        GuiSendMessage(child, kGuiFocusLost, 0, 0);
        // Mended: a child that closed itself on losing the focus was linked in again.
        if (!GuiRegistered(child)) return 0;
      }
      GuiUnlinkChild(parent, child);
      child->parent = nullptr;
      Dirty(child);
    }
    child->parent = parent;
    GuiAppendChild(parent, child);
  }
  if (child->state & kGuiStateHidden) {
    child->state &= ~kGuiStateHidden;
    Dirty(child);
    GuiSendMessage(child, kGuiStateChanged, kGuiStateHidden, 0);
  }
  return 1;
}

// Mended: a focus taken by a click or by GuiBringToFront left the window that had it
// untold: a text edit kept its caret (two carets blinked) and never reported its edit as
// finished. It now gets 115 before the focus moves.
bool GuiFocusLeavesFor(GuiWindow* next) {
  // The result says whether the next window survived, as the old holder's handler may destroy it.
  // The focus is left empty, and the caller sets it.
  GuiWindow* old = GuiSession.focus;
  if (!old || old == next) return GuiRegistered(next);
  GuiSession.focus = nullptr;  // before the message: see GuiKillFocus
  if (GuiRegistered(old)) GuiSendMessage(old, kGuiFocusLost, 0, 0);
  return GuiRegistered(next);
}

int GuiBringToFront(GuiWindow* window) {
  // Windows without a parent or with a fixed z-order are refused and do not get the focus either.
  if (!window || !window->parent || (window->style & kGuiStyleFixedZ)) return 0;
  GuiRaiseChild(window->parent, window);
  if (!GuiRegistered(window)) return 0;  // it closed itself on losing the focus
  if (!GuiFocusLeavesFor(window)) return 0;
  GuiSession.focus = window;
  GuiSendMessage(window, kGuiFocusGained, 0, 0);
  return 1;
}

// Detaches without destroying, so the child then belongs to the caller. Unlike in Unlink, the
// child is still listed when it is told of the lost focus. Returns 1 if it was listed.
int GuiRemoveChild(GuiWindow* parent, GuiWindow* child) {
  if (!parent || !child) return 0;
  bool listed = false;
  for (uint32_t i = 0; i < parent->childCount; ++i)
    if (parent->children[i] == child) listed = true;
  if (!listed) return 0;
  if (GuiSession.focus == child) {
    GuiSession.focus = nullptr;  // before the message: see GuiKillFocus
    GuiSendMessage(child, kGuiFocusLost, 0, 0);
    if (!GuiRegistered(child)) return 1;  // it closed itself, and its destruction unlinked it
  }
  GuiUnlinkChild(parent, child);
  child->parent = nullptr;
  Dirty(child);
  return 1;
}

// The root stands in for an empty stack, so the result can be null only while there is no root.
GuiWindow* GuiGetTopWindow() {
  return GuiSession.topLevel.empty() ? GuiSession.root : GuiSession.topLevel.back();
}

// Raises the window among its siblings, shows it and focuses it, then puts it on the stack. A
// window without a parent or with a fixed z-order is pushed without that first part. The result is
// 0 if it was already on top, even though it was raised.
int GuiPushTopLevel(GuiWindow* window) {
  if (!window) return 0;
  GuiWindow* previousTop = GuiGetTopWindow();
  GuiWindow* parent = window->parent;
  if (parent && !(window->style & kGuiStyleFixedZ)) {
    GuiUnlinkChild(parent, window);
    GuiAppendChild(parent, window);
    GuiSetState(window, kGuiStateHidden, 0);
    GuiSession.focus = window;
    GuiSendMessage(window, kGuiFocusGained, 0, 0);
  }
  if (previousTop == window) return 0;
  GuiSession.topLevel.push_back(window);
  if (parent && GuiRegistered(parent)) GuiSendMessage(parent, kGuiChildTopLevel, reinterpret_cast<GuiParam>(window), 0);
  return 1;
}

// Takes off only the current top and refuses otherwise; the window is neither hidden nor
// destroyed, and the focus stays where it is.
int GuiPopTopLevel(GuiWindow* window) {
  auto& stack = GuiSession.topLevel;
  if (!stack.empty() && stack.back() == window) {
    stack.pop_back();
    return 1;
  }
  return 0;
}

GuiWindow* GuiGetFocus() { return GuiSession.focus; }

int GuiSetFocus(GuiWindow* window) {
  // Set before the message, so the handler already finds itself as the focus. A null window clears
  // the focus without a message and returns 0.
  GuiSession.focus = window;
  if (!window) return 0;
  GuiSendMessage(window, kGuiFocusGained, 0, 0);
  return 1;
}

int GuiKillFocus(GuiWindow* window) {
  if (!window || GuiSession.focus != window) return 0;
  // Mended: the focus was cleared after message 115, so a window that destroyed itself on
  // losing the focus was told again from its own destruction (without end) and the focus was
  // left on it meanwhile; it is cleared first.
  GuiSession.focus = nullptr;
  GuiSendMessage(window, kGuiFocusLost, 0, 0);
  return 1;
}

GuiWindow* GuiGetCapture() { return GuiSession.capture; }

int GuiSetCapture(GuiWindow* window) {
  // A held capture is not passed on, not even to the same window again; the holder must release it
  // first.
  if (GuiSession.capture) return 0;
  GuiSession.capture = window;
  if (window && window->parent && GuiRegistered(window->parent))
    GuiSendMessage(window->parent, kGuiCaptureTaken, reinterpret_cast<GuiParam>(window), 0);
  return 1;
}

int GuiReleaseCapture(GuiWindow* window) {
  if (!window || GuiSession.capture != window) return 0;
  GuiSession.capture = nullptr;
  return 1;
}

// ---- Geometry ---------------------------------------------------------------------------------

int GuiGetWindowRect(GuiWindow* window, GuiRect* out) {
  if (!window || !out) return 0;
  *out = window->rect;
  return 1;
}

int GuiGetClientRect(GuiWindow* window, GuiRect* out) {
  if (!window || !out) return 0;
  *out = {0, 0, window->rect.Width(), window->rect.Height()};
  return 1;
}

// For a window at left 110, a client span of 5 to 25 becomes 115 to 135 on the screen;
// GuiScreenToClientRect is the exact inverse.
int GuiClientToScreenRect(GuiWindow* w, GuiRect* r) {
  if (!w || !r) return 0;
  r->left += w->rect.left;
  r->right += w->rect.left;
  r->top += w->rect.top;
  r->bottom += w->rect.top;
  return 1;
}

int GuiScreenToClientRect(GuiWindow* w, GuiRect* r) {
  if (!w || !r) return 0;
  r->left -= w->rect.left;
  r->right -= w->rect.left;
  r->top -= w->rect.top;
  r->bottom -= w->rect.top;
  return 1;
}

int GuiClientToScreenPoint(GuiWindow* w, GuiPoint* p) {
  if (!w || !p) return 0;
  p->x += w->rect.left;
  p->y += w->rect.top;
  return 1;
}

int GuiScreenToClientPoint(GuiWindow* w, GuiPoint* p) {
  if (!w || !p) return 0;
  p->x -= w->rect.left;
  p->y -= w->rect.top;
  return 1;
}

// Without the relative flag, x and y are a screen position, not an offset within the parent.
// Moving a window from left 110 to 150 gives dx 40, and a child at 115 goes to 155, because the
// same shift is passed down the subtree. Returns 0 if nothing moves.
int GuiMoveWindowBy(GuiWindow* w, int32_t x, int32_t y, int relative) {
  if (!w) return 0;
  int32_t dx = relative ? x : x - w->rect.left, dy = relative ? y : y - w->rect.top;
  if (dx == 0 && dy == 0) return 0;
  Dirty(w);
  w->rect.left += dx;
  w->rect.right += dx;
  w->rect.top += dy;
  w->rect.bottom += dy;
  Dirty(w);
  for (uint32_t i = 0; i < w->childCount; ++i) GuiMoveWindowBy(w->children[i], dx, dy, 1);
  return 1;
}

int GuiMoveWindow(GuiWindow* w, const GuiRect* r) {
  if (!w || !r) return 0;
  int32_t dx = r->left - w->rect.left, dy = r->top - w->rect.top;
  if (dx || dy) {
    Dirty(w);
    w->rect.left += dx;
    w->rect.right += dx;
    w->rect.top += dy;
    w->rect.bottom += dy;
    Dirty(w);
    for (uint32_t i = 0; i < w->childCount; ++i) GuiMoveWindowBy(w->children[i], dx, dy, 1);
  }
  // The result reports a change of size only: a pure move has been carried out by now and still
  // returns 0. A new size leaves the children as they are.
  if (r->Width() == w->rect.Width() && r->Height() == w->rect.Height()) return 0;
  Dirty(w);
  w->rect.right = w->rect.left + r->Width();
  w->rect.bottom = w->rect.top + r->Height();
  Dirty(w);
  return 1;
}

// The top left corner stays fixed and the children are not adjusted.
int GuiSizeWindowBy(GuiWindow* w, int32_t width, int32_t height, int relative) {
  if (!w) return 0;
  int32_t dw = relative ? width : width - w->rect.Width(), dh = relative ? height : height - w->rect.Height();
  if (dw == 0 && dh == 0) return 0;
  Dirty(w);
  w->rect.right += dw;
  w->rect.bottom += dh;
  Dirty(w);
  return 1;
}

int GuiCenterWindow(GuiWindow* w, const GuiRect* r) {
  if (!GuiSession.open || !w || !r) return 0;
  // A window of 200 by 100 in an area from 0,0 to 800,600 goes to 300,250.
  int32_t left = (r->Width() - w->rect.Width()) / 2, top = (r->Height() - w->rect.Height()) / 2;
  GuiMoveWindowBy(w, left, top, 0);
  return 1;
}

// ---- Attributes -------------------------------------------------------------------------------

int GuiSetText(GuiWindow* w, const char* text) {
  if (!w) return 0;
  // The old text is freed before the new one is copied, so the argument must not point into the
  // window's own text. Null or empty text clears it without kGuiTextChanged.
  FreeText(w);
  if (text && *text) {
    w->text = CopyText(text);
    if (w->text && GuiRegistered(w)) GuiSendMessage(w, kGuiTextChanged, 0, 0);
  }
  Dirty(w);
  return 1;
}

int GuiSetFont(GuiWindow* w, uint32_t font) {
  if (!GuiSession.open || !w) return 0;
  w->font = font;
  GuiSendMessage(w, kGuiFontChanged, font, 0);
  return 1;
}

gdi::Font* GuiGetFontHandle(GuiWindow* w) {
  if (!GuiSession.open || !w) return nullptr;
  // Font numbers 0 to 6 are valid; larger ones fall back to font 0.
  return GuiSession.fonts[w->font < 7 ? w->font : 0];
}

int32_t GuiSetColors(GuiWindow* w, const uint32_t colours[5]) {
  if (!w || !colours) return 0;
  std::memcpy(w->colours, colours, sizeof w->colours);
  if (!GuiRegistered(w)) return 0;
  return GuiSendMessage(w, kGuiColoursChanged, 0, 0);
}

int GuiSetState(GuiWindow* w, uint32_t mask, int on) {
  if (!GuiRegistered(w)) return 0;
  // With several bits in the mask, this holds only if all were set: turning on disabled and hidden
  // in a window that is merely hidden counts as a change.
  bool hadAll = (w->state & mask) == mask;
  bool wantOn = on > 0;
  w->state = (w->state & ~mask) | (wantOn ? mask : 0u);
  // Only changes to the bits in 0xF00 redraw the window and send a message; other bits change
  // silently.
  if (hadAll != wantOn && (mask & 0xF00)) {
    // Dropping the button bits keeps a press begun earlier from ending as a command, since
    // kGuiLeftUp acts only while kGuiStateLeftDown is set.
    if (wantOn && (mask & (kGuiStateDisabled | kGuiStateHidden)))
      w->state &= ~(kGuiStateOver | kGuiStateLeftDown | kGuiStateRightDown);
    Dirty(w);
    GuiSendMessage(w, kGuiStateChanged, mask & 0xF00, wantOn ? 1 : 0);
  }
  return hadAll != wantOn;
}

int GuiSetTimer(GuiWindow* w, uint32_t milliseconds) {
  if (!GuiSession.open || !w) return 0;
  w->timerInterval = milliseconds;
  // The first tick is due a full interval from now, however much of an earlier one had passed.
  if (milliseconds) w->nextTick = GuiNowMilliseconds() + milliseconds;
  return 1;
}

// Takes over the caller's reference and releases the old one, so the caller must bring a reference
// of its own even when setting the same bitmap again.
int32_t GuiSetBitmap(GuiWindow* w, GuiBitmap* bitmap) {
  if (!w) return 0;
  if (w->bitmap) GuiBitmapCacheRelease(w->bitmap);
  w->bitmap = bitmap;
  if (!bitmap) return 0;
  if (!GuiRegistered(w)) return 0;
  return GuiSendMessage(w, kGuiBitmapChanged, 0, 0);
}

int32_t GuiSetBitmapByName(GuiWindow* w, const char* name, uint32_t flags) {
  if (!GuiSession.open || !w) return 0;
  // The new bitmap is acquired before the old is released, so with an unchanged name the window
  // keeps its reference while the next is taken. A null or empty name leaves no bitmap.
  GuiBitmap* b = name && *name ? GuiBitmapCacheAcquire(name, BitmapFlagsFor(w, flags)) : nullptr;
  if (w->bitmap) GuiBitmapCacheRelease(w->bitmap);
  w->bitmap = b;
  if (b && GuiRegistered(w)) return GuiSendMessage(w, kGuiBitmapChanged, 0, 0);
  return 0;
}

// ---- Default behaviour --------------------------------------------------------------------------

int GuiHitTest(GuiWindow* w, int32_t x, int32_t y) {
  if (!w) return 0;
  // Right and bottom edges lie outside: a window from 10 to 20 is hit at 10 and 19 but not at 20.
  if (x < w->rect.left || x >= w->rect.right || y < w->rect.top || y >= w->rect.bottom) return 0;
  // The pixel test applies only to shaped windows whose bitmap has no cells; for others the
  // rectangle decides.
  if (!w->bitmap || !(w->style & kGuiStyleShaped) || GuiBitmapCellCount(w->bitmap) > 0) return 1;
  uint32_t colour = 0;
  bool withMask = w->bitmap->mask != nullptr;
  if (!GuiBitmapGetPixel(w->bitmap, &colour, x - w->rect.left, y - w->rect.top, withMask ? 1 : 0)) return 1;
  // In a mask white marks the solid part; without one, white in the picture itself is the hole. A
  // pixel that could not be read has already counted as a hit.
  return withMask ? colour == 0xFFFFFF : colour != 0xFFFFFF;
}

namespace {

// Does nothing when the bit already has the wanted value, so repeated enter or leave messages
// cause no redraw and no second kGuiStateChanged.
void SetLook(GuiWindow* w, uint32_t bit, bool on) {
  bool was = (w->state & bit) != 0;
  if (was == on) return;
  w->state = on ? (w->state | bit) : (w->state & ~bit);
  Dirty(w);
  GuiSendMessage(w, kGuiStateChanged, bit, on ? 1 : 0);
}

// Leaving the window clears the pressed look but not kGuiStateLeftDown, so coming back with the
// button still held shows it pressed again.
void EnterLook(GuiWindow* w) {
  if (w->style & kGuiStyleHover) SetLook(w, kGuiStateHover, true);
  if (w->state & kGuiStateLeftDown) SetLook(w, kGuiStatePressed, true);
}

// Only ever enlarges. With text 90 wide, a window 80 wide and a frame interior of 60, the need is
// 92 and the window grows by 32 to 112. The shrunken rectangle is a copy, so the growth goes to
// the outer edges and the frame keeps its room.
int32_t GrowToText(GuiWindow* w) {
  if (!w->text) return 1;
  GuiRect r = w->rect;
  if (w->bitmap) GuiShrinkToFrameInterior(w->bitmap, &r, 1);
  int64_t needW = int64_t(GuiGetTextWidth(w->font, w->text)) + 2;
  int64_t needH = int64_t(GuiGetFontHeight(w->font)) + 2;
  int64_t growW = std::max<int64_t>(0, needW - r.Width()), growH = std::max<int64_t>(0, needH - r.Height());
  if (growW || growH) {
    Dirty(w);
    w->rect.right += int32_t(growW);
    w->rect.bottom += int32_t(growH);
    Dirty(w);
  }
  return 1;
}

}  // namespace

// Default behaviour for windows without a handler. Non-zero means taken, which ends a
// GuiOfferMessage walk; unknown messages return 0 so that the walk goes on.
int32_t GuiWindowProc(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  switch (message) {
    case kGuiTextChanged:
    case kGuiFontChanged:
    case kGuiColoursChanged:
    case kGuiCreated:
      Dirty(w);
      return 1;
    case kGuiBitmapChanged:
      return 0;
    case kGuiLayout:
      return GrowToText(w);
    case kGuiDestroyed:
      GuiReleaseCapture(w);
      Dirty(w);
      return 1;
    case kGuiStateChanged:
      // Here a holds the changed bits and b whether they were turned on, so the parent hears of a
      // press beginning but not of its end.
      if (b && (a & kGuiStatePressed) && w->parent && GuiRegistered(w->parent))
        GuiSendMessage(w->parent, kGuiChildPressed, reinterpret_cast<GuiParam>(w), kGuiStatePressed);
      return 1;
    case kGuiLeftDown: {
      if (!GuiSession.capture) GuiSetCapture(w);
      // Read before the bit is set, and the bit is set before EnterLook, which needs it to show
      // the window pressed.
      bool already = (w->state & kGuiStateLeftDown) != 0;
      w->state |= kGuiStateLeftDown;
      if (already) GuiPlayEffect(3);
      EnterLook(w);
      return 1;
    }
    case kGuiLeftUp:
      GuiReleaseCapture(w);
      if (w->state & kGuiStateLeftDown) {
        SetLook(w, kGuiStatePressed, false);
        // The command goes out only if the mouse is still over the window, so dragging off before
        // letting go cancels the click.
        if (w->parent && GuiRegistered(w->parent) && (w->state & kGuiStateOver))
          GuiSendMessage(w->parent, kGuiCommand, GuiParam(intptr_t(w->id)), reinterpret_cast<GuiParam>(w));
      }
      return 1;
    case kGuiMouseEnter:
      EnterLook(w);
      return 1;
    case kGuiMouseLeave:
      if (w->style & kGuiStyleHover) SetLook(w, kGuiStateHover, false);
      if (w->state & kGuiStateLeftDown) SetLook(w, kGuiStatePressed, false);
      return 0;
    case kGuiHotKey:
      if (!w->parent) return 0;
      // A command from a hot key carries 0 where a click passes the window pointer, so the parent
      // must not count on b being a window.
      if (GuiRegistered(w->parent)) GuiSendMessage(w->parent, kGuiCommand, GuiParam(intptr_t(w->id)), 0);
      return 1;
    case kGuiSetBitmapName: {
      // The message carries only the pointer, so a posted one needs the name to stay valid until
      // delivery.
      const char* name = reinterpret_cast<const char*>(a);
      if (GuiSession.open) {
        GuiBitmap* bmp = name && *name ? GuiBitmapCacheAcquire(name, GuiSession.inFlight ? 20u : 16u) : nullptr;
        GuiSetBitmap(w, bmp);
      }
      Dirty(w);
      return 1;
    }
    case kGuiPaint:
    case kGuiPaintInFlight:
    case kGuiDrawText: {
      extern int32_t GuiDefaultPaint(GuiWindow*, uint32_t, GuiParam, GuiParam);
      return GuiDefaultPaint(w, message, a, b);
    }
    default:
      return 0;
  }
}

void GuiPlayEffect(int effect) { SfxPlayEffect(effect, nullptr, 0); }
