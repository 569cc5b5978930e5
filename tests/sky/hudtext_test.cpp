// The in-flight text overlay on the recording back-end, with the data kit's glyph sheets as its
// fonts: what each element draws is read back as texts (decoded from the glyphs' texture
// rectangles), positions and colours.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/clock.h"
#include "app/config.h"
#include "app/mem.h"
#include "datakit/lib/textures.h"
#include "gx/gxtex.h"
#include "gx/recording_backend.h"
#include "sky/cockpit.h"
#include "sky/hudtext.h"
#include "views/viewstate.h"

namespace {

// The host's file reader: the data kit's glyph sheets by their names, nothing else.
bool ServeFonts = true;
void* ReadFontSheet(size_t* bytes, const char* name) {
  *bytes = 0;
  if (!ServeFonts) return nullptr;
  for (const datakit::FontSpec& f : datakit::FontSpecs()) {
    if (std::string(f.name) + ".bmp" != name) continue;
    std::vector<uint8_t> file = datakit::EncodeBmp8(datakit::MakeFontSheet(256, f.scale, f.scale == 1 ? 256 : 128));
    void* copy = std::malloc(file.size());
    std::memcpy(copy, file.data(), file.size());
    *bytes = file.size();
    return copy;
  }
  return nullptr;
}

// One text as it was drawn: the characters, the print position and the colour.
struct Drawn {
  std::string text;
  int x, y;
  uint32_t colour;
};

class HudTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(MemInit(), 1);
    PoolSimLiteUsage = PoolCreate(PoolFlagSerialize);
    ConfigSetDefaults();
    clock_ = SimClock;
    SimClock = SimClockRecord{};
    SimClock.timeScale = 1;
    SimClock.scaledStep = 0.1f;
    SimClock.simTime = 100;
    ServeFonts = true;
  }
  void TearDown() override {
    HudTextDestroy();
    if (open_) CloseRecordingContext(&context_);
    PoolDestroy(PoolSimLiteUsage);
    PoolSimLiteUsage = nullptr;
    MemShutdown();
    SimClock = clock_;
    ConfigSetDefaults();
    for (int& s : PopupGaugeSlots) s = 0;
    PopupOpen = 0;
    PopupCorner = 0;
    ServeFonts = true;
  }
  // The screen, then the overlay made on it.
  HudTextOverlay* Make(int width = 640, int height = 480) {
    if (open_) CloseRecordingContext(&context_);
    OpenRecordingContext(&context_, width, height);
    open_ = true;
    context_.host.readFile = ReadFontSheet;
    HudTextDestroy();
    HudTextCreate();
    Recording.Reset();
    return HudText;
  }
  // The texts drawn since the last reset, decoded with the font of the slot. A print of more
  // than eight characters is drawn in batches of eight, put together again here.
  static std::vector<Drawn> Texts(int slot) {
    const GXFont& f = HudText->fonts[slot];
    std::vector<Drawn> out;
    size_t lastQuads = 0;
    for (const RecordedDraw& d : Recording.draws) {
      if (d.slot != "DrawTriangles" || d.vertices.size() % 6 != 0) continue;
      std::string text;
      float left = 1e9f, bottom = -1e9f;
      for (size_t q = 0; q < d.vertices.size(); q += 6) {
        float x0 = 1e9f, y0 = 1e9f, u = 0, v = 0;
        for (size_t k = q; k < q + 6; k++) {
          const GXScreenVertex& p = d.vertices[k];
          if (p.x <= x0 && p.y <= y0) x0 = p.x, y0 = p.y, u = p.u, v = p.v;
          bottom = std::max(bottom, p.y);
        }
        left = std::min(left, x0);
        char c = '?';
        for (int code = 0; code < 256; code++)
          if (f.glyphs[code].left == u && f.glyphs[code].top == v) {
            c = static_cast<char>(code);
            break;
          }
        text += c;
      }
      Drawn t{text, static_cast<int>(left), static_cast<int>(bottom), d.vertices[0].colour0};
      if (lastQuads == 8 && !out.empty() && out.back().colour == t.colour && out.back().y == t.y)
        out.back().text += text;
      else
        out.push_back(t);
      lastQuads = d.vertices.size() / 6;
    }
    return out;
  }
  // The texts of one colour.
  static std::vector<Drawn> InColour(const std::vector<Drawn>& all, uint32_t colour) {
    std::vector<Drawn> out;
    for (const Drawn& d : all)
      if (d.colour == colour) out.push_back(d);
    return out;
  }
  static int RowY(const HudTextOverlay* o, int row) {
    int x, y;
    HudTextLogRowPosition(o, row, &x, &y);
    return y;
  }

  GXC context_{};
  bool open_ = false;
  SimClockRecord clock_;
};

