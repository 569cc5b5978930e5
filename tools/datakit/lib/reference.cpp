// Data kit: the reference viewer's contents and page files, its pictures and test flights, the
// checks of both text formats and the `ref` screen of `datakit screen`.
#include "datakit/lib/reference.h"

#include <cstdlib>
#include <sstream>

#include "datakit/lib/datakit.h"
#include "datakit/lib/guidata.h"
#include "datakit/lib/missions_samples.h"
#include "datakit/lib/shellart.h"
#include "flight/flight.h"
#include "frontend/reference/reference.h"
#include "frontend/shell.h"

namespace datakit {

// Produces sample data for the reference viewer, checks such data with the viewer's own parsers
// and drives its screen for the data kit. TocText and PageFileText turn small specs into tagged
// text; WriteReference uses them for all topics and adds pictures and test flight missions. Two
// static registrars hand the writer, the recognisers and the checks to the kit. For the screen,
// RefScreenArgument must store a topic before RefScreenOpen builds it; RefScreenDump then reports
// the viewer's state and RefScreenClosing releases it.
std::string TocText(const std::vector<TocSpec>& lines) {
  std::string out;
  for (const TocSpec& l : lines) {
    // A section's file field is ignored. An entry with a file takes two lines: "[item] Armament",
    // then a tab and "[file] P51arm.txt". Without a file the second line is left out.
    if (l.section) out += "[section] " + l.text + "\r\n";
    else if (l.file.empty()) out += "[item] " + l.text + "\r\n";
    else out += "[item] " + l.text + "\r\n\t[file] " + l.file + "\r\n";
  }
  return out + "[endfile]\r\n";
}

// Puts out each page as its tag, picture, caption and text in that order, leaving out the empty
// ones. One [endfile] closes the whole text, not each page.
std::string PageFileText(const std::vector<PageSpec>& pages) {
  std::string out;
  for (const PageSpec& p : pages) {
    out += "[page]\r\n";
    if (!p.picture.empty()) out += std::string(p.imageOnly ? "[imageonly] " : "[image] ") + p.picture + "\r\n";
    if (!p.caption.empty()) out += "[caption] " + p.caption + "\r\n";
    std::string text = p.text;
    // Expects bare \n in the text and turns each into \r\n. Stepping by 2 passes the inserted
    // pair; a step of 1 would land on the same \n again and never end. In "a\nb" the match at 1
    // moves the search on to 3.
    for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2) text.replace(at, 1, "\r\n");
    if (!text.empty()) out += text + "\r\n";
  }
  return out + "[endfile]\r\n";
}

// Covers the forms a contents line can take here: a section, an entry with a page file, one with
// the word "none" and one with no file at all. P51dev.txt gets its own pages from P51Development;
// the other two files get the generic page.
std::vector<TocSpec> P51Contents() {
  return {{true, "The Mustang", ""},
          {false, "Development", "P51dev.txt"},
          {false, "Flying the P-51", "P51fly.txt"},
          {false, "Game Options", "none"},
          {false, "Production Notes", ""},
          {true, "Specifications", ""},
          {false, "Armament", "P51arm.txt"}};
}

// Gives three pages of different make: text alone, a picture with caption and text, and a picture
// alone. The first text is long and also holds an [italic] run nested inside a [bold] one, so both
// the page's length and its tags are put to use.
std::vector<PageSpec> P51Development() {
  const std::string page1 =
      "The Mustang began as a [bold] British purchasing commission [end] order placed in the spring of 1940, "
      "when the North American design team promised a new fighter in one hundred and twenty days. The "
      "prototype rolled out in one hundred and two, still waiting for its engine.\n"
      "\n"
      "Its [italic] laminar flow [end] wing kept the air smooth over much of the chord and gave the aircraft "
      "a range that no other single engine fighter of its day could match. The radiator, set far back "
      "under the fuselage, returned part of its own drag as thrust.\n"
      "\n"
      "The first Mustangs flew with an Allison engine that lost its breath above fifteen thousand feet. "
      "[bold] Fitting the two stage Merlin [italic] changed everything [end] about the type [end] : the P-51B "
      "climbed faster, flew higher and could escort the heavy bombers all the way to their targets and "
      "home again.\n"
      "\n"
      "By the winter of 1944 the Mustang groups ranged across the whole of the continent. Over the "
      "Ardennes they flew [super] escort, sweep and ground attack missions in weather that kept most "
      "aircraft on the ground, and the pilots learned to trust the long legs of their fighters.\n"
      "\n"
      "The bubble canopy of the D model gave the pilot a clear view to the rear, and six heavy machine "
      "guns in the wings fired without the jams that had plagued the earlier four gun installation.";
  const std::string page2 =
      "The wing was built in two halves joined at the centre line and bolted to the fuselage. Its thin "
      "section and careful finish asked much of the factory, and the filler and paint that kept it smooth "
      "were checked on every aircraft that left the line.\n"
      "\n"
      "Pilots found the Mustang light on the controls at speed and honest near the stall, though a full "
      "fuselage tank moved the balance aft and called for a careful hand until it had been burned down.";
  // The fields are picture, picture-only flag, caption and text. Both picture names must match
  // files that WriteReference draws.
  return {{"", false, "", page1},
          {"P51dev2s.bmp", false, "The laminar flow wing", page2},
          {"P51dev3.bmp", true, "A Mustang over the Ardennes", ""}};
}

