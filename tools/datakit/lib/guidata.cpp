// Data kit: GUI bitmaps and their ".RGN" files, the GUI's fonts, the checker of region files
// (with the bitmap beside them), fuzz seeds, the headless display and the gallery pages.
#include "datakit/lib/guidata.h"
#include "datakit/lib/shellart.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "app/mem.h"
#include "app/res.h"
#include "frontend/display.h"
#include "gui/gui_internal.h"
#include "gui/guibitmap.h"
#include "gui/guicontrols.h"
#include "platform/ddraw.h"
#include "platform/gdi.h"

namespace datakit {

// ---- Pictures and region files -----------------------------------------------------------------

void Bmp24::Fill(int left, int top, int right, int bottom, uint32_t c) {
  for (int y = std::max(0, top); y < std::min(height, bottom); ++y)
    for (int x = std::max(0, left); x < std::min(width, right); ++x) {
      uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
      p[0] = uint8_t(c >> 16);
      p[1] = uint8_t(c >> 8);
      p[2] = uint8_t(c);
    }
}

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

}  // namespace

Bmp24 Blank(int w, int h, uint32_t c) {
  Bmp24 b{w, h, std::vector<uint8_t>(size_t(w) * size_t(h) * 3)};
  b.Fill(0, 0, w, h, c);
  return b;
}

// A bevelled box: light top-left edge, dark bottom-right edge, a face colour inside.
void Bevel(Bmp24& b, GuiRect r, uint32_t face, uint32_t light, uint32_t dark) {
  b.Fill(r.left, r.top, r.right, r.bottom, face);
  b.Fill(r.left, r.top, r.right, r.top + 1, light);
  b.Fill(r.left, r.top, r.left + 1, r.bottom, light);
  b.Fill(r.left, r.bottom - 1, r.right, r.bottom, dark);
  b.Fill(r.right - 1, r.top, r.right, r.bottom, dark);
}

namespace {

// A nine-piece frame at (x, y) with edge widths `e` (left, top, right, bottom) and a middle of
// m × m; appends the nine cells under the names of `style`.
void NinePiece(Bmp24& b, std::vector<NamedCell>& cells, int x, int y, const int e[4], int m, const char* const names[9],
               uint32_t border, uint32_t light, uint32_t fill) {
  int xs[4] = {x, x + e[0], x + e[0] + m, x + e[0] + m + e[2]};
  int ys[4] = {y, y + e[1], y + e[1] + m, y + e[1] + m + e[3]};
  b.Fill(xs[0], ys[0], xs[3], ys[3], border);
  b.Fill(xs[0] + 1, ys[0] + 1, xs[3] - 1, ys[0] + 2, light);
  b.Fill(xs[0] + 1, ys[0] + 1, xs[0] + 2, ys[3] - 1, light);
  b.Fill(xs[1], ys[1], xs[2], ys[2], fill);
  // left, right, top, bottom, TL, TR, BL, BR, fill
  const GuiRect r[9] = {{xs[0], ys[1], xs[1], ys[2]}, {xs[2], ys[1], xs[3], ys[2]}, {xs[1], ys[0], xs[2], ys[1]},
                        {xs[1], ys[2], xs[2], ys[3]}, {xs[0], ys[0], xs[1], ys[1]}, {xs[2], ys[0], xs[3], ys[1]},
                        {xs[0], ys[2], xs[1], ys[3]}, {xs[2], ys[2], xs[3], ys[3]}, {xs[1], ys[1], xs[2], ys[2]}};
  for (int i = 0; i < 9; ++i) cells.push_back({names[i], r[i]});
}

}  // namespace

void WritePair(const fs::path& folder, const std::string& file, const Bmp24& picture, const std::vector<NamedCell>& cells) {
  std::vector<uint8_t> bmp = EncodeBmp24(picture);
  WriteFile(folder / file, bmp.data(), bmp.size());
  if (cells.empty()) return;
  std::string base = file.substr(0, file.find_last_of('.'));
  std::vector<uint8_t> rgn = EncodeRegionFile(cells);
  WriteFile(folder / (base + ".RGN"), rgn.data(), rgn.size());
}

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;  // pure white: transparent through the mask

void CursorBitmap(const fs::path& folder) {
  Bmp24 b = Blank(16, 20, kWhite);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x <= y / 1 && x < 11; ++x) {
      if (x > y * 2 / 3 + 1) continue;
      bool edge = x == 0 || x == y * 2 / 3 + 1 || y == 15;
      b.Fill(x, y, x + 1, y + 1, edge ? 0x101010 : 0xF0E070);
    }
  b.Fill(4, 15, 7, 20, 0x101010);
  b.Fill(5, 15, 6, 19, 0xF0E070);
  WritePair(folder, "guimouse.bmp", b, {});
  WritePair(folder, "3dguimouse.bmp", b, {});
}

void DialogBitmap(const fs::path& folder) {
  Bmp24 b = Blank(48, 60, 0x202830);
  std::vector<NamedCell> cells;
  const int e[4] = {12, 24, 12, 12};
  NinePiece(b, cells, 0, 0, e, 24, GuiFrameCellNames[0], 0x4A5A48, 0x8CA080, 0x2C3A34);
  b.Fill(12, 2, 36, 22, 0x5C6E58);  // the title band
  WritePair(folder, "dialog.BMP", b, cells);
  WritePair(folder, "3ddialog.BMP", b, {});
}

}  // namespace

