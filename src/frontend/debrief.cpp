// The debriefing screen: the mission summary and statistics pages after a flight, the refly, and
// the campaign progress stored on DONE.
#include "frontend/debrief.h"

#include <cstring>

#include "app/path.h"
#include "flight/flight.h"
#include "frontend/mode.h"
#include "frontend/screens.h"
#include "frontend/shell.h"
#include "gui/guibitmap.h"
#include "gui/guicontrols.h"
#include "gui/gui_internal.h"
#include "missions/campaign.h"
#include "missions/results.h"
#include "platform/gdi.h"

// Shows the result of a flight on one text page with a column of buttons beside it.
// DebriefRootProc waits for the session to open and has DebriefBuild create the windows and
// prepare the texts. From then on DebriefPage carries the control: a button handled in
// DebriefCommandProc stores the wanted page and invalidates the panel, and DebriefPageProc draws
// that page and sets the variable back to 0. The text routines pass a rectangle down the page,
// each leaving in it where its text ended, and the summary stops drawing at the shared page limit.
uint8_t DebriefPage = 0;

namespace {

struct DebriefScreen {
  GuiWindow* panel = nullptr;
  GuiWindow* page = nullptr;
  GuiWindow* nextPage = nullptr;
  // The panel's handler from before DebriefCommandProc. DebriefCommandProc reads it from the
  // panel's user slot 0, not from here.
  GuiHandler previous = nullptr;
  // Lowest y a summary line may reach, 48 above the page's bottom edge. DebriefBuild sets it and
  // each drawn page sets it again.
  int32_t pageLimit = 0;
};
DebriefScreen Debrief;

// Button ids, which come back as the first parameter of kGuiCommand in DebriefCommandProc.
enum : int32_t { kDone = 0, kRefly = 1, kSummary = 2, kStats = 3, kNextPage = 4 };

GuiRect RectOf(int32_t l, int32_t t, int32_t r, int32_t b) { return GuiRect{l, t, r, b}; }

void DisableNextPage() {
  if (Debrief.nextPage && GuiIsWindowAlive(Debrief.nextPage)) GuiSetState(Debrief.nextPage, kGuiStateDisabled, 1);
}

// The text rectangle of a page window: 45 in from its left and top, 61 from its right.
DebriefRect TextRect(GuiWindow* page) {
  // Bottom equals top, so the rectangle starts without height and the fitting routines give it
  // one. A page 461 wide leaves 461 - 45 - 61 = 355 for text.
  return DebriefRect{page->rect.left + 45, page->rect.top + 45, page->rect.right - 61, page->rect.top + 45};
}

void DrawSummary(gdi::DC* dc, GuiWindow* page) {
  const MissionResultTextsRecord& t = MissionResultTexts;
  const int32_t line = GuiGetFontHeight(1);
  DebriefRect base = TextRect(page);
  int32_t y = base.top;
  // The first empty entry ends the summary, whereas the reasons below skip an empty entry and go
  // on.
  for (int i = 0; i < 8 && t.summary[i][0]; ++i) {
    if (i == 1) y += line;  // a blank line after the title
    DebriefRect r{base.left, y, base.right, y};
    DebriefFitTextRect(dc, &r, t.summary[i]);
    if (r.bottom > Debrief.pageLimit) continue;  // the lines after it are tried at the same place
    DebriefDrawText(dc, page, &r, t.summary[i]);
    y = r.bottom;
  }
  y += line;
  // One rectangle serves all the reasons: DebriefDrawObjectiveLine moves its top below each line
  // it draws.
  DebriefRect r{base.left, y, base.right, y};
  for (int i = 0; i < kResultReasons; ++i) {
    const char* text = t.reasons[i];
    // Only the first reason can be replaced: by the success text when there were objectives and
    // the result is nonzero, or by the next text when there were none. Otherwise the stored reason
    // stands.
    if (i == 0 && MissionHasObjectives && MissionResult) text = "All objectives met.";
    if (i == 0 && !MissionHasObjectives) text = "This mission did not have any specific objectives.";
    if (!text[0]) continue;
    DebriefDrawObjectiveLine(dc, page, &r, text);
  }
  DisableNextPage();
}

}  // namespace

// ---- Text --------------------------------------------------------------------------------------

