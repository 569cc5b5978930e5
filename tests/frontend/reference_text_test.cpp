// The reference viewer's text side: the contents reader, the page-file reader and the page
// layout through a sink that records every run drawn; the data kit's writers read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datakit/lib/reference.h"
#include "frontend/reference/reference.h"

namespace {

// Checks how contents text and page files are read and laid out, by turning each result into plain
// values that compare whole. Contents lines become short strings, and page text is either cut into
// records in a table or laid out through a sink that stores the drawn runs. The expected positions
// follow from the sink's fixed character widths and line heights, so a change to those numbers
// moves most coordinates below. The last test joins the steps: written text is parsed, and each
// record's start offset selects the text that is laid out.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  for (const RefTocLine& l : RefTocParse(text)) {
    std::string s = (l.section ? "S" : "E") + std::to_string(l.number) + ":" + l.text;
    if (!l.section && l.hasFile) s += ">" + l.file;
    out.push_back(s);
  }
  return out;
}

TEST(RefToc, ReadsSectionsEntriesAndTheirFiles) {
  std::string many;
  // Writes 33 entries so that three lie past the limit; the expected list stops at e29.
  for (int i = 0; i < 33; ++i) many += "[item] e" + std::to_string(i) + " [file] f" + std::to_string(i) + ".txt\r\n";
  std::vector<std::string> thirty;
  for (int i = 0; i < 30; ++i) thirty.push_back("E" + std::to_string(i) + ":e" + std::to_string(i) + ">f" + std::to_string(i) + ".txt");
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"sections and entries", "[section]\tThe Mustang\r\n[item] Development\r\n\t[file] dev.txt\r\n[section] Specs [item] Guns [file] g.txt [endfile]",
       {"S0:THE MUSTANG", "E0:Development>dev.txt", "S1:SPECS", "E1:Guns>g.txt"}},
      {"missing [file] before an entry", "[item] Notes\r\n[item] Guns [file] g.txt", {"E0:Notes", "E1:Guns>g.txt"}},
      {"missing [file] before a section", "[item] Notes [section] Next [item] A [file] a", {"E0:Notes", "S0:NEXT", "E1:A>a"}},
      {"a stray word in place of [file] is consumed", "[item] Notes [x] [item] A [file] a", {"E0:Notes", "E1:A>a"}},
      {"none", "[item] Game Options [file] none [endfile]", {"E0:Game Options>none"}},
      {"no [endfile]", "[item] A [file] a.txt", {"E0:A>a.txt"}},
      {"[file] at the end", "[item] A [file]", {"E0:A"}},
      {"nothing after [endfile]", "[item] A [file] a [endfile] [item] B [file] b", {"E0:A>a"}},
      {"control characters are blanks", "[item]\x01One\x02two\x7f[file]\x03x.txt", {"E0:One two>x.txt"}},
      {"empty", "", {}},
      {"30 entries at most", many, thirty},
  };
  for (const Case& c : cases) EXPECT_EQ(Lines(c.text), c.lines) << c.what;
}