void ButtonBitmap(const fs::path& folder, const std::string& name, uint32_t face) {
  // NORM, SEL, DIS, CHCK, SLCK, DSCK across, MASK last: rounded faces on white; ANCH on MASK.
  const char* names[7] = {"NORM", "SEL", "DIS", "CHCK", "SLCK", "DSCK", "MASK"};
  int w = 44, h = 28;
  Bmp24 b = Blank(w * 7, h, kWhite);
  std::vector<NamedCell> cells;
  for (int i = 0; i < 7; ++i) {
    int x0 = i * w;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        double dx = (x + 0.5 - w / 2.0) / (w / 2.0), dy = (y + 0.5 - h / 2.0) / (h / 2.0);
        double d = std::pow(std::fabs(dx), 4) + std::pow(std::fabs(dy), 4);
        if (d > 1.0) continue;
        uint32_t c = face;
        if (i == 1 || i == 4) c = (face >> 1) & 0x7F7F7F;
        if (i == 2 || i == 5) c = 0x707070;
        if (i == 6) c = 0x000000;
        if (d > 0.8 && i != 6) c = 0x181818;
        b.Fill(x0 + x, y, x0 + x + 1, y + 1, c);
      }
    if (i >= 3 && i <= 5) b.Fill(x0 + 18, 10, x0 + 26, 18, 0xF0F0A0);  // the check mark
    cells.push_back({names[i], {x0, 0, x0 + w, h}});
  }
  // The mask cell is the opposite: pure white where the button takes clicks.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &b.rgb[(size_t(y) * size_t(b.width) + size_t(6 * w + x)) * 3];
      bool inside = p[0] == 0 && p[1] == 0 && p[2] == 0;
      uint32_t c = inside ? kWhite : 0x000000;
      b.Fill(6 * w + x, y, 6 * w + x + 1, y + 1, c);
    }
  // The caption's anchor: the face itself, so that a caption beside, above or below the button
  // is aligned against the face (without one it is aligned against the far edge of the room the
  // layout gave it, which ran long captions past the panels' frames).
  cells.push_back({"ANCH", {6 * w, 0, 7 * w, h}});
  WritePair(folder, name, b, cells);
}

