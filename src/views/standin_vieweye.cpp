// NOT YET BUILT: the camera modes; until they land the eye is the scene's camera and the
// modes are those of the view records.
#include "render/scenebounds.h"
#include "views/vieweye.h"
#include "views/viewstate.h"

void ViewGetEye(float eye[3]) {
  for (int i = 0; i < 3; i++) eye[i] = SceneBounds.camera[i];
}
int ViewDrawingPopUp() { return ViewCurrent == 1; }
int ViewMainMode() { return ViewMain.mode; }