TEST(RefPages, CutsTheTextIntoPagesWithTheirPictures) {
  // The indented "[page] x" still starts a page although a word follows it, while "intro" stands
  // before the first page line and belongs to no page.
  const std::string text =
      "intro\n[page]\n[image] P51s.bmp\n[caption] Cap\nText line\n  [page] x\n[imageonly] only.bmp\n[page]\nplain\n";
  RefPageRecord pages[kRefMaxPages];
  ASSERT_EQ(RefPageParse(text, pages), 3);
  EXPECT_EQ(pages[0].pageNumber, 1u);
  EXPECT_EQ(pages[0].hasPicture, 1u);
  EXPECT_EQ(pages[0].pictureOnly, 0u);
  EXPECT_STREQ(pages[0].pictureName, "P51s.bmp");
  // A page's text starts after its "[page]" line, here at offset 6 + 7 = 13.
  EXPECT_EQ(pages[0].textStart, text.find("[image]"));
  EXPECT_EQ(pages[0].longestLine, 16u);  // "[image] P51s.bmp"
  // The three lines counted with their line ends, 41 in all; the longest line above is counted
  // without its end.
  EXPECT_EQ(pages[0].textLength, 17u + 14u + 10u);
  EXPECT_EQ(pages[1].hasPicture, 1u);
  EXPECT_EQ(pages[1].pictureOnly, 1u);
  EXPECT_STREQ(pages[1].pictureName, "only.bmp");
  EXPECT_EQ(pages[2].hasPicture, 0u);
  // The last page starts at "plain\n", six characters from the end.
  EXPECT_EQ(pages[2].textStart, text.size() - 6);

  struct Count {
    const char* what;
    std::string text;
    int32_t pages;
  } counts[] = {{"empty", "", 0}, {"no page line", "text only\n", 0}, {"page without a line end", "[page]", 1}};
  for (const Count& c : counts) EXPECT_EQ(RefPageParse(c.text, pages), c.pages) << c.what;

  // Pages past the table's 20 are left out; a long picture name is cut to 31 characters.
  std::string many;
  // Page 20 has i = 19, and 'a' + 19 is 't', so the name checked below also shows which page
  // filled the last record.
  for (int i = 0; i < 25; ++i) many += "[page]\n[image] " + std::string(40, char('a' + i % 26)) + "s.bmp\ntext\n";
  ASSERT_EQ(RefPageParse(many, pages), 20);
  EXPECT_EQ(std::string(pages[19].pictureName), std::string(31, 't'));
  EXPECT_EQ(pages[19].pageNumber, 20u);

  EXPECT_EQ(RefLargePictureName("P51dev2s.bmp"), "P51dev2b.bmp");
  // Just the first "s." turns into "b."; the second one in the name stays.
  EXPECT_EQ(RefLargePictureName("bus.s.bmp"), "bub.s.bmp");
  EXPECT_EQ(RefLargePictureName("Plain.bmp"), "Plain.bmp");  // no "s.": the small picture
}

// ---- Layout -----------------------------------------------------------------------------------