constexpr uint32_t kWhite = 0xFFFFFFFFu, kShadow = 0xFF000000u, kStatus = 0xFFF5DA40u, kGreen = 0xFF00AF00u;

TEST_F(HudTextTest, PositionedTextsTakeAHundredCharactersAndFortyAFrame) {
  HudTextOverlay* o = Make();
  std::string hundred(100, 'a'), longer(101, 'b');
  HudTextPrintAt(o, hundred.c_str(), 10, 100, kWhite);
  HudTextPrintAt(o, longer.c_str(), 10, 120, kWhite);
  EXPECT_EQ(o->positionedCount, 1);
  for (int i = 1; i < 40; i++) HudTextPrintAt(o, "x", 10 + i, 200, kWhite);
  HudTextPrintAt(o, "forty-first", 10, 300, kWhite);
  EXPECT_EQ(o->positionedCount, 40);
  HudTextDraw(o);
  std::vector<Drawn> white = InColour(Texts(o->fontSlot), kWhite);
  ASSERT_EQ(white.size(), 40u);
  EXPECT_EQ(white[0].text, hundred);
  EXPECT_EQ(white[0].x, 10);
  EXPECT_EQ(white[0].y, 100);
  // Each ringed by its dark outline: one pixel each way and the corner down and right.
  std::vector<Drawn> ring = InColour(Texts(o->fontSlot), kShadow);
  ASSERT_EQ(ring.size(), 200u);
  std::set<std::pair<int, int>> offsets;
  for (const Drawn& d : ring)
    if (d.text == hundred) offsets.insert({d.x - 10, d.y - 100});
  EXPECT_EQ(offsets, (std::set<std::pair<int, int>>{{1, 1}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}}));
  EXPECT_EQ(o->positionedCount, 0);
  for (int i = 0; i < 40; i++) EXPECT_EQ(o->positionedText[i][0], 0) << i;
  // The slots are free again: the next frame takes forty more.
  HudTextPrintAt(o, "again", 5, 50, kWhite);
  EXPECT_EQ(o->positionedCount, 1);
  // Without the shadow setting, only the texts.
  ConfigValues.textShadow = 0;
  Recording.Reset();
  HudTextDraw(o);
  EXPECT_EQ(InColour(Texts(o->fontSlot), kShadow).size(), 0u);
  EXPECT_EQ(InColour(Texts(o->fontSlot), kWhite).size(), 1u);
}

TEST_F(HudTextTest, StatusOfThirtyNineCharactersIsShownAndOfFortyBlanked) {
  struct Case {
    int length;
    bool shown;
  } cases[] = {{39, true}, {40, false}, {3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    HudTextOverlay* o = Make();
    HudTextSetStatus(o, "previous", 2);
    std::string text(static_cast<size_t>(c.length), 'S');
    HudTextSetStatus(o, text.c_str(), 3);
    HudTextDraw(o);
    std::vector<Drawn> status = InColour(Texts(o->fontSlot), kStatus);
    if (!c.shown) {
      EXPECT_STREQ(o->status, " ");
      EXPECT_EQ(o->statusLeft, 0);
      EXPECT_TRUE(status.empty());
      continue;
    }
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0].text, text);
    int width = static_cast<int>(GXTextWidth(&o->fonts[o->fontSlot], text.c_str()));
    EXPECT_EQ(status[0].x, 320 - width / 2);  // centred
    EXPECT_EQ(status[0].y, 475);              // just above the bottom edge
    EXPECT_NEAR(o->statusLeft, 2.9f, 1e-5f);
  }
}

