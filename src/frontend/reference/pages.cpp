// The reference viewer's contents list, its page screen (pager, page corner, pictures) and the
// page painter with its five fonts.
#include <algorithm>
#include <cstring>

#include "app/mem.h"
#include "platform/heap.h"
#include "app/res.h"
#include "frontend/reference/reference.h"
#include "gui/guibitmap.h"
#include "gui/guicontrols.h"

namespace {

// A whole file through the resource system; false when it cannot be found or read.
bool LoadWhole(const char* name, std::string* out) {
  uint32_t size = 0;
  void* data = ResLoadFile(name, &size, nullptr, 0);
  if (!data) return false;
  // The text is copied out, so the loaded block can go back to the pool at once.
  out->assign(static_cast<const char*>(data), size);
  PoolFree(data);
  return true;
}

GuiWindow* Framed(GuiWindow* parent, GuiRect r, const char* bitmap) {
  return GuiCreateWindow(parent, &r, GuiFramedWindowProc, -1, 0, bitmap, 1);
}

// Puts the current page's small picture on the page screen, both when the screen is built and when
// the large picture is closed. Pages count from 1 while the records count from 0, hence the range
// check before the index.
void MakeSmallPicture() {
  RefViewerState& v = RefViewer;
  if (!v.pageWindow || v.page < 1 || v.page > v.pageCount) return;
  const RefPageRecord& p = v.pages[v.page - 1];
  GuiWindow* small = Framed(v.pageWindow, {281, 131, 513, 307}, p.pictureName);
  if (small) {
    small->id = kRefPictureSmall;
    v.smallPrevious = RefSubclass(small, RefPictureSmallProc);
  }
}

// Frees the page text and takes the page screen down: the contents show again.
void LeavePages() {
  RefViewerState& v = RefViewer;
  v.pageText.clear();
  v.pageText.shrink_to_fit();
  v.pageLoaded = false;
  v.pageCount = 0;
  v.page = 1;
  GuiWindow* page = v.pageWindow;
  // The pointer is cleared before the destroy, so a handler that runs meanwhile finds no page
  // window instead of a dying one.
  v.pageWindow = nullptr;
  if (page && GuiIsWindowAlive(page)) GuiDestroyWindow(page);
}

// Rebuilds the whole page screen for another page of the same file. Unlike LeavePages it keeps the
// text and the page records, which RefPageScreenBuild and the painter read again.
void TurnPage(int32_t page) {
  RefViewerState& v = RefViewer;
  v.page = page;
  GuiWindow* old = v.pageWindow;
  v.pageWindow = nullptr;
  if (old && GuiIsWindowAlive(old)) GuiDestroyWindow(old);
  RefPageScreenBuild();
}

// The real renderer's sink: a device context and the five page fonts.
class DcSink : public RefTextSink {
 public:
  // The device context and fonts are borrowed: RefPageRender makes the fonts and deletes them
  // after the layout, so the sink must not outlive that call.
  DcSink(gdi::DC* dc, gdi::Font* const fonts[5]) : dc_(dc) { std::copy(fonts, fonts + 5, fonts_); }
  int32_t Width(int font, std::string_view text) override {
    Select(font);
    gdi::Size s{};
    gdi::GetTextExtent(dc_, text.data(), int(text.size()), &s);
    return s.cx;
  }
  int32_t Height(int font) override {
    Select(font);
    gdi::TextMetrics tm;
    gdi::GetTextMetrics(dc_, &tm);
    return tm.height;
  }
  void Draw(int font, int32_t x, int32_t y, std::string_view text) override {
    Select(font);
    gdi::TextOut(dc_, x, y, text.data(), int(text.size()));
  }

 private:
  // Extents and metrics depend on the font selected in the device context, so each measure and
  // each draw selects its own first.
  void Select(int font) { gdi::SelectFont(dc_, fonts_[font]); }
  gdi::DC* dc_;
  gdi::Font* fonts_[5] = {};
};

}  // namespace

// ---- Contents -------------------------------------------------------------------------------------