struct Drawn {
  int font;
  int32_t x, y;
  std::string text;
  // Lets a whole vector of runs be compared at once, so an extra, missing or reordered run fails
  // as well.
  bool operator==(const Drawn&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Drawn& r) {
  return o << "{" << r.font << " " << r.x << "," << r.y << " '" << r.text << "'}";
}

// 8 pixels a character (9 in bold), lines of 16 (captions 6 and 13).
class Recorder : public RefTextSink {
 public:
  // Bold is wider than normal and italic, so the x of a following run shows which font the layout
  // measured with.
  int32_t Width(int font, std::string_view text) override {
    int per = font == kRefFontSmall ? 6 : font == kRefFontBold || font == kRefFontBoldItalic ? 9 : 8;
    return per * int32_t(text.size());
  }
  int32_t Height(int font) override { return font == kRefFontSmall ? 13 : 16; }
  void Draw(int font, int32_t x, int32_t y, std::string_view text) override {
    // Copies the characters, because a view does not own them and the runs are read after the
    // layout has returned.
    runs.push_back({font, x, y, std::string(text)});
  }
  std::vector<Drawn> runs;
};

// Takes the page's own text from its first character, so no start offset is set. By default the
// page is the last one and has no picture.
std::vector<Drawn> Layout(const std::string& text, uint32_t picture = 0, bool last = true, uint32_t only = 0) {
  RefPageRecord page;
  page.hasPicture = picture;
  page.pictureOnly = only;
  Recorder r;
  RefLayoutPage(text, page, last, r);
  return r.runs;
}

TEST(RefLayout, StylesNestAndSuperIsInvisible) {
  // Each word is measured with one blank after it: "a " in bold is 2 x 9 = 18 pixels, which puts
  // "b " at 49. A change of style starts a new run.
  EXPECT_EQ(Layout("[bold] a [italic] b [end] c [end] d"),
            (std::vector<Drawn>{{kRefFontBold, 31, 131, "a "},
                              {kRefFontBoldItalic, 31 + 18, 131, "b "},
                              {kRefFontBold, 31 + 36, 131, "c "},
                              {kRefFontNormal, 31 + 54, 131, "d "}}));
  // A second [bold] inside the first gives bold italic, just as a nested [italic] does.
  EXPECT_EQ(Layout("[bold] [bold] a [end] [end] b")[0].font, kRefFontBoldItalic);
  // The surplus [end] has no style left to close and changes nothing.
  EXPECT_EQ(Layout("[italic] a [end] [end] b"),
            (std::vector<Drawn>{{kRefFontItalic, 31, 131, "a "}, {kRefFontNormal, 47, 131, "b "}}));
  EXPECT_EQ(Layout("x [super] y"), (std::vector<Drawn>{{kRefFontNormal, 31, 131, "x y "}}));
}

TEST(RefLayout, WrapsAt232AndFillsThreeColumnsAtMost) {
  // Five words of 48 pixels: four fit 232, the fifth goes to the next line.
  EXPECT_EQ(Layout("aaaaa bbbbb ccccc ddddd eeeee"),
            (std::vector<Drawn>{{0, 31, 131, "aaaaa bbbbb ccccc ddddd "}, {0, 31, 147, "eeeee "}}));
  // One word a line: 25 lines (131..515) a column, then 281 and 531; a fourth never.
  std::string lines;
  for (int i = 0; i < 100; ++i) lines += (i ? " \nw" : "w") + std::to_string(i);
  std::vector<Drawn> runs = Layout(lines);
  // Three columns of 25 lines; w75 to w99 are not drawn.
  ASSERT_EQ(runs.size(), 75u);
  EXPECT_EQ(runs[24], (Drawn{0, 31, 515, "w24 "}));
  EXPECT_EQ(runs[25], (Drawn{0, 281, 131, "w25 "}));
  EXPECT_EQ(runs[50], (Drawn{0, 531, 131, "w50 "}));
  EXPECT_EQ(runs[74], (Drawn{0, 531, 515, "w74 "}));
  // With a picture the second column starts below it: 131 + (220 / 16) * 16.
  runs = Layout(lines, 1);
  EXPECT_EQ(runs[25], (Drawn{0, 281, 131 + 13 * 16, "w25 "}));
  // Lines from 339 to 515 leave room for 12 words, w25 to w36. The third column starts at the top
  // again, picture or not.
  EXPECT_EQ(runs[25 + 12], (Drawn{0, 531, 131, "w37 "}));
}

TEST(RefLayout, EmptyLinesImagesAndTheEnds) {
  // The empty line keeps its 16 pixels, so "b" is at 131 + 2 x 16.
  EXPECT_EQ(Layout("a \n \nb"), (std::vector<Drawn>{{0, 31, 131, "a "}, {0, 31, 163, "b "}}));
  // An empty line at the top of a column leaves no gap.
  std::string full;
  // Exactly 25 lines, so the empty line that follows falls at the top of the second column.
  for (int i = 0; i < 25; ++i) full += (i ? " \nw" : "w") + std::to_string(i);
  std::vector<Drawn> runs = Layout(full + " \n \nnext");
  ASSERT_EQ(runs.size(), 26u);
  EXPECT_EQ(runs[25], (Drawn{0, 281, 131, "next "}));
  // The image line is not drawn; the text starts on the first line.
  EXPECT_EQ(Layout("[image] pic.bmp \nText"), (std::vector<Drawn>{{0, 31, 131, "Text "}}));
  // "[page" ends a page; "[endfile" only the last one.
  EXPECT_EQ(Layout("a \n[page] \nb"), (std::vector<Drawn>{{0, 31, 131, "a "}}));
  EXPECT_EQ(Layout("a \n[endfile] \nb"), (std::vector<Drawn>{{0, 31, 131, "a "}}));
  // Elsewhere it is a word containing "[end" on a line of its own: it closes no style, draws nothing.
  EXPECT_EQ(Layout("a \n[endfile] \nb", 0, false), (std::vector<Drawn>{{0, 31, 131, "a "}, {0, 31, 163, "b "}}));
  // A text that ends without a line end is drawn to its last character.
  EXPECT_EQ(Layout("last"), (std::vector<Drawn>{{0, 31, 131, "last "}}));
}

TEST(RefLayout, CaptionsBesideThePictureAndUnderAPictureOnly) {
  std::vector<Drawn> runs = Layout("[caption] The wing \nText", 1);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0], (Drawn{0, 31, 131, "Text "}));
  // Eight characters of 6 pixels are 48, centred in the 232 pixel column: x = 281 + 92 = 373. The
  // caption comes after the body text in the runs and takes no line from it.
  EXPECT_EQ(runs[1], (Drawn{kRefFontSmall, 281 + (232 - 48) / 2, 329 - 13, "The wing"}));
  std::string wide(50, 'x');
  // 50 x 6 = 300 pixels exceed the column, and centring would give 281 - 34; the caption starts at
  // the column's edge instead and is not wrapped.
  EXPECT_EQ(Layout("[caption] " + wide, 1).back(), (Drawn{kRefFontSmall, 281, 316, wide}));
  // Under a lone picture the caption is centred on x = 400: 14 x 6 = 84 pixels, half of which is
  // 42.
  EXPECT_EQ(Layout("[imageonly] p.bmp \n[caption] Over the hills", 1, true, 1),
            (std::vector<Drawn>{{kRefFontSmall, 400 - 42, 540, "Over the hills"}}));
  EXPECT_TRUE(Layout("[caption] No picture").empty());
}

