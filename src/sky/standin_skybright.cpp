// NOT YET BUILT: the sky colours; until they land the scene is in full daylight.
#include "sky/skybright.h"

float SkySceneBrightness() { return 1.0f; }