namespace {

void FrameStyles(const fs::path& folder, const std::string& name, int styles, const int e[4], int m,
                 uint32_t border, uint32_t light, uint32_t fill, std::vector<NamedCell> extra = {},
                 int extraHeight = 0) {
  int piece = e[0] + m + e[2], tall = e[1] + m + e[3];
  Bmp24 b = Blank(piece * styles, tall + extraHeight, 0x404040);
  std::vector<NamedCell> cells;
  for (int s = 0; s < styles; ++s) {
    uint32_t f = fill, bd = border;
    if (s == 2) f = (fill >> 1) & 0x7F7F7F;  // pressed
    if (s == 3) { f = 0x9A9A9A; bd = 0x606060; }  // disabled
    NinePiece(b, cells, s * piece, 0, e, m, GuiFrameCellNames[s], bd, light, f);
  }
  for (auto& c : extra) {
    b.Fill(c.rect.left, c.rect.top, c.rect.right, c.rect.bottom, 0xB0B8A0);
    cells.push_back(c);
  }
  WritePair(folder, name, b, cells);
}

void ScrollBitmap(const fs::path& folder) {
  const char* arrows[] = {"V1U", "V1D", "V2U", "V2D", "H1U", "H1D", "H2U", "H2D"};
  int s = 16;
  Bmp24 b = Blank(s * 8, s * 4, 0x303030);
  std::vector<NamedCell> cells;
  auto triangle = [&](int x0, int y0, int dir, uint32_t c) {  // 0 up, 1 down, 2 left, 3 right
    for (int i = 0; i < 5; ++i)
      for (int j = -i; j <= i; ++j) {
        int x = dir < 2 ? x0 + 8 + j : x0 + (dir == 2 ? 5 + i : 10 - i);
        int y = dir < 2 ? y0 + (dir == 0 ? 5 + i : 10 - i) : y0 + 8 + j;
        b.Fill(x, y, x + 1, y + 1, c);
      }
  };
  for (int row = 0; row < 2; ++row)
    for (int i = 0; i < 8; ++i) {
      int x = i * s, y = row * s;
      bool pressed = i % 2 == 1;
      Bevel(b, {x, y, x + s, y + s}, row ? 0x8A8A8A : (pressed ? 0x606860 : 0xA8B0A0), pressed ? 0x404040 : 0xE0E8D8,
            pressed ? 0xE0E8D8 : 0x383838);
      int dir = i < 2 ? 0 : i < 4 ? 1 : i < 6 ? 2 : 3;
      triangle(x, y, dir, row ? 0x5A5A5A : 0x181818);
      cells.push_back({std::string(arrows[i]) + (row ? "3" : ""), {x, y, x + s, y + s}});
    }
  int y = 2 * s;
  Bevel(b, {0, y, s, y + s}, 0xB8C0A8, 0xF0F8E8, 0x303030);
  cells.push_back({"TMB", {0, y, s, y + s}});
  Bevel(b, {s, y, 2 * s, y + s}, 0x9A9A9A, 0xC0C0C0, 0x606060);
  cells.push_back({"TMB3", {s, y, 2 * s, y + s}});
  const std::pair<const char*, uint32_t> tracks[] = {{"DARK", 0x2A322A}, {"LGHT", 0x5A6A58}, {"DRK3", 0x505050}, {"LGT3", 0x7A7A7A}};
  for (int i = 0; i < 4; ++i) {
    b.Fill((2 + i) * s, y, (3 + i) * s, y + s, tracks[i].second);
    cells.push_back({tracks[i].first, {(2 + i) * s, y, (3 + i) * s, y + s}});
  }
  WritePair(folder, "SCROLL.BMP", b, cells);
}

void SwitchBitmap(const fs::path& folder) {
  int w = 66, h = 24;
  Bmp24 b = Blank(w, h * 4, 0x404040);
  std::vector<NamedCell> cells;
  for (int pos = 0; pos < 4; ++pos) {
    int y = pos * h;
    Bevel(b, {0, y, w, y + h}, pos == 3 ? 0x8A8A8A : 0x3A4A3A, 0xA0B090, 0x202020);
    for (int k = 0; k < 3; ++k) {
      bool lit = pos < 3 && k == pos;
      Bevel(b, {k * 22 + 3, y + 4, k * 22 + 19, y + 20}, lit ? 0xE0C040 : 0x687868, 0xD0D8C0, 0x202020);
    }
    cells.push_back({pos == 3 ? "DIS" : "SEL" + std::to_string(pos + 1), {0, y, w, y + h}});
  }
  for (int k = 0; k < 3; ++k) cells.push_back({"HIT" + std::to_string(k + 1), {k * 22, 0, k * 22 + 22, h}});
  WritePair(folder, "switch3.bmp", b, cells);
}

void SliderBitmaps(const fs::path& folder) {
  {
    Bmp24 b = Blank(36, 40, 0x404040);
    std::vector<NamedCell> cells;
    b.Fill(0, 0, 12, 6, 0x505A50);
    b.Fill(4, 2, 8, 6, 0x101010);
    b.Fill(0, 6, 12, 34, 0x505A50);
    b.Fill(4, 6, 8, 34, 0x101010);
    b.Fill(0, 34, 12, 40, 0x505A50);
    b.Fill(4, 34, 8, 38, 0x101010);
    Bevel(b, {12, 0, 36, 12}, 0xC0A040, 0xF0E0A0, 0x403010);
    cells = {{"MINV", {0, 0, 12, 6}}, {"FILV", {0, 6, 12, 34}}, {"MAXV", {0, 34, 12, 40}},
             {"KNBV", {12, 0, 36, 12}}, {"HITV", {18, 2, 30, 10}}};
    WritePair(folder, "sliderv.bmp", b, cells);
  }
  {
    Bmp24 b = Blank(40, 36, 0x404040);
    std::vector<NamedCell> cells;
    b.Fill(0, 0, 6, 12, 0x505A50);
    b.Fill(2, 4, 6, 8, 0x101010);
    b.Fill(6, 0, 34, 12, 0x505A50);
    b.Fill(6, 4, 34, 8, 0x101010);
    b.Fill(34, 0, 40, 12, 0x505A50);
    b.Fill(34, 4, 38, 8, 0x101010);
    Bevel(b, {0, 12, 12, 36}, 0xC0A040, 0xF0E0A0, 0x403010);
    cells = {{"MINH", {0, 0, 6, 12}}, {"FILH", {6, 0, 34, 12}}, {"MAXH", {34, 0, 40, 12}},
             {"KNBH", {0, 12, 12, 36}}, {"HITH", {2, 18, 10, 30}}};
    WritePair(folder, "sliderh.bmp", b, cells);
  }
}

void DragBitmap(const fs::path& folder) {
  Bmp24 b = Blank(21, 11, kWhite);
  b.Fill(2, 2, 19, 9, 0xD04030);
  b.Fill(9, 0, 12, 11, 0xD04030);
  WritePair(folder, "dragicon.bmp", b, {});
}

// The menus' images: the box (nine-piece frames of styles 0 to 3), the separator (three-piece
// bars both ways), the cascade arrow and the check mark (state cells).
void MenuBitmaps(const fs::path& folder) {
  const int box[4] = {4, 4, 4, 4};
  FrameStyles(folder, "menuBox.bmp", 4, box, 8, 0x0E1E1C, 0x4A7A70, 0x1E3A36);
  {
    Bmp24 b = Blank(24, 30, 0x1E3A36);
    b.Fill(0, 2, 24, 3, 0x0E1E1C);
    b.Fill(0, 3, 24, 4, 0xA9A9A9);
    b.Fill(2, 6, 3, 30, 0x0E1E1C);
    b.Fill(3, 6, 4, 30, 0xA9A9A9);
    std::vector<NamedCell> cells = {{"MINH", {0, 0, 4, 6}},  {"FILH", {4, 0, 20, 6}},  {"MAXH", {20, 0, 24, 6}},
                                    {"MINV", {0, 6, 6, 10}}, {"FILV", {0, 10, 6, 26}}, {"MAXV", {0, 26, 6, 30}}};
    WritePair(folder, "menuSeparator.bmp", b, cells);
  }
  const uint32_t faces[3] = {0x1E3A36, 0x226257, 0x1E3A36};
  const uint32_t marks[3] = {0xA9A9A9, 0xFFFFFF, 0x565656};
  {
    // NORM, SEL, DIS: a right-pointing arrow.
    Bmp24 b = Blank(14 * 3, 16, 0x1E3A36);
    std::vector<NamedCell> cells;
    const char* names[3] = {"NORM", "SEL", "DIS"};
    for (int i = 0; i < 3; ++i) {
      b.Fill(i * 14, 0, i * 14 + 14, 16, faces[i]);
      for (int k = 0; k < 5; ++k) b.Fill(i * 14 + 4 + k, 3 + k, i * 14 + 5 + k, 13 - k, marks[i]);
      cells.push_back({names[i], {i * 14, 0, i * 14 + 14, 16}});
    }
    WritePair(folder, "menuCascade.bmp", b, cells);
  }
  {
    // NORM, SEL, DIS unchecked; CHCK, SLCK, DSCK checked.
    Bmp24 b = Blank(16 * 6, 16, 0x1E3A36);
    std::vector<NamedCell> cells;
    for (int i = 0; i < 6; ++i) {
      int x = i * 16;
      b.Fill(x, 0, x + 16, 16, faces[i % 3]);
      b.Fill(x + 3, 3, x + 13, 13, marks[i % 3]);
      b.Fill(x + 4, 4, x + 12, 12, faces[i % 3]);
      if (i >= 3) b.Fill(x + 6, 6, x + 10, 10, marks[i % 3]);
      cells.push_back({GuiStateCellNames[i], {x, 0, x + 16, 16}});
    }
    WritePair(folder, "menuCheck.bmp", b, cells);
  }
}

// A list look: nine-piece frames of styles 0 to `styles` - 1 across the top, then a row of
// extra cells, each a block of its own colour (arrows get a triangle).
struct ListCell {
  const char* name;
  int width, height;
  uint32_t colour;
  int arrow;  // 0 none, 1 arrow down, 2 arrow down pressed
};
void ListLook(const fs::path& folder, const std::string& name, int styles, uint32_t border, uint32_t light,
              uint32_t fill, const std::vector<ListCell>& extra, int edge = 6) {
  const int e[4] = {edge, edge, edge, edge};
  const int m = 8, piece = 20;
  int rowHeight = 0, rowWidth = 0;
  for (const ListCell& c : extra) {
    rowHeight = std::max(rowHeight, c.height);
    rowWidth += c.width;
  }
  Bmp24 b = Blank(std::max(piece * styles, rowWidth), piece + rowHeight, 0x404040);
  std::vector<NamedCell> cells;
  for (int s = 0; s < styles; ++s) {
    uint32_t f = fill, bd = border;
    if (s == 3) { f = 0xB8B8B8; bd = 0x707070; }
    NinePiece(b, cells, s * piece, 0, e, m, GuiFrameCellNames[s], bd, light, f);
  }
  int x = 0;
  for (const ListCell& c : extra) {
    GuiRect r{x, piece, x + c.width, piece + c.height};
    if (c.arrow) {
      Bevel(b, r, c.arrow == 2 ? 0x506070 : 0x8090A0, c.arrow == 2 ? 0x303840 : 0xD0E0F0, c.arrow == 2 ? 0xD0E0F0 : 0x303840);
      int cx = x + c.width / 2, cy = piece + c.height / 2 - 2 + (c.arrow == 2 ? 1 : 0);
      for (int i = 0; i < 5; ++i) b.Fill(cx - 4 + i, cy + i, cx + 5 - i, cy + i + 1, 0x101010);
    } else {
      b.Fill(r.left, r.top, r.right, r.bottom, c.colour);
    }
    cells.push_back({c.name, r});
    x += c.width;
  }
  WritePair(folder, name, b, cells);
}

// The check box looks: NORM, DS, CHCK, DSCK across.
void CheckBoxBitmap(const fs::path& folder, const std::string& name, uint32_t face, uint32_t mark) {
  const char* names[4] = {"NORM", "DS", "CHCK", "DSCK"};
  const int s = 16;
  Bmp24 b = Blank(s * 4, s, 0x404040);
  std::vector<NamedCell> cells;
  for (int i = 0; i < 4; ++i) {
    int x = i * s;
    bool disabled = i == 1 || i == 3, checked = i >= 2;
    Bevel(b, {x, 0, x + s, s}, disabled ? 0xA0A0A0 : face, 0x202020, 0xF0F0F0);
    if (checked) {
      uint32_t c = disabled ? 0x606060 : mark;
      for (int k = 0; k < 4; ++k) b.Fill(x + 3 + k, 7 + k, x + 5 + k, 9 + k, c);
      for (int k = 0; k < 6; ++k) b.Fill(x + 7 + k, 9 - k, x + 9 + k, 11 - k, c);
    }
    cells.push_back({names[i], {x, 0, x + s, s}});
  }
  WritePair(folder, name, b, cells);
}

// The notebook tab: UTAB (up) and DTAB (down, the selected tab).
void TabBitmap(const fs::path& folder) {
  const int w = 90, h = 24;
  Bmp24 b = Blank(w, h * 2, 0x404040);
  Bevel(b, {0, 0, w, h}, 0xA8B4A0, 0xE8F0E0, 0x303830);
  Bevel(b, {0, h, w, 2 * h}, 0xE0E8D0, 0xFFFFFF, 0x303830);
  b.Fill(2, 2 * h - 3, w - 2, 2 * h, 0xE0E8D0);
  WritePair(folder, "notebooktab.bmp", b, {{"UTAB", {0, 0, w, h}}, {"DTAB", {0, h, w, 2 * h}}});
}

void ListBitmaps(const fs::path& folder) {
  const uint32_t kLow = 0xF0ECD8, kHigh = 0x98B0D0, kLow3 = 0xC8C8C8;
  ListLook(folder, "listbox.BMP", 4, 0x384038, 0x90A090, kLow,
           {{"LOW", 8, 8, kLow, 0}, {"HIGH", 8, 8, kHigh, 0}, {"LOW3", 8, 8, kLow3, 0}});
  // The one-line lists (22 pixels high on the screens) have thin edges, so that a line of font 2
  // lies wholly on the field inside them.
  ListLook(folder, "listbutton.BMP", 4, 0x384038, 0x90A090, 0xE0E4D8,
           {{"ARW1", 16, 16, 0, 1}, {"ARW2", 16, 16, 0, 2}, {"LOW", 8, 8, kLow, 0}, {"HIGH", 8, 8, kHigh, 0}}, 4);
  // Translucent: a pale frame whose fill the picture shows through as a light wash.
  ListLook(folder, "nptranslist.bmp", 3, 0x6A7A88, 0xC8D8E8, 0xD8E4EC,
           {{"LOW", 8, 8, 0xF8FCFF, 0}, {"HIGH", 8, 8, 0xC0D4E4, 0}}, 4);
  CheckBoxBitmap(folder, "CHECKBOX.BMP", 0xE8E8D8, 0x20A020);
  CheckBoxBitmap(folder, "NPCHECKBOX.BMP", 0xD8E4EC, 0x2040B0);
  TabBitmap(folder);
  const int thin[4] = {4, 4, 4, 4};
  FrameStyles(folder, "EDITCTRL.BMP", 4, thin, 8, 0x505850, 0x9098A0, 0xFAF6E8);
}

// ---- The game options' bitmaps ----

// Capital letters, digits and a few signs, 5 x 7 dots each, for the titles of the headers.
const char* Glyph(char c) {
  static const std::pair<char, const char*> kGlyphs[] = {
      {'A', "01110100011000111111100011000110001"}, {'C', "01110100011000010000100001000101110"},
      {'D', "11110100011000110001100011000111110"}, {'E', "11111100001000011110100001000011111"},
      {'G', "01110100011000010111100011000101111"}, {'I', "01110001000010000100001000010001110"},
      {'L', "10000100001000010000100001000011111"}, {'M', "10001110111010110001100011000110001"},
      {'N', "10001110011010110011100011000110001"}, {'O', "01110100011000110001100011000101110"},
      {'P', "11110100011000111110100001000010000"}, {'R', "11110100011000111110101001001010001"},
      {'S', "01111100001000001110000010000111110"}, {'T', "11111001000010000100001000010000100"},
      {'U', "10001100011000110001100011000101110"}, {'Y', "10001100010101000100001000010000100"},
      {'3', "11110000010000101110000010000111110"}, {'H', "10001100011000111111100011000110001"},
      {'B', "11110100011000111110100011000111110"}, {'K', "10001100101010011000101001001010001"},
      {'W', "10001100011000110101101011101110001"}, {'F', "11111100001000011110100001000010000"},
      {'V', "10001100011000110001100010101000100"}, {'X', "10001100010101000100010101000110001"}};
  for (const auto& [ch, dots] : kGlyphs)
    if (ch == c) return dots;
  return nullptr;
}

void DotText(Bmp24& b, int x, int y, int scale, const std::string& text, uint32_t colour) {
  for (char c : text) {
    if (const char* dots = Glyph(c))
      for (int r = 0; r < 7; ++r)
        for (int k = 0; k < 5; ++k)
          if (dots[r * 5 + k] == '1') b.Fill(x + k * scale, y + r * scale, x + (k + 1) * scale, y + (r + 1) * scale, colour);
    x += 6 * scale;
  }
}

}  // namespace