void DebriefFitTextRect(void* deviceContext, DebriefRect* rect, const char* text) {
  if (!rect || !text) return;
  auto* dc = static_cast<gdi::DC*>(deviceContext);
  gdi::Size size{};
  if (dc) gdi::GetTextExtent(dc, text, int(std::strlen(text)), &size);
  // The line count comes from the text's length on a single line. With a width of 355, a text 800
  // long takes 800 / 355 + 1 = 3 lines, and one of exactly 355 takes 2. Without a device context
  // the size stays 0, which gives one line.
  const int32_t width = rect->right - rect->left;
  // Mended: a rectangle without width divided by zero; it now takes one line.
  const int32_t lines = width > 0 ? size.cx / width + 1 : 1;
  rect->bottom = rect->top + GuiGetFontHeight(1) * lines;
}

namespace {

// Runs `draw` with the page's drawing state: transparent background, the window's font, black
// text; the device context's own state comes back after it. Nothing is drawn when the
// background mode cannot be set.
template <typename Draw>
void DrawInBlack(gdi::DC* dc, GuiWindow* w, Draw draw) {
  int previousMode = gdi::SetBkMode(dc, gdi::kTransparent);
  if (!previousMode) return;
  gdi::Font* previousFont = w ? gdi::SelectFont(dc, GuiGetFontHandle(w)) : nullptr;
  gdi::Colour previousColour = gdi::SetTextColor(dc, 0x000000);
  draw();
  gdi::SetTextColor(dc, previousColour);
  // The old font goes back only if a window supplied one above; without a window none was
  // selected.
  if (w) gdi::SelectFont(dc, previousFont);
  gdi::SetBkMode(dc, previousMode);
}

}  // namespace

void DebriefDrawText(void* deviceContext, void* window, DebriefRect* rect, const char* text) {
  if (!rect || !text) return;
  auto* dc = static_cast<gdi::DC*>(deviceContext);
  auto* w = static_cast<GuiWindow*>(window);
  // Without a device context nothing is drawn, but the bottom is still set, so a caller can place
  // what follows.
  if (!dc) {
    DebriefFitTextRect(nullptr, rect, text);
    return;
  }
  DrawInBlack(dc, w, [&] {
    // Fitted in here, after the window's font is selected, so that the text is measured in the
    // font it is drawn with.
    DebriefFitTextRect(dc, rect, text);
    gdi::Rect r{rect->left, rect->top, rect->right, rect->bottom};
    gdi::DrawText(dc, text, -1, &r, gdi::kDtWordBreak | gdi::kDtNoPrefix);
  });
}

// Mended: the statistics' count and credit lines were drawn word-wrapped like the summary, so a
// line a little wider than its column ("By This Pilot: 0.00" beside the planes, "Enemy Artillery
// Destroyed: 0") broke its number onto a line of its own and pushed the rows apart; each stays
// on one line, narrowed into its column.
void DebriefDrawTextLine(void* deviceContext, void* window, DebriefRect* rect, const char* text) {
  if (!rect || !text) return;
  // Set before the device context is checked, so the rows below keep their places even when
  // nothing can be drawn.
  rect->bottom = rect->top + GuiGetFontHeight(1);
  auto* dc = static_cast<gdi::DC*>(deviceContext);
  auto* w = static_cast<GuiWindow*>(window);
  if (!dc) return;
  DrawInBlack(dc, w, [&] {
    GuiRect r{rect->left, rect->top, rect->right, rect->bottom};
    const uint32_t format = gdi::kDtSingleLine | gdi::kDtLeft | gdi::kDtNoPrefix;
    // A font index of 7 or more falls back to font 0.
    if (w) GuiDrawTextLine(dc, w->font < 7 ? w->font : 0, text, -1, &r, format);
    else gdi::DrawText(dc, text, -1, &r, format);
  });
}

int DebriefDrawObjectiveLine(void* deviceContext, void* window, DebriefRect* rect, const char* text) {
  // Works on a copy, so a line that would pass the page limit returns 0 and leaves the caller's
  // rectangle as it was, and a shorter line can still be tried there. After a drawn line both top
  // and bottom stand at its lower edge: from top 100, two lines of 14 leave both at 128. The
  // rectangle must not be null.
  DebriefRect fitted = *rect;
  DebriefFitTextRect(deviceContext, &fitted, text);
  if (fitted.bottom > Debrief.pageLimit) return 0;
  DebriefDrawText(deviceContext, window, &fitted, text);
  rect->top = fitted.bottom;
  rect->bottom = fitted.bottom;
  return 1;
}

