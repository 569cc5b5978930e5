// Data kit: a picture of the sample world's terrain, with its airbases, bridges and towns,
// from a viewpoint above it, drawn by the game's terrain drawing on a headless back-end.
#pragma once

#include <string>

#include "datakit/lib/datakit.h"
#include "gx/gx.h"

namespace datakit {

// The sample installation as the current folder: written into a temporary folder named by
// `tag` unless `world` names one the data kit wrote, with the memory pools started, its DATA
// folder mounted and the settings at their defaults. Closing shuts the resource file system
// and the pools down, returns to the folder of before and removes a temporary installation.
struct SampleInstallation {
  fs::path saved, dir;
  bool temporary = true;
};
SampleInstallation OpenSampleInstallation(const char* tag, const fs::path& world = {});
void CloseSampleInstallation(const SampleInstallation& place);

// Writes the sample world into a temporary folder, builds a session on it, draws the terrain
// and the fixtures and saves the frame as a BMP file. False, with the reason, on failure.
bool RenderTerrainBmp(int api, int width, int height, const fs::path& out, std::string* error);

// The pieces of the picture, for tests that draw on a session of their own: a headless
// context on back-end `api` that reads its files through the resource file system, and one
// frame of the terrain and the fixtures seen from `eye` with the camera's pitch and heading.
bool OpenTerrainContext(GXC* storage, int api, int width, int height, std::string* error);
void DrawTerrainFrame(int width, int height, const float eye[3], float pitch, float heading);

}  // namespace datakit