int RefTocRead(GuiWindow* tw) {
  // Reads the topic's contents file, notes the page file of each entry and, when `tw` is given,
  // lays out the lines as child windows. With a null `tw` only the viewer's state is filled. The
  // result is 0 only for a topic without a contents file; a failed load also gives 1, with
  // contentsLoaded false.
  RefViewerState& v = RefViewer;
  const RefTopicRow& t = RefTopics[v.topic % kRefTopics];
  if (!t.contents) return 0;
  // Entries of the topic shown before must not lend their page files to this one.
  for (int i = 0; i < kRefMaxEntries; ++i) {
    v.pageFiles[i].clear();
    v.hasPageFile[i] = false;
  }
  v.lastEntry = -1;
  if (tw) tw->user[1] = uintptr_t(intptr_t(-1));
  v.contentsLoaded = LoadWhole(t.contents, &v.contentsText);
  if (!v.contentsLoaded) return 1;
  // The unsigned cast keeps accented letters: 0xE9 would be negative as a signed char and turn
  // into a blank.
  for (char& c : v.contentsText)
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  if (tw) tw->user[3] = 1;
  int topic = v.topic;
  int32_t y = topic >= 7 && topic <= 9 ? 125 : 175;
  int32_t sectionLeft = 50, entryLeft = 75;
  int32_t entries = 0;
  for (const RefTocLine& line : RefTocParse(v.contentsText)) {
    if (line.section) {
      // The ground forces use two columns: section 0 stays on the left, and a later section starts
      // again at the top of the right one.
      if (topic == kRefTopicGroundForces && line.number > 0) {
        y = 125;
        sectionLeft = 350;
        entryLeft = 375;
      }
      int32_t h = GuiGetFontHeight(4);
      GuiRect r{sectionLeft, y, sectionLeft + 300, y + h};
      if (tw) RefTextWindowCreate(tw, &r, line.text.c_str(), line.number, kGuiStyleSingleLine);
      y += h;
      continue;
    }
    int32_t lh = GuiGetLineHeight();
    GuiRect r{entryLeft, y, entryLeft + 300, y + lh};
    if (tw) {
      GuiWindow* e = GuiCreateWindow(tw, &r, nullptr, line.number, 0x1202, nullptr, 2);
      if (e) GuiSetText(e, line.text.c_str());
    }
    if (line.hasFile) {
      // RefTocParse leaves out entries from kRefMaxEntries on, so the number fits both tables.
      v.pageFiles[line.number] = line.file;
      v.hasPageFile[line.number] = true;
    }
    y += lh;
    ++entries;
  }
  // Entry numbers start at 0, so 12 entries give 11 and an empty contents gives -1. The Next
  // button is bounded by this value.
  v.lastEntry = entries - 1;
  if (tw) tw->user[1] = uintptr_t(intptr_t(v.lastEntry));
  return 1;
}

// Makes a text window in font 4 and works out the edges left at 0. A single-line text 120 wide at
// {50, 175, 0, 0}, with a font height of 20, gets {50, 175, 170, 195}. Other text is measured
// against the given width, and its line count sets the height.
GuiWindow* RefTextWindowCreate(GuiWindow* parent, const GuiRect* rect, const char* text, int32_t id, uint32_t style) {
  if (!rect) return nullptr;
  GuiRect r = *rect;
  int32_t w = r.right ? r.right - r.left : 0;
  const char* shown = text && *text ? text : " ";
  int32_t lines = 1, widest = 0;
  if (style & kGuiStyleSingleLine) widest = GuiGetTextWidth(4, shown);
  else GuiMeasureText(4, shown, w, &lines, &widest);
  if (r.bottom == 0) r.bottom = r.top + GuiGetFontHeight(4) * lines;
  if (r.right == 0) r.right = r.left + widest;
  GuiWindow* window = GuiCreateWindow(parent, &r, RefTextWindowProc, id, style | kGuiStyleShaped, nullptr, 1);
  if (!window) return nullptr;
  GuiSetFont(window, 4);
  GuiSetText(window, shown);
  const uint32_t colours[5] = {0x000000, 0xFFFFFF, 0x808080, 0x000000, 0x000000};
  GuiSetColors(window, colours);
  return window;
}