// The data kit's contents and page files read back as they were written.
TEST(RefDataKit, ContentsAndPageFilesRoundTrip) {
  std::vector<datakit::TocSpec> toc = datakit::P51Contents();
  std::vector<RefTocLine> read = RefTocParse(datakit::TocText(toc));
  // Stops the test on a mismatch, since the loop indexes both lists by the same i.
  ASSERT_EQ(read.size(), toc.size());
  for (size_t i = 0; i < toc.size(); ++i) {
    EXPECT_EQ(read[i].section, toc[i].section) << i;
    std::string text = toc[i].text;
    // Section titles come back in capitals, entries as written, so only the sections' expected
    // text is raised.
    if (toc[i].section)
      for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(read[i].text, text) << i;
    EXPECT_EQ(read[i].hasFile, !toc[i].file.empty()) << i;
    EXPECT_EQ(read[i].file, toc[i].file) << i;
  }
  std::vector<datakit::PageSpec> spec = datakit::P51Development();
  std::string text = datakit::PageFileText(spec);
  // Blanks replace returns and tabs one for one, so the length and the offsets stay the same; line
  // feeds stay because pages are cut by lines.
  for (char& c : text)
    if (c == '\r' || c == '\t') c = ' ';
  RefPageRecord pages[kRefMaxPages];
  ASSERT_EQ(RefPageParse(text, pages), int32_t(spec.size()));
  for (size_t i = 0; i < spec.size(); ++i) {
    EXPECT_EQ(pages[i].hasPicture, spec[i].picture.empty() ? 0u : 1u) << i;
    EXPECT_EQ(pages[i].pictureOnly, spec[i].imageOnly ? 1u : 0u) << i;
    EXPECT_EQ(std::string(pages[i].pictureName), spec[i].picture) << i;
    Recorder r;
    // The text runs on to the end of the file, not just to the end of this page. The layout stops
    // at the next "[page", or at "[endfile" when told that the page is the last.
    RefLayoutPage(std::string_view(text).substr(pages[i].textStart), pages[i], i + 1 == spec.size(), r);
    std::string caption;
    // A page without a caption draws no run in the small font, so the string stays empty and must
    // match an empty caption in the spec.
    for (const Drawn& run : r.runs)
      if (run.font == kRefFontSmall) caption = run.text;
    EXPECT_EQ(caption, spec[i].caption) << i;
  }
}

}  // namespace
