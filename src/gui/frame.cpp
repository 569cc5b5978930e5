// The GUI frame: posted messages, input events turned into window messages, timers, the
// repaint and the presentation, for the front end and in flight.
#include <cmath>

#include "frontend/display.h"
#include "gui/gui.h"
#include "gui/gui_internal.h"
#include "gui/guibitmap.h"
#include "gx/gx.h"
#include "gx/gxtex.h"
#include "platform/ddraw.h"
#include "views/input.h"
#include "views/viewstate.h"

namespace {

// Runs one GUI frame: posted messages go out first, then queued input, then timers and whatever
// was posted meanwhile, and last the repaint. Handlers may destroy windows, so the registry is
// asked again after sends before a window is used further. The plain entry repaints only when a
// dirty region exists or the pointer moved, while the in-flight entry repaints whenever the root
// is still there and does not present the result. The steps share their state, such as focus,
// capture and the dirty region, through GuiSession.
void DeliverPosted() {
  while (GuiSession.posted && !GuiSession.posted->empty()) {
    // The message is copied and removed before delivery, because its handler may post more; those
    // go out in this same loop.
    GuiPostedMessage m = GuiSession.posted->front();
    GuiSession.posted->pop_front();
    GuiDeliverPostedMessage(&m);
  }
}

// Folds keypad scan codes onto the codes that hot keys are compared with: 0x9C becomes 0x1C, so a
// button whose hot key is 28 answers to both.
uint32_t MapKeypad(uint32_t scan) {
  switch (scan) {
    case 0x47: return 0x08;
    case 0x48: return 0x09;
    case 0x49: return 0x0A;
    case 0x4B: return 0x05;
    case 0x4C: return 0x06;
    case 0x4D: return 0x07;
    case 0x4F: return 0x02;
    case 0x50: return 0x03;
    case 0x51: return 0x04;
    case 0x52: return 0x0B;
    case 0x9C: return 0x1C;
    default: return scan;
  }
}

void KeyEvent(GuiWindow* top, const GuiInputEvent& e) {
  // The event word packs the scan code in the low byte, the modifiers in 0x3F00 and the key-down
  // flag in 0x4000: 0x411C is key 0x1C going down with modifiers 0x100.
  uint32_t scan = e.a & 0xFF, modifiers = e.a & 0x3F00;
  uint32_t message = (e.a & 0x4000) ? kGuiKeyDown : kGuiKeyUp;
  GuiWindow* focus = GuiSession.focus;
  // The focus gets the key first, but only inside the top window, so a focus left behind a dialog
  // hears nothing. A non-zero answer ends the handling.
  if (focus && GuiIsDescendant(top, focus) && GuiRegistered(focus))
    if (GuiSendMessage(focus, message, scan, modifiers) != 0) return;
  if (!GuiRegistered(top)) return;
  if (message == kGuiKeyDown) {
    uint32_t key = MapKeypad(scan);
    if (!(top->state & kGuiStateHidden)) {
      for (uint32_t i = top->childCount; i-- > 0;) {
        // A hot key search may run handlers that remove children, so the index is checked against
        // the current count.
        if (i >= top->childCount) continue;
        if (GuiFindHotKey(top->children[i], key, modifiers)) return;
        if (!GuiRegistered(top)) return;
      }
      if (top->hotKeyScan == key && top->hotKeyModifiers == modifiers && !(top->state & kGuiStateDisabled))
        if (GuiSendMessage(top, kGuiHotKey, key, modifiers) != 0) return;
    }
  }
  // Keys no one took are offered with the scan code as it came, not the folded one.
  if (GuiRegistered(top)) GuiOfferMessage(top, message, scan, modifiers, 0);
}

void MouseEvent(GuiWindow* top, const GuiInputEvent& e, bool inFlight) {
  // x is in the high half and y in the low half: 0x00640032 is 100, 50.
  int32_t x = int32_t(e.b >> 16), y = int32_t(e.b & 0xFFFF);
  if (inFlight && GuiSession.viewWidth > 0 && GuiSession.viewHeight > 0) {
    // In flight, windows are laid out in 800 by 600 units whatever the view size: x 400 in a view
    // 1600 wide becomes 200.
    x = int32_t(int64_t(x) * 800 / GuiSession.viewWidth);
    y = int32_t(int64_t(y) * 600 / GuiSession.viewHeight);
  }
  uint32_t action = e.a;
  if (action == 9) GuiSession.pointerMoved = true;
  GuiWindow* target;
  int over;
  GuiWindow* capture = GuiSession.capture;
  // A captured window gets the event even when the pointer is outside it; the hit test then only
  // decides whether it counts as under the pointer.
  if (capture && GuiIsDescendant(top, capture) && GuiRegistered(capture)) {
    target = capture;
    over = capture->ops->hitTest(capture, x, y) ? 1 : 0;
  } else {
    target = GuiWindowFromPoint(top, {x, y});
    over = 1;
    if (!target) {
      target = top;
      over = 0;
    }
  }
  if (target->state & kGuiStateDisabled) return;
  bool wasOver = (target->state & kGuiStateOver) != 0;
  if (wasOver != (over != 0)) {
    target->state = over ? (target->state | kGuiStateOver) : (target->state & ~kGuiStateOver);
    GuiSendMessage(target, over ? kGuiMouseEnter : kGuiMouseLeave, 0, 0);
    if (!GuiRegistered(target)) return;
  }
  // A reference, so that the assignment below updates whichever of the two session fields belongs
  // to this mode.
  GuiWindow*& last = inFlight ? GuiSession.lastUnderMouseInFlight : GuiSession.lastUnderMouse;
  if (target != last) {
    GuiWindow* previous = last;
    // Recorded before the leave message goes out, so a handler already finds the new window here.
    last = target;
    if (previous && GuiRegistered(previous) && (previous->state & kGuiStateOver)) {
      previous->state &= ~kGuiStateOver;
      GuiSendMessage(previous, kGuiMouseLeave, 0, 0);
    }
    if (!GuiRegistered(target)) return;
  }
  uint32_t message = 0;
  switch (action) {
    case 1:
      if (target->parent && !(target->style & kGuiStyleFixedZ)) {
        GuiRaiseChild(target->parent, target);
        // Mended: a target that closed itself on losing the focus was made the focus.
        if (!GuiRegistered(target)) return;
        if (!GuiFocusLeavesFor(target)) return;
        GuiSession.focus = target;
        GuiSendMessage(target, kGuiFocusGained, 0, 0);
        if (!GuiRegistered(target)) return;
      }
      target->state |= kGuiStateLeftDown;
      message = kGuiLeftDown;
      break;
    case 3:
      if (target->parent && !(target->style & kGuiStyleFixedZ)) {
        GuiRaiseChild(target->parent, target);
        if (!GuiRegistered(target)) return;  // as for the left button
        if (!GuiFocusLeavesFor(target)) return;
        GuiSetFocus(target);
        if (!GuiRegistered(target)) return;
      }
      target->state |= kGuiStateRightDown;
      message = kGuiRightDown;
      break;
    case 2: message = kGuiLeftUp; break;
    case 4: message = kGuiRightUp; break;
    case 9: message = kGuiMouseMove; break;
    default: return;
  }
  // Positions are relative to the target and can be negative under capture: x 90 in a window
  // starting at 100 is sent as -10 in unsigned form, and the handler casts it back to int32_t.
  GuiSendMessage(target, message, GuiParam(uint32_t(x - target->rect.left)), GuiParam(uint32_t(y - target->rect.top)));
  if (GuiRegistered(target)) {
    // Cleared after the send, so the handler of the release can still see that the button went
    // down in this window.
    if (message == kGuiLeftUp) target->state &= ~kGuiStateLeftDown;
    if (message == kGuiRightUp) target->state &= ~kGuiStateRightDown;
  }
}

void DrainInput(bool inFlight) {
  GuiInputEvent e;
  while (GuiPopInputEvent(&e)) {
    // Looked up again for each event, since the one before may have opened or closed a dialog.
    GuiWindow* top = GuiGetTopWindow();
    if (!top || !GuiRegistered(top)) continue;
    switch (e.kind) {
      case 1: KeyEvent(top, e); break;
      case 2: MouseEvent(top, e, inFlight); break;
      case 3:
        if (GuiSession.root) GuiSendMessage(GuiSession.root, kGuiRootCommand, e.a, e.b);
        break;
      default: break;
    }
  }
}

// Signed comparison of tick counts, so that the wrap of the 32-bit clock is harmless.
bool Later(uint32_t now, uint32_t tick) { return int32_t(now - tick) > 0; }

void DispatchTimers(GuiWindow* w, uint32_t now) {
  if (w->timerInterval != 0 && Later(now, w->nextTick)) {
    // The next tick counts from now, not from the missed one, so a late frame sends one message
    // and not a burst: due at 1000 with interval 100 and run at 1350, the next is 1450.
    w->nextTick = now + w->timerInterval;
    GuiSendMessage(w, kGuiTimer, 0, 0);
    if (!GuiRegistered(w)) return;
  }
  // Mended: the child count was read before the registry check, from a window that a child's
  // timer handler had just destroyed (and freed).
  for (uint32_t i = 0; GuiRegistered(w) && i < w->childCount; ++i) {
    GuiWindow* c = w->children[i];
    if (GuiRegistered(c)) DispatchTimers(c, now);
  }
}

void PresentFrontEnd() {
  ++GuiStats.repaints;
  if (GuiComputeClipRegions(GuiSession.root, nullptr) > 0 || GuiSession.root) GuiPaintTree(GuiSession.root);
  dd::Surface* back = ShellDisplay.backBuffer;
  dd::Surface* primary = ShellDisplay.primary;
  if (!GuiSession.offscreen || !back) return;
  int32_t src[4] = {0, 0, GuiSession.width, GuiSession.height};
  dd::SurfaceDesc desc;
  back->GetSurfaceDesc(&desc);
  // The copied area is the smallest of the session, the back buffer and 800 by 600, since the same
  // rectangle serves as source and target.
  src[2] = std::min<int32_t>(src[2], int32_t(desc.width));
  src[3] = std::min<int32_t>(src[3], int32_t(desc.height));
  src[2] = std::min<int32_t>(src[2], 800);
  src[3] = std::min<int32_t>(src[3], 600);
  back->Blt(src, GuiSession.offscreen, src, dd::kBltWait, 0);
  // The pointer is drawn on the back buffer after the copy, so the offscreen picture never holds
  // it and nothing must be restored when it moves.
  if (GuiBitmap* cursor = GuiPointerPicture()) {
    int32_t px = 0, py = 0, wheel = 0;
    MouseGetPosition(&px, &py, &wheel);
    GuiRect r{px, py, px + cursor->info.width, py + cursor->info.height};
    r.right = std::min(r.right, src[2]);
    r.bottom = std::min(r.bottom, src[3]);
    if (!r.Empty()) {
      GuiRect source{0, 0, r.Width(), r.Height()};
      GuiBlitBitmapToSurface(cursor, back, &r, &source, 0, nullptr);
    }
  }
  // The hook runs before the flip, when the back buffer holds the finished picture with its
  // pointer.
  if (DisplayPresentHook) DisplayPresentHook();
  if (primary) primary->Flip(nullptr, dd::kBltWait);
  ++GuiStats.flips;
}

void RepaintInFlight(bool present) {
  ++GuiStats.repaints;
  GuiInvalidateScreenRect(GuiSession.root, nullptr);
  int painted = GuiComputeClipRegions(GuiSession.root, nullptr);
  int32_t vw = GuiSession.viewWidth, vh = GuiSession.viewHeight;
  GXBeginFrame(0, 0, vw, vh);
  // A view height of zero would divide by zero, so the aspect ratio falls back to 1.
  GXPerspective(float(ViewMain.fov * M_PI / 180.0), vh ? float(vw) / float(vh) : 1.0f, 1.0f, 80.0f);
  GXPushState();
  GXSetState(6, 1);
  GXSetState(4, 0);
  GXSetState(5, 4);
  if (painted > 0) GuiPaintTree(GuiSession.root);
  GuiBitmap* cursor = GuiPointerPicture();
  if (cursor && vw > 0 && vh > 0) {
    int32_t px = 0, py = 0, wheel = 0;
    MouseGetPosition(&px, &py, &wheel);
    // Position and size are both turned into 800 by 600 units, which keeps the pointer's size in
    // pixels: 32 pixels in a view 1600 wide are 16 units.
    float r[4] = {float(px) * 800 / vw, float(py) * 600 / vh, float(px + cursor->info.width) * 800 / vw,
                  float(py + cursor->info.height) * 600 / vh};
    GuiDrawBitmapInFlight(cursor, r, nullptr, 0);
  }
  GXPopState();
  GXEndFrame();
  if (present) GXPresent();
}

void RunFrame(bool inFlightVariant) {
  if (GuiFramesSuspended) return;
  GuiSession.endRequested = false;
  GuiSession.pointerMoved = false;
  if (!GuiSession.open) {
    // No session: the queued input goes nowhere.
    GuiFlushInputEvents();
    return;
  }
  DeliverPosted();
  DrainInput(GuiSession.inFlight);
  // The root itself may have gone while messages and input were handled.
  if (GuiRegistered(GuiSession.root)) {
    DispatchTimers(GuiSession.root, GuiNowMilliseconds());
    DeliverPosted();
  }
  if (!GuiRegistered(GuiSession.root)) {
    GuiSession.endRequested = true;
  } else if (inFlightVariant) {
    RepaintInFlight(false);
    // The region is owned here once painted. The null marks the screen as up to date, and the
    // plain entry tests it to skip idle frames.
    gdi::DeleteRegion(GuiSession.dirty);
    GuiSession.dirty = nullptr;
  } else if (GuiSession.dirty || GuiSession.pointerMoved) {
    if (GuiSession.inFlight) RepaintInFlight(true);
    else PresentFrontEnd();
    gdi::DeleteRegion(GuiSession.dirty);
    GuiSession.dirty = nullptr;
  }
  // Closing waits until the end, so that no step above works on a closed session's windows because
  // of a request made during this frame.
  if (GuiSession.endRequested && GuiSession.open) GuiCloseSession();
}

}  // namespace

void GuiRunFrame() { RunFrame(false); }
void StateRunGuiScreen(uint32_t, uint32_t) { GuiRunFrame(); }
void GuiRunFrameInFlight() { RunFrame(true); }
