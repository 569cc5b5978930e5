// NOT YET BUILT: the camera modes; until they land the eye is the scene's camera and the
// main view is drawn in an outside mode.
#include "render/scenebounds.h"
#include "views/vieweye.h"

void ViewGetEye(float eye[3]) {
  for (int i = 0; i < 3; i++) eye[i] = SceneBounds.camera[i];
}
int ViewDrawingPopUp() { return 0; }
int ViewMainMode() { return 0; }
