// The shell's services that the mission screens call: the screen header and footer, the
// mission start, the movies and the debriefing flag.
#pragma once

#include "frontend/mode.h"
#include "frontend/shell.h"
