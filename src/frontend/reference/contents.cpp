// The reference viewer's tables, its two text formats (contents and page files) and the page
// layout: the parts that touch no window.
#include <cctype>
#include <cstring>

#include "frontend/reference/reference.h"

const RefTopicRow RefTopics[kRefTopics] = {
    {"P-38", "P38.toc", "TOC_p38.bmp", "AirHeader.bmp", "p38.wve", "tf_P38.tst"},
    {"P-51", "P51.toc", "TOC_p51.bmp", "AirHeader.bmp", "p51.wve", "tf_P51.tst"},
    {"P-47", "P47.toc", "TOC_p47.bmp", "AirHeader.bmp", "p47.wve", "tf_P47.tst"},
    {"Spitfire", "SPITFIRE.toc", "TOC_spit.bmp", "AirHeader.bmp", "spitfire.wve", "tf_Spit.tst"},
    {"Bf 109", "ME109.toc", "TOC_me109.bmp", "AirHeader.bmp", "BF109.wve", "tf_Me109.tst"},
    {"Fw 190", "FW190.toc", "TOC_fw190.bmp", "AirHeader.bmp", "FW190.wve", "tf_Fw190.tst"},
    {"Me 262", "ME262.toc", "TOC_me262.bmp", "AirHeader.bmp", "ME262.wve", "tf_Me262.tst"},
    {"air forces", "AirForces.toc", "TOC_AF.bmp", "AF_Header.bmp", nullptr, nullptr},
    {"history", "Historical.toc", "TOC_HO.bmp", "HO_Header.bmp", "ardennes.wve", nullptr},
    {"ground forces", "GroundForces.toc", "TOC_GF.bmp", "GF_Header.bmp", nullptr, nullptr},
    {"welcome", "Welcome.toc", "TOC_Wel.bmp", "WelHeader.bmp", "kq7intro.wve", nullptr},
    {"aces", "Aces.toc", "TOC_Ace.bmp", "AceHeader.bmp", nullptr, nullptr},
};

const char* RefPilotMovie(int32_t entry) {
  static const char* const kPilots[7] = {"PilotP38.wve",   "PilotP51.wve",   "PilotP47.wve",  "PilotSpitfire.wve",
                                         "PilotBf109.wve", "PilotFw190.wve", "PilotMe262.wve"};
  return entry >= 0 && entry < 7 ? kPilots[entry] : nullptr;
}

namespace {

bool Blank(char c) { return c == ' ' || (static_cast<unsigned char>(c) < 32) || c == 127; }

// The word at `pos` (blanks first skipped); `pos` moves past it. Empty at the end.
std::string_view NextWord(std::string_view text, size_t& pos) {
  while (pos < text.size() && Blank(text[pos])) ++pos;
  size_t start = pos;
  while (pos < text.size() && !Blank(text[pos])) ++pos;
  return text.substr(start, pos - start);
}

std::string Trimmed(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && Blank(s[a])) ++a;
  while (b > a && Blank(s[b - 1])) --b;
  std::string out(s.substr(a, b - a));
  for (char& c : out)
    if (Blank(c)) c = ' ';
  return out;
}

}  // namespace

std::vector<RefTocLine> RefTocParse(std::string_view text) {
  std::vector<RefTocLine> lines;
  int32_t sections = 0, entries = 0;
  size_t pos = 0;
  for (;;) {
    std::string_view word = NextWord(text, pos);
    if (word.empty() || word == "[endfile]") break;
    if (word != "[section]" && word != "[item]") continue;
    size_t bracket = text.find('[', pos);
    if (bracket == std::string_view::npos) bracket = text.size();
    RefTocLine line;
    line.text = Trimmed(text.substr(pos, bracket - pos));
    pos = bracket;
    if (word == "[section]") {
      line.section = true;
      line.number = sections++;
      for (char& c : line.text) c = char(std::toupper(static_cast<unsigned char>(c)));
      lines.push_back(std::move(line));
      continue;
    }
    size_t after = pos;
    std::string_view tag = NextWord(text, after);
    if (tag == "[file]") {
      pos = after;
      std::string_view name = NextWord(text, pos);
      line.hasFile = !name.empty();
      line.file = std::string(name);
    } else if (tag != "[section]" && tag != "[item]" && tag != "[endfile]") {
      pos = after;
    }
    // Mended: an entry without "[file]" consumed the word after its text whatever it was, so
    // the next entry, section or the end of the contents was lost; a tag is now read as such.
    // Mended: entries past the 30 of the page-file table were written beyond it; they are left
    // out.
    if (entries >= kRefMaxEntries) continue;
    line.number = entries++;
    lines.push_back(std::move(line));
  }
  return lines;
}