void DebriefDrawStats(void* deviceContext, GuiWindow* window) {
  const MissionResultTextsRecord& t = MissionResultTexts;
  const int32_t line = GuiGetFontHeight(1);
  DebriefRect base = TextRect(window);
  const int32_t secondColumn = base.left + 245;
  DisableNextPage();
  DebriefRect r = base;
  DebriefDrawText(deviceContext, window, &r, t.statsTitle[0]);
  int32_t y = r.bottom + line;
  r = DebriefRect{base.left, y, secondColumn, y};
  DebriefDrawTextLine(deviceContext, window, &r, t.planes[0]);
  DebriefRect second{secondColumn, y, base.right, y};
  DebriefDrawTextLine(deviceContext, window, &second, t.planes[1]);
  // The next row starts below the taller of the two columns.
  y = std::max(r.bottom, second.bottom);
  r = DebriefRect{base.left, y, base.right, y};
  DebriefDrawText(deviceContext, window, &r, "(excluding this pilot)");
  y = r.bottom + line;
  r = DebriefRect{base.left, y, base.right, y};
  // The order of the two ground blocks depends on the player's side, and for a side other than 1
  // or 2 neither is drawn. Both use the same rectangle, so the second starts one line below the
  // top the first leaves in it.
  if (MissionPlayerSide == 2) {
    MissionStatsGroundAllied(deviceContext, window, &r);
    r.top += line;
    MissionStatsGroundAxis(deviceContext, window, &r);
  } else if (MissionPlayerSide == 1) {
    MissionStatsGroundAxis(deviceContext, window, &r);
    r.top += line;
    MissionStatsGroundAllied(deviceContext, window, &r);
  }
}

// ---- Screen ------------------------------------------------------------------------------------

void DebriefOpen() { ShellRunGuiScreen(DebriefRootProc); }

int32_t DebriefRootProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b) {
  // Everything but the opening of the session goes on to the window's own procedure, or yields 0
  // when there is none.
  if (message != kGuiSessionOpened) return window && window->ops ? window->ops->proc(window, message, a, b) : 0;
  GuiWindow* root = GuiGetRootWindow();
  if (root) {
    GuiSetBitmapByName(root, "KioskMission.bmp", 0);
    DebriefBuild(root);
  }
  return 0;
}

