// The front end's display objects, shared with the GUI toolkit, the movie player, the
// graphics layer and the flight session, which read the same objects.
#pragma once

#include <cstdint>

namespace dd {
class DrawObject;
class Surface;
}  // namespace dd

struct DisplaySurfaces {
  dd::DrawObject* draw = nullptr;
  dd::Surface* primary = nullptr;     // a flip chain with one back buffer
  dd::Surface* backBuffer = nullptr;
};

// Made by the shell while the front end shows; pointers are cleared when released.
extern DisplaySurfaces ShellDisplay;
