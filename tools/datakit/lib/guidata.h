// Data kit: the GUI's bitmaps with their ".RGN" cell files, its TrueType fonts, the display a
// headless GUI session draws on, and the gallery pages of `datakit gui`.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "datakit/lib/datakit.h"
#include "gui/gui.h"

namespace datakit {

// A 24-bit picture, top row first, red-green-blue bytes.
struct Bmp24 {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  void Fill(int left, int top, int right, int bottom, uint32_t rgb24);  // 0xRRGGBB
};
std::vector<uint8_t> EncodeBmp24(const Bmp24& picture);
// The image view's 1000 x 1000 picture, "bigpicture.bmp".
Bmp24 BigPicture();
struct NamedCell {
  std::string name;
  GuiRect rect;
};
std::vector<uint8_t> EncodeRegionFile(const std::vector<NamedCell>& cells);
// A frame bitmap of `styles` nine-piece frames side by side (the panel frame styles 1, 2, 3 with
// the pressed and disabled looks), each `edges` (left, top, right, bottom) around `middle`.
void WriteFrameStyles(const fs::path& folder, const std::string& name, int styles, const int edges[4], int middle,
                      uint32_t border, uint32_t light, uint32_t fill);
// Picture helpers of the GUI's writers: a picture of one colour; a bevelled box (light top-left
// edge, dark bottom-right); a picture with its ".RGN" cell file (none when `cells` is empty); a
// push button's seven cells (NORM, SEL, DIS, CHCK, SLCK, DSCK, MASK) on a face colour; a switch's
// positions stacked downwards ("SEL1".., "DIS") with its hot cells ("HIT1"..) and stops at `tips`.
Bmp24 Blank(int w, int h, uint32_t rgb24);
void Bevel(Bmp24& b, GuiRect r, uint32_t face, uint32_t light, uint32_t dark);
void WritePair(const fs::path& folder, const std::string& file, const Bmp24& picture, const std::vector<NamedCell>& cells);
void ButtonBitmap(const fs::path& folder, const std::string& name, uint32_t face);
void SwitchPictures(const fs::path& folder, const std::string& name, int w, int h, const std::vector<GuiRect>& hits,
                    const std::vector<GuiPoint>& tips, GuiPoint pivot);
// True for a BMP file of 24 bits per pixel (the GUI's pictures; textures are 8-bit).
bool IsTrueColourBmp(const fs::path& path);

// Writes every GUI bitmap with its ".RGN" file into `folder`, and the companion textures.
void WriteGuiBitmaps(const fs::path& folder);
// The network screens' background, panels and chat fields (lobbyart.cpp).
void WriteLobbyBitmaps(const fs::path& folder);
// Copies of fonts the system has, under the seven names the GUI adds. False when a font
// could not be found (the GUI then falls back to what fontconfig offers).
bool WriteGuiFonts(const fs::path& folder, std::string* error = nullptr);

// A headless display: the software driver at 800 x 600 x 16 with a flip chain, put into
// ShellDisplay (the front end's display objects) until closed.
bool GuiDisplayOpen(std::string* error = nullptr);
void GuiDisplayClose();
// Writes what the display shows (its front buffer) as a 24-bit BMP; false on failure.
bool SavePrimaryBmp(const fs::path& path);

// Lays out the GUI data under `root` (DATA and UI), makes it the current folder and mounts it.
void GuiDataMount(const fs::path& root);

// `datakit gui OUT_DIR`: the gallery pages. False with the reason.
bool WriteGuiGallery(const fs::path& outDir, std::string* error);
const std::vector<std::string>& GuiGalleryPages();
// Builds one gallery page on the open session's root (0..6, in the order of GuiGalleryPages).
void GuiGalleryBuild(int page);
// The menus and image-view pages on the open session: each photographed into `picture`,
// then driven by pointer events, printing its `note` lines. False with the reason.
bool GuiMenusPage(const fs::path& picture, std::string* error);
bool GuiImageViewPage(const fs::path& picture, std::string* error);
// The list controls page and the file dialog page, driven the same way.
bool GuiListsPage(const fs::path& picture, std::string* error);
bool GuiFileDialogPage(const fs::path& picture, std::string* error);

}  // namespace datakit
