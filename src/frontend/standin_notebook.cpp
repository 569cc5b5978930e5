// NOT YET BUILT: the editor notebook, the planner's property pane. Until it lands the pane is
// an empty framed window that keeps the selection it is told of, passes the fly button and the
// small map's notices on to the planner as the notebook does, and notes every other message.
#include <cstring>

#include "app/mem.h"
#include "frontend/planner/notebook_calls.h"
#include "frontend/planner/plannerscreen.h"
#include "world/standin_calls.h"

namespace {

int32_t StandinNotebookProc(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  EditorNotebook* nb = NotebookOf(w);
  auto previous = nb ? reinterpret_cast<GuiHandler>(nb->previousHandler) : nullptr;
  switch (message) {
    case 0x2000:
      StandinCall("Notebook select %u", static_cast<unsigned>(b));
      if (nb) {
        nb->selected = reinterpret_cast<void*>(a);
        nb->selectionKind = a ? static_cast<uint32_t>(b) : 0;
      }
      return 0;
    case kGuiCommand:
      if (a == 6 && w->parent) return GuiSendMessage(w->parent, kGuiMenuChosen, kPlannerFlyMenu, kPlannerFlyItem);
      if (a >= 0x101 && a <= 0x106 && w->parent) return GuiSendMessage(w->parent, message, a, b);
      StandinCall("Notebook command %u", static_cast<unsigned>(a));
      return 0;
    case 52:
      return w->parent ? GuiSendMessage(w->parent, message, a, b) : 0;
    case 0x2103: case 0x2601: case 0x2640: case 0x2680:
      StandinCall("Notebook message %#x %u", message, static_cast<unsigned>(a));
      return 0;
    default:
      break;
  }
  return previous ? previous(w, message, a, b) : GuiWindowProc(w, message, a, b);
}

}  // namespace

GuiWindow* NotebookCreate(GuiWindow* parent, const GuiRect* rect) {
  StandinCall("NotebookCreate");
  GuiWindow* w = GuiCreateWindow(parent, rect, GuiFramedWindowProc, -1, 0, nullptr, 1);
  if (!w) return nullptr;
  GuiSetFont(w, 2);
  auto* nb = static_cast<EditorNotebook*>(PoolAlloc(PoolGUIGeneral, sizeof(EditorNotebook), 1));
  if (nb) {
    std::memset(nb, 0, sizeof *nb);
    for (auto& m : nb->modes) m.built = -1;
    nb->currentItem = -1;
    nb->window = w;
    GuiSetUserSlot(w, 0, reinterpret_cast<uintptr_t>(nb));
    nb->previousHandler = reinterpret_cast<uintptr_t>(GuiSetHandler(w, StandinNotebookProc));
  }
  return w;
}

GuiWindow* NotebookPageWindow(EditorNotebook*, uint32_t page) {
  StandinCall("NotebookPageWindow %u", page);
  return nullptr;
}
