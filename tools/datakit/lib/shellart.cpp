// Data kit: the front-end shell's pictures, drawn from the shell's own table of screens and hot
// spots: every room and panel carries its name and the outline of each hot spot's hit rectangle
// with the place it leads to; every label pair its text, dark when normal and lit when the
// pointer is over it. They go, imploded, into the archive "shell.sqd" (mounted by the splash
// screens and kept for the shell), not loose into DATA: the panels alone are 20 MB of pixels.
#include "datakit/lib/shellart.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "datakit/lib/archive.h"
#include "datakit/lib/textures.h"
#include "frontend/display.h"
#include "frontend/shell.h"
#include "frontend/shellscreens.h"
#include "platform/ddraw.h"

namespace datakit {

namespace {

const char* ScreenTitle(int screen) {
  static const char* const kTitles[35] = {
      "",          "",              "WAR ROOM MAP",  "WAR ROOM",     "INFO PANEL",     "INFO ROOM",
      "HANGAR",    "P-47",          "P-47 ENGINE",   "P-47 ARMAMENT", "P-47 COCKPIT", "BF 109",
      "BF 109 ARMAMENT", "BF 109 COCKPIT", "BF 109 ENGINE", "P-51", "P-51 ARMAMENT", "P-51 ENGINE",
      "P-51 COCKPIT", "ME 262", "ME 262 ARMAMENT", "ME 262 ENGINE", "ME 262 COCKPIT", "P-38",
      "P-38 ARMAMENT", "P-38 ENGINE", "P-38 COCKPIT", "SPITFIRE", "SPITFIRE ARMAMENT", "SPITFIRE ENGINE",
      "SPITFIRE COCKPIT", "FW 190", "FW 190 ARMAMENT", "FW 190 ENGINE", "FW 190 COCKPIT"};
  return screen >= 0 && screen < 35 ? kTitles[screen] : "";
}

const char* TopicTitle(int topic) {
  static const char* const kTopics[12] = {"P-38",       "P-51",    "P-47",          "SPITFIRE",
                                          "BF 109",     "FW 190",  "ME 262",        "AIR FORCES",
                                          "HISTORY",    "GROUND FORCES", "WELCOME", "ACES"};
  return topic >= 0 && topic < 12 ? kTopics[topic] : "";
}

std::string ActionText(const ShellHotSpot& h) {
  switch (h.action) {
    case kActScreen: return ScreenTitle(h.argument);
    case kActTopic: return TopicTitle(h.argument);
    case kActMode:
      return h.argument == 12 ? "SINGLE MISSION" : h.argument == 13 ? "CAMPAIGN" : h.argument == 14 ? "MULTIPLAY" : "QUICK MISSION";
    case kActBuilder: return "MISSION BUILDER";
    case kActFlyNow: return "FLY NOW";
  }
  return "";
}

// A calm colour per screen: its hue turns with the number.
uint32_t ScreenColour(int screen) {
  static const uint32_t kColours[8] = {0x34485C, 0x4C3C2C, 0x2C4C3C, 0x4C2C3C, 0x3C3C54, 0x544C2C, 0x2C4450, 0x483850};
  return kColours[screen % 8];
}

uint32_t Shade(uint32_t c, int add) {
  auto ch = [&](int shift) { return uint32_t(std::clamp(int((c >> shift) & 0xFF) + add, 1, 255)) << shift; };
  return ch(16) | ch(8) | ch(0);
}

void Outline(Bmp24& b, int x, int y, int w, int h, int t, uint32_t c) {
  b.Fill(x, y, x + w, y + t, c);
  b.Fill(x, y + h - t, x + w, y + h, c);
  b.Fill(x, y, x + t, y + h, c);
  b.Fill(x + w - t, y, x + w, y + h, c);
}

int TextWidth(const std::string& text, int scale) { return int(text.size()) * kFontCellWidth * scale; }

// A room, sub-screen or panel: a floor and wall in the screen's colour, a column marker every
// 100 pixels (numbered every 400) so that scrolling shows, the screen's name every 800 columns,
// and its hot spots' hit rectangles outlined with where each leads.
Bmp24 Room(const ShellScreenInfo& s, int width) {
  uint32_t base = ScreenColour(s.screen);
  Bmp24 b{width, 600, std::vector<uint8_t>(size_t(width) * 600 * 3)};
  for (int y = 0; y < 600; y += 20) b.Fill(0, y, width, y + 20, Shade(base, y < 420 ? y / 20 : 40 - y / 20));
  b.Fill(0, 420, width, 424, Shade(base, -30));
  for (int x = 0; x < width; x += 100) {
    b.Fill(x, 560, x + 2, 600, Shade(base, 60));
    if (x % 400 == 0) ShellArtText(b, x + 6, 572, 2, std::to_string(x), Shade(base, 90));
  }
  std::string title = ScreenTitle(s.screen);
  // The name at the top left of every 800 columns, clear of the corner buttons.
  for (int x = 0; x < width; x += 800) {
    ShellArtText(b, x + 100, 14, 3, title, 0xF0E8D0);
    ShellArtText(b, x + 100, 46, 1, s.image, Shade(base, 110));
  }
  for (int i = 0; i < kShellHotSpotCount; ++i) {
    const ShellHotSpot& h = ShellHotSpots[i];
    if (h.screen != s.screen) continue;
    Outline(b, h.hit.x, h.hit.y, h.hit.width, h.hit.height, 2, 0xE8D060);
    std::string text = ActionText(h);
    int scale = TextWidth(text, 2) + 8 <= h.hit.width ? 2 : 1;
    // Mended: a name wider than its rectangle ran out of the outline, into the room beside it;
    // such an outline stays unnamed (its label names it).
    if (TextWidth(text, scale) + 8 <= h.hit.width)
      ShellArtText(b, h.hit.x + 4, h.hit.y + h.hit.height - 6 - kFontCellHeight * scale, scale, text, 0xE8D060);
  }
  std::string back = std::string("BACK: ") + (s.back ? ScreenTitle(s.back) : "EXIT");
  ShellArtText(b, 100 + TextWidth(s.image, 1) + 24, 46, 1, back, Shade(base, 110));
  return b;
}

// A hot spot's label at its draw size: lit (hover) or dark (normal), its text centred.
Bmp24 Label(const ShellHotSpot& h, bool hover) {
  int w = h.draw.width, hgt = h.draw.height;
  uint32_t face = hover ? 0xF0D048 : 0x302818;
  Bmp24 b{w, hgt, std::vector<uint8_t>(size_t(w) * size_t(hgt) * 3)};
  b.Fill(0, 0, w, hgt, face);
  Outline(b, 0, 0, w, hgt, 1, hover ? 0xFFF8C0 : 0x806838);
  // The text on one line, large when it fits; else its words on as many lines as it takes.
  std::string text = ActionText(h);
  std::vector<std::string> lines;
  int scale = TextWidth(text, 2) + 4 <= w && hgt >= 2 * kFontCellHeight + 2 ? 2 : 1;
  if (TextWidth(text, scale) + 4 <= w) {
    lines.push_back(text);
  } else {
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
      if (!lines.empty() && TextWidth(lines.back() + " " + word, 1) + 4 <= w) lines.back() += " " + word;
      else lines.push_back(word);
    }
  }
  const int lineHeight = kFontCellHeight * scale;
  int ty = std::max(1, (hgt - lineHeight * int(lines.size())) / 2);
  for (const std::string& line : lines) {
    int tx = std::max(2, (w - TextWidth(line, scale)) / 2);
    ShellArtText(b, tx, ty, scale, line, hover ? 0x201808 : 0xE8D8A8);
    ty += lineHeight;
  }
  return b;
}

Bmp24 Splash(int n) {
  static const uint32_t kFaces[3] = {0x182840, 0x402818, 0x203820};
  Bmp24 b{800, 600, std::vector<uint8_t>(size_t(800) * 600 * 3)};
  for (int y = 0; y < 600; y += 10) b.Fill(0, y, 800, y + 10, Shade(kFaces[n - 1], y / 12));
  const char* lines[3] = {"KQ7", "OVER THE ARDENNES, 1944", "THANK YOU FOR FLYING"};
  std::string big = n == 3 ? "KQ7" : lines[n - 1];
  ShellArtText(b, 400 - TextWidth(big, n == 1 ? 12 : 5) / 2, 200, n == 1 ? 12 : 5, big, 0xF0E0B0);
  if (n == 3) ShellArtText(b, 400 - TextWidth(lines[2], 4) / 2, 330, 4, lines[2], 0xE0D0A0);
  std::string name = "splash" + std::to_string(n) + ".bmp";
  ShellArtText(b, 400 - TextWidth(name, 2) / 2, 520, 2, name, 0xA0A090);
  ShellArtText(b, 400 - TextWidth("PRESS A KEY", 3) / 2, 460, 3, "PRESS A KEY", 0xF0F0F0);
  return b;
}

Bmp24 CornerButton(bool back) {
  Bmp24 b{32, 32, std::vector<uint8_t>(32 * 32 * 3)};
  b.Fill(0, 0, 32, 32, back ? 0x802018 : 0x204880);
  Outline(b, 0, 0, 32, 32, 2, 0xE0D8B0);
  if (back) {
    for (int i = 0; i < 10; ++i) b.Fill(8 + i, 16 - i, 10 + i, 16 + i, 0xF0F0F0);  // an arrow to the left
  } else {
    for (int y : {9, 15, 21}) b.Fill(7, y, 25, y + 3, 0xF0F0F0);  // the menu's three bars
  }
  return b;
}

Bmp24 Arrow() {
  Bmp24 b{16, 16, std::vector<uint8_t>(16 * 16 * 3)};  // black: the colour key, left out
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x <= y * 2 / 3 && x < 11; ++x) {
      bool edge = x == 0 || x == y * 2 / 3 || y == 15;
      b.Fill(x, y, x + 1, y + 1, edge ? 0x202020 : 0xF8F8F0);
    }
  return b;
}

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

