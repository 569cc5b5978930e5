// A camera at the origin for the tests that draw into a recording graphics context.
#pragma once

#include "gx/gx.h"
#include "gx/recording_backend.h"

namespace testsupport {

// A camera at the origin with a 5000 m far plane; answers the sign of z ahead of it (+1 or
// -1) and clears the recording.
inline float LookFromOrigin() {
  GXPerspective(1.0f, 4.0f / 3.0f, 1.0f, 5000.0f);
  GXMatrixMode(1);
  GXResetMatrixStack();
  GXSetCamera(0, 0, 0, 0, 0, 0);
  GXMatrixMode(0);
  GXResetMatrixStack();
  float ahead[3] = {0, 0, 10};
  float forward = GXSphereInView(ahead, 1.0f) ? 1.0f : -1.0f;
  Recording.Reset();
  return forward;
}

}  // namespace testsupport