// A switch: one picture per position stacked downwards ("SEL1" .. "SELn"), "DIS" below them,
// and the hot cells "HIT1" .. "HITn" in the coordinates of one picture.
void SwitchPictures(const fs::path& folder, const std::string& name, int w, int h, const std::vector<GuiRect>& hits,
                    const std::vector<GuiPoint>& tips, GuiPoint pivot) {
  const int n = int(hits.size());
  Bmp24 b = Blank(w, h * (n + 1), 0x23281F);
  std::vector<NamedCell> cells;
  for (int p = 0; p <= n; ++p) {
    int y0 = p * h;
    Bevel(b, {0, y0, w, y0 + h}, 0x2E3529, 0x6A7560, 0x101410);
    for (int k = 0; k < n; ++k) {  // the stops
      GuiPoint t = tips[size_t(k)];
      b.Fill(t.x - 2, y0 + t.y - 2, t.x + 3, y0 + t.y + 3, p < n && k == p ? 0xE8C848 : 0x7C8470);
    }
    // The lever from the pivot towards the chosen stop (the disabled look has none lit).
    GuiPoint t = tips[size_t(p < n ? p : 0)];
    for (int i = 0; i <= 16; ++i) {
      int x = pivot.x + (t.x - pivot.x) * i * 3 / 64, y = pivot.y + (t.y - pivot.y) * i * 3 / 64;
      b.Fill(x - 3, y0 + y - 3, x + 4, y0 + y + 4, p < n ? 0xC8CCC0 : 0x808080);
    }
    b.Fill(pivot.x - 7, y0 + pivot.y - 7, pivot.x + 8, y0 + pivot.y + 8, 0x5A5E54);
    b.Fill(pivot.x - 5, y0 + pivot.y - 5, pivot.x + 6, y0 + pivot.y + 6, 0x9AA090);
    cells.push_back({p < n ? "SEL" + std::to_string(p + 1) : "DIS", {0, y0, w, y0 + h}});
  }
  for (int k = 0; k < n; ++k) cells.push_back({"HIT" + std::to_string(k + 1), hits[size_t(k)]});
  WritePair(folder, name, b, cells);
}