TEST_F(HudTextTest, StatusRunsOutWithTheScaledStep) {
  HudTextOverlay* o = Make();
  HudTextSetStatus(o, "Autopilot On", 0.25f);
  for (int frame = 0; frame < 3; frame++) {
    Recording.Reset();
    HudTextDraw(o);
    size_t shown = InColour(Texts(o->fontSlot), kStatus).size();
    EXPECT_EQ(shown, frame < 2 ? 1u : 0u) << frame;  // 0.15 and 0.05 left, then none
  }
  EXPECT_EQ(o->statusLeft, 0);
  // A paused game draws but the status line stands still.
  HudTextSetStatus(o, "Simulation Paused", 1);
  SimClock.scaledStep = 0;
  for (int i = 0; i < 5; i++) HudTextDraw(o);
  EXPECT_EQ(o->statusLeft, 1);
}

TEST_F(HudTextTest, HiddenTextsAccumulateAndAppearAtTheNextVisibleDraw) {
  HudTextOverlay* o = Make();
  HudTextSetStatus(o, "Track View", 3);
  HudTextHide(o);
  EXPECT_EQ(o->hidden, 1u);
  for (int frame = 0; frame < 3; frame++) {
    HudTextPrintAt(o, "readout", 10, 10 + 20 * frame, kWhite);
    HudTextDraw(o);
  }
  EXPECT_TRUE(Texts(o->fontSlot).empty());
  EXPECT_EQ(o->positionedCount, 3);
  EXPECT_EQ(o->statusLeft, 3);  // the status line does not time out while hidden
  HudTextShow(o);               // draws at once
  EXPECT_EQ(o->hidden, 0u);
  EXPECT_EQ(InColour(Texts(o->fontSlot), kWhite).size(), 3u);
  EXPECT_EQ(InColour(Texts(o->fontSlot), kStatus).size(), 1u);
  EXPECT_EQ(o->positionedCount, 0);
}

TEST_F(HudTextTest, RingOfEightShowsFourRowsNewestLowest) {
  ConfigValues.numScrollLines = 4;
  HudTextOverlay* o = Make();
  ASSERT_EQ(o->logCapacity, 8);
  for (int i = 0; i < 10; i++) {
    std::string line = "line " + std::to_string(i);
    HudTextAddLogLine(o, line.c_str(), kGreen);
  }
  EXPECT_EQ(o->logHead, 2);  // two past the end: the oldest two were overwritten
  EXPECT_STREQ(o->logText, "line 8");
  HudTextDraw(o);
  std::vector<Drawn> lines = InColour(Texts(o->fontSlot), kGreen);
  ASSERT_EQ(lines.size(), 4u);
  for (int row = 0; row < 4; row++) {
    EXPECT_EQ(lines[row].text, "line " + std::to_string(9 - row));
    EXPECT_EQ(lines[row].x, 10);
    EXPECT_EQ(lines[row].y, RowY(o, row));
  }
  EXPECT_EQ(RowY(o, 0), static_cast<int>(480 - (o->fontHeight + 20)));
  EXPECT_GT(RowY(o, 0), RowY(o, 1));
  // Entries expire NumSecondsDisplayText (7 s) after they were added.
  SimClock.simTime += 7.5f;
  Recording.Reset();
  HudTextDraw(o);
  EXPECT_TRUE(InColour(Texts(o->fontSlot), kGreen).empty());
  EXPECT_EQ(Recording.Count("BeginFrame"), 0);  // nothing to draw: no frame
}

