// The mission screens chain their handlers before a window's own: the previous handler is kept
// in a user slot that no toolkit control uses (lists and drop-downs keep their state in 0 and 1).
#pragma once

#include <cstdint>

#include "gui/gui.h"
#include "gui/guicontrols.h"

namespace screenchain {

constexpr uint32_t kPreviousSlot = 15;  // the window's own handler
constexpr uint32_t kModeSlot = 14;      // a screen's mode
constexpr uint32_t kMarkSlot = 13;      // a screen's own main window: the address of its controls

inline void Chain(GuiWindow* w, GuiHandler handler) {
  GuiHandler previous = GuiSetHandler(w, handler);
  GuiSetUserSlot(w, kPreviousSlot, reinterpret_cast<uintptr_t>(previous));
}

inline int32_t CallPrevious(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  auto previous = reinterpret_cast<GuiHandler>(w->user[kPreviousSlot]);
  if (previous) return previous(w, message, a, b);
  return w->ops ? w->ops->proc(w, message, a, b) : 0;
}

// Marks the screen's main window with the address of its controls record.
inline void Mark(GuiWindow* w, const void* controls) { GuiSetUserSlot(w, kMarkSlot, reinterpret_cast<uintptr_t>(controls)); }

// True while the window lives and is the one marked for `controls` (the controls go with the
// GUI session; a window made later in the same place carries no mark).
inline bool Marked(GuiWindow* w, const void* controls) {
  return w && GuiIsWindowAlive(w) && w->user[kMarkSlot] == reinterpret_cast<uintptr_t>(controls);
}

// A one-line label of the screens: light text in the small GUI font (2) on the dark frames,
// centred in its rectangle. False when it cannot be made.
inline bool Label(GuiWindow* parent, GuiRect r, const char* text) {
  static const uint32_t colours[5] = {0xF0E8C8, 0xFFFFFF, 0x808080, 0x2C3A34, 0x2C3A34};
  GuiWindow* label = GuiCreateTextLabel(parent, &r, text, -1, kGuiStyleSingleLine);
  if (!label) return false;
  GuiSetFont(label, 2);
  GuiSetColors(label, colours);
  return true;
}

}  // namespace screenchain