void WriteShellArt(const Layout&) {
  const bool implode = CodecAvailable();
  for (ShellArtFile& f : ShellArt())
    AddWorldArchiveMember("shell.sqd", {f.name, EncodeBmp24(f.picture), implode});
}

}  // namespace

void ShellArtText(Bmp24& b, int x, int y, int scale, const std::string& text, uint32_t rgb) {
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(text[i])));
    int cx = x + int(i) * kFontCellWidth * scale;
    for (int gy = 0; gy < kFontCellHeight; ++gy)
      for (int gx = 0; gx < kFontCellWidth; ++gx)
        if (FontInk(c, gx, gy)) b.Fill(cx + gx * scale, y + gy * scale, cx + (gx + 1) * scale, y + (gy + 1) * scale, rgb);
  }
}

std::vector<ShellArtFile> ShellArt() {
  std::vector<ShellArtFile> out;
  for (int n = 1; n <= 3; ++n) out.push_back({"splash" + std::to_string(n) + ".bmp", Splash(n)});
  for (int i = 0; i < kShellScreenCount; ++i) {
    const ShellScreenInfo& s = ShellScreens[i];
    int width = s.screen == 2 ? 4000 : s.screen == 4 ? 2600 : s.screen == 6 ? 1800 : s.kind == kShellAircraftPanel ? 1600 : 800;
    out.push_back({s.image, Room(s, width)});
  }
  for (int i = 0; i < kShellHotSpotCount; ++i) {
    const ShellHotSpot& h = ShellHotSpots[i];
    if (!h.hover) continue;
    out.push_back({h.hover, Label(h, true)});
    out.push_back({h.normal, Label(h, false)});
  }
  out.push_back({"arrow2.bmp", Arrow()});
  out.push_back({"backdn.bmp", CornerButton(true)});
  out.push_back({"qwikup.bmp", CornerButton(false)});
  return out;
}