namespace {

// The option pages: headers with their titles, the framed dialog, the switches, the green
// and brown buttons and the 3D setup's metal panel.
void OptionsBitmaps(const fs::path& folder) {
  const std::pair<const char*, const char*> headers[] = {
      {"HdrOptions.bmp", "OPTIONS"},  {"Hdr3DSet.bmp", "3D SETUP"},    {"Hdr3DOpt.bmp", "3D OPTIONS"},
      {"HdrSnd.bmp", "SOUND"},        {"HdrGame.bmp", "GAMEPLAY"},     {"HdrCntrl.bmp", "CONTROLLERS"}};
  for (const auto& [file, title] : headers) {
    Bmp24 b = Blank(800, 40, 0x4A3E24);
    Bevel(b, {0, 0, 800, 40}, 0x4A3E24, 0xC8B880, 0x1C160C);
    DotText(b, 20, 9, 3, title, 0xF0E6C0);
    // A three-piece bar: the titled left end, a plain middle tiled and the right end.
    WritePair(folder, file, b, {{"MINH", {0, 0, 390, 40}}, {"FILH", {390, 0, 410, 40}}, {"MAXH", {410, 0, 800, 40}}});
  }
  const int e[4] = {12, 12, 12, 12};
  Bmp24 dialog = Blank(48, 48, 0x101410);
  std::vector<NamedCell> cells;
  NinePiece(dialog, cells, 0, 0, e, 24, GuiFrameCellNames[0], 0x3A4A38, 0x8CA080, 0x141C18);
  WritePair(folder, "OptionDialog.bmp", dialog, cells);
  Bmp24 metal = Blank(48, 48, 0x505860);
  cells.clear();
  NinePiece(metal, cells, 0, 0, e, 24, GuiFrameCellNames[0], 0x6A747C, 0xC8D0D8, 0x4A525A);
  WritePair(folder, "metalPanel.bmp", metal, cells);
  ButtonBitmap(folder, "ButGrn.bmp", 0x2A6A30);
  ButtonBitmap(folder, "ButBrn.bmp", 0x6A4A28);
  // Five stops on an arc around the knob, LOW at the lower left to HIGH at the lower right;
  // each hot cell is wide enough that the end labels, laid from 25 pixels outside the end
  // cells, leave the middle of the cells free to click.
  std::vector<GuiRect> hits;
  std::vector<GuiPoint> tips;
  for (int k = 0; k < 5; ++k) {
    double a = (210.0 - 60.0 * k) * M_PI / 180.0;
    int x = 50 + int(std::lround(32 * std::cos(a))), y = 55 - int(std::lround(32 * std::sin(a)));
    tips.push_back({x, y});
    hits.push_back({x - 14, y - 14, x + 14, y + 14});
  }
  SwitchPictures(folder, "rot5pos.bmp", 100, 100, hits, tips, {50, 55});
  // Levers: the hot cells half the switch wide in its middle, one band per position, from 6 to
  // 42 of the 60 rows. The option pages lay a label one font-2 line (17 pixels) above the first
  // cell and one below the last, and their rows leave 15 pixels between a caption and the switch
  // under it but only 5 between a switch and the next row's caption: so the band sits high,
  // and the label below stays within the switch, clear of the next caption.
  SwitchPictures(folder, "tog3pos.bmp", 75, 60, {{19, 6, 56, 18}, {19, 18, 56, 30}, {19, 30, 56, 42}},
                 {{37, 10}, {60, 24}, {37, 38}}, {20, 24});
  SwitchPictures(folder, "tog2pos.bmp", 75, 60, {{19, 6, 56, 24}, {19, 24, 56, 42}}, {{37, 10}, {37, 38}}, {37, 24});
}

}  // namespace