int32_t RefPageParse(std::string_view text, RefPageRecord pages[kRefMaxPages]) {
  int32_t count = 0;
  RefPageRecord* current = nullptr;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    size_t next = end == std::string_view::npos ? text.size() : end + 1;
    std::string_view line = text.substr(pos, next - pos);
    size_t wordPos = 0;
    std::string_view first = NextWord(line, wordPos);
    if (first.substr(0, 31).find("[page]") != std::string_view::npos) {
      // Mended: pages past the table's 20 were written beyond it; they are left out (their
      // text stays with the last page, whose drawing stops at their "[page]").
      if (count >= kRefMaxPages) {
        current = nullptr;
        pos = next;
        continue;
      }
      current = &pages[count];
      *current = RefPageRecord{};
      current->textStart = next;
      size_t imageEnd = text.find('\n', next);
      std::string_view imageLine =
          text.substr(next, (imageEnd == std::string_view::npos ? text.size() : imageEnd) - next);
      size_t imagePos = 0;
      std::string_view tag = NextWord(imageLine, imagePos);
      if (tag.find("[image") != std::string_view::npos) {
        current->hasPicture = 1;
        current->pictureOnly = tag.find("[imageonly]") != std::string_view::npos;
        // The name follows the blank after the tag's "]"; it is cut to the record's 31
        // characters (Mended: a longer name ran past the record).
        size_t close = imageLine.find(']');
        size_t start = close + 1 < imageLine.size() ? close + 2 : imageLine.size();
        size_t stop = start;
        while (stop < imageLine.size() && !Blank(imageLine[stop])) ++stop;
        std::string_view name = imageLine.substr(start, std::min(stop - start, kRefPictureNameMax));
        std::memcpy(current->pictureName, name.data(), name.size());
        current->pictureName[name.size()] = 0;
      }
      current->pageNumber = uint32_t(++count);
      pos = next;
      continue;
    }
    if (current) {
      uint32_t length = uint32_t(line.size() - (end == std::string_view::npos ? 0 : 1));
      if (length > current->longestLine) current->longestLine = length;
      current->textLength += uint32_t(line.size());
    }
    pos = next;
  }
  return count;
}

std::string RefLargePictureName(const char* small) {
  std::string name = small ? small : "";
  size_t at = name.find("s.");
  // Mended: a name without "s." gave no large picture name; the small picture stands in.
  if (at != std::string::npos) name[at] = 'b';
  return name;
}

// ---- The layout ---------------------------------------------------------------------------------

namespace {

constexpr int32_t kColumnTop = 131, kColumnBottom = 527, kColumnWidth = 232, kColumnStep = 250, kFirstLeft = 31;
constexpr int32_t kPictureHeight = 220;

struct Layout {
  Layout(RefTextSink& s, const RefPageRecord& p) : sink(s), page(p) {}
  RefTextSink& sink;
  const RefPageRecord& page;
  int column = 1;
  int32_t x = kFirstLeft, y = kColumnTop, offset = 0;
  int font = kRefFontNormal;
  std::vector<int> fonts;  // the fonts in use before each open style word
  bool top = true;
  std::string run;

