// Data kit: the pictures of the network screens (connect, lobby, host and join) and their chat
// area: the screens' background window and the chat's two fields, each a nine-piece frame with
// its ".RGN" cells. Their metal panels are the options' "metalPanel.bmp" (the game finds its
// files whatever their case: a second picture under that name was never the one shown).
#include <string>
#include <vector>

#include "datakit/lib/guidata.h"
#include "gui/guibitmap.h"

namespace datakit {

namespace {

// One frame style in cells named for style 0 (the only one these windows use): a border, a
// light inner edge and a fill, `edge` pixels thick, around a picture `width` x `height`; the
// cells lie at the picture's own corners and edges, so that a window drawing the picture
// unframed (the chat area) shows the corner of the same frame.
void WriteFrame(const fs::path& folder, const std::string& file, int edge, int width, int height, uint32_t border,
                uint32_t light, uint32_t fill) {
  Bmp24 b;
  b.width = width;
  b.height = height;
  b.rgb.assign(size_t(width) * size_t(height) * 3, 0);
  b.Fill(0, 0, width, height, border);
  b.Fill(1, 1, width - 1, 2, light);
  b.Fill(1, 1, 2, height - 1, light);
  b.Fill(edge, edge, width - edge, height - edge, fill);
  const int xs[4] = {0, edge, width - edge, width}, ys[4] = {0, edge, height - edge, height};
  const GuiRect r[9] = {{xs[0], ys[1], xs[1], ys[2]}, {xs[2], ys[1], xs[3], ys[2]}, {xs[1], ys[0], xs[2], ys[1]},
                        {xs[1], ys[2], xs[2], ys[3]}, {xs[0], ys[0], xs[1], ys[1]}, {xs[2], ys[0], xs[3], ys[1]},
                        {xs[0], ys[2], xs[1], ys[3]}, {xs[2], ys[2], xs[3], ys[3]}, {xs[1], ys[1], xs[2], ys[2]}};
  std::vector<NamedCell> cells;
  for (int i = 0; i < 9; ++i) cells.push_back({GuiFrameCellNames[0][i], r[i]});
  WritePair(folder, file, b, cells);
}

}  // namespace

void WriteLobbyBitmaps(const fs::path& folder) {
  WriteFrame(folder, "bkgrndwindow.BMP", 12, 800, 600, 0x1C2420, 0x6A8070, 0x2E3C34);
  WriteFrame(folder, "chatinput.bmp", 4, 16, 16, 0x505850, 0x9098A0, 0xF4F0E0);
  WriteFrame(folder, "chatoutput1.bmp", 4, 16, 16, 0x505850, 0x9098A0, 0xE8E4D4);
}

}  // namespace datakit