int32_t RefTextWindowProc(GuiWindow* w, uint32_t message, GuiParam, GuiParam) {
  switch (message) {
    case kGuiPaint: {
      if (!w->text) return 0;
      gdi::DC* dc = GuiGetWindowDC(w, 0);
      if (!dc) return 0;
      // A page's text keeps its text colour under the pointer.
      uint32_t format = (w->style & kGuiStyleSingleLine) ? gdi::kDtSingleLine | gdi::kDtVCenter : gdi::kDtWordBreak;
      GuiDrawWindowTextIn(w, dc, &w->rect, format, w->colours[kGuiColourText]);
      GuiReleaseWindowDC(dc);
      return 0;
    }
    case kGuiTextChanged:
    case kGuiFontChanged:
    case kGuiColoursChanged:
      GuiInvalidateRect(w, nullptr);
      return 0;
    default:
      return 0;
  }
}

// ---- Page files -----------------------------------------------------------------------------------

int RefPageFileRead(const char* name) {
  // Gives -1 for no name, 0 for "none" with the state untouched, and otherwise 1, even when the
  // load fails; pageLoaded tells the two apart.
  RefViewerState& v = RefViewer;
  if (!name) return -1;
  if (std::strcmp(name, "none") == 0) return 0;
  v.pageCount = 0;
  v.page = 1;
  v.pageLoaded = LoadWhole(name, &v.pageText);
  if (!v.pageLoaded) {
    v.pageText.clear();
    return 1;
  }
  // Each character is replaced by one blank, so offsets hold. "end\r\nnext" becomes "end \nnext",
  // and RefLayoutPage, which splits at blanks, then finds a word that begins with the line end.
  for (char& c : v.pageText)
    if (c == '\r' || c == '\t') c = ' ';
  v.pageCount = RefPageParse(v.pageText, v.pages);
  return 1;
}

int RefPageScreenBuild() {
  RefViewerState& v = RefViewer;
  if (!v.root) return 0;
  const RefTopicRow& t = RefTopics[v.topic % kRefTopics];
  GuiRect whole{0, 0, 800, 600};
  GuiWindow* page = GuiCreateWindow(v.root, &whole, RefPagePaintProc, -1, 0, nullptr, 1);
  // Set before the pictures are made, because MakeSmallPicture takes its parent from here.
  v.pageWindow = page;
  if (!page) return 0;
  GuiSendMessage(page, kGuiSetBitmapName, reinterpret_cast<GuiParam>("InfoBack.bmp"), 0);
  Framed(page, {0, 0, 800, 100}, t.headerPicture);
  GuiWindow* bar = Framed(page, {0, 558, 800, 600}, "ButBar01.BMP");
  if (bar) {
    v.pageBarPrevious = RefSubclass(bar, RefPageBarProc);
    bool aces = v.topic == kRefTopicAces;
    const char* labels[] = {"Contents", "Next", "Previous", "Video"};
    RefButtonRow(bar, aces ? 4 : 3, labels);
    // Only the aces topic has the Video button, and it is greyed for entries without a pilot
    // movie.
    if (aces && !RefPilotMovie(v.entry) && v.buttons[3]) GuiSetState(v.buttons[3], kGuiStateDisabled, 1);
    if ((v.entry == 0 || (v.topic == kRefTopicWelcome && v.entry == 1)) && v.buttons[2])
      GuiSetState(v.buttons[2], kGuiStateDisabled, 1);
    // Mended: Next was bounded by the topic window's user word 1, which opening the options over
    // the contents sets to 1; the bound is the last entry the contents reader counted.
    if (v.entry >= v.lastEntry && v.buttons[1]) GuiSetState(v.buttons[1], kGuiStateDisabled, 1);
  }
  if (v.page >= 1 && v.page <= v.pageCount) {
    const RefPageRecord& p = v.pages[v.page - 1];
    // A picture-only page gets one large frame that is not subclassed, so a click does not swap it
    // as it does the small picture.
    if (p.hasPicture && p.pictureOnly) {
      if (GuiWindow* only = Framed(page, {42, 124, 758, 534}, p.pictureName)) only->id = kRefPictureOnly;
    } else if (p.hasPicture) {
      MakeSmallPicture();
    }
  }
  if (v.pageCount >= 2) {
    const char* look = v.page == 1 ? "TurnerFirst.BMP" : v.page == v.pageCount ? "TurnerLast.BMP" : "TurnerStatic.BMP";
    // On the 800 by 600 page this is a 24 by 24 square from (766, 534) to (790, 558), resting on
    // the button bar.
    GuiRect r{page->rect.right - 34, page->rect.bottom - 66, page->rect.right - 10, page->rect.bottom - 42};
    if (GuiWindow* corner = Framed(page, r, look)) {
      corner->id = kRefPageCorner;
      v.cornerPrevious = RefSubclass(corner, RefPageCornerProc);
    }
  }
  return 1;
}

