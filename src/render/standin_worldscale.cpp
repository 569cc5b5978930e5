// NOT YET BUILT: stand-in for the model scale until the model cache lands.
#include "app/config.h"

float WorldScale = 1.65f;