  bool Done() const { return column > 3; }
  void Flush() {
    if (run.empty() || Done()) {
      run.clear();
      return;
    }
    sink.Draw(font, x + offset, y, run);
    offset += sink.Width(font, run);
    run.clear();
  }
  void Advance() {
    y += sink.Height(font);
    offset = 0;
    if (y <= kColumnBottom) return;
    y = kColumnTop;
    ++column;
    x += kColumnStep;
    top = true;
    if (column == 2 && page.hasPicture) {
      int32_t lh = sink.Height(font);
      if (lh > 0) y = kColumnTop + (kPictureHeight / lh) * lh;
    }
  }
  void NewLine() {
    Flush();
    Advance();
  }
  void Word(std::string_view word) {
    std::string with = run + std::string(word) + " ";
    if (offset + sink.Width(font, with) > kColumnWidth && (!run.empty() || offset > 0)) {
      Flush();
      Advance();
      run = std::string(word) + " ";
      return;
    }
    run = std::move(with);
  }
};

}  // namespace

void RefLayoutPage(std::string_view text, const RefPageRecord& page, bool lastPage, RefTextSink& sink) {
  // Mended: the text was copied, at least 4096 characters of it, into fixed working copies
  // from the page start, past the end of a short file; the words are now taken from the text
  // itself up to its end.
  std::vector<std::string_view> words;
  for (size_t pos = 0; pos < text.size();) {
    while (pos < text.size() && text[pos] == ' ') ++pos;
    size_t start = pos;
    while (pos < text.size() && text[pos] != ' ') ++pos;
    if (pos > start) words.push_back(text.substr(start, pos - start));
  }
  Layout l(sink, page);
  std::string caption;
  auto beginsLine = [&](size_t i) { return i < words.size() && words[i][0] == '\n'; };
  for (size_t i = 0; i < words.size() && !l.Done(); ++i) {
    std::string_view raw = words[i];
    if (raw.find("[page") != std::string_view::npos) break;
    if (lastPage && raw.find("[endfile") != std::string_view::npos) break;
    if (l.top) {
      if (raw == "\n") continue;
      l.top = false;
    }
    if (raw == "\n") {
      l.NewLine();
      continue;
    }
    std::string word(raw[0] == '\n' ? raw.substr(1) : raw);
    for (char& c : word)
      if (c == '\n') c = ' ';
    bool lineCheck = false;
    if (word == "[bold]" || word == "[italic]") {
      l.Flush();
      l.fonts.push_back(l.font);
      bool odd = (l.fonts.size() - 1) % 2 == 1;
      l.font = odd ? kRefFontBoldItalic : word == "[bold]" ? kRefFontBold : kRefFontItalic;
    } else if (word == "[super]") {
    } else if (word.find("[end") != std::string::npos) {
      l.Flush();
      if (!l.fonts.empty()) {
        l.font = l.fonts.back();
        l.fonts.pop_back();
      }
      if (l.fonts.empty()) l.font = kRefFontNormal;
      lineCheck = true;
    } else if (word.find("[image") != std::string::npos) {
      ++i;  // the picture's name
      l.run.clear();
      while (i + 1 < words.size() && words[i + 1][0] != '\n') ++i;
    } else if (word == "[caption]") {
      // Mended: the caption went into a fixed buffer without a bound; it is kept whole.
      caption.clear();
      while (i + 1 < words.size() && words[i + 1].find('\n') == std::string_view::npos) {
        if (!caption.empty()) caption += ' ';
        caption += words[++i];
      }
    } else {
      l.Word(word);
      lineCheck = true;
    }
    if (lineCheck && beginsLine(i + 1)) l.NewLine();
  }
  l.Flush();
  if (caption.empty()) return;
  int32_t w = sink.Width(kRefFontSmall, caption);
  if (page.pictureOnly) {
    sink.Draw(kRefFontSmall, 400 - w / 2, 540, caption);
  } else if (page.hasPicture) {
    int32_t x = w < kColumnWidth ? 281 + (kColumnWidth - w) / 2 : 281;
    sink.Draw(kRefFontSmall, x, 329 - sink.Height(kRefFontSmall), caption);
  }
}
