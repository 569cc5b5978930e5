// The reference viewer's topic screen, its buttons, the test flight and fly-now launchers and
// the movies with their CD prompt.
#include <algorithm>
#include <cstring>

#include "app/config.h"
#include "app/res.h"
#include "flight/flight.h"
#include "frontend/reference/reference.h"
#include "frontend/screens.h"
#include "frontend/shell.h"
#include "gui/guibitmap.h"
#include "gui/guicontrols.h"
#include "missions/results.h"
#include "sound/sfx.h"

// Runs one reference topic as a GUI session: RefViewerOpen stores the topic, and the root handler
// builds the screen when the session opens and drops its texts and window pointers when it closes.
// The topic window and the button bar are framed windows with a handler put in front of their own,
// so that commands are taken here and other messages go on. A button sends its id to its parent:
// on the bar the id picks Back, the test flight or the movie, on the topic window it is a contents
// entry whose page file is read. The screen's handlers share RefViewer, so it serves one open
// viewer at a time.
RefViewerState RefViewer;
int32_t RefTestFlightFlag = 0;

namespace {

// A parent window carries one of these in user word 3; RefButtonProc reads it to choose the
// bitmap, the background colour and the text alignment.
constexpr uint32_t kBarLook = 2, kContentsLook = 1;
constexpr int32_t kButtonMinWidth = 50, kBarMargin = 50, kBarHeight = 42;

// The file name points into the static topic table, so it stays valid after the release below. The
// kind and the flag are set before the launch.
void TestFlight() {
  const char* file = RefTopics[RefViewer.topic % kRefTopics].testFlight;
  if (!file) return;
  MissionKind = 6;
  RefTestFlightFlag = 1;
  // Mended: a test flight left the contents text allocated; nothing reads it past here.
  RefViewerRelease();
  MissionLaunchStored(file, "DATA\\missions\\*.tst");
}

}  // namespace

// The window can carry one such layer only: a second call would overwrite word 0 with the first
// handler, whose RefPassOn would then find itself there and call itself without end.
GuiHandler RefSubclass(GuiWindow* w, GuiHandler handler) {
  GuiHandler previous = GuiSetHandler(w, handler);
  GuiSetUserSlot(w, 0, reinterpret_cast<uintptr_t>(previous));
  return previous;
}

int32_t RefPassOn(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  GuiHandler previous = reinterpret_cast<GuiHandler>(w->user[0]);
  if (previous) return previous(w, message, a, b);
  return w->ops ? w->ops->proc(w, message, a, b) : 0;
}

// Clears texts and page bookkeeping but leaves the topic and the window pointers, so the screen
// can still handle messages afterwards. Calling it twice does no harm, which matters because both
// Back and the closing session call it.
void RefViewerRelease() {
  RefViewer.contentsText.clear();
  RefViewer.contentsText.shrink_to_fit();
  RefViewer.contentsLoaded = false;
  for (int i = 0; i < kRefMaxEntries; ++i) {
    RefViewer.pageFiles[i].clear();
    RefViewer.hasPageFile[i] = false;
  }
  RefViewer.pageText.clear();
  RefViewer.pageText.shrink_to_fit();
  RefViewer.pageLoaded = false;
  RefViewer.pageCount = 0;
  RefViewer.page = 1;
}

void RefViewerForgetWindows() {
  RefViewerState& v = RefViewer;
  v.root = v.topicWindow = v.pageWindow = nullptr;
  std::fill(std::begin(v.buttons), std::end(v.buttons), nullptr);
}

// The topic is narrowed to a byte before the check, so -1 becomes 255 and is turned away.
void RefViewerOpen(int topic) {
  RefViewer.topic = uint8_t(topic);
  if (RefViewer.topic >= kRefTopics) return;  // the callers give 0..11
  ShellRunGuiScreen(RefViewerRootProc);
}

int32_t RefViewerRootProc(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  if (message == kGuiSessionOpened) {
    RefTopicScreenBuild(w);
    return 0;
  }
  if (message == kGuiSessionClosing) {
    // What the session held goes with it: the texts, and the windows the state points to.
    RefViewerRelease();
    RefViewerForgetWindows();
  }
  return w && w->ops ? w->ops->proc(w, message, a, b) : 0;
}