namespace {

// The buffer must be sized before Fill paints into it. It holds three bytes a pixel, so 232 by 176
// takes 122496 bytes; the cast makes the product size_t from the first factor on.
Bmp24 Picture(int w, int h, uint32_t rgb) {
  Bmp24 b;
  b.width = w;
  b.height = h;
  b.rgb.assign(size_t(w) * h * 3, 0);
  b.Fill(0, 0, w, h, rgb);
  return b;
}

// Fill's right and bottom ends are exclusive, so each strip is two pixels thick: at height 600 the
// lower one covers rows 598 and 599.
void Border(Bmp24& b, uint32_t rgb) {
  b.Fill(0, 0, b.width, 2, rgb);
  b.Fill(0, b.height - 2, b.width, b.height, rgb);
  b.Fill(0, 0, 2, b.height, rgb);
  b.Fill(b.width - 2, 0, b.width, b.height, rgb);
}

// A sky and hills with a dark aircraft shape: the page pictures.
Bmp24 Scene(int w, int h, uint32_t sky, const std::string& label) {
  Bmp24 b = Picture(w, h, sky);
  // The hills start two thirds down and differ from row to row in the green byte. The added 0 to
  // 15 raises 0x5A to 0x69 at most, so it never carries into red. At height 176 the first row is
  // 117 and gets the full 15.
  for (int y = h * 2 / 3; y < h; ++y) b.Fill(0, y, w, y + 1, 0x405A30 + uint32_t((y * 3) % 16) * 0x000100);
  int cx = w / 2, cy = h / 3, span = w / 3;
  // The wing bar. The extra 1 on both sides keeps it at least two rows thick when h / 60 rounds
  // down to 0. At 232 by 176 it spans columns 78 to 153 and rows 55 to 60.
  b.Fill(cx - span / 2, cy - h / 60 - 1, cx + span / 2, cy + h / 60 + 1, 0x3A3A40);
  b.Fill(cx - span / 10, cy - h / 12, cx + span / 12, cy + h / 12, 0x3A3A40);
  b.Fill(cx + span / 3, cy - h / 10, cx + span / 3 + span / 16 + 1, cy + 1, 0x3A3A40);
  // Drawn after the hills and the shape, which would otherwise paint over the frame.
  Border(b, 0x202020);
  ShellArtText(b, 8, h - 24, w > 400 ? 3 : 2, label, 0xF0E8C8);
  return b;
}

// What the samples need for a topic beyond the viewer's own RefTopics entry.
struct TopicData {
  const char* prefix;  // page file prefix
  const char* title;
};
// The order must follow RefTopics, because both tables are read with the same topic number. Moving
// a row would give a topic another one's title and page files.
const TopicData kTopicData[kRefTopics] = {
    {"P38", "P-38 LIGHTNING"},   {"P51", "P-51 MUSTANG"},     {"P47", "P-47 THUNDERBOLT"},
    {"Spit", "SPITFIRE"},        {"Me109", "BF 109"},         {"Fw190", "FW 190"},
    {"Me262", "ME 262"},         {"AF", "AIR FORCES"},        {"HO", "HISTORY"},
    {"GF", "GROUND FORCES"},     {"Wel", "WELCOME"},          {"Ace", "ACES"}};

// Makes the contents of the topics other than the P-51. Several entries share one page file on
// purpose; WriteReference writes such a file once.
std::vector<TocSpec> GenericContents(int topic) {
  std::string p = kTopicData[topic].prefix;
  std::string subject = RefTopics[topic].subject;
  if (topic == kRefTopicGroundForces)
    return {{true, "Armour", ""},           {false, "Tanks", p + "tanks.txt"}, {false, "Tank destroyers", p + "tanks.txt"},
            {true, "Artillery and flak", ""}, {false, "Field guns", p + "guns.txt"}, {false, "Flak guns", p + "guns.txt"}};
  // Nine entries under one section, all leading to the same page file, which makes this the
  // longest of the sample lists.
  if (topic == kRefTopicAces) {
    const char* const names[9] = {"Lightning aces", "Mustang aces", "Thunderbolt aces", "Spitfire aces", "Bf 109 aces",
                                  "Fw 190 aces",    "Jet aces",     "Night fighters",   "Other aces"};
    std::vector<TocSpec> lines{{true, "The aces", ""}};
    for (const char* n : names) lines.push_back({false, n, p + "aces.txt"});
    return lines;
  }
  // The common form: "Overview" and "In service" open the same file, P38over.txt for topic 0, and
  // "Game Options" has no page to write.
  return {{true, subject, ""}, {false, "Overview", p + "over.txt"}, {false, "In service", p + "over.txt"},
          {false, "Game Options", "none"}};
}

// A single page without a picture, whose text holds a bold run, an italic run and an empty line
// between paragraphs.
std::vector<PageSpec> GenericPages(int topic) {
  std::string subject = RefTopics[topic].subject;
  return {{"", false, "",
           "This is the reference page of the " + subject + " topic. It is set in the page font with a "
           "[bold] bold [end] and an [italic] italic [end] run, and it wraps at the width of its column.\n"
           "\n"
           "A second paragraph follows an empty line."}};
}

// Writes the complete sample set below the data folder. Contents files are written on each run,
// but a page file that already exists is kept, so a changed page text shows up only after the old
// file is removed.
void WriteReference(const Layout& l) {
  // Contents and page files.
  for (int t = 0; t < kRefTopics; ++t) {
    // Topic 1 is the P-51 in kTopicData, the one topic with a contents list of its own.
    std::vector<TocSpec> lines = t == 1 ? P51Contents() : GenericContents(t);
    WriteText(l.data / RefTopics[t].contents, TocText(lines));
    // Skips lines without a real page file. The exists test also handles shared names: the second
    // entry for P38over.txt finds the file that the first one made.
    for (const TocSpec& s : lines)
      if (!s.section && !s.file.empty() && s.file != "none" && !fs::exists(l.data / s.file))
        WriteText(l.data / s.file, PageFileText(s.file == "P51dev.txt" ? P51Development() : GenericPages(t)));
  }
  // The topic and page screens' pictures.
  for (int t = 0; t < kRefTopics; ++t) {
    Bmp24 toc = Picture(800, 600, 0xE8DCBC);
    // The ground forces' contents take both columns: their picture keeps to the bottom.
    if (t == kRefTopicGroundForces) toc.Fill(350, 330, 770, 530, 0x6A7A88);
    else toc.Fill(420, 130, 770, 530, 0x6A7A88);
    Border(toc, 0x504030);
    // The title sits 20 pixels in from the panel's left and top edges, 420 + 20 and 130 + 20 for
    // most topics, so it must move whenever the panel does.
    ShellArtText(toc, t == kRefTopicGroundForces ? 370 : 440, t == kRefTopicGroundForces ? 350 : 150, 3,
                 kTopicData[t].title, 0xF4F0E0);
    WritePair(l.data, RefTopics[t].contentsPicture, toc, {});
  }
  const std::pair<const char*, const char*> headers[] = {{"AirHeader.bmp", "AIRCRAFT REFERENCE"},
                                                         {"AF_Header.bmp", "AIR FORCES"},
                                                         {"HO_Header.bmp", "HISTORY"},
                                                         {"GF_Header.bmp", "GROUND FORCES"},
                                                         {"WelHeader.bmp", "WELCOME"},
                                                         {"AceHeader.bmp", "ACES"}};
  for (const auto& [file, title] : headers) {
    Bmp24 h = Picture(800, 100, 0x2A3A4A);
    // A rule four rows high along the lower edge, rows 96 to 99 of the 100.
    h.Fill(0, 96, 800, 100, 0xB0A070);
    ShellArtText(h, 24, 34, 4, title, 0xF0E8C8);
    WritePair(l.data, file, h, {});
  }
  Bmp24 bar = Picture(800, 42, 0x303828);
  bar.Fill(0, 0, 800, 2, 0x8A9070);
  WritePair(l.data, "ButBar01.BMP", bar, {});
  const int edges[4] = {4, 4, 4, 4};
  WriteFrameStyles(l.data, "BarButton.BMP", 4, edges, 8, 0x282010, 0xF0D8A0, 0xC0903C);
  WriteFrameStyles(l.data, "TOCBlueButton.BMP", 4, edges, 8, 0x102040, 0xB0C8F0, 0x5078C0);
  Bmp24 back = Picture(800, 600, 0xF0E8D4);
  back.Fill(20, 118, 780, 548, 0xF4EEDC);
  Border(back, 0x807050);
  WritePair(l.data, "InfoBack.bmp", back, {});
  // The three corners share one shape and differ in the colour of the fold.
  const std::pair<const char*, uint32_t> turners[] = {
      {"TurnerFirst.BMP", 0x4A8A4A}, {"TurnerStatic.BMP", 0x8A7A4A}, {"TurnerLast.BMP", 0x8A4A4A}};
  for (const auto& [file, fold] : turners) {
    Bmp24 c = Picture(24, 24, 0xE0D4B4);
    // Row y paints its last y pixels: row 0 none, row 1 one and row 23 all but the first. That
    // leaves a triangle in the lower right corner.
    for (int y = 0; y < 24; ++y) c.Fill(24 - y, y, 24, y + 1, fold);  // the fold below the diagonal
    WritePair(l.data, file, c, {});
  }
  // The small wing picture and the Ardennes one are named by P51Development. The large wing
  // picture is not named in its text, but shares the sky colour with the small one.
  WritePair(l.data, "P51dev2s.bmp", Scene(232, 176, 0x8AB0D8, "WING"), {});
  WritePair(l.data, "P51dev2b.bmp", Scene(800, 458, 0x8AB0D8, "THE LAMINAR FLOW WING"), {});
  WritePair(l.data, "P51dev3.bmp", Scene(716, 410, 0x9AB8D0, "OVER THE ARDENNES"), {});
  // Test flights and the fly-now mission.
  const std::pair<const char*, const char*> flights[7] = {{"P38", "P38_FIGHTER"},     {"P51", "P51_FIGHTER"},
                                                          {"P47", "P47_FIGHTER"},     {"SPITFIRE", "SPIT_FIGHTER"},
                                                          {"BF109", "ME109_FIGHTER"}, {"FW190", "FW190_FIGHTER"},
                                                          {"ME262", "ME262_FIGHTER"}};
  for (int t = 0; t < 7; ++t)
    WriteText(l.data / "missions" / RefTopics[t].testFlight, TestFlightMission(flights[t].first, flights[t].second));
  WriteText(l.data / "missions" / "Fly_Now.mis", TestFlightMission("P51", "P51_FIGHTER"));
}

// Copies the bytes one for one; line ends, tabs and case stay as they are.
std::string Normalised(const std::vector<unsigned char>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Parses the contents as the viewer does and reports sections and entries with their numbers. A
// file passes when it is text and at least one line was found in it.
bool CheckToc(const fs::path& path, std::string& report) {
  std::vector<unsigned char> bytes = ReadFile(path);
  std::string text = Normalised(bytes);
  // Tested before parsing, so that binary data is refused with a plain reason instead of being
  // listed as entries.
  if (!LooksLikeText(bytes)) {
    report = "not a text file";
    return false;
  }
  std::vector<RefTocLine> lines = RefTocParse(text);
  std::ostringstream out;
  int entries = 0, sections = 0;
  for (const RefTocLine& l : lines) {
    if (l.section) {
      ++sections;
      out << "  section " << l.number << " \"" << l.text << "\"\n";
    } else {
      ++entries;
      out << "  entry " << l.number << " \"" << l.text << "\" " << (l.hasFile ? l.file : "(no page file)") << "\n";
    }
  }
  report = std::to_string(sections) + " sections, " + std::to_string(entries) + " entries\n" + out.str();
  // Replaces the report built above, which would read "0 sections, 0 entries".
  if (lines.empty()) report = "no section or entry";
  return !lines.empty();
}

// The name ending .txt is too common to go by, so the content decides: a [page] tag in lower case
// must be present. The extension is tested first to avoid reading other files.
bool IsPageFile(const fs::path& path) {
  if (!HasExtension(path, ".txt")) return false;
  try {
    std::string text = Normalised(ReadFile(path));
    return text.find("[page]") != std::string::npos;
  } catch (...) {
    // A file that cannot be read simply counts as no page file, so one bad file does not stop a
    // search through a folder.
    return false;
  }
}

bool CheckPageFile(const fs::path& path, std::string& report) {
  std::string text = Normalised(ReadFile(path));
  // Carriage returns and tabs become spaces before the parse, one for one, so the text keeps its
  // length and \n alone ends a line.
  for (char& c : text)
    if (c == '\r' || c == '\t') c = ' ';
  RefPageRecord pages[kRefMaxPages];
  // The return value is the number of records filled, and the loop below reads no further than
  // that. Zero pages makes the check fail.
  int32_t n = RefPageParse(text, pages);
  std::ostringstream out;
  out << n << " pages\n";
  for (int i = 0; i < n; ++i) {
    out << "  page " << pages[i].pageNumber << ": " << pages[i].textLength << " characters, longest line "
        << pages[i].longestLine;
    if (pages[i].hasPicture) out << (pages[i].pictureOnly ? ", picture only " : ", picture ") << pages[i].pictureName;
    out << "\n";
  }
  report = out.str();
  return n > 0;
}

// Registered during static initialisation, before main runs. Its writer makes the page files too,
// which is why the second registrar has none.
const Registrar regToc{Format{
    "reference-contents", "the reference viewer's contents (.toc) in DATA",
    WriteReference,
    130,
    [](const fs::path& p) { return HasExtension(p, ".toc"); },
    CheckToc,
    {{"reference_text", [](const fs::path& d) {
        WriteText(d / "p51.toc", TocText(P51Contents()));
        WriteText(d / "dev.txt", PageFileText(P51Development()));
        // A deliberately untidy sample: several tags on one line, an entry without a file, a
        // control byte in a title, an empty [file] and no closing [endfile]. The escape ends
        // before the x, which is not a hex digit.
        WriteText(d / "odd.toc", "[item] no file [section] Next [item]\x01x [file]\r\n[item] [file] a.txt [page]");
      }}},
}};

const Registrar regPages{Format{
    "reference-pages", "the reference viewer's page files (.txt with [page]) in DATA (written by reference-contents)",
    nullptr,
    130,
    IsPageFile,
    CheckPageFile,
    {},
}};

// ---- `datakit screen ref TOPIC` ----------------------------------------------------------------

int ScreenTopic = -1;

}  // namespace

// Stores the topic for RefScreenOpen. On refusal the earlier choice stays, and the reason is
// written only if the caller passed a place for it.
bool RefScreenArgument(const std::string& value, std::string* why) {
  char* end = nullptr;
  long topic = std::strtol(value.c_str(), &end, 10);
  // The *end test refuses trailing characters as in "3a". A number too large for long comes back
  // from strtol as its largest value, so the upper bound refuses it as well.
  if (value.empty() || *end || topic < 0 || topic >= kRefTopics) {
    if (why) *why = "ref: the topic is a number from 0 to 11, not '" + value + "'";
    return false;
  }
  ScreenTopic = int(topic);
  return true;
}

bool RefScreenOpen(GuiWindow* root, std::string* error) {
  if (ScreenTopic < 0) {
    if (error) *error = "ref: name the topic (0..11): datakit screen ref TOPIC";
    return false;
  }
  ShellNoteOnly = true;  // movies only note their names here
  // The build call below receives only the root window, so the topic must already be in the
  // viewer's state.
  RefViewer.topic = uint8_t(ScreenTopic);
  // Cleared so that the kind reported by RefScreenClosing comes from what happened on this screen
  // and not from earlier use.
  MissionKind = 0;
  RefTestFlightFlag = 0;
  RefTopicScreenBuild(root);
  return true;
}

// Adds one line with the viewer's state, for comparing runs as text.
void RefScreenDump(std::vector<std::string>* lines) {
  const RefViewerState& v = RefViewer;
  // lastEntry is an index, so 4 means five entries.
  int32_t entries = v.lastEntry + 1;
  // Without a page window the stored page numbers belong to no open page, so zeros are printed for
  // both.
  int32_t page = v.pageWindow ? v.page : 0, count = v.pageWindow ? v.pageCount : 0;
  lines->push_back("ref topic " + std::to_string(v.topic) + " entries " + std::to_string(entries) + " entry " +
                   std::to_string(v.entry) + " page " + std::to_string(page) + " of " + std::to_string(count));
}

// Releases the viewer and drops its window references, then returns the mission kind, which is 0
// if nothing has set it since RefScreenOpen.
std::string RefScreenClosing() {
  RefViewerRelease();
  RefViewerForgetWindows();
  return "kind " + std::to_string(MissionKind);
}

}  // namespace datakit