bool IsShellArtName(const std::string& name) {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (int n = 1; n <= 3; ++n) v.push_back("splash" + std::to_string(n) + ".bmp");
    for (int i = 0; i < kShellScreenCount; ++i) v.push_back(Lower(ShellScreens[i].image));
    for (int i = 0; i < kShellHotSpotCount; ++i)
      if (ShellHotSpots[i].hover) v.push_back(Lower(ShellHotSpots[i].hover)), v.push_back(Lower(ShellHotSpots[i].normal));
    for (const char* n : {"arrow2.bmp", "backdn.bmp", "qwikup.bmp"}) v.push_back(n);
    return v;
  }();
  return std::find(names.begin(), names.end(), Lower(name)) != names.end();
}

bool CheckShellArt(const std::string& name, const std::vector<uint8_t>& bytes, std::string* line) {
  bool opened = false;
  if (!ShellDisplay.draw) {
    std::string error;
    if (!GuiDisplayOpen(&error)) {
      *line = name + ": no display to load it on: " + error;
      return false;
    }
    opened = true;
  }
  uint16_t w = 0, h = 0;
  dd::Surface* s = ShellBitmapFromBytes(bytes.data(), bytes.size(), &w, &h);
  std::ostringstream out;
  out << name << ": ";
  if (s) {
    out << "the shell reads it, " << w << "x" << h;
    s->Release();
  } else {
    out << "the shell's loader refuses it";
  }
  if (opened) GuiDisplayClose();
  *line = out.str();
  return s != nullptr;
}

namespace {

// Seeds of the loader's fuzz target: the small pictures (cursor, corner buttons, a label pair).
void SeedShellBitmaps(const fs::path& dir) {
  for (const ShellArtFile& f : ShellArt())
    if (f.picture.width * f.picture.height <= 64 * 64) {
      std::vector<uint8_t> bytes = EncodeBmp24(f.picture);
      WriteFile(dir / f.name, bytes.data(), bytes.size());
    }
}

const Registrar regShellArt{Format{
    "shell", "the front-end shell's rooms, panels, labels and splash screens (24-bit, in shell.sqd)", WriteShellArt,
    85, nullptr, nullptr, {{"shell_bitmap", SeedShellBitmaps}}}};

}  // namespace

}  // namespace datakit