// Answers 1 even when the topic window could not be made; topicWindow is then null. A missing bar
// only costs the buttons, and the contents are still read.
int RefTopicScreenBuild(GuiWindow* root) {
  RefViewerState& v = RefViewer;
  v.root = root;
  v.pageWindow = nullptr;
  v.page = 1;
  v.entry = 0;
  const RefTopicRow& t = RefTopics[v.topic % kRefTopics];
  GuiRect whole{0, 0, 800, 600};
  GuiWindow* tw = GuiCreateWindow(root, &whole, GuiFramedWindowProc, -1, 0, nullptr, 1);
  v.topicWindow = tw;
  if (!tw) return 1;
  GuiSendMessage(tw, kGuiSetBitmapName, reinterpret_cast<GuiParam>(t.contentsPicture), 0);
  v.topicPrevious = RefSubclass(tw, RefTopicWindowProc);
  GuiRect header{0, 0, 800, 100};
  GuiCreateWindow(tw, &header, GuiFramedWindowProc, -1, 0, t.headerPicture, 1);
  // 558 to 600 is the 42 pixels of kBarHeight, so the buttons fill the bar from top to bottom.
  GuiRect barRect{0, 558, 800, 600};
  GuiWindow* bar = GuiCreateWindow(tw, &barRect, GuiFramedWindowProc, -1, 0, "ButBar01.BMP", 1);
  if (bar) {
    v.barPrevious = RefSubclass(bar, RefTopicBarProc);
    int topic = v.topic;
    if (topic == 7 || topic == 9 || topic == 11) {
      const char* labels[] = {"Back"};
      RefButtonRow(bar, 1, labels);
    } else if (topic == 8 || topic == 10) {
      // The null label keeps Video at index 2, the id RefTopicBarProc plays the movie for; without
      // the gap it would arrive as 1 and ask for a test flight.
      const char* labels[] = {"Back", nullptr, "Video"};
      RefButtonRow(bar, 3, labels);
      if (!t.movie && v.buttons[2]) GuiSetState(v.buttons[2], kGuiStateDisabled, 1);
    } else {
      const char* labels[] = {"Back", "Test Flight", "Video"};
      RefButtonRow(bar, 3, labels);
      if (!t.testFlight && v.buttons[1]) GuiSetState(v.buttons[1], kGuiStateDisabled, 1);
      if (!t.movie && v.buttons[2]) GuiSetState(v.buttons[2], kGuiStateDisabled, 1);
    }
  }
  RefTocRead(tw);
  return 1;
}

// The index in the labels is both the slot in RefViewer.buttons and the command id. More than four
// labels are cut to four, the size of the slots.
int RefButtonRow(GuiWindow* bar, int count, const char* const labels[]) {
  RefViewerState& v = RefViewer;
  std::fill(std::begin(v.buttons), std::end(v.buttons), nullptr);
  if (!bar || count <= 0) return 1;
  count = std::min(count, 4);
  int32_t widths[4] = {}, sum = 0;
  for (int i = 0; i < count; ++i) {
    widths[i] = labels[i] ? std::max(GuiGetButtonTextWidth(labels[i]), kButtonMinWidth) : kButtonMinWidth;
    sum += widths[i];
  }
  int32_t barWidth = bar->rect.Width();
  // The room left between the margins is shared out among the gaps. On an 800-wide bar, three
  // buttons of the minimum width 50 give (800 - 150 - 100) / 2 = 275, which places them at
  // 700..750, 375..425 and 50..100.
  int32_t spacing = count > 1 ? (barWidth - sum - 2 * kBarMargin) / (count - 1) : 0;
  // Must come before the buttons are made, because they look it up on their created message.
  bar->user[3] = kBarLook;
  int32_t right = barWidth - kBarMargin;
  for (int i = 0; i < count; ++i) {
    GuiRect r{right - widths[i], 0, right, kBarHeight};
    right = r.left - spacing;
    if (!labels[i]) continue;
    v.buttons[i] = GuiCreateLabel(&r, labels[i], bar, i, RefButtonProc, 2);
    // Only the first button gets a hot key; it sends the same command as a click, without the
    // sound or the pressed look.
    if (i == 0 && v.buttons[i]) {
      v.buttons[i]->hotKeyScan = 1;
      v.buttons[i]->hotKeyModifiers = 0;
    }
  }
  return 1;
}

