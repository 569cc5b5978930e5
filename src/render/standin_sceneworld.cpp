// NOT YET BUILT: the world pass; until it lands it holds nothing to forget.
#include "render/sceneworld.h"
#include "world/standin_calls.h"

void SceneWorldForget() { StandinCall("SceneWorldForget"); }