TEST_F(HudTextTest, WideEntriesSplitAtTheLastBlankOrAfterTheFirstCharacter) {
  ConfigValues.numScrollLines = 4;
  HudTextOverlay* o = Make();
  // 640 wide, no pop-ups: 630 pixels; the kit's glyphs are 6 pixels: 105 characters fit.
  ASSERT_EQ(GXCharWidth(&o->fonts[o->fontSlot], 'a'), 6.0f);
  struct Case {
    std::string text, upper, lower;
  } cases[] = {
      // 92 characters: the 86th passes the width; the last blank before it is the 82nd.
      {std::string(60, 'a') + " " + std::string(20, 'b') + " " + std::string(10, 'c'),
       std::string(60, 'a') + " " + std::string(20, 'b') + " ", std::string(10, 'c')},
      {std::string(86, 'z'), "", ""},  // no blank
  };
  PopupGaugeSlots[0] = 3;  // slot 1 alone: 120 pixels more on the left, 510 left: 85 characters
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    HudTextOverlay* p = Make();
    HudTextAddLogLine(p, c.text.c_str(), kGreen);
    HudTextDraw(p);
    std::vector<Drawn> lines = InColour(Texts(p->fontSlot), kGreen);
    if (c.upper.empty()) {
      // 86 characters do not fit in 85: split after the first character.
      ASSERT_EQ(lines.size(), 2u);
      EXPECT_EQ(lines[0].text, "z");
      EXPECT_EQ(lines[0].y, RowY(p, 1));
      EXPECT_EQ(lines[1].text, std::string(85, 'z'));
      EXPECT_EQ(lines[1].y, RowY(p, 0));
      EXPECT_EQ(lines[1].x, 10 + 120);
      continue;
    }
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, c.upper);  // the blank stays with the upper part
    EXPECT_EQ(lines[0].y, RowY(p, 1));
    EXPECT_EQ(lines[1].text, c.lower);
    EXPECT_EQ(lines[1].y, RowY(p, 0));
  }
  // A wrapped entry takes two rows of the four: three entries fill rows 0..3, the last one
  // drawn may take the row beyond.
  HudTextOverlay* q = Make();
  std::string wide = std::string(50, 'w') + " " + std::string(50, 'w');
  for (const char* t : {"oldest", "older", "old"}) HudTextAddLogLine(q, t, kGreen);
  HudTextAddLogLine(q, wide.c_str(), kGreen);
  HudTextAddLogLine(q, wide.c_str(), kGreen);
  HudTextDraw(q);
  std::vector<Drawn> lines = InColour(Texts(q->fontSlot), kGreen);
  ASSERT_EQ(lines.size(), 4u);  // two wrapped entries use all four rows
  EXPECT_EQ(lines[3].y, RowY(q, 2));
  EXPECT_EQ(lines[2].y, RowY(q, 3));
  // Three short entries below a wrapped one: it is drawn on rows 3 and 4.
  HudTextOverlay* r = Make();
  HudTextAddLogLine(r, wide.c_str(), kGreen);
  for (const char* t : {"one", "two", "three"}) HudTextAddLogLine(r, t, kGreen);
  HudTextDraw(r);
  lines = InColour(Texts(r->fontSlot), kGreen);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[3].y, RowY(r, 4));
  EXPECT_EQ(lines[4].y, RowY(r, 3));
}

TEST_F(HudTextTest, PopupsMoveTheLogRightOrUp) {
  struct Case {
    int slots[3];
    int width;
    int dx, dy;
  } cases[] = {
      {{0, 0, 0}, 640, 0, 0},          {{2, 0, 0}, 640, 120, 0},       {{2, 3, 0}, 640, 0, -95},
      {{0, 0, 4}, 800, 0, -124},       {{1, 0, 0}, 1024, 192, 0},      {{1, 2, 3}, 1024, 0, -167},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    for (int& s : PopupGaugeSlots) s = 0;
    HudTextOverlay* o = Make(c.width, c.width * 3 / 4);
    int x0, y0;
    HudTextLogRowPosition(o, 0, &x0, &y0);
    for (int k = 0; k < 3; k++) PopupGaugeSlots[k] = c.slots[k];
    int x, y;
    HudTextLogRowPosition(o, 0, &x, &y);
    EXPECT_EQ(x - x0, c.dx);
    EXPECT_EQ(y - y0, c.dy);
  }
}

