// Data kit: a picture of the sample world's terrain, with its airbases, bridges and towns,
// from a viewpoint above it, drawn by the game's terrain drawing on a headless back-end.
#pragma once

#include <string>

#include "datakit/lib/datakit.h"

namespace datakit {

// Writes the sample world into a temporary folder, builds a session on it, draws the terrain
// and the fixtures and saves the frame as a BMP file. False, with the reason, on failure.
bool RenderTerrainBmp(int api, int width, int height, const fs::path& out, std::string* error);

}  // namespace datakit
