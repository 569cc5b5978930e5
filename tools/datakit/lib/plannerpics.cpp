// Data kit: the mission planner's pictures (DATA): the large and small theatre maps drawn from
// the sample terrain (world z = 0 at the bottom row), the bands above and below the large map,
// the menu bar, the notebook pane, the map switches and the fly button, and the icon pictures
// (120 unit, place and way point letter pictures, 38 way-set start pictures).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "datakit/lib/datakit.h"
#include "datakit/lib/guidata.h"
#include "datakit/lib/shellart.h"
#include "datakit/lib/terrain.h"
#include "frontend/planner/planner.h"

namespace datakit {

namespace {

constexpr float kWorldX = 236236.0f, kWorldZ = 152152.0f;
constexpr uint32_t kClear = 0xFFFFFF;  // pure white: the icons' transparent colour
constexpr int kIcon = 24;

uint32_t Mix(uint32_t a, uint32_t b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  uint32_t out = 0;
  for (int s = 0; s < 24; s += 8) {
    float ca = float((a >> s) & 0xFF), cb = float((b >> s) & 0xFF);
    out |= uint32_t(std::lround(ca + (cb - ca) * t)) << s;
  }
  return out;
}

uint32_t Shade(uint32_t c, float k) {
  uint32_t out = 0;
  for (int s = 0; s < 24; s += 8) out |= uint32_t(std::clamp(float((c >> s) & 0xFF) * k, 0.0f, 255.0f)) << s;
  return out;
}

// The theatre at w x h pixels: tinted by height, shaded from the north-west, the river and the
// road drawn on, a grid every 20 km.
Bmp24 TheatreMap(int w, int h) {
  Bmp24 b = Blank(w, h, 0);
  const float ux = kWorldX / float(w), uz = kWorldZ / float(h);
  for (int py = 0; py < h; ++py)
    for (int px = 0; px < w; ++px) {
      float x = (float(px) + 0.5f) * ux, z = (1.0f - (float(py) + 0.5f) / float(h)) * kWorldZ;
      float height = SampleHeight(x, z);
      float gx = (SampleHeight(x + ux, z) - SampleHeight(x - ux, z)) / (2 * ux);
      float gz = (SampleHeight(x, z + uz) - SampleHeight(x, z - uz)) / (2 * uz);
      float light = 1.0f + std::clamp((gz - gx) * 6.0f, -0.35f, 0.35f);  // lit from the north-west
      uint32_t c = height < 150 ? Mix(0x6E9A58, 0xA8B878, height / 150.0f)
                                : Mix(0xA8B878, 0xB89868, (height - 150.0f) / 180.0f);
      c = Shade(c, light);
      if (std::fabs(z - SampleRiverZ(x)) < std::max(180.0f, uz * 0.8f)) c = 0x3A6EB8;
      else if (std::fabs(x - kSampleRoadX) < std::max(60.0f, ux * 0.5f)) c = 0x584838;
      bool grid = std::fmod(x, 20000.0f) < ux || std::fmod(z, 20000.0f) < uz;
      if (grid) c = Shade(c, 0.8f);
      b.Fill(px, py, px + 1, py + 1, c);
    }
  return b;
}

// A band above or below the large map's image: dark olive with a title.
Bmp24 MapBand(const std::string& title, const std::string& note) {
  Bmp24 b = Blank(574, 96, 0x2E3424);
  Bevel(b, {0, 0, 574, 96}, 0x2E3424, 0x6A7456, 0x14180E);
  ShellArtText(b, 20, 24, 3, title, 0xE8DCA8);
  ShellArtText(b, 20, 66, 1, note, 0xB8B090);
  return b;
}

void Frame(Bmp24& b, int l, int t, int r, int bo, uint32_t c, int width = 1) {
  b.Fill(l, t, r, t + width, c);
  b.Fill(l, bo - width, r, bo, c);
  b.Fill(l, t, l + width, bo, c);
  b.Fill(r - width, t, r, bo, c);
}

void Line(Bmp24& b, int x0, int y0, int x1, int y1, uint32_t c) {
  int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
  for (int i = 0; i <= n; ++i) {
    int x = x0 + (n ? (x1 - x0) * i / n : 0), y = y0 + (n ? (y1 - y0) * i / n : 0);
    b.Fill(x, y, x + 1, y + 1, c);
  }
}

void Ellipse(Bmp24& b, float cx, float cy, float rx, float ry, uint32_t c, bool filled) {
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x) {
      float dx = (float(x) + 0.5f - cx) / rx, dy = (float(y) + 0.5f - cy) / ry;
      float d = dx * dx + dy * dy;
      if (filled ? d <= 1.0f : (d <= 1.0f && d >= 0.55f)) b.Fill(x, y, x + 1, y + 1, c);
    }
}

// A unit symbol: a framed box in the side's colours with the kind's mark; "div" kinds carry
// the two division ticks above the box.
Bmp24 UnitIcon(bool allied, const std::string& kind, bool high) {
  Bmp24 b = Blank(kIcon, kIcon, kClear);
  uint32_t edge = allied ? 0x1E3C9C : 0xA01E1E, fill = allied ? 0xA8C4F0 : 0xF0B4A4, mark = 0x101010;
  int l = 2, t = 6, r = 22, bo = 20;
  if (high) Frame(b, 0, 4, 24, 22, 0xF0E040, 2);
  b.Fill(l, t, r, bo, fill);
  Frame(b, l, t, r, bo, edge);
  if (kind.find("div") != std::string::npos) {
    Line(b, 9, 1, 11, 4, mark), Line(b, 11, 1, 9, 4, mark);
    Line(b, 13, 1, 15, 4, mark), Line(b, 15, 1, 13, 4, mark);
  }
  if (kind == "fgter" || kind == "bmber") {
    int span = kind == "bmber" ? 8 : 6;
    b.Fill(11, t + 2, 13, bo - 2, mark);              // fuselage
    b.Fill(12 - span, t + 5, 12 + span, t + 7, mark);  // wings
    b.Fill(9, bo - 4, 15, bo - 3, mark);               // tail
    if (kind == "bmber") b.Fill(7, t + 4, 9, t + 8, mark), b.Fill(15, t + 4, 17, t + 8, mark);
  } else if (kind == "COMcmnd") {
    b.Fill(6, t + 2, 7, bo - 1, mark);
    b.Fill(7, t + 2, 16, t + 7, edge);
  } else if (kind.starts_with("AIR")) {
    Ellipse(b, 12, 15, 6, 4, mark, false);
    b.Fill(l + 1, 15, r - 1, bo - 1, fill);
  } else if (kind.starts_with("INF")) {
    Line(b, l, t, r - 1, bo - 1, mark), Line(b, r - 1, t, l, bo - 1, mark);
  } else if (kind.starts_with("ARM") || kind == "armor") {
    Ellipse(b, 12, 13, 6.5f, 3.5f, mark, false);
  } else if (kind.starts_with("MTR")) {
    Line(b, l, t, r - 1, bo - 1, mark), Line(b, r - 1, t, l, bo - 1, mark);
    b.Fill(11, t, 13, bo, mark);
  } else if (kind.starts_with("CALV")) {
    Line(b, l, bo - 1, r - 1, t, mark);
  } else if (kind == "aa") {
    Line(b, 6, bo - 3, 12, t + 2, mark), Line(b, 12, t + 2, 18, bo - 3, mark);
  } else if (kind == "bldg") {
    b.Fill(8, 13, 16, bo - 2, mark);
    Line(b, 7, 13, 12, t + 2, mark), Line(b, 12, t + 2, 17, 13, mark);
  } else if (kind == "veh") {
    Ellipse(b, 8, 15, 2.5f, 2.5f, mark, true), Ellipse(b, 16, 15, 2.5f, 2.5f, mark, true);
    b.Fill(5, 10, 19, 12, mark);
  } else if (kind == "artil") {
    Ellipse(b, 12, 13, 3, 3, mark, true);
  }
  return b;
}

// A place: an airfield's runways in the side's colour, or a bridge.
Bmp24 PlaceIcon(uint32_t colour, bool bridge) {
  Bmp24 b = Blank(kIcon, kIcon, kClear);
  if (bridge) {
    b.Fill(2, 10, 22, 14, 0x505050);
    for (int x = 4; x <= 18; x += 7) b.Fill(x, 14, x + 2, 20, 0x505050);
    b.Fill(2, 8, 22, 9, 0x202020), b.Fill(2, 15, 22, 16, 0x202020);
    return b;
  }
  Ellipse(b, 12, 12, 11, 11, 0xF4F0E0, true);
  Ellipse(b, 12, 12, 11, 11, colour, false);
  Line(b, 5, 17, 19, 7, 0x303030), Line(b, 5, 16, 19, 6, 0x303030);
  Line(b, 6, 6, 18, 18, 0x303030), Line(b, 6, 7, 18, 19, 0x303030);
  return b;
}

// A way point: a round marker with its letter; a way-set start: a square with the set's number.
Bmp24 WayPointIcon(const std::string& text, bool start, bool high) {
  Bmp24 b = Blank(kIcon, kIcon, kClear);
  uint32_t face = high ? 0xF0E040 : 0xF4F0E0, edge = 0x101010;
  if (start) {
    b.Fill(2, 4, 22, 20, face);
    Frame(b, 2, 4, 22, 20, edge, 2);
  } else {
    Ellipse(b, 12, 12, 10, 10, face, true);
    Ellipse(b, 12, 12, 10, 10, edge, false);
  }
  int width = int(text.size()) * 6 - 1;
  ShellArtText(b, 12 - width / 2, 9, 1, text, edge);
  return b;
}

std::string Stem(const char* name) {
  std::string s = name;
  return s.substr(0, s.find_last_of('.'));
}

void IconPictures(const fs::path& folder) {
  for (int i = 0; i < 120; ++i) {
    const char* name = PlannerIconImages[i];
    bool high = i % 2 == 1;
    Bmp24 b;
    if (i < 50) {
      b = WayPointIcon(std::string(1, char('B' + i / 2)), false, high);
    } else if (i < 114) {
      bool allied = i < 82;
      std::string kind = Stem(name).substr(3);  // after "AL_" / "AX_"
      if (high) kind = kind.substr(0, kind.size() - 2);
      b = UnitIcon(allied, kind, high);
    } else {
      b = PlaceIcon(i < 116 ? 0x1E3C9C : 0xA01E1E, i >= 118);
    }
    WritePair(folder, name, b, {});
  }
  for (int i = 0; i < 38; ++i) {
    char number[4];
    std::snprintf(number, sizeof number, "%02d", i / 2 + 1);
    WritePair(folder, PlannerWaySetImages[i], WayPointIcon(number, true, i % 2 == 1), {});
  }
}

// A repeating switch of `n` positions (1-based): its resting picture "NORM" (no position lit),
// one picture per position ("SEL1".."SELn") and "DIS" stacked downwards, the hot cells, and each
// position's mark drawn by `mark`.
template <typename Mark>
void MapSwitch(const fs::path& folder, const char* name, int w, int h, const std::vector<GuiRect>& hits, Mark mark) {
  int n = int(hits.size());
  Bmp24 b = Blank(w, h * (n + 2), 0x2A3022);
  std::vector<NamedCell> cells;
  for (int row = 0; row < n + 2; ++row) {
    int y0 = row * h;
    bool disabled = row == n + 1;
    Bevel(b, {0, y0, w, y0 + h}, 0x3A4230, 0x8A9470, 0x161A10);
    for (int k = 0; k < n; ++k) {
      GuiRect r = hits[size_t(k)];
      bool lit = k + 1 == row;
      Bevel(b, {r.left + 2, y0 + r.top + 2, r.right - 2, y0 + r.bottom - 2}, lit ? 0xD8B840 : 0x5A6448, 0xC8D0B0,
            0x101010);
      mark(b, k, GuiRect{r.left, y0 + r.top, r.right, y0 + r.bottom}, disabled ? 0x808080 : 0x101010);
    }
    std::string cell = row == 0 ? "NORM" : disabled ? "DIS" : "SEL" + std::to_string(row);
    cells.push_back({cell, {0, y0, w, y0 + h}});
  }
  for (int k = 0; k < n; ++k) cells.push_back({"HIT" + std::to_string(k + 1), hits[size_t(k)]});
  WritePair(folder, name, b, cells);
}

void Arrow(Bmp24& b, GuiRect r, int dx, int dy, uint32_t c) {
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  for (int i = 0; i < 6; ++i) {
    int along = 5 - i;  // the tip first
    int x = cx + dx * (along - 2), y = cy + dy * (along - 2);
    if (dx) b.Fill(x, y - i, x + 1, y + i + 1, c);
    else b.Fill(x - i, y, x + i + 1, y + 1, c);
  }
}

void Controls(const fs::path& folder) {
  // Zoom: in above, out below.
  MapSwitch(folder, "MapZoom.bmp", 58, 78, {{4, 4, 54, 39}, {4, 39, 54, 74}}, [](Bmp24& b, int k, GuiRect r, uint32_t c) {
    int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    b.Fill(cx - 8, cy - 1, cx + 9, cy + 2, c);
    if (k == 0) b.Fill(cx - 1, cy - 8, cx + 2, cy + 9, c);
  });
  // Scroll: left, right, up, down around the middle.
  MapSwitch(folder, "MapScroll.bmp", 73, 78, {{2, 26, 26, 52}, {47, 26, 71, 52}, {24, 2, 49, 26}, {24, 52, 49, 76}},
            [](Bmp24& b, int k, GuiRect r, uint32_t c) {
              static const int d[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
              Arrow(b, r, d[k][0], d[k][1], c);
            });
  // The fly button: NORM, SEL, DIS and the MASK (white where it takes clicks), 46 x 58 each, under
  // its caption.
  const char* names[4] = {"NORM", "SEL", "DIS", "MASK"};
  const uint32_t faces[4] = {0x9A2820, 0x601810, 0x707070, 0xFFFFFF};
  Bmp24 fly = Blank(46 * 4, 58, 0);
  std::vector<NamedCell> cells;
  for (int i = 0; i < 4; ++i) {
    int x0 = i * 46;
    if (i < 3) Bevel(fly, {x0, 0, x0 + 46, 58}, faces[i], Mix(faces[i], 0xFFFFFF, 0.5f), 0x100804);
    else fly.Fill(x0, 0, x0 + 46, 58, faces[i]);
    if (i < 3) ShellArtText(fly, x0 + 9, 22, 2, ">>", Mix(faces[i], 0xFFFFFF, 0.7f));
    cells.push_back({names[i], {x0, 0, x0 + 46, 58}});
  }
  WritePair(folder, "FlyMission.bmp", fly, cells);
}

void Panels(const fs::path& folder) {
  Bmp24 header = Blank(800, 38, 0x3A3E2A);
  Bevel(header, {0, 0, 800, 38}, 0x3A3E2A, 0xA8A880, 0x141608);
  ShellArtText(header, 560, 12, 2, "MISSION PLANNER", 0xE8DCA8);
  WritePair(folder, "hdrMISN.bmp", header, {});
  Bmp24 pane = Blank(226, 562, 0x3A3E2A);
  Bevel(pane, {0, 0, 226, 562}, 0x3A3E2A, 0xA8A880, 0x141608);
  Bevel(pane, {28, 23, 197, 135}, 0x1A1C12, 0x141608, 0x8A8C70);   // the small map's bed
  Bevel(pane, {24, 130, 212, 216}, 0x2E3222, 0x141608, 0x8A8C70);  // the switches' bed
  ShellArtText(pane, 32, 8, 1, "THEATRE", 0xC8C0A0);
  WritePair(folder, "missionpane.BMP", pane, {});
  WritePair(folder, "MapTop.bmp", MapBand("THEATRE MAP", "EASTERN BELGIUM AND THE RHINELAND"), {});
  WritePair(folder, "MapBtm.bmp", MapBand("N UP", "GRID SQUARES 20 KM  RIVER BLUE  ROAD BROWN"), {});
}

void WritePlannerPictures(const Layout& l) {
  WritePair(l.data, "LargeMap.BMP", TheatreMap(1180, 760), {});
  WritePair(l.data, "SmallMap.bmp", TheatreMap(161, 104), {});
  Panels(l.data);
  Controls(l.data);
  IconPictures(l.data);
}

const Registrar regPlannerPictures{Format{
    "planner-pictures", "the mission planner's maps, bands, menu bar, pane, switches, fly button and icons (DATA)",
    WritePlannerPictures, 85, nullptr, nullptr, {}}};

}  // namespace

}  // namespace datakit
