// The aircraft reference viewer: twelve topics, each a GUI screen with its picture, header,
// contents (from the topic's ".toc" file) and button bar; an entry's page file is shown page by
// page in up to three columns of text with bold and italic runs, a picture and its caption.
// From an aircraft topic the player flies its test flight; several topics play a movie.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gui/gui.h"

// ---- The topic tables ---------------------------------------------------------------------------

constexpr int kRefTopics = 12;
constexpr int kRefTopicAces = 11, kRefTopicWelcome = 10, kRefTopicGroundForces = 9;
struct RefTopicRow {
  const char* subject;
  const char* contents;        // ".toc" file
  const char* contentsPicture;
  const char* headerPicture;
  const char* movie;       // null: none
  const char* testFlight;  // null: none
};
extern const RefTopicRow RefTopics[kRefTopics];
// The aces topic's pilot movie of a contents entry (null: none).
const char* RefPilotMovie(int32_t entry);

// ---- Contents and page files --------------------------------------------------------------------

constexpr int kRefMaxEntries = 30;
constexpr int kRefMaxPages = 20;
constexpr size_t kRefPictureNameMax = 31;

// What a ".toc" holds, in file order.
struct RefTocLine {
  bool section = false;  // a section title, else an entry
  int32_t number = 0;    // section or entry number, each from 0
  std::string text;      // the title (upper-cased) or the entry text
  bool hasFile = false;  // an entry with a "[file]"
  std::string file;
};
// Parses a contents text (control characters count as blanks). Entries past the table's 30
// are left out.
std::vector<RefTocLine> RefTocParse(std::string_view text);

struct RefPageRecord {
  uint32_t hasPicture = 0;
  char pictureName[kRefPictureNameMax + 1] = {};
  size_t textStart = 0;  // offset into the page text: the end of the "[page]" line
  uint32_t longestLine = 0;
  uint32_t textLength = 0;
  uint32_t pictureOnly = 0;
  uint32_t pageNumber = 0;
};
// Cuts a page text (CR and TAB already blanks) into pages; answers the page count (at most 20;
// later pages are left out).
int32_t RefPageParse(std::string_view text, RefPageRecord pages[kRefMaxPages]);
// The large picture's name of a small one: the "s" of its first "s." becomes "b"; a name
// without "s." is the small picture's own.
std::string RefLargePictureName(const char* small);

// ---- The renderer -------------------------------------------------------------------------------

enum RefFont : int { kRefFontNormal = 0, kRefFontBold, kRefFontItalic, kRefFontBoldItalic, kRefFontSmall };
// What the renderer draws with: the real one holds a device context and the five fonts; the
// tests record each run.
class RefTextSink {
 public:
  virtual ~RefTextSink() = default;
  virtual int32_t Width(int font, std::string_view text) = 0;
  virtual int32_t Height(int font) = 0;  // line height: text height and external leading
  virtual void Draw(int font, int32_t x, int32_t y, std::string_view text) = 0;
};
// Lays out one page: `text` runs from the page's text start to the end of the page text.
void RefLayoutPage(std::string_view text, const RefPageRecord& page, bool lastPage, RefTextSink& sink);

// ---- The viewer's state, one home -----------------------------------------------------------------

struct RefViewerState {
  uint8_t topic = 0;
  GuiWindow* root = nullptr;
  GuiWindow* topicWindow = nullptr;
  std::string contentsText;  // held from the contents reader until Back or the session's end
  bool contentsLoaded = false;
  std::string pageFiles[kRefMaxEntries];
  bool hasPageFile[kRefMaxEntries] = {};
  int32_t entry = 0;
  int32_t lastEntry = -1;  // the contents' last entry (-1 for none)
  GuiWindow* buttons[4] = {};
  GuiHandler topicPrevious = nullptr, barPrevious = nullptr;
  // Pages.
  std::string pageText;
  bool pageLoaded = false;
  int32_t pageCount = 0, page = 1;
  RefPageRecord pages[kRefMaxPages];
  GuiWindow* pageWindow = nullptr;
  GuiHandler pageBarPrevious = nullptr, cornerPrevious = nullptr, smallPrevious = nullptr, largePrevious = nullptr;
  std::string caption;
  bool captionSet = false;
};
extern RefViewerState RefViewer;
extern int32_t RefTestFlightFlag;

// ---- Screens and launchers ----------------------------------------------------------------------

void RefViewerOpen(int topic);
int32_t RefViewerRootProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
// Builds the topic screen on the root (the data kit's driver calls it on its own session).
int RefTopicScreenBuild(GuiWindow* root);
int32_t RefTopicWindowProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
int32_t RefTopicBarProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
// A row of buttons on the bar, right to left in label order (a null label is a gap).
int RefButtonRow(GuiWindow* bar, int count, const char* const labels[]);
int32_t RefButtonProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
void FlyNowStart();
void RefPlayMovie(const char* name);
// Frees what the viewer holds (the contents and page texts); its session's end calls it.
void RefViewerRelease();
// Forgets the session's windows (the root, topic and page windows, the button slots).
void RefViewerForgetWindows();

// Installs a handler in front of a window's own, the replaced one kept in user word 0; passes a
// message on to the replaced handler (or the class's).
GuiHandler RefSubclass(GuiWindow* window, GuiHandler handler);
int32_t RefPassOn(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);

int RefTocRead(GuiWindow* topicWindow);
int RefPageFileRead(const char* name);
int RefPageScreenBuild();
int32_t RefPagePaintProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
int32_t RefPageBarProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
int32_t RefPageCornerProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
int32_t RefPictureSmallProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
int32_t RefPictureLargeProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
void RefPageRender(gdi::DC* dc, GuiWindow* pageWindow);
// The five page fonts into `fonts` (in RefFont order): 1 when all were made, else 0 and none.
int RefFontsCreate(gdi::Font* fonts[5]);
GuiWindow* RefTextWindowCreate(GuiWindow* parent, const GuiRect* rect, const char* text, int32_t id, uint32_t style);
int32_t RefTextWindowProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);

// Window ids of the page screen.
enum : int32_t { kRefPageCorner = 900, kRefPictureSmall = 901, kRefPictureLarge = 902, kRefPictureOnly = 903 };