void WriteFrameStyles(const fs::path& folder, const std::string& name, int styles, const int edges[4], int middle,
                      uint32_t border, uint32_t light, uint32_t fill) {
  FrameStyles(folder, name, styles, edges, middle, border, light, fill);
}

Bmp24 BigPicture() {
  // Bands of colour across and down, a checker, a grid every 100 pixels and a frame.
  Bmp24 b{1000, 1000, std::vector<uint8_t>(size_t(1000) * 1000 * 3)};
  for (int y = 0; y < 1000; ++y)
    for (int x = 0; x < 1000; ++x) {
      uint8_t* p = &b.rgb[(size_t(y) * 1000 + size_t(x)) * 3];
      p[0] = uint8_t(40 + x * 150 / 1000);
      p[1] = uint8_t(90 + ((x / 25 + y / 25) % 2) * 40);
      p[2] = uint8_t(40 + y * 150 / 1000);
      if (x % 100 < 3 || y % 100 < 3 || x >= 997 || y >= 997) p[0] = p[1] = p[2] = 240;
    }
  return b;
}

namespace {

void BigPictureFile(const fs::path& folder) { WritePair(folder, "bigpicture.bmp", BigPicture(), {}); }

}  // namespace

std::vector<uint8_t> EncodeBmp24(const Bmp24& p) {
  uint32_t stride = (uint32_t(p.width) * 3 + 3) & ~3u;
  uint32_t bits = stride * uint32_t(p.height);
  std::vector<uint8_t> out;
  out.reserve(54 + size_t(bits));
  out.push_back('B');
  out.push_back('M');
  Put32(out, 54 + bits);
  Put32(out, 0);
  Put32(out, 54);
  Put32(out, 40);
  Put32(out, uint32_t(p.width));
  Put32(out, uint32_t(p.height));
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);
  Put32(out, bits);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  for (int y = p.height - 1; y >= 0; --y) {
    size_t at = out.size();
    out.resize(at + stride, 0);
    const uint8_t* q = &p.rgb[size_t(y) * size_t(p.width) * 3];
    for (int x = 0; x < p.width; ++x, q += 3) {
      out[at + size_t(x) * 3] = q[2];
      out[at + size_t(x) * 3 + 1] = q[1];
      out[at + size_t(x) * 3 + 2] = q[0];
    }
  }
  return out;
}

std::vector<uint8_t> EncodeRegionFile(const std::vector<NamedCell>& cells) {
  std::vector<uint8_t> out;
  Put32(out, uint32_t(cells.size()));
  for (const NamedCell& c : cells) {
    char name[4] = {0, 0, 0, 0};
    std::memcpy(name, c.name.data(), std::min<size_t>(4, c.name.size()));
    out.insert(out.end(), name, name + 4);
    Put32(out, 0);
    const int32_t pts[8] = {c.rect.left, c.rect.top, c.rect.right, c.rect.top, c.rect.right, c.rect.bottom, c.rect.left, c.rect.bottom};
    for (int32_t v : pts) Put32(out, uint32_t(v));
  }
  return out;
}

namespace {

// A band of the front end's screens (header, footer): a face with a light top edge and a dark
// bottom edge, its name written at the left.
Bmp24 Band(int w, int h, uint32_t face, const std::string& name) {
  Bmp24 b = Blank(w, h, face);
  Bevel(b, {0, 0, w, h}, face, 0xD8D0A8, 0x282018);
  ShellArtText(b, 16, (h - 18) / 2, 2, name, 0xF0E8C8);
  return b;
}

// The bitmaps of the shell's GUI screens: the kiosk behind every mode screen, the headers and
// footer, the debriefing's panel (its LEFT and TOP cells place the text page) and page. The
// framed dialog that the hub shares with the options, and the green button, are the options'.
void ShellGuiBitmaps(const fs::path& folder) {
  Bmp24 kiosk = Blank(800, 600, 0x18281C);
  for (int y = 0; y < 600; ++y) kiosk.Fill(0, y, 800, y + 1, 0x102018 + uint32_t(y / 40) * 0x020302);
  for (int x = 0; x < 800; x += 100) kiosk.Fill(x, 0, x + 1, 600, 0x2C3C30);
  ShellArtText(kiosk, 560, 576, 2, "KIOSK", 0x3C5040);
  WritePair(folder, "KioskMission.bmp", kiosk, {});
  const std::pair<const char*, const char*> headers[] = {
      {"HdrSM.bmp", "SINGLE MISSION"}, {"HdrCMPN.bmp", "CAMPAIGN"}, {"HdrQM.bmp", "QUICK MISSION"},
      {"HdrConnect.bmp", "CONNECT"},   {"HdrLobby.bmp", "LOBBY"},   {"HdrHost.bmp", "HOST"},
      {"HdrJoin.bmp", "JOIN"},         {"HdrDebrief.bmp", "DEBRIEFING"}};
  for (const auto& [file, title] : headers) WritePair(folder, file, Band(800, 40, 0x5A4A2A, title), {});
  WritePair(folder, "FooterWR.bmp", Band(800, 140, 0x3A3020, "WAR ROOM"), {});
  Bmp24 panel = Blank(640, 520, 0x6A5A3A);
  Bevel(panel, {0, 0, 640, 520}, 0x6A5A3A, 0xC0A870, 0x2A2418);
  WritePair(folder, "DialogA.bmp", panel, {{"LEFT", {0, 0, 40, 8}}, {"TOP", {0, 0, 8, 40}}});
  Bmp24 page = Blank(461, 435, 0xF0E8D0);
  Bevel(page, {0, 0, 461, 435}, 0xF0E8D0, 0xFFFFF0, 0x807860);
  WritePair(folder, "DISLong.bmp", page, {});
}

}  // namespace