int32_t DebriefBuild(GuiWindow* root) {
  // Drops the window pointers of an earlier debriefing before new windows are made.
  Debrief = DebriefScreen{};
  GuiRect hr = RectOf(0, 0, 800, 40);
  if (GuiWindow* header = GuiCreateWindow(root, &hr, GuiFramedWindowProc, -1, 0, nullptr, 1))
    GuiSendMessage(header, kGuiSetBitmapName, reinterpret_cast<GuiParam>("HdrDebrief.bmp"), 0);
  GuiRect pr = RectOf(80, 60, 720, 580);
  Debrief.panel = GuiCreateWindow(root, &pr, GuiFramedWindowProc, -1, 0, nullptr, 1);
  if (!Debrief.panel) return 0;
  GuiSendMessage(Debrief.panel, kGuiSetBitmapName, reinterpret_cast<GuiParam>("DialogA.bmp"), 0);
  Debrief.previous = GuiSetHandler(Debrief.panel, DebriefCommandProc);
  // Must hold the earlier handler, since DebriefCommandProc passes on from this slot every message
  // that is not a command.
  GuiSetUserSlot(Debrief.panel, 0, reinterpret_cast<uintptr_t>(Debrief.previous));
  // Both cells stay empty if the panel has no bitmap, and the page then sits in the panel's
  // corner. With a left cell 20 wide and a top cell 18 high, the page runs from 20, 18 to 481,
  // 453.
  GuiRect leftCell{}, topCell{};
  if (Debrief.panel->bitmap) {
    GuiFindBitmapRect(Debrief.panel->bitmap, "LEFT", &leftCell);
    GuiFindBitmapRect(Debrief.panel->bitmap, "TOP", &topCell);
  }
  const int32_t left = leftCell.Width(), top = topCell.Height();
  GuiRect page = RectOf(left, top, left + 461, top + 435);
  Debrief.page = GuiCreateWindow(Debrief.panel, &page, DebriefPageProc, -1, 0, "DISLong.bmp", 1);
  // Buttons to the right of the page, in the panel's coordinates.
  const int32_t R = left + 461, B = top + 435;
  struct ButtonRow {
    int32_t id, top, bottom;
    const char* caption;
    const char* bitmap;
  };
  // Tops and bottoms count up from the page's lower edge: with B at 453, DONE spans 353 to 403.
  const ButtonRow rows[] = {{kDone, B - 100, B - 50, "DONE", "ButBlk.bmp"},
                            {kRefly, B - 170, B - 120, "REFLY MISSION", "ButBlk.bmp"},
                            {kStats, B - 290, B - 240, "STATS", "ButGrn.bmp"},
                            {kSummary, B - 360, B - 310, "SUMMARY", "ButGrn.bmp"},
                            {kNextPage, B - 430, B - 380, "NEXT PAGE", "ButGrn.bmp"}};
  for (const ButtonRow& row : rows) {
    GuiRect r = RectOf(R, row.top, R + 60, row.bottom);
    GuiPushButton* button = GuiCreateBitmapButton(Debrief.panel, &r, row.id, 0x2002, row.caption, row.bitmap);
    if (!button) continue;
    if (row.id == kDone) button->hotKeyScan = 28;
    // Without a stored mission path there is nothing to fly again.
    if (row.id == kRefly && !PreviousMissionPath[0]) GuiSetState(button, kGuiStateDisabled, 1);
    if (row.id == kNextPage) {
      GuiSetState(button, kGuiStateDisabled, 1);
      Debrief.nextPage = button;
    }
  }
  if (Debrief.page) Debrief.pageLimit = Debrief.page->rect.bottom - 48;
  MissionStatsTitle();
  MissionStatsPlanes();
  MissionSummaryText();
  // A mission with objectives opens on the summary, any other on the statistics. Painting clears
  // the value, so each build has to set it anew.
  DebriefPage = MissionHasObjectives ? 1 : 2;
  return 0;
}

int32_t DebriefCommandProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b) {
  auto previous = reinterpret_cast<GuiHandler>(window->user[0]);
  if (message != kGuiCommand) {
    if (previous) return previous(window, message, a, b);
    return window->ops ? window->ops->proc(window, message, a, b) : 0;
  }
  switch (int32_t(a)) {
    case kDone:
      // A campaign mission's result goes into the campaign's status file.
      CampaignDebriefDone(MissionKind, MissionResult);
      MissionResultClear();
      if (PreviousMissionPath[0]) PathDeleteFile(PreviousMissionPath);
      GuiEndSession();
      break;
    case kRefly:
      MissionResultClear();
      MissionRefly();
      break;
    case kSummary:
    case kNextPage:
      // The page is chosen before the repaint is asked for, because a paint that finds 0 draws
      // nothing.
      DebriefPage = 1;
      GuiInvalidateRect(window, nullptr);
      break;
    case kStats:
      DebriefPage = 2;
      GuiInvalidateRect(window, nullptr);
      break;
    default:
      break;
  }
  return 0;
}

int32_t DebriefPageProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b) {
  if (message != kGuiPaint) return GuiFramedWindowProc(window, message, a, b);
  // Leaving here, or below without a device context, keeps DebriefPage set, so a later paint can
  // still draw the page.
  if (!window->bitmap) return 1;
  gdi::DC* dc = GuiGetWindowDC(window, 0);
  if (!dc) return 1;
  if (DebriefPage) {
    // A bitmap with fewer than 8 cells cannot supply a frame and is stretched over the page as one
    // picture.
    if (GuiBitmapCellCount(window->bitmap) >= 8) GuiDrawFrameStyle(window->bitmap, dc, &window->rect, 0, 0);
    else GuiDrawBitmap(window->bitmap, dc, &window->rect, nullptr, kGuiDrawStretch);
    // Taken from the page's current rectangle before the summary is drawn, as its lines are
    // checked against it.
    Debrief.pageLimit = window->rect.bottom - 48;
    if (DebriefPage == 1) DrawSummary(dc, window);
    else if (DebriefPage == 2) DebriefDrawStats(dc, window);
  }
  DebriefPage = 0;
  GuiReleaseWindowDC(dc);
  return 1;
}
