// `datakit gui OUT_DIR`: a headless GUI session on the software display, pages of
// controls, each written as an 800 x 600 picture of what the display shows.
#include <cstring>
#include <string>

#include "app/mem.h"
#include "datakit/lib/guidata.h"
#include "gui/gui_internal.h"
#include "gui/guibitmap.h"
#include "gui/guicontrols.h"
#include "platform/gdi.h"
#include <unistd.h>

namespace datakit {

namespace {

// Builds the gallery pages as control trees under the session's root window and saves what each
// looks like. WriteGuiGallery mounts a temporary data folder and opens the display; then, page by
// page until one fails, it opens a session, calls PaintPages, takes the picture and closes the
// session. Pages 0 to 3 only need a few frames, page 4 is photographed from inside nested modal
// boxes, and the later pages are handed to functions of their own. The modal hook and
// WriteGuiGallery share `shots`, which has to be filled before the hook is installed.
const uint32_t kCaption[5] = {0xE0F0E0, 0xFFFFFF, 0x808080, 0x303828, 0x303828};

// Gives only the top-left corner and leaves right and bottom at zero, the form also used for the
// labels page's "sized to its text" sample. Returns null when the label could not be made; the
// pages here ignore the result.
GuiWindow* Title(GuiWindow* root, int x, int y, const char* text) {
  GuiRect r{x, y, 0, 0};
  GuiWindow* label = GuiCreateTextLabel(root, &r, text, 0, kGuiStyleSingleLine);
  if (label) {
    GuiSetFont(label, 4);
    GuiSetColors(label, kCaption);
  }
  return label;
}

void ButtonsPage(GuiWindow* root) {
  Title(root, 20, 10, "Buttons and switches");
  const char* captions[4] = {"OK", "CANCEL", "RETRY", "HELP"};
  for (int i = 0; i < 4; ++i) {
    // A stride of 110 with a width of 90 leaves 20 pixels between buttons: the last one, i = 3,
    // spans 350 to 440.
    GuiRect r{20 + i * 110, 60, 20 + i * 110 + 90, 120};
    GuiPushButton* b = GuiCreateBitmapButton(root, &r, 100 + i, 0x4002, captions[i], i % 2 ? "ButRed.bmp" : "ButBlk.bmp");
    // Buttons 0 and 1 keep their initial state, so one row shows the normal, pressed and disabled
    // looks together.
    if (b && i == 2) GuiSetState(b, kGuiStatePressed, 1);
    if (b && i == 3) GuiSetState(b, kGuiStateDisabled, 1);
  }
  const char* toggles[3] = {"Clouds", "Shadows", "Lens flare"};
  for (int i = 0; i < 3; ++i) {
    GuiRect r{20, 150 + i * 44, 200, 150 + i * 44 + 36};
    GuiPushButton* b = GuiCreateBitmapButton(root, &r, 110 + i, kGuiStyleToggle | kGuiStyleTextRight, toggles[i], "toggle.bmp");
    // The first and third toggles are on and the middle one off; the third is also disabled, which
    // shows the checked and disabled look.
    if (b) b->checked = i != 1;
    if (b && i == 2) GuiSetState(b, kGuiStateDisabled, 1);
  }
  for (int i = 0; i < 3; ++i) {
    GuiRect r{260, 150 + i * 44, 460, 150 + i * 44 + 30};
    GuiSwitch* s = GuiCreateSwitch(root, &r, 120 + i, kGuiStyleTextRight, i == 0 ? "Low" : i == 1 ? "Medium" : "High",
                                   "switch3.bmp");
    // Positions count from 1, so the three switches stand at 1, 2 and 3, matching their captions
    // Low, Medium and High.
    if (s) s->checked = i + 1;
  }
  const char* texts[3] = {"LOBBY", "HOST", "JOIN"};
  for (int i = 0; i < 3; ++i) {
    GuiRect r{20 + i * 130, 310, 20 + i * 130 + 120, 340};
    GuiWindow* t = GuiCreateLabel(&r, texts[i], root, 130 + i, GuiTextButtonProc, 0);
    if (t && i == 1) GuiTextButtonSetState(t, 2);
    if (t && i == 2) GuiTextButtonSetState(t, 1);
  }
}

void LabelsPage(GuiWindow* root) {
  Title(root, 20, 10, "Labels, panels and bars");
  GuiRect r1{20, 60, 0, 0};
  GuiCreateTextLabel(root, &r1, "A single-line label sized to its text", 1, kGuiStyleSingleLine);
  // The right edge is fixed and the bottom left at zero: the width is 300 - 20 = 280, the figure
  // quoted in the text. Change both together.
  GuiRect r2{20, 100, 300, 0};
  GuiCreateTextLabel(root, &r2,
                     "A label with several lines of text that wrap at the right edge of the label, "
                     "which is 280 pixels from its left.\nA new line starts here.",
                     2, 0);
  GuiRect panel{340, 60, 760, 300};
  GuiWindow* frame = GuiCreateFramePanel(root, &panel, "framepanel.bmp", 3, 0);
  if (frame) {
    // Measured from the frame's corner: as a screen position 20, 20 would lie outside the frame,
    // which starts at 340, 60.
    GuiRect inside{20, 20, 0, 0};
    GuiCreateTextLabel(frame, &inside, "Inside a frame panel", 4, kGuiStyleSingleLine);
  }
  GuiRect stud{20, 330, 420, 360};
  GuiWindow* bar = GuiCreateStudBar(root, &stud, "STUD BAR CAPTION", 5);
  if (bar) GuiSetBitmapByName(bar, "framepanel.bmp", 0);
  GuiRect emb{20, 390, 420, 430};
  GuiWindow* e = GuiCreateWindow(root, &emb, nullptr, 6, kGuiStyleEmboss, nullptr, 4);
  if (e) {
    const uint32_t colours[5] = {0xF0F0F0, 0xFFFFFF, 0x808080, 0x506070, 0x506070};
    GuiSetColors(e, colours);
    GuiSetText(e, "Embossed caption");
  }
  for (int i = 0; i < 3; ++i) {
    // The icons are created without a rectangle. Their place travels in the kGuiAttachStore
    // message instead: 120, 150, then 210, 170, then 300, 190.
    GuiWindow* d = GuiCreateWindow(frame ? frame : root, nullptr, GuiDragPanelProc, 20 + i, kGuiStyleShaped, nullptr, 1);
    if (!d) continue;
    GuiSendMessage(d, kGuiSetBitmapName, reinterpret_cast<GuiParam>("dragicon.bmp"), 0);
    GuiSendMessage(d, kGuiAttachStore, 120 + 90 * i, 150 + 20 * i);
  }
}

void TextPage(GuiWindow* root) {
  Title(root, 20, 10, "Text edits");
  const char* texts[4] = {"Left aligned entry", "Centred entry", "C:\\KQ7\\MISSIONS\\CAMPAIGN\\A_VERY_LONG_NAME.MIS",
                          "Read-only entry"};
  // Runs parallel to `texts`, so entry i of both describes one edit. The long path is paired with
  // the ellipsis style because it is the text that needs shortening.
  const uint32_t styles[4] = {kGuiStyleSingleLine | kGuiStyleTextLeft, kGuiStyleSingleLine,
                              kGuiStyleSingleLine | kGuiStyleTextLeft | kGuiEditPathEllipsis,
                              kGuiStyleSingleLine | kGuiEditReadOnly};
  for (int i = 0; i < 4; ++i) {
    GuiRect r{20, 60 + i * 44, 360, 60 + i * 44 + 30};
    GuiWindow* e = GuiCreateTextEdit(root, &r, "textsinglelin.BMP", 10 + i, styles[i]);
    if (e) GuiSetText(e, texts[i]);
    if (e && i == 0) {
      GuiBringToFront(e);
      if (GuiTextEditState* s = GuiTextEditGetState(e)) {
        // With the end taken as exclusive, 5 to 12 covers "aligned" in "Left aligned entry".
        s->selectionStart = 5;
        s->selectionEnd = 12;
      }
    }
  }
  GuiRect d{20, 240, 360, 270};
  GuiWindow* disabled = GuiCreateTextEdit(root, &d, "textsinglelin.BMP", 15, kGuiStyleSingleLine);
  if (disabled) {
    GuiSetText(disabled, "Disabled entry");
    GuiSetState(disabled, kGuiStateDisabled, 1);
  }
  GuiRect m{400, 60, 760, 300};
  GuiWindow* multi = GuiCreateTextEdit(root, &m, "textmultilin.BMP", 16, 0);
  if (multi) {
    std::string text;
    for (int i = 1; i <= 14; ++i)
      text += "Line " + std::to_string(i) + " of a multi-line text edit whose words wrap at its width.\r\n";
    GuiSetText(multi, text.c_str());
  }
}

void ScrollPage(GuiWindow* root) {
  Title(root, 20, 10, "Scroll bars and sliders");
  // Both ends and the middle of the 0 to 100 range set below.
  int positions[3] = {0, 50, 100};
  for (int i = 0; i < 3; ++i) {
    GuiRect r{40 + i * 60, 60, 56 + i * 60, 360};
    GuiWindow* bar = GuiCreateScrollBar(root, &r, 30 + i, kGuiScrollVertical);
    if (!bar) continue;
    // The range goes first because a position only has meaning within one.
    GuiSendMessage(bar, kGuiScrollSetRange, 0, 100);
    GuiSendMessage(bar, kGuiScrollSetPos, GuiParam(positions[i]), 0);
  }
  GuiRect empty{220, 60, 236, 360};
  // Gets neither range nor position, so the page also shows a bar with nothing to scroll.
  GuiCreateScrollBar(root, &empty, 33, kGuiScrollVertical);
  GuiRect dis{280, 60, 296, 360};
  if (GuiWindow* bar = GuiCreateScrollBar(root, &dis, 34, kGuiScrollVertical)) {
    GuiSendMessage(bar, kGuiScrollSetRange, 0, 10);
    GuiSendMessage(bar, kGuiScrollSetPos, 3, 0);
    GuiSetState(bar, kGuiStateDisabled, 1);
  }
  GuiRect h{340, 80, 760, 96};
  if (GuiWindow* bar = GuiCreateScrollBar(root, &h, 35, 0)) {
    GuiSendMessage(bar, kGuiScrollSetRange, 0, 20);
    GuiSendMessage(bar, kGuiScrollSetPos, 7, 0);
  }
  GuiRect sv{360, 140, 400, 400};
  if (GuiSlider* s = GuiCreateSlider(root, &sv, 36, kGuiStyleShaped, nullptr, "sliderv.bmp", 100)) s->checked = 30;
  GuiRect sh{440, 160, 760, 200};
  if (GuiSlider* s = GuiCreateSlider(root, &sh, 37, kGuiStyleShaped | 0x20, nullptr, "sliderh.bmp", 10)) s->checked = 7;
}

// Does nothing without an open session's root. Page 4 gets just its title here, since its boxes
// are modal and are raised by WriteGuiGallery; pages from 5 on get the root colours, and their own
// functions add the controls.
void PaintPages(int page) {
  GuiWindow* root = GuiGetRootWindow();
  if (!root) return;
  const uint32_t colours[5] = {0xE0F0E0, 0xFFFFFF, 0x808080, 0x303828, 0x303828};
  GuiSetColors(root, colours);
  switch (page) {
    case 0: ButtonsPage(root); break;
    case 1: LabelsPage(root); break;
    case 2: TextPage(root); break;
    case 3: ScrollPage(root); break;
    case 4: Title(root, 20, 10, "Message and input boxes"); break;
    default: break;
  }
}

int32_t GalleryRoot(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  return GuiWindowProc(w, message, a, b);
}

// `stage` counts the hook's steps: 0 message box up, 1 input box over it, 2 message box alone
// again, 3 both answered. `saved` stays false if stage 1 is never reached, which is how
// WriteGuiGallery notices missing boxes.
struct DialogShots {
  fs::path out;
  int stage = 0;
  bool saved = false;
};
DialogShots shots;

// A click in the middle of a button's image.
void ClickCentre(GuiWindow* w) {
  if (!w) return;
  // The cast is unchecked, so `w` must really be a bitmap control. The cell is relative to the
  // window, hence the added rect corner.
  GuiRect cell = static_cast<GuiBitmapControl*>(w)->imageCell;
  uint32_t x = uint32_t(w->rect.left + (cell.left + cell.right) / 2), y = uint32_t(w->rect.top + (cell.top + cell.bottom) / 2);
  // The position is packed with x in the high 16 bits and y in the low: 400, 300 becomes
  // 0x0190012C.
  GuiInputEvent move{2, 9, (x << 16) | y}, down{2, 1, (x << 16) | y}, up{2, 2, (x << 16) | y};
  GuiPushInputEvent(&move);
  GuiPushInputEvent(&down);
  GuiPushInputEvent(&up);
}

// Searches direct children only and returns the first match. A null panel or an unknown id gives
// null, which ClickCentre accepts.
GuiWindow* ButtonOf(GuiWindow* panel, int id) {
  for (uint32_t i = 0; panel && i < panel->childCount; ++i)
    if (panel->children[i]->id == id) return panel->children[i];
  return nullptr;
}

// The boxes of the dialogs page: a message box, over it an input box; the picture is taken
// while both wait, then each is answered by a click on its first button.
void DialogHook(GuiWindow* panel) {
  if (shots.stage == 0) {
    // Advance before opening the input box: its modal loop calls this hook again before
    // GuiInputBox returns, and at stage 0 that call would open yet another box.
    shots.stage = 1;
    char name[32] = "Pilot";
    GuiInputBox("Callsign", "OK", "Cancel", nullptr, "Enter the callsign of your flight:", name, 29);
    return;
  }
  if (shots.stage == 1) {
    shots.saved = SavePrimaryBmp(shots.out);
    shots.stage = 2;
    // This is the nested call, so `panel` is the input box. Once it closes, the outer message
    // box's passes arrive with stage 2.
    ClickCentre(ButtonOf(panel, 1));
    return;
  }
  if (shots.stage == 2) {
    shots.stage = 3;
    ClickCentre(ButtonOf(panel, 1));
  }
}

}  // namespace

// The position in this list is the page number used by PaintPages and by the branches of
// WriteGuiGallery, so a reordered or added name needs matching changes there.
const std::vector<std::string>& GuiGalleryPages() {
  static const std::vector<std::string> pages = {"buttons.bmp", "labels.bmp", "text.bmp", "scroll.bmp", "dialogs.bmp",
                                                  "menus.bmp",   "imageview.bmp", "lists.bmp", "filedialog.bmp"};
  return pages;
}

void GuiGalleryBuild(int page) { PaintPages(page); }

bool WriteGuiGallery(const fs::path& outDir, std::string* error) {
  // Made absolute before GuiDataMount changes the current folder; a relative path would otherwise
  // end up under the temporary root.
  fs::path out = fs::absolute(outDir);
  fs::create_directories(out);
  fs::path old = fs::current_path();
  fs::path root = fs::temp_directory_path() / ("kq7-gui-" + std::to_string(::getpid()));
  fs::remove_all(root);
  GuiDataMount(root);
  bool ok = GuiDisplayOpen(error);
  if (ok) {
    GuiInit();
    for (size_t page = 0; page < GuiGalleryPages().size(); ++page) {
      GuiOpenSession(GalleryRoot, 0);
      PaintPages(int(page));
      if (page >= 5) {
        fs::path picture = out / GuiGalleryPages()[page];
        if (page == 5) ok = GuiMenusPage(picture, error);
        else if (page == 6) ok = GuiImageViewPage(picture, error);
        else if (page == 7) ok = GuiListsPage(picture, error);
        else ok = GuiFileDialogPage(picture, error);
      } else if (page == 4) {
        shots = DialogShots{out / GuiGalleryPages()[page]};
        GuiModalPassHook = DialogHook;
        GuiRunFrame();
        // Blocks until DialogHook has answered both boxes; the choice itself is not used, only
        // `shots.saved`.
        GuiMessageBox("Quit the mission", "Save", "Discard", "Cancel",
                      "The mission has changed since it was saved.\nSave it before you leave?");
        GuiModalPassHook = nullptr;
        if (!shots.saved) {
          ok = false;
          if (error) *error = "the boxes did not come up";
        }
      } else {
        for (int i = 0; i < 3; ++i) GuiRunFrame();
        if (!SavePrimaryBmp(out / GuiGalleryPages()[page])) {
          ok = false;
          if (error) *error = "cannot write " + GuiGalleryPages()[page];
        }
      }
      // Reached on failure too, so the session is closed before the loop ends and the display goes
      // away.
      GuiCloseSession();
      if (!ok) break;
    }
    GuiDisplayClose();
  }
  // Leave the temporary root before deleting it, and give the caller back its folder. The
  // error_code form keeps a failed cleanup from throwing or altering the result.
  fs::current_path(old);
  std::error_code ec;
  fs::remove_all(root, ec);
  return ok;
}

}  // namespace datakit