TEST_F(HudTextTest, FontSlotsByWidthAndFontSize) {
  struct Case {
    int width;
    int slots[3];  // FontSize 0, 1, 2
  } cases[] = {{640, {0, 1, 3}}, {795, {0, 1, 3}}, {800, {1, 3, 4}}, {1020, {1, 3, 4}}, {1024, {3, 4, 5}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    for (int size = 0; size < 3; size++) {
      ConfigValues.fontSize = size;
      HudTextOverlay* o = Make(c.width, c.width * 3 / 4);
      EXPECT_EQ(o->fontSlot, c.slots[size]) << size;
      EXPECT_EQ(o->fontHeight, GXFontHeight(&o->fonts[o->fontSlot]));
      EXPECT_FLOAT_EQ(o->rowGap, 0.2f * o->fontHeight);
    }
  }
  // The default FontSize 1: "Abadi12", "lucidaj10", "lucidaj12".
  ConfigValues.fontSize = 1;
  const char* names[3] = {"Abadi12", "lucidaj10", "lucidaj12"};
  int widths[3] = {640, 800, 1024};
  for (int i = 0; i < 3; i++) {
    HudTextOverlay* o = Make(widths[i], widths[i] * 3 / 4);
    EXPECT_STREQ(o->fonts[o->fontSlot].name, names[i]);
  }
  // A later choice changes the slot only, not the layout's row height.
  HudTextOverlay* o = Make(1024, 768);
  float h = o->fontHeight;
  HudTextSelectFont(o, 0);
  EXPECT_EQ(o->fontSlot, 3);
  EXPECT_EQ(o->fontHeight, h);
  EXPECT_EQ(o->fontLoaded[2], 0u);  // slot 2 is never loaded
}

TEST_F(HudTextTest, MissingFontSheetsLeaveTheirSlotsEmptyAndTheirTextsSkipped) {
  ServeFonts = false;
  HudTextOverlay* o = Make();
  for (uint32_t loaded : o->fontLoaded) EXPECT_EQ(loaded, 0u);
  HudTextPrintAt(o, "readout", 10, 10, kWhite);
  HudTextSetStatus(o, "Cockpit", 3);
  HudTextAddLogLine(o, "caption", kGreen);
  HudTextSetTitle(o, "Title", 0.5f, 0.5f);
  HudTextWrap(o, "a box", 10, 10, 50);
  SimClock.simTime += 3;
  HudTextDraw(o);
  EXPECT_TRUE(Recording.Triangles().empty());
  EXPECT_EQ(o->positionedCount, 0);  // dropped, not piled up
}

TEST_F(HudTextTest, MessageBoxLines) {
  HudTextOverlay* o = Make();  // 640: the box's font is slot 3
  float h = GXFontHeight(&o->fonts[3]), p = h + 3;
  std::string sixty = "one two three four five six seven eight nine ten eleven twelve";
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"short text", {"short text\n"}},
      {"first\nsecond\n", {"first\n\n", "second\n\n", "\n"}},
      {"  leading blanks", {"leading blanks\n"}},
      {sixty, {"one two three four five six seven eight nine \n", "ten eleven twelve\n"}},
      {std::string(20, '\n'), std::vector<std::string>(15, "\n\n")},  // the rest is dropped
      {std::string(120, 'x') + " tail", {std::string(98, 'x') + "\n"}},  // cut to its field
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(HudTextWrap(o, c.text.c_str(), 10, 10, 57), 630);
    std::vector<std::string> lines;
    for (int i = 0; i < kHudBoxLines && o->boxLine[i][0]; i++) lines.push_back(o->boxLine[i]);
    if (c.text.size() > 120) lines.resize(1);
    EXPECT_EQ(lines, c.lines);
    for (size_t n = 0; n < lines.size(); n++) EXPECT_FLOAT_EQ(o->boxLineY[n], p * float(n + 15) + 57) << n;
  }
  EXPECT_EQ(o->boxActive, 1u);
  EXPECT_FLOAT_EQ(o->boxWidth, 630);
  EXPECT_FLOAT_EQ(o->boxHeight, 15 * p);
  EXPECT_FLOAT_EQ(o->boxSpeed, 15 * p / 10);
  EXPECT_FLOAT_EQ(o->boxFadeOutLine, 57 + 3 * 15 * p / 10);
  // A time of no seconds, or one that is no number, counts as one second.
  for (float seconds : {0.0f, -4.0f, NAN, INFINITY}) {
    HudTextWrap(o, "x", seconds, 10, 57);
    EXPECT_FLOAT_EQ(o->boxSpeed, 15 * p) << seconds;
  }
  HudTextClearPresentation(o);
  EXPECT_EQ(o->boxActive, 0u);
}

