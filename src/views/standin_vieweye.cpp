// NOT YET BUILT: the camera modes; until they land the eye is the scene's camera, its velocity
// the player's aircraft's, and the modes are those of the view records.
#include "render/scenebounds.h"
#include "views/vieweye.h"
#include "views/viewstate.h"
#include "world/classes.h"
#include "world/registry.h"

void ViewGetEye(float eye[3]) {
  for (int i = 0; i < 3; i++) eye[i] = SceneBounds.camera[i];
}
void ViewGetEyeVelocity(float velocity[3]) {
  // Until the camera modes land the eye rides with the player's aircraft.
  const Entity* e = PlayerAircraft;
  for (int i = 0; i < 3; i++) velocity[i] = e ? e->velocity[i] : 0;
}
int ViewDrawingPopUp() { return ViewCurrent == 1; }
int ViewMainMode() { return ViewMain.mode; }
