// Dialog panel, message box and input box.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "gui/gui_internal.h"
#include "gui/guibitmap.h"
#include "gui/guicontrols.h"

namespace {

const uint32_t kPanelColours[5] = {0xFFFFFF, 0xFFFFFF, 0x808080, 0x000000, 0x000000};

struct BoxState {
  int pressed = 0;
  GuiWindow* entry = nullptr;
  GuiWindow* panel = nullptr;
  char buffer[100] = {};
};
BoxState box;

}  // namespace

GuiWindow* GuiMessageBoxPanel() { return GuiRegistered(box.panel) ? box.panel : nullptr; }

GuiWindow* GuiCreateDialogPanel(int32_t width, int32_t height, const char* title, GuiWindow* parent,
                                GuiHandler handler, int32_t id, uint32_t style) {
  GuiRect r{0, 0, width, height};
  GuiWindow* panel = GuiCreateWindow(parent, &r, handler, id, style | kGuiStyleTopLevel | kGuiStyleShaped, nullptr, 1);
  if (!panel) return nullptr;
  GuiSetFont(panel, 0);
  if (title) GuiSetText(panel, title);
  return panel;
}

int32_t GuiDialogPanelProc(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  switch (message) {
    case kGuiCloseQuery:
      return 1;
    case kGuiCreated: {
      GuiSetBitmapByName(w, "dialog.BMP", 0);
      w->style |= kGuiStyleFrame;
      GuiSetFont(w, 0);
      GuiSetColors(w, kPanelColours);
      if (GuiWindow* root = GuiGetRootWindow()) GuiCenterWindow(w, &root->rect);
      return 0;
    }
    case kGuiDestroyed:
      GuiSetBitmap(w, nullptr);
      return 0;
    case kGuiPaint: {
      gdi::DC* dc = GuiGetWindowDC(w, 0);
      if (!dc) return 0;
      if (w->bitmap) {
        GuiDrawPanelFrame(w->bitmap, dc, &w->rect, 0, 0);
        if (w->text) {
          GuiRect left;
          GuiFindBitmapRect(w->bitmap, "LEFT", &left);
          GuiRect title{left.Width(), 0, w->rect.Width() - left.Width(), 20};
          GuiClientToScreenRect(w, &title);
          gdi::Font* old = gdi::SelectFont(dc, GuiGetFontHandle(w));
          int mode = gdi::SetBkMode(dc, gdi::kTransparent);
          gdi::SetTextColor(dc, w->colours[kGuiColourText]);
          gdi::DrawText(dc, w->text, -1, &title, gdi::kDtLeft | gdi::kDtVCenter | gdi::kDtSingleLine);
          gdi::SetBkMode(dc, mode);
          gdi::SelectFont(dc, old);
        }
      }
      GuiReleaseWindowDC(dc);
      return 0;
    }
    default:
      return 0;
  }
}

int32_t GuiCloseDialogPanel(GuiWindow* panel) {
  if (!panel) return 1;
  int32_t answer = GuiSendMessage(panel, kGuiCloseQuery, 0, 0);
  if (answer == 0) return 0;
  GuiDestroyWindow(panel);
  return answer;
}

int32_t GuiMessageBoxProc(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  switch (message) {
    case kGuiCloseQuery:
      return 1;
    case kGuiCommand: {
      box.pressed = int(intptr_t(a));
      if (box.entry && GuiRegistered(box.entry)) {
        const char* text = box.entry->text ? box.entry->text : "";
        std::snprintf(box.buffer, sizeof box.buffer, "%.99s", text);
      }
      GuiCloseDialogPanel(w);
      return 0;
    }
    case kGuiKeyFilter: {
      // Mended: the entry took Enter and Escape itself (and Escape deleted its selection), so
      // neither reached the buttons' hot keys while it had the focus. The entry refuses both:
      // Enter presses button 1, Escape the button that carries it.
      auto* word = reinterpret_cast<uint32_t*>(a);
      uint32_t scan = word ? (*word & 0xFF) : 0;
      if (word && GuiRegistered(box.entry) && int32_t(intptr_t(b)) == box.entry->id && (scan == 0x1C || scan == 0x9C || scan == 0x01))
        *word = 0;
      return 0;
    }
    default: {
      auto previous = reinterpret_cast<GuiHandler>(w->user[0]);
      return previous ? previous(w, message, a, b) : 0;
    }
  }
}

