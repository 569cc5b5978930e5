// `datakit gui`: the list controls page and the file dialog page. Each is photographed, then
// driven by injected pointer and key events, and what the owner saw is printed as `note`
// lines.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "datakit/lib/guidata.h"
#include "gui/gui_internal.h"
#include "gui/guicontrols.h"

namespace datakit {

namespace {

// Builds two pages, saves their pictures and then operates the controls with injected input,
// taking click targets on controls from their live rectangles. On the lists page events are
// pushed, Frames lets the GUI handle them, and ListOwner prints the resulting notifications while
// `printing` is set. On the file dialog page the dialog blocks its caller, so DialogHook supplies
// the input from within the modal passes. `run` carries the progress between that hook and
// GuiFileDialogPage, which resets the stage, step and pass count before each dialog.
bool printing = false;

void Push(uint32_t kind, uint32_t a, uint32_t b) {
  GuiInputEvent e{kind, a, b};
  GuiPushInputEvent(&e);
}
// Packs x into the high 16 bits and y into the low, so 700, 550 becomes 0x02BC0226. Coordinates
// must not be negative: the sign bits of y would overwrite x.
void Pointer(uint32_t action, int32_t x, int32_t y) { Push(2, action, (uint32_t(x) << 16) | uint32_t(y)); }
// Moves first, so the pointer is already over the target when the press arrives. The events are
// only pushed; outside a modal loop the caller has to run Frames afterwards.
void ClickAt(int32_t x, int32_t y) {
  Pointer(9, x, y);
  Pointer(1, x, y);
  Pointer(2, x, y);
}
// Sends the code twice, first with 0x4000 and then with 0x8000 set, so the scan code itself must
// stay clear of those bits.
void Key(uint32_t scan) {
  Push(1, 0x4000 | scan, 0);
  Push(1, 0x8000 | scan, 0);
}
void Frames(int n = 3) {
  for (int i = 0; i < n; ++i) GuiRunFrame();
}

// The item starts zeroed, so a request the list does not fill in yields an empty string. Longer
// text is cut to `size` and still terminated.
void ItemText(GuiWindow* list, int32_t index, char* out, size_t size) {
  GuiListItem item{};
  GuiSendMessage(list, kGuiListGetItem, GuiParam(intptr_t(index)), reinterpret_cast<GuiParam>(&item));
  std::snprintf(out, size, "%s", item.text);
}

// The centre of row `index` of a list box, in screen coordinates.
GuiPoint RowPoint(GuiWindow* list, int32_t index) {
  GuiListView* v = GuiListViewOf(list);
  if (!v) return {0, 0};
  // Rows are counted from the first visible one, so `index` must be on screen. With `first` 0 and
  // 16-pixel rows, index 3 lies 3 * 16 + 8 = 56 pixels below the item area's top.
  int32_t row = index - v->first;
  return {list->rect.left + v->itemArea.left + 8, list->rect.top + v->itemArea.top + row * v->itemHeight + v->itemHeight / 2};
}

// Stands in for an application's window: it reports selections and commands, keeps the tabs
// exclusive and passes other messages to GuiWindowProc. While `printing` is off, notifications are
// still answered with 1 but leave no note.
int32_t ListOwner(GuiWindow* w, uint32_t m, GuiParam a, GuiParam b) {
  if (m == kGuiSelectionChanged || m == kGuiCommand) {
    if (!printing) return 1;
    std::printf("note lists %u %d %d", unsigned(m), int(intptr_t(a)), int(intptr_t(b)));
    // For a selection change `b` is the control's id and `a` the row. Drop-downs also get the
    // row's text printed, unless the row is negative, meaning there is no item to fetch.
    GuiWindow* from = m == kGuiSelectionChanged ? GuiFindDescendantById(w, int32_t(intptr_t(b))) : nullptr;
    if (from && from->handler == GuiDropDownProc && intptr_t(a) >= 0) {
      char text[260];
      ItemText(from, int32_t(intptr_t(a)), text, sizeof text);
      std::printf(" %s", text);
    }
    std::printf("\n");
    return 1;
  }
  if (m == kGuiTabChosen) {
    // Every tab is told its state: the one whose user[3] equals `a` is selected and the others are
    // deselected, so two cannot stay selected.
    for (uint32_t i = 0; i < w->childCount; ++i)
      if (w->children[i]->handler == GuiTabButtonProc)
        GuiSendMessage(w->children[i], w->children[i]->user[3] == a ? kGuiTabSelect : kGuiTabDeselect, 0, 0);
    return 1;
  }
  return GuiWindowProc(w, m, a, b);
}

void Caption(GuiWindow* parent, int x, int y, const char* text) {
  GuiRect r{x, y, 0, 0};
  GuiWindow* label = GuiCreateTextLabel(parent, &r, text, 0, kGuiStyleSingleLine);
  const uint32_t colours[5] = {0xE0F0E0, 0xFFFFFF, 0x808080, 0x303828, 0x303828};
  if (label) {
    GuiSetFont(label, 4);
    GuiSetColors(label, colours);
  }
}

void AddItem(GuiWindow* list, const char* text) {
  GuiListItem item{};
  std::snprintf(item.text, sizeof item.text, "%s", text);
  GuiSendMessage(list, kGuiListAdd, reinterpret_cast<GuiParam>(&item), 0);
}

}  // namespace

// Needs an open session. The result covers building the controls and saving the picture; what the
// later input causes is only printed, not judged.
bool GuiListsPage(const fs::path& picture, std::string* error) {
  GuiWindow* root = GuiGetRootWindow();
  if (!root) return false;
  printing = false;
  GuiRect whole{0, 0, 800, 600};
  // Covers the whole display from 0, 0, so positions given to its children equal screen positions.
  GuiWindow* owner = GuiCreateWindow(root, &whole, ListOwner, 7, kGuiStyleShaped, nullptr, 1);
  Caption(owner, 20, 10, "Lists: list box, drop-down, translucent list, check boxes and tabs");
  int32_t rowHeight = GuiGetFontHeight(2) > 0 ? GuiGetFontHeight(2) : 16;
  // Room for ten rows plus 12 pixels: at the fallback height of 16 the bottom is 60 + 160 + 12 =
  // 232. The 25 items added later therefore need scrolling.
  GuiRect lr{40, 60, 260, 60 + 10 * rowHeight + 12};
  GuiWindow* box = GuiCreateListBox(owner, &lr, 1, 0);
  GuiRect dr{320, 60, 520, 84};
  GuiWindow* drop = GuiCreateDropDown(owner, &dr, 2, kGuiListSortNoCase | kGuiStyleTextLeft);
  GuiRect tr{580, 60, 760, 84};
  GuiWindow* trans = GuiCreateTransList(owner, &tr, 3, 0);
  GuiWindow* checks[3] = {};
  const char* captions[3] = {"Rookie", "Veteran", "Ace"};
  for (int i = 0; i < 3; ++i) {
    GuiRect cr{320, 300 + 30 * i, 500, 324 + 30 * i};
    checks[i] = GuiCreateCheckBox(owner, &cr, captions[i], 10 + i, i == 2);
    GuiSetCheckBoxAlign(checks[i], 1);
  }
  GuiRect t1{580, 300, 670, 324}, t2{672, 300, 762, 324};
  GuiWindow* tab1 = GuiCreateTabButton(owner, &t1, "notebooktab.bmp", 1);
  GuiWindow* tab2 = GuiCreateTabButton(owner, &t2, "notebooktab.bmp", 2);
  if (!box || !drop || !trans || !checks[0] || !checks[1] || !checks[2] || !tab1 || !tab2) {
    if (error) *error = "the list controls could not be made";
    return false;
  }
  if (tab1) GuiSetText(tab1, "Flight");
  if (tab2) GuiSetText(tab2, "Plane");
  GuiSendMessage(tab1, kGuiTabSelect, 0, 0);
  for (int i = 0; i < 25; ++i) {
    char text[16];
    std::snprintf(text, sizeof text, "item %02d", i);
    AddItem(box, text);
  }
  // Added out of order on purpose for the sorting style: ignoring case, the order is Alpha, beta,
  // gamma.
  for (const char* t : {"beta", "Alpha", "gamma"}) AddItem(drop, t);
  for (const char* t : {"Clear", "Scattered", "Broken", "Overcast"}) AddItem(trans, t);
  GuiSendMessage(trans, kGuiListSelect, 1, 0);
  if (!GuiGroupCheckBoxes(checks, 3)) {
    if (error) *error = "the check boxes could not be grouped";
    return false;
  }
  Frames();
  // The picture: both pop-ups open.
  GuiSendMessage(trans, kGuiLeftDown, 10, 10);
  GuiListView* dv = GuiListViewOf(drop);
  // The presses are sent straight to the controls with no release, which keeps both pop-ups open
  // for the picture; the releases follow once it is saved.
  GuiSendMessage(drop, kGuiLeftDown, GuiParam(dv->arrowLeft + 4), 10);
  Frames();
  bool ok = SavePrimaryBmp(picture);
  if (!ok && error) *error = "cannot write " + picture.filename().string();
  GuiSendMessage(drop, kGuiLeftUp, 0, 0);
  GuiSendMessage(trans, kGuiLeftUp, 0, 0);
  Frames();
  // Set only after the pop-ups were released and frames run, so the notes cover just the injected
  // input below.
  printing = true;
  // The list box: its fourth row; two pages down through its bar and its first row; two deletes.
  GuiPoint p = RowPoint(box, 3);
  ClickAt(p.x, p.y);
  Frames();
  GuiWindow* bar = GuiListViewOf(box)->scrollBar;
  if (bar) {
    // Aims 3 pixels above a square of the bar's own width at its lower end: a bar 16 wide ending
    // at 232 is clicked at y = 213.
    int32_t x = (bar->rect.left + bar->rect.right) / 2, y = bar->rect.bottom - bar->rect.Width() - 3;
    for (int i = 0; i < 2; ++i) {
      ClickAt(x, y);
      Frames();
    }
  }
  // The two clicks have scrolled the list, so the point is worked out anew from the current first
  // row.
  p = RowPoint(box, GuiListViewOf(box)->first);
  ClickAt(p.x, p.y);
  Frames();
  GuiSendMessage(box, kGuiListDelete, 2, 0);
  // Indices have moved up after the first delete: with rows in the order added, 14 now names "item
  // 15".
  GuiSendMessage(box, kGuiListDelete, 14, 0);
  Frames();
  // The drop-down: press on the arrow, over the pop-up's third row, release; then press and
  // release outside.
  int32_t ax = drop->rect.left + dv->arrowLeft + 4, ay = (drop->rect.top + drop->rect.bottom) / 2;
  Pointer(9, ax, ay);
  Pointer(1, ax, ay);
  Frames();
  // The pop-up exists only while open, so it is checked after the press has been handled. The
  // target is the middle of the third row: with 16-pixel rows, 2 * 16 + 8 = 40 below the top
  // margin.
  if (dv->popup) {
    auto* metrics = reinterpret_cast<GuiDropListMetrics*>(dv->popup->user[0]);
    int32_t x = dv->popup->rect.left + metrics->leftMargin + 10;
    int32_t y = dv->popup->rect.top + metrics->topMargin + 2 * metrics->rowHeight + metrics->rowHeight / 2;
    Pointer(9, x, y);
    Pointer(2, x, y);
  }
  Frames();
  Pointer(9, ax, ay);
  Pointer(1, ax, ay);
  Frames();
  Pointer(9, 700, 550);
  Pointer(2, 700, 550);
  Frames();
  // The check boxes: box 12 twice, then the caption of 11.
  for (int i = 0; i < 2; ++i) {
    auto* d = reinterpret_cast<GuiCheckBoxData*>(checks[2]->user[0]);
    ClickAt(checks[2]->rect.left + (d->boxRect.left + d->boxRect.right) / 2,
            checks[2]->rect.top + (d->boxRect.top + d->boxRect.bottom) / 2);
    Frames();
  }
  auto* d11 = reinterpret_cast<GuiCheckBoxData*>(checks[1]->user[0]);
  ClickAt(checks[1]->rect.left + d11->captionRect.left + 10, checks[1]->rect.top + checks[1]->rect.Height() / 2);
  Frames();
  // The flag outlives this call, so it is cleared to keep later notifications, such as those of
  // closing, out of the output.
  printing = false;
  std::fflush(stdout);
  return ok;
}

namespace {

// `stage` stays fixed for one dialog; `step` goes from 0 (nothing sent) to 1 (input sent) to 2
// (message box answered). `picture`, `saved` and `stuck` span all three dialogs.
struct DialogRun {
  int stage = 0;   // 0 load, 1 save declined, 2 save typed
  int step = 0;
  int passes = 0;
  fs::path picture;
  bool saved = false;
  bool stuck = false;
};
DialogRun run;

GuiWindow* Child(GuiWindow* w, int32_t id) {
  for (uint32_t i = 0; w && i < w->childCount; ++i)
    if (w->children[i]->id == id) return w->children[i];
  return nullptr;
}

// A click in the middle of a button's image.
void ClickButton(GuiWindow* w) {
  if (!w) return;
  GuiRect cell = static_cast<GuiBitmapControl*>(w)->imageCell;
  ClickAt(w->rect.left + (cell.left + cell.right) / 2, w->rect.top + (cell.top + cell.bottom) / 2);
}

// Runs on each modal pass, for whichever panel is waiting, and so must act once per step. The
// first pass of the dialog itself sends that stage's input; after that, only the message box of
// stage 1 gets an answer.
void DialogHook(GuiWindow* panel) {
  // The count restarts with each dialog, so the limit applies per dialog: pass 401 gives up.
  if (++run.passes > 400) {
    // Something did not answer: the dialog goes, and the page reports it.
    run.stuck = true;
    GuiDestroyWindow(panel);
    return;
  }
  GuiWindow* dialog = GuiFileDialogPanel();
  bool box = panel == GuiMessageBoxPanel();
  if (run.step != 0) {
    if (box && run.stage == 1 && run.step == 1) {
      run.step = 2;
      ClickButton(Child(panel, 2));  // "No"
    }
    return;
  }
  if (panel != dialog) return;
  // Set before any input is pushed, so later passes of the same dialog do not send it again.
  run.step = 1;
  if (run.stage == 0) {
    GuiWindow* files = Child(dialog, kGuiFileFiles);
    int32_t count = GuiSendMessage(files, kGuiListCount, 0, 0);
    std::printf("note filedialog files");
    int32_t target = -1;
    for (int32_t i = 0; i < count; ++i) {
      char text[260];
      ItemText(files, i, text, sizeof text);
      std::printf(" %s", text);
      // Looked up by name, so the order of the listing does not matter. If it is absent, no row is
      // clicked but the key below is still sent.
      if (std::string(text) == "b.mis") target = i;
    }
    std::printf("\n");
    run.saved = SavePrimaryBmp(run.picture);
    if (target >= 0) {
      GuiPoint p = RowPoint(files, target);
      ClickAt(p.x, p.y);
    }
    Key(28);
  } else if (run.stage == 1) {
    // Only the key is sent here; the message box it brings up is answered by the step 1 branch
    // above.
    Key(28);
  } else {
    GuiWindow* name = Child(dialog, kGuiFileName);
    // Clicked before the keys are sent, so that they go to the name field.
    if (name) ClickAt(name->rect.right - 8, (name->rect.top + name->rect.bottom) / 2);
    for (int i = 0; i < 12; ++i) Key(0x0E);
    for (uint32_t scan : {0x31u, 0x12u, 0x11u, 0x34u, 0x32u, 0x17u, 0x1Fu}) Key(scan);
    Key(28);
  }
}

// Returns a pointer into `path`, valid only as long as that is: "/x/b.mis" gives "b.mis", a path
// without a slash comes back whole.
const char* BaseName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

}  // namespace

// Runs three dialogs in a fixed order: load, a save that is declined, a save under a typed name.
// Each GuiRunFileDialog call blocks while DialogHook drives it, and its result is printed
// afterwards.
bool GuiFileDialogPage(const fs::path& picture, std::string* error) {
  GuiWindow* root = GuiGetRootWindow();
  if (!root) return false;
  Caption(root, 20, 10, "File dialog: loading a mission");
  fs::path folder = fs::absolute("missions");
  fs::create_directories(folder / "sub");
  // Two names fit the filter, one has another extension and one lies in the subfolder, so the
  // printed list shows whether filter and folder are respected.
  for (const char* name : {"a.mis", "b.mis", "notes.txt", "sub/c.mis"}) WriteFile(folder / name, "x", 1);
  fs::path before = fs::current_path();
  // Cleared so that no name left from an earlier dialog affects the first one.
  GuiFileDialogLastName[0] = 0;
  run = DialogRun{};
  run.picture = picture;
  GuiModalPassHook = DialogHook;
  Frames();
  const char* kinds[3] = {"load", "save", "save"};
  for (int stage = 0; stage < 3 && !run.stuck; ++stage) {
    run.stage = stage;
    run.step = 0;
    run.passes = 0;
    GuiFileRequest request{};
    request.flags = (stage == 0 ? kGuiFileLoad : 0) | kGuiFileUseFilter | kGuiFileUseFolder;
    std::snprintf(request.filter, sizeof request.filter, "%s", "Mission Files,*.MIS");
    std::snprintf(request.initialFolder, sizeof request.initialFolder, "%s", folder.string().c_str());
    GuiRunFileDialog(nullptr, &request);
    const char* cwd = fs::current_path() == before ? "same" : "changed";
    std::printf("note filedialog %s %d", kinds[stage], int(request.result));
    // Only the last part of the path is printed, because the folder above it differs from run to
    // run.
    if (request.result) std::printf(" %s", BaseName(request.path));
    std::printf(" cwd %s\n", cwd);
  }
  GuiModalPassHook = nullptr;
  std::fflush(stdout);
  if (run.stuck) {
    if (error) *error = "the file dialog did not answer";
    return false;
  }
  if (!run.saved) {
    if (error) *error = "cannot write " + picture.filename().string();
    return false;
  }
  return true;
}

}  // namespace datakit
