// Data kit: the front-end shell's pictures (rooms, panels, sub-screens, hot-spot labels, splash
// screens, corner buttons and cursor), 24-bit, each with its name and its hot spots' hit
// rectangles drawn on, stored in the archive "shell.sqd" of the installation.
#pragma once

#include <string>
#include <vector>

#include "datakit/lib/guidata.h"

namespace datakit {

struct ShellArtFile {
  std::string name;
  Bmp24 picture;
};
// Every picture the shell loads, in a fixed order.
std::vector<ShellArtFile> ShellArt();
// True for the name of a shell picture (any case).
bool IsShellArtName(const std::string& name);
// Writes text in the kit's 5 x 7 face at (x, y), each dot `scale` pixels; clipped to the picture.
void ShellArtText(Bmp24& picture, int x, int y, int scale, const std::string& text, uint32_t rgb);
// Reads a shell picture with the shell's loader; one report line. False when refused.
bool CheckShellArt(const std::string& name, const std::vector<uint8_t>& bytes, std::string* line);

}  // namespace datakit
