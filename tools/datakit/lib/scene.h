// Data kit: the test scene of the graphics back-ends. A few textured, lit, fogged and
// translucent objects and a line of text, drawn through the game's graphics layer on a
// headless back-end and saved by the game's own screen capture.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "datakit/lib/datakit.h"
#include "gx/gx.h"

namespace datakit {

// The files the graphics layer reads while the scene is drawn (fonts, the capability tests'
// texture and the scene's own textures), by file name.
const std::map<std::string, std::vector<uint8_t>>& SceneFiles();

// Hides a file of SceneFiles() from the graphics layer (for tests of missing data), or shows
// it again.
void HideSceneFile(const std::string& name, bool hidden);

// Opens a graphics context in `storage` on back-end `api` (0; 1 at the board's sizes; 2 draws
// into an offscreen window of the scene's size through the system OpenGL library), headless,
// reading its files from SceneFiles(), on the display machine the current script describes
// (platform/ddraw.h). `deviceFlags` as the host passes them (10: hardware
// device of the primary driver). False, with the reason in `error`, when it cannot.
// With `fromResources`, the layer reads its files through the resource file system instead.
bool OpenSceneContext(GXC* storage, int api, int width, int height, uint32_t deviceFlags, std::string* error,
                      bool fromResources = false);
void CloseSceneContext(GXC* storage);

// What a context on back-end `api` needs before it is made headless by whoever makes it: the
// back-ends' starts, display-mode requests served on this thread and, for OpenGL, the offscreen
// window as the main window. False, with the reason, when it cannot. Released again (the main
// window forgotten) by ReleaseHeadlessDisplay.
bool PrepareHeadlessDisplay(int api, int width, int height, std::string* error);
void ReleaseHeadlessDisplay();
// The full-featured display machine, with a 16-bit mode of that size listed.
void UseDisplayWithMode(int width, int height);

// Draws one frame of the scene into the back buffer of the current context; `frame` moves
// the objects a little. Answers the number of triangles sent.
int DrawScene(int frame);

// Renders the scene at the size and saves it as a BMP file (the capture adds ".bmp" to the
// name; `out` may carry it). False, with the reason in `error`, on failure.
bool RenderSceneBmp(int api, int width, int height, const fs::path& out, std::string* error);

}  // namespace datakit