TEST_F(HudTextTest, MessageBoxScrollsLinesInFadingAndOutAndASecondBoxShowsLikeTheFirst) {
  HudTextOverlay* o = Make();
  const uint32_t kBox = 0x0033E64Cu;
  for (int box = 0; box < 2; box++) {
    SCOPED_TRACE(box);
    // Ten seconds a line: 15 rows of p pixels in 10 s; a frame of 0.1 s moves 1.5 p.
    HudTextWrap(o, "scrolling", 10, 10, 57);
    float first = o->boxLineY[0];
    HudTextDraw(o);  // at the bottom edge: the fade-in starts now
    EXPECT_EQ(o->boxFadeIn[0], SimClock.simTime);
    EXPECT_FLOAT_EQ(o->boxLineY[0], first - o->boxSpeed * 0.1f);
    uint32_t alphas[3];
    for (int i = 0; i < 3; i++) {
      SimClock.simTime += 1.5f;
      Recording.Reset();
      HudTextDraw(o);
      std::vector<Drawn> lines;
      for (const Drawn& d : Texts(3))
        if ((d.colour & 0xFFFFFF) == kBox) lines.push_back(d);
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0].text, "scrolling\n");
      alphas[i] = lines[0].colour >> 24;
    }
    EXPECT_EQ(alphas[0], 128u);  // 1.5 of 3 s: half, rounded to the even neighbour
    EXPECT_EQ(alphas[1], 255u);
    EXPECT_EQ(alphas[2], 255u);
    // Once above the fade-out line it fades out over 3 s.
    while (o->boxFadeOut[0] == -1.0f) HudTextDraw(o);
    SimClock.simTime += 3;
    Recording.Reset();
    HudTextDraw(o);
    for (const Drawn& d : Texts(3)) EXPECT_EQ(d.colour >> 24, 0u);
    EXPECT_EQ(o->boxActive, 1u);  // stays until cleared or replaced
  }
}

TEST_F(HudTextTest, TitleAndLogoFadeInAndOutOverSixSeconds) {
  struct Case {
    float t;
    uint32_t alpha;  // 256: gone
  } cases[] = {{0, 0}, {1, 128}, {2, 255}, {4, 255}, {5, 128}, {6, 256}};
  const uint32_t kTitle = 0x004C4CFFu;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    HudTextOverlay* o = Make();
    float start = SimClock.simTime;
    HudTextSetTitle(o, "Operation", 0.25f, 0.5f);
    HudTextShowLogo(o);
    SimClock.simTime = start + c.t;
    HudTextHide(o);  // drawn even while hidden
    std::vector<Drawn> title;
    for (const Drawn& d : Texts(4))
      if ((d.colour & 0xFFFFFF) == kTitle) title.push_back(d);
    std::vector<RecordedDraw> logo;
    for (const RecordedDraw& d : Recording.draws)
      if (d.slot == "DrawTriangles" && d.vertices.size() == 6 && d.vertices[0].colour0 == ((d.vertices[0].colour0 & 0xFF000000u) | 0xFFFFFF))
        logo.push_back(d);
    if (c.alpha == 256) {
      EXPECT_TRUE(title.empty());
      EXPECT_TRUE(logo.empty());
      EXPECT_EQ(o->title[0], 0);
      EXPECT_EQ(o->logoShown, 0u);
      continue;
    }
    ASSERT_EQ(title.size(), 1u);
    EXPECT_EQ(title[0].text, "Operation");
    EXPECT_EQ(title[0].x, 160);
    EXPECT_EQ(title[0].y, 240);
    EXPECT_EQ(title[0].colour >> 24, c.alpha);
    ASSERT_EQ(logo.size(), 1u);
    EXPECT_EQ(logo[0].vertices[0].colour0 >> 24, c.alpha);
    float x0 = 1e9f, x1 = -1e9f;
    for (const GXScreenVertex& v : logo[0].vertices) x0 = std::min(x0, v.x), x1 = std::max(x1, v.x);
    EXPECT_EQ(x0, 200);  // 640 wide: at (200, 100), 256 square
    EXPECT_EQ(x1, 456);
  }
}