void WriteGuiBitmaps(const fs::path& folder) {
  ShellGuiBitmaps(folder);
  WriteLobbyBitmaps(folder);
  CursorBitmap(folder);
  DialogBitmap(folder);
  ButtonBitmap(folder, "ButBlk.bmp", 0x303838);
  ButtonBitmap(folder, "ButRed.bmp", 0xA02820);
  ButtonBitmap(folder, "toggle.bmp", 0x305838);
  const int thin[4] = {4, 4, 4, 4};
  FrameStyles(folder, "textsinglelin.BMP", 4, thin, 8, 0x505850, 0x9098A0, 0xF4F0E0);
  FrameStyles(folder, "textmultilin.BMP", 4, thin, 8, 0x505850, 0x9098A0, 0xF4F0E0);
  // The text button is one line of font 2 high: a thin edge (a dark line with a light one
  // inside at the top and left) leaves its face to the caption. Mended: six-pixel edges left a
  // line high button a thin bar of face, its caption spilling over the dark edges.
  const int button[4] = {2, 2, 2, 2};
  FrameStyles(folder, "TEXTBUTTON.BMP", 4, button, 8, 0x282828, 0xE8E8D8, 0xB8B8A8);
  ListBitmaps(folder);
  // The mission screens: the screen's frame, the panels inside it and the briefing field.
  const int outer[4] = {14, 14, 14, 14}, inner[4] = {8, 8, 8, 8};
  FrameStyles(folder, "DialogA.bmp", 1, outer, 16, 0x3A4A44, 0x8CA090, 0x1C2622);
  FrameStyles(folder, "DialogB.bmp", 1, inner, 12, 0x6A5A3A, 0xC0A870, 0x2C3A34);
  FrameStyles(folder, "TxtFldC.bmp", 4, thin, 8, 0x505850, 0x9098A0, 0xF4F0E0);
  const int frame[4] = {10, 10, 10, 10};
  FrameStyles(folder, "framepanel.bmp", 1, frame, 12, 0x6A5A3A, 0xC0A870, 0x3A3428,
              {{"STUD", {0, 34, 12, 46}}}, 14);
  ScrollBitmap(folder);
  SwitchBitmap(folder);
  SliderBitmaps(folder);
  DragBitmap(folder);
  MenuBitmaps(folder);
  BigPictureFile(folder);
  OptionsBitmaps(folder);
}

// ---- Fonts ------------------------------------------------------------------------------------------

bool WriteGuiFonts(const fs::path& folder, std::string* error) {
  const std::pair<const char*, const char*> pairs[7] = {
      {"AbadiBM.TTF", "DejaVuSansCondensed.ttf"}, {"AbadiItBM.TTF", "DejaVuSansCondensed-Oblique.ttf"},
      {"AndyBM.TTF", "DejaVuSans-Oblique.ttf"},    {"ImpactBM.TTF", "DejaVuSansCondensed-Bold.ttf"},
      {"SpartBM.TTF", "DejaVuSans.ttf"},           {"TimesBM.TTF", "DejaVuSerif.ttf"},
      {"TypeRgBM.TTF", "DejaVuSansMono.ttf"}};
  const fs::path places[] = {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/TTF", "/usr/share/fonts/dejavu",
                             "/usr/local/share/fonts"};
  bool all = true;
  for (const auto& [name, source] : pairs) {
    fs::path found;
    for (const fs::path& p : places)
      if (fs::exists(p / source)) { found = p / source; break; }
    if (found.empty()) {
      all = false;
      if (error) *error += std::string("no ") + source + " for " + name + "\n";
      continue;
    }
    fs::create_directories(folder);
    fs::copy_file(found, folder / name, fs::copy_options::overwrite_existing);
  }
  return all;
}

// ---- Display ---------------------------------------------------------------------------------------

bool GuiDisplayOpen(std::string* error) {
  if (ShellDisplay.draw) return true;
  dd::DisplaySetScript(dd::DisplayDefaultScript());
  dd::DrawObject* draw = nullptr;
  auto fail = [&](const char* why) {
    if (error) *error = why;
    if (draw) draw->Release();
    return false;
  };
  if (dd::DisplayCreate(nullptr, &draw) != dd::kOk) return fail("no display driver");
  if (draw->SetCooperativeLevel(nullptr, dd::kCoopExclusive | dd::kCoopFullScreen) != dd::kOk)
    return fail("cooperative level refused");
  if (draw->SetDisplayMode(800, 600, 16) != dd::kOk) return fail("800x600x16 refused");
  dd::SurfaceDesc sd;
  sd.flags = dd::kSdCaps | dd::kSdBackBufferCount;
  sd.backBufferCount = 1;
  sd.caps = dd::kScPrimary | dd::kScFlip | dd::kScComplex;
  dd::Surface* primary = nullptr;
  if (draw->CreateSurface(sd, &primary) != dd::kOk) return fail("no primary surface");
  dd::Surface* back = nullptr;
  if (primary->GetAttachedSurface(dd::kScBackBuffer, &back) != dd::kOk) {
    primary->Release();
    return fail("no back buffer");
  }
  ShellDisplay.draw = draw;
  ShellDisplay.primary = primary;
  ShellDisplay.backBuffer = back;
  return true;
}