// Handles the bar's commands in label order: 0 Contents, 1 Next, 2 Previous, 3 Video. LeavePages
// destroys the page window that holds this bar, so those cases return at once and do not pass `w`
// on.
int32_t RefPageBarProc(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  RefViewerState& v = RefViewer;
  if (message != kGuiCommand) return RefPassOn(w, message, a, b);
  GuiWindow* tw = v.topicWindow;
  switch (int32_t(intptr_t(a))) {
    case 0:
      LeavePages();
      return 0;
    case 1:
      if (v.entry >= v.lastEntry) break;
      LeavePages();
      v.entry += 1;
      // The pages are closed and the entry number is already changed when the topic window gets it
      // as a command.
      if (tw && GuiIsWindowAlive(tw)) GuiSendMessage(tw, kGuiCommand, GuiParam(intptr_t(v.entry)), 0);
      return 0;
    case 2:
      if (v.entry <= 0) break;
      LeavePages();
      v.entry -= 1;
      if (tw && GuiIsWindowAlive(tw)) GuiSendMessage(tw, kGuiCommand, GuiParam(intptr_t(v.entry)), 0);
      return 0;
    case 3:
      RefPlayMovie(RefPilotMovie(v.entry));
      break;
    default:
      break;
  }
  return RefPassOn(w, message, a, b);
}

int32_t RefPageCornerProc(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  RefViewerState& v = RefViewer;
  if (message == kGuiLeftDown) {
    int32_t x = int32_t(uint32_t(a)), y = int32_t(uint32_t(b));
    int32_t width = w->rect.Width(), height = w->rect.Height();
    // True on or below the diagonal from bottom left to top right, which turns forward; above it
    // turns back. In a 24 by 24 corner, (20, 10) gives 240 >= 96, forward, and (5, 10) gives 240
    // >= 456, back. The products are 64-bit so they cannot overflow.
    bool below = width > 0 && int64_t(y) * width >= int64_t(height) * width - int64_t(x) * height;
    if (below && v.page < v.pageCount) {
      TurnPage(v.page + 1);
      return 0;
    }
    if (!below && v.page > 1) {
      TurnPage(v.page - 1);
      return 0;
    }
  }
  return RefPassOn(w, message, a, b);
}

// A click swaps the small picture for the large one, whose name has "b." for the first "s.", as in
// "P38s.bmp" to "P38b.bmp". The frame fills the space between header and button bar.
int32_t RefPictureSmallProc(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  RefViewerState& v = RefViewer;
  if (message != kGuiLeftDown || !v.pageWindow || v.page < 1 || v.page > v.pageCount) return RefPassOn(w, message, a, b);
  GuiWindow* page = v.pageWindow;
  // Made from the record's name of at most 31 characters: no longer than the bitmap's name field
  // (Mended: the name was built in a buffer of its own without a bound).
  std::string large = RefLargePictureName(v.pages[v.page - 1].pictureName);
  GuiDestroyWindow(w);
  if (GuiWindow* big = Framed(page, {0, 100, 800, 558}, large.c_str())) {
    big->id = kRefPictureLarge;
    v.largePrevious = RefSubclass(big, RefPictureLargeProc);
  }
  return 0;
}

