// Data kit: the mission editor notebook's pictures.
#include "datakit/lib/notebookpics.h"

#include <string>
#include <vector>

#include "datakit/lib/datakit.h"
#include "datakit/lib/guidata.h"
#include "gui/guibitmap.h"

namespace datakit {

namespace {

constexpr uint32_t kPaper = 0xE8E0C4, kRule = 0xC4BCA0, kMargin = 0xB8504A;

// A page of the notebook, 208 x 326: ruled paper under a strip for the tabs, with a red
// margin at its left edge. Mended: the margin ran at x 18 and the binding's rings at x 4 to 12,
// through the row captions that start at x 4; the margin keeps left of them and the rings go.
Bmp24 Page() {
  const int w = 208, h = 326;
  Bmp24 b = Blank(w, h, kPaper);
  Bevel(b, {0, 30, w, h}, kPaper, 0xFFF8E0, 0x6A6450);
  b.Fill(0, 0, w, 30, 0x5A5E46);  // behind the tabs
  b.Fill(0, 29, w, 30, 0x2A2C20);
  for (int y = 88; y < h; y += 22) b.Fill(2, y, w - 2, y + 1, kRule);
  b.Fill(3, 30, 4, h - 1, kMargin);
  return b;
}

// A tab look: the tab up (UTAB) and down, the selected one, joined to the page (DTAB).
void Tab(const std::filesystem::path& folder, const char* name, int w) {
  const int h = 30;
  Bmp24 b = Blank(w, 2 * h, 0x5A5E46);
  Bevel(b, {1, 4, w - 1, h}, 0xB8B098, 0xE8E0C8, 0x4A4632);
  Bevel(b, {0, h, w, 2 * h}, kPaper, 0xFFF8E0, 0x6A6450);
  b.Fill(2, 2 * h - 2, w - 2, 2 * h, kPaper);  // open towards the page
  WritePair(folder, name, b, {{"UTAB", {0, 0, w, h}}, {"DTAB", {0, h, w, 2 * h}}});
}

// The text field: a pale wash in a thin frame, in the four frame styles (normal, focused,
// pressed, disabled).
void TextField(const std::filesystem::path& folder) {
  const int e = 3, m = 8, piece = 2 * e + m;
  const uint32_t fills[4] = {0xF4F0E0, 0xFFFCEC, 0xE0DCCC, 0xC8C4B4};
  const uint32_t borders[4] = {0x8A8670, 0x4A4632, 0x4A4632, 0xA8A490};
  Bmp24 b = Blank(piece * 4, piece, 0x404040);
  std::vector<NamedCell> cells;
  for (int s = 0; s < 4; s++) {
    int x = s * piece;
    b.Fill(x, 0, x + piece, piece, borders[s]);
    b.Fill(x + 1, 1, x + piece - 1, piece - 1, fills[s] - 0x080808);
    b.Fill(x + e, e, x + e + m, e + m, fills[s]);
    const GuiRect r[9] = {{x, e, x + e, e + m},         {x + e + m, e, x + piece, e + m}, {x + e, 0, x + e + m, e},
                          {x + e, e + m, x + e + m, piece}, {x, 0, x + e, e},             {x + e + m, 0, x + piece, e},
                          {x, e + m, x + e, piece},     {x + e + m, e + m, x + piece, piece}, {x + e, e, x + e + m, e + m}};
    for (int i = 0; i < 9; i++) cells.push_back({GuiFrameCellNames[s][i], r[i]});
  }
  WritePair(folder, "Transsingleline.bmp", b, cells);
}

void Write(const Layout& l) { WriteNotebookPictures(l.data); }

const Registrar regNotebookPictures{Format{
    "notebook-pictures", "the mission editor notebook's page, tabs and text field (DATA)", Write, 86, nullptr, nullptr, {}}};

}  // namespace

void WriteNotebookPictures(const std::filesystem::path& folder) {
  WritePair(folder, "Notebook.bmp", Page(), {});
  Tab(folder, "btab.bmp", 68);
  Tab(folder, "stab.bmp", 34);
  Tab(folder, "mtab.bmp", 66);
  TextField(folder);
}

}  // namespace datakit