int32_t RefButtonProc(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  (void)a;
  (void)b;
  uintptr_t look = w->parent ? w->parent->user[3] : 0;
  uint32_t background = look == kContentsLook ? 0xFFFFFF : 0x1E87B9;
  switch (message) {
    case kGuiCreated: {
      if (look == kContentsLook) GuiSetBitmapByName(w, "TOCBlueButton.BMP", 0);
      else if (look == kBarLook) GuiSetBitmapByName(w, "BarButton.BMP", 0);
      if (!w->bitmap) return 0;
      GuiSetFont(w, 2);
      const uint32_t colours[5] = {0x000000, 0xFFFFFF, 0x808080, background, 0x000000};
      GuiSetColors(w, colours);
      return 0;
    }
    case kGuiPaint: {
      if (!w->bitmap) return 0;
      gdi::DC* dc = GuiGetWindowDC(w, 0);
      if (!dc) return 0;
      bool disabled = (w->state & kGuiStateDisabled) != 0;
      // Disabled wins over pressed, so a button disabled while held down is drawn as disabled.
      int style = disabled ? 3 : (w->state & kGuiStatePressed) ? 2 : 1;
      GuiDrawPanelFrame(w->bitmap, dc, &w->rect, style, 0);
      if (w->text && (look == kContentsLook || look == kBarLook)) {
        // A disabled button's caption takes its background colour, not the disabled text colour.
        uint32_t format = gdi::kDtSingleLine | gdi::kDtVCenter | (look == kBarLook ? gdi::kDtCenter : gdi::kDtLeft);
        GuiDrawWindowTextIn(w, dc, &w->rect, format,
                            disabled ? w->colours[kGuiColourBackground] : w->colours[kGuiColourText]);
      }
      GuiReleaseWindowDC(dc);
      return 0;
    }
    case kGuiTextChanged:
    case kGuiFontChanged:
    case kGuiColoursChanged:
      GuiInvalidateRect(w, nullptr);
      return 0;
    case kGuiDestroyed:
      GuiReleaseCapture(w);
      return 0;
    case kGuiMouseMove:
      // While the left button is held, the pressed look follows the pointer on and off the button.
      if (w->state & kGuiStateLeftDown) GuiSetState(w, kGuiStatePressed, (w->state & kGuiStateOver) ? 1 : 0);
      return 0;
    case kGuiLeftDown:
      SfxPlayEffect(3, nullptr, 0);
      GuiSetCapture(w);
      GuiSetState(w, kGuiStatePressed, 1);
      return 0;
    case kGuiLeftUp:
      if (w->state & kGuiStateLeftDown) {
        GuiReleaseCapture(w);
        // The command goes out only when clearing the pressed state answers non-zero. It is sent
        // last because it can end the session, and the window is not touched afterwards.
        if (GuiSetState(w, kGuiStatePressed, 0) && w->parent)
          GuiSendMessage(w->parent, kGuiCommand, GuiParam(intptr_t(w->id)), 0);
      }
      return 0;
    case kGuiHotKey:
      if (w->parent && GuiIsWindowAlive(w->parent)) GuiSendMessage(w->parent, kGuiCommand, GuiParam(intptr_t(w->id)), 0);
      return 1;
    default:
      return 0;
  }
}

int32_t RefTopicWindowProc(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  RefViewerState& v = RefViewer;
  if (message != kGuiCommand) return RefPassOn(w, message, a, b);
  int32_t n = int32_t(intptr_t(a));
  // Only the entry windows send entry numbers; other windows of the screen have ids of -1.
  if (n < 0 || n >= kRefMaxEntries) return RefPassOn(w, message, a, b);
  // An entry without a file passes null. Answer 1 opens the page screen and 0 opens the options
  // over this window; with any other answer the current entry stays as it was.
  int result = RefPageFileRead(v.hasPageFile[n] ? v.pageFiles[n].c_str() : nullptr);
  if (result == 1) {
    v.entry = n;
    RefPageScreenBuild();
  } else if (result == 0) {
    v.entry = n;
    OptionsOpen(w);
    w->user[1] = 1;
  }
  return 0;
}

int32_t RefTopicBarProc(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  if (message != kGuiCommand) return RefPassOn(w, message, a, b);
  const RefTopicRow& t = RefTopics[RefViewer.topic % kRefTopics];
  switch (int32_t(intptr_t(a))) {
    case 0:
      // The texts are dropped before the session is ended; the root handler's own release then
      // finds them empty.
      RefViewerRelease();
      GuiEndSession();
      return 0;
    case 1:
      TestFlight();
      return 0;
    case 2:
      RefPlayMovie(t.movie);
      return 0;
    default:
      return RefPassOn(w, message, a, b);
  }
}

void FlyNowStart() {
  MissionKind = 5;
  MissionLaunchStored("Fly_Now.mis", nullptr);
}

// A null name, a topic without a movie, returns before any prompt appears.
void RefPlayMovie(const char* name) {
  if (!name) return;
  static const char* const kMovies = "<CD2>\\movies\\*.wve";
  // Asks until the pattern resolves or the player answers anything but OK. Each OK mounts the
  // pattern again, so that a disc put in meanwhile is found on the next round.
  while (!ResResolvePath(kMovies, nullptr, nullptr)) {
    if (GuiMessageBox("cd required", "OK", "Cancel", nullptr, "Please insert CD 2") != 1) return;
    ResMountPattern(kMovies);
  }
  ResMountPattern(kMovies);
  bool restoreOff = false;
  // Yes turns movies on for good and saves that; No turns them on for this movie only, and the
  // setting is put back after it; any other answer plays nothing.
  if (ConfigValues.moviesOff) {
    int answer = GuiMessageBox("movies disabled", "Yes", "No", "Cancel",
                               "You have disabled movies.\nDo you wish to make future movies playable?");
    if (answer == 1) {
      ConfigValues.moviesOff = 0;
      ConfigSave();
      ConfigLoad();
    } else if (answer == 2) {
      ConfigValues.moviesOff = 0;
      restoreOff = true;
    } else {
      return;
    }
  }
  // GUI frames are held off for as long as the movie plays, and the root is redrawn afterwards if
  // it still exists.
  GuiFramesSuspended = 1;
  ShellPlayMovie(name);
  GuiFramesSuspended = 0;
  if (restoreOff) ConfigValues.moviesOff = 1;
  if (RefViewer.root && GuiIsWindowAlive(RefViewer.root)) GuiInvalidateRect(RefViewer.root, nullptr);
}