TEST_F(HudTextTest, TextsLongerThanTheirFieldsAreCut) {
  HudTextOverlay* o = Make();
  std::string long250(250, 'L');
  HudTextAddLogLine(o, long250.c_str(), kGreen);
  EXPECT_EQ(std::strlen(o->logText), 99u);
  HudTextSetTitle(o, long250.c_str(), 0, 0);
  EXPECT_EQ(std::strlen(o->title), 199u);
}

TEST_F(HudTextTest, ScrollLinesBelowOneCountAsOne) {
  struct Case {
    int lines, capacity;
  } cases[] = {{0, 2}, {-5, 2}, {1, 2}, {4, 8}, {1000000000, 512}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    ConfigValues.numScrollLines = c.lines;
    HudTextOverlay* o = Make();
    EXPECT_EQ(o->logCapacity, c.capacity);
    for (int i = 0; i < 5; i++) HudTextAddLogLine(o, "entry", kGreen);
    HudTextDraw(o);
    EXPECT_EQ(InColour(Texts(o->fontSlot), kGreen).size(), static_cast<size_t>(std::min(c.capacity / 2, 5)));
  }
}

TEST_F(HudTextTest, CaptionsFromAnotherThreadWhileTheLogIsDrawn) {
  ConfigValues.numScrollLines = 4;
  HudTextOverlay* o = Make();
  const std::set<std::string> captions = {"Blue Two: Bandits at two o'clock high, closing fast",
                                          "Red One: Copy that",
                                          std::string(80, 'r') + " and the rest of a long caption"};
  std::atomic<bool> stop{false};
  std::atomic<int> added{0};
  std::thread radio([&] {
    while (!stop) {
      for (const std::string& c : captions) HudTextAddLogLineToCurrent(c.c_str(), kGreen);
      added += 3;
    }
  });
  int frames = 0;
  std::set<std::string> torn;
  while (frames < 200 || added < 30) {
    Recording.Reset();
    HudTextDraw(o);
    // Each drawn row is a whole caption or one of the two parts of the long one.
    for (const Drawn& d : InColour(Texts(o->fontSlot), kGreen)) {
      bool whole = captions.count(d.text) > 0;
      bool part = false;
      for (const std::string& c : captions) part |= c.find(d.text) != std::string::npos && !d.text.empty();
      if (!whole && !part) torn.insert(d.text);
    }
    frames++;
  }
  stop = true;
  radio.join();
  EXPECT_TRUE(torn.empty()) << *torn.begin();
  // The overlay going away while captions arrive: later ones are dropped.
  std::thread late([] {
    for (int i = 0; i < 1000; i++) HudTextAddLogLineToCurrent("late", kGreen);
  });
  HudTextDestroy();
  late.join();
  EXPECT_EQ(HudText, nullptr);
  EXPECT_FALSE(HudTextAddLogLineToCurrent("after the flight", kGreen));
}

}  // namespace