int32_t RefPictureLargeProc(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  if (message != kGuiLeftDown) return RefPassOn(w, message, a, b);
  // `w` must not be used after this; MakeSmallPicture works from the viewer's state alone.
  GuiDestroyWindow(w);
  MakeSmallPicture();
  return 0;
}

// ---- Painting -------------------------------------------------------------------------------------

int32_t RefPagePaintProc(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  if (message != kGuiPaint || !w->bitmap) return GuiFramedWindowProc(w, message, a, b);
  gdi::DC* dc = GuiGetWindowDC(w, 0);
  if (!dc) return 0;
  // A bitmap with fewer than 8 cells is stretched over the page as a whole; others are drawn as a
  // frame from nine named cells. The text comes afterwards, so it lies on top.
  if (GuiBitmapCellCount(w->bitmap) < 8) {
    GuiDrawBitmap(w->bitmap, dc, &w->rect, nullptr, kGuiDrawStretch);
  } else {
    const char* const* n = GuiFrameCellNames[0];
    GuiDrawBitmapFrame(w->bitmap, dc, &w->rect, n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8], 0);
  }
  RefPageRender(dc, w);
  GuiReleaseWindowDC(dc);
  return 0;
}

// Makes all five fonts or none. The rows must keep the order of the kRefFont numbers, since the
// sink uses those as indexes. After a failure the fonts already made are deleted and the array
// holds nulls, so the caller deletes only on 1.
int RefFontsCreate(gdi::Font* fonts[5]) {
  static const struct {
    const char* face;
    int32_t height, weight;
    uint32_t italic;
  } kFonts[5] = {{"Abadi MT Condensed", -16, 400, 0},
                 {"Abadi MT Condensed", -16, 900, 0},
                 {"Abadi MT Condensed Italic", -16, 400, 1},
                 {"Abadi MT Condensed Italic", -16, 900, 1},
                 {"Abadi MT Condensed", -13, 400, 0}};
  gdi::SetFaceFile("Abadi MT Condensed Italic", "AbadiItBM.TTF");
  bool all = true;
  for (int i = 0; i < 5; ++i) {
    fonts[i] = gdi::CreateFont(kFonts[i].height, 0, 0, 0, kFonts[i].weight, kFonts[i].italic, 0, 0, 1, 0, 0, 2, 0,
                               kFonts[i].face);
    all = all && fonts[i];
  }
  if (all) return 1;
  for (int i = 0; i < 5; ++i) {
    if (fonts[i]) gdi::DeleteFont(fonts[i]);
    fonts[i] = nullptr;
  }
  return 0;
}

void RefPageRender(gdi::DC* dc, GuiWindow* pageWindow) {
  RefViewerState& v = RefViewer;
  (void)pageWindow;
  if (!dc || !v.pageLoaded || v.page < 1 || v.page > v.pageCount) return;
  gdi::Font* fonts[5] = {};
  if (!RefFontsCreate(fonts)) return;
  gdi::Font* before = gdi::SelectFont(dc, fonts[0]);
  int mode = gdi::SetBkMode(dc, gdi::kTransparent);
  gdi::Colour colour = gdi::SetTextColor(dc, 0x000000);
  const RefPageRecord& p = v.pages[v.page - 1];
  std::string_view text(v.pageText);
  // The view runs to the end of the file, not of the page; RefLayoutPage stops at the next "[page"
  // itself. The check matters because substr throws for a start past the end.
  text = p.textStart <= text.size() ? text.substr(p.textStart) : std::string_view();
  DcSink sink(dc, fonts);
  RefLayoutPage(text, p, v.page == v.pageCount, sink);
  gdi::SetTextColor(dc, colour);
  if (mode) gdi::SetBkMode(dc, mode);
  // The old font goes back in first, so that none of the five is still selected when it is
  // deleted.
  gdi::SelectFont(dc, before);
  for (gdi::Font* f : fonts) gdi::DeleteFont(f);
}
