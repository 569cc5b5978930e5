// The flight view's frame set-up: viewport, projection, sky and fog, the camera at the pilot's
// eye or the outside camera, the world light and the terrain; the level-of-detail choice of
// the draw callbacks; the flight-view keys; the display reset.
#pragma once

#include <cstddef>

#include "gx/gx.h"

class Entity;
struct Model;

// The scene's three lights, which the sky writes every frame (intensities, the sun's or moon's
// direction) and the scene hands to the graphics layer.
extern GXLight SceneAmbientLight;  // light 0: ambient
extern GXLight SceneWorldLight;    // light 1: the sun or moon light
extern GXLight SceneObjectLight2;  // light 2: the fill light from below, straight up
extern float SceneCockpitLightDirections[7][3];

// The fog of the frame, kept for the world pass (colour after the gamma tables, 0..1).
struct SceneFogRecord {
  int mode;
  float red, green, blue;
  float density;
};
extern SceneFogRecord SceneFog;

struct SceneViewStateRecord {
  int dither;          // render toggles set by the display reset
  int filtering;
  int blackFrames;     // frames cleared to black at the start of a cinema
  int forcedLevel;     // 0 none, else the level the viewed entity is drawn at
  int screenshotCounter;
};
extern SceneViewStateRecord SceneViewState;

void SceneRenderView();
// What the level-of-detail choice publishes for the main view's viewed entity while a level is
// forced: the level (0 none, 1 .. 5), the measured size and the level's switch size.
struct SceneLodRecord {
  int level;
  const Entity* entity;
  float size, switchSize;
};
extern SceneLodRecord SceneLodPublished;
// The model level to draw in this pass, or null when nothing is to be drawn.
Model* ModelSelectLod(Entity* entity, int pass);
void SceneKeyHandler(int scan, int shift, int ctrl, int alt);
// The next screenshot name "screen%.3d" whose ".bmp" file does not exist yet.
void SceneScreenshotName(char* out, size_t size);
// Sets the light slot to a flat copy: ambient gains 0.66 x diffuse, diffuse and specular 0.
void SceneSetLightAhead(int index, const GXLight* light);
void CockpitSetRenderStates();
void SceneDisplayReset();

// The far plane for an eye altitude at a terrain detail (0..4) and resolution setting.
float SceneFarPlane(float eyeAltitude, int terrainDetail, int resolution);