void GuiDisplayClose() {
  if (ShellDisplay.backBuffer) ShellDisplay.backBuffer->Release();
  if (ShellDisplay.primary) ShellDisplay.primary->Release();
  if (ShellDisplay.draw) ShellDisplay.draw->Release();
  ShellDisplay = DisplaySurfaces{};
}

bool SavePrimaryBmp(const fs::path& path) {
  dd::Surface* s = ShellDisplay.primary;
  if (!s) return false;
  dd::SurfaceDesc d;
  if (s->Lock(&d, dd::kLockWait) != dd::kOk) return false;
  Bmp24 b = Blank(int(d.width), int(d.height), 0);
  bool rgb555 = d.format.greenMask == 0x03E0;
  for (uint32_t y = 0; y < d.height; ++y)
    for (uint32_t x = 0; x < d.width; ++x) {
      uint16_t v;
      std::memcpy(&v, d.memory + size_t(y) * size_t(d.pitch) + size_t(x) * 2, 2);
      gdi::Colour c = gdi::ColourFrom16(v, rgb555);
      b.Fill(int(x), int(y), int(x) + 1, int(y) + 1, ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
    }
  s->Unlock();
  std::vector<uint8_t> bytes = EncodeBmp24(b);
  WriteFile(path, bytes.data(), bytes.size());
  return true;
}

void GuiDataMount(const fs::path& root) {
  Layout l = MakeLayout(root);
  WriteGuiBitmaps(l.data);
  WriteGuiFonts(l.ui);
  fs::current_path(root);
  MemInit();
  ResMount("DATA\\*.*");
  ResMount("UI\\*.*");
}

// ---- Checker and seeds -----------------------------------------------------------------------------

bool IsTrueColourBmp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char h[30] = {};
  if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return false;
  return h[0] == 'B' && h[1] == 'M' && (h[28] | h[29] << 8) == 24;
}

namespace {

bool CheckRegion(const fs::path& path, std::string& report) {
  std::vector<unsigned char> data = ReadFile(path);
  std::map<std::string, GuiRect> cells;
  std::string error;
  if (!GuiParseRegionFile(data.data(), data.size(), &cells, &error)) {
    report = error;
    return false;
  }
  std::ostringstream out;
  out << cells.size() << " cells";
  // The bitmap beside it: its header checked, and every cell inside the picture.
  fs::path bmp;
  for (const char* ext : {".bmp", ".BMP", ".Bmp"}) {
    fs::path p = path;
    p.replace_extension(ext);
    if (fs::exists(p)) { bmp = p; break; }
  }
  bool ok = true;
  if (!bmp.empty()) {
    std::vector<unsigned char> picture = ReadFile(bmp);
    if (!GuiCheckBmpFile(picture.data(), picture.size(), &error)) {
      out << "; " << bmp.filename().string() << ": " << error;
      ok = false;
    } else {
      int32_t w = int32_t(picture[18] | picture[19] << 8 | picture[20] << 16 | picture[21] << 24);
      int32_t h = int32_t(picture[22] | picture[23] << 8 | picture[24] << 16 | picture[25] << 24);
      h = h < 0 ? -h : h;
      out << "; " << bmp.filename().string() << " " << w << "x" << h;
      for (auto& [name, r] : cells)
        if (r.left < 0 || r.top < 0 || r.right > w || r.bottom > h || r.Empty()) {
          out << "; cell " << name << " outside the picture";
          ok = false;
        }
    }
  }
  out << "\n";
  for (auto& [name, r] : cells) out << "  " << name << " " << r.left << "," << r.top << "-" << r.right << "," << r.bottom << "\n";
  report = out.str();
  return ok;
}

void SeedGui(const fs::path& dir) {
  WriteGuiBitmaps(dir);
  std::vector<uint8_t> shortCount = EncodeRegionFile({{"NORM", {0, 0, 4, 4}}});
  shortCount[0] = 9;  // claims nine records
  WriteFile(dir / "short.RGN", shortCount.data(), shortCount.size());
}

// A GUI bitmap: its header checked by the GUI's reader; with a region file beside it, the
// cells checked against the picture too.
bool CheckGuiBitmap(const fs::path& path, std::string& report) {
  for (const char* ext : {".RGN", ".rgn"}) {
    fs::path rgn = path;
    rgn.replace_extension(ext);
    if (fs::exists(rgn)) return CheckRegion(rgn, report);
  }
  std::vector<unsigned char> picture = ReadFile(path);
  std::string error;
  if (!GuiCheckBmpFile(picture.data(), picture.size(), &error)) {
    report = error;
    return false;
  }
  report = "a 24-bit GUI bitmap without cells\n";
  return true;
}

const Registrar regGuiBitmaps{Format{
    "gui-bitmap", "24-bit GUI bitmaps (DATA; checked only, the gui format writes them)",
    nullptr,
    80,
    [](const fs::path& p) { return HasExtension(p, ".bmp") && IsTrueColourBmp(p); },
    CheckGuiBitmap,
    {},
}};

// A GUI font file: read with the 2D layer's font loader.
bool CheckFont(const fs::path& path, std::string& report) {
  if (gdi::AddFontResource(path.string().c_str()) != 1) {
    report = "not a font the font loader reads";
    return false;
  }
  gdi::RemoveFontResource(path.string().c_str());
  report = "a TrueType font\n";
  return true;
}

const Registrar regGuiFonts{Format{
    "gui-font", "the GUI's TrueType fonts (UI; checked only, the gui format writes them)",
    nullptr,
    80,
    [](const fs::path& p) { return HasExtension(p, ".ttf"); },
    CheckFont,
    {},
}};

const Registrar regGui{Format{
    "gui", "GUI bitmaps with their .RGN cell files (DATA) and the GUI's TrueType fonts (UI)",
    [](const Layout& l) {
      WriteGuiBitmaps(l.data);
      WriteGuiFonts(l.ui);
    },
    80,
    [](const fs::path& p) { return HasExtension(p, ".rgn"); },
    CheckRegion,
    {{"gui_region", SeedGui}},
}};

}  // namespace

}  // namespace datakit