namespace {

int RunBox(const char* title, const char* b1, const char* b2, const char* b3, const char* message, char* text,
           int maxLength) {
  bool input = text != nullptr;
  // Mended: the entry was allowed 99 characters whatever the caller's buffer held; the
  // length is clamped to 0..99, the box's own buffer.
  maxLength = std::clamp(maxLength, 0, 99);
  int32_t h1 = GuiGetFontHeight(1), h3 = GuiGetFontHeight(3);
  // Mended: a box opened while another runs (by a handler during the first one's frames)
  // reset the one box state, so the first box lost its entry, handed back the caller's old
  // text and, closed unanswered, the second box's button; each box keeps its own state and
  // gives the one it interrupted back when it ends.
  BoxState interrupted = box;
  struct Restore {
    BoxState& state;
    const BoxState& saved;
    ~Restore() { state = saved; }
  } restore{box, interrupted};
  box.pressed = 0;
  box.entry = nullptr;
  // Mended: the box upper- and lower-cased the caller's strings in place (string literals
  // crashed); it converts copies.
  std::string titleText = title ? title : "";
  std::string buttons[3] = {b1 ? b1 : "", b2 ? b2 : "", b3 ? b3 : ""};
  bool present[3] = {b1 != nullptr, b2 != nullptr, b3 != nullptr};
  int32_t lines = 0, widest = 0;
  if (message) {
    GuiMeasureText(0, message, 600, &lines, &widest);
    widest += 60;
  }
  if (input) {
    int32_t w = GuiGetTextWidth(1, text) + 30;
    widest = std::max(widest, w);
  }
  int64_t width = title ? int64_t(GuiGetTextWidth(0, titleText.c_str())) + 90 : 0;
  for (char& c : titleText) c = char(std::tolower(static_cast<unsigned char>(c)));
  for (auto& s : buttons)
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  int32_t bw[3] = {0, 0, 0};
  int64_t total = 0;
  int n = 0;
  for (int i = 0; i < 3; ++i)
    if (present[i]) {
      bw[i] = std::max(GuiGetButtonTextWidth(buttons[i].c_str()), 40);
      total += bw[i];
      ++n;
    }
  width = std::max<int64_t>({width, total + 10 * (n + 1), widest, 200});
  width = std::min<int64_t>(width, 640);
  int64_t gap = (width - total) / (n + 1);
  int32_t height = (message ? h1 * lines + 60 : 45) + (input ? h3 + 30 : 0) + 90;
  // Mended: a long message made a box taller than the screen, with its buttons beyond its
  // bottom edge. The box is at most the screen's height; the message then scrolls in a
  // read-only text edit over the room that is left.
  GuiWindow* screen = GuiGetRootWindow();
  int32_t screenHeight = screen && screen->rect.Height() > 0 ? screen->rect.Height() : 600;
  int32_t overflow = std::max(0, height - screenHeight);
  height -= overflow;
  GuiWindow* panel = GuiCreateDialogPanel(int32_t(width), height, title ? titleText.c_str() : nullptr,
                                          GuiGetRootWindow(), GuiDialogPanelProc, -1, 0);
  if (!panel) return 0;
  box.panel = panel;
  GuiSetUserSlot(panel, 0, reinterpret_cast<uintptr_t>(GuiSetHandler(panel, GuiMessageBoxProc)));
  int64_t x = gap;
  for (int i = 0; i < 3; ++i) {
    if (!present[i]) continue;
    GuiRect r{int32_t(x), height - 95, int32_t(x + bw[i]), height - 35};
    const char* look = "ButBlk.bmp";
    uint32_t hot = 28;
    if (i == 1) {
      look = present[2] ? "ButBlk.bmp" : "ButRed.bmp";
      hot = present[2] ? 57 : 1;
    } else if (i == 2) {
      look = "ButRed.bmp";
      hot = 1;
    }
    GuiPushButton* button = GuiCreateBitmapButton(panel, &r, i + 1, 0x4002, buttons[i].c_str(), look);
    if (button) {
      button->hotKeyScan = hot;
      button->hotKeyModifiers = 0;
    }
    x += bw[i] + gap;
  }
  if (input) {
    GuiRect r{55, height - 110 - h3, int32_t(width) - 55, height - 110};
    box.entry = GuiCreateTextEdit(panel, &r, "textsinglelin.BMP", -1, kGuiStyleSingleLine);
    if (box.entry) {
      GuiSetText(box.entry, text);
      GuiBringToFront(box.entry);
      GuiSendMessage(box.entry, kGuiEntryLimit, GuiParam(uint32_t(maxLength)), 0);
      // Mended: the caret started at the entry's start, so typing went in front of the
      // preset text. It starts after the text, nothing selected: typing adds to the text.
      GuiTextEditSetCaret(box.entry, int32_t(std::strlen(text)));
    }
  }
  if (message) {
    int32_t bottom = (box.entry ? box.entry->rect.top - panel->rect.top : height - 95) - 7;
    GuiRect r{55, bottom - h1 * lines + overflow, int32_t(width) - 55, bottom};
    if (overflow > 0) {
      GuiWindow* reader = GuiCreateTextEdit(panel, &r, "textmultilin.BMP", 0, kGuiEditReadOnly);
      if (reader) GuiSetText(reader, message);
    } else {
      GuiWindow* label = GuiCreateTextLabel(panel, &r, message, 0, lines == 1 ? kGuiStyleSingleLine : 0);
      if (label) GuiSetColors(label, kPanelColours);
    }
  }
  // The entry text the caller gave is kept unless the entry hands back its own.
  if (input) std::snprintf(box.buffer, sizeof box.buffer, "%.*s", maxLength, text);
  bool entryMade = box.entry != nullptr;
  GuiRunModal(panel);
  box.entry = nullptr;
  box.panel = nullptr;
  if (input && entryMade) {
    // Mended: a box whose entry could not be made handed back the previous box's text; the
    // caller's text then stays as it was.
    std::snprintf(text, size_t(maxLength) + 1, "%s", box.buffer);
  }
  return box.pressed;
}

}  // namespace

int GuiMessageBox(const char* title, const char* button1, const char* button2, const char* button3,
                  const char* message) {
  return RunBox(title, button1, button2, button3, message, nullptr, 0);
}

int GuiInputBox(const char* title, const char* button1, const char* button2, const char* button3,
                const char* message, char* text, int maxLength) {
  if (!text) return RunBox(title, button1, button2, button3, message, nullptr, 0);
  return RunBox(title, button1, button2, button3, message, text, maxLength);
}
