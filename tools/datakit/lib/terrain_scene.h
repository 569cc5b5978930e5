// Data kit: a picture of the sample world's terrain, with its airbases, bridges and towns,
// from a viewpoint above it, drawn by the game's terrain drawing on a headless back-end.
#pragma once

#include <functional>

#include <string>

#include "datakit/lib/datakit.h"
#include "gx/gx.h"

namespace datakit {

// Writes the sample world into a temporary folder, builds a session on it, draws the terrain
// and the fixtures and saves the frame as a BMP file. False, with the reason, on failure.
bool RenderTerrainBmp(int api, int width, int height, const fs::path& out, std::string* error);

// A session on the sample world, written into a temporary folder of this process named by the
// tag (or in `world`, an installation the data kit wrote, which is kept), which becomes the
// current folder: mounted, with the default settings (one forest per tile, no deer; terrain
// detail as given, or the default with -1) and a reset session.
struct SampleWorldSession {
  fs::path dir, saved;
  bool temporary = true;
  // Runs in Open after the mount and the default settings, before the session reset.
  std::function<void()> beforeReset;
  void Open(const std::string& tag, int terrainDetail = -1, const fs::path& world = {});
  // Back to the previous folder and a temporary one removed (nothing else torn down).
  void RemoveFolder();
  // The session torn down, the archives unmounted, the memory released, then RemoveFolder.
  void Close();
};

// The pieces of the picture, for tests that draw on a session of their own: a headless
// context on back-end `api` that reads its files through the resource file system, and one
// frame of the terrain and the fixtures seen from `eye` with the camera's pitch and heading.
bool OpenTerrainContext(GXC* storage, int api, int width, int height, std::string* error);
void DrawTerrainFrame(int width, int height, const float eye[3], float pitch, float heading);

}  // namespace datakit
