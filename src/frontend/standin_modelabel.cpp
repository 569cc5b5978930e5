// NOT YET BUILT: the mode screens' label maker until the front end's mode screens land: a
// one-line label in GUI font 2.
#include "frontend/mode.h"
#include "gui/guicontrols.h"

int ShellCreateLabel(GuiWindow* parent, int32_t left, int32_t top, int32_t right, int32_t bottom, const char* text,
                     int32_t id, uint32_t style) {
  GuiRect r{left, top, right, bottom};
  GuiWindow* label = GuiCreateTextLabel(parent, &r, text, id, style | kGuiStyleSingleLine);
  if (!label) return 0;
  GuiSetFont(label, 2);
  return 1;
}
