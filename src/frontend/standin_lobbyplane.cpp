// NOT YET BUILT: the lobby's plane request of a network game; until the lobby lands the
// request is only noted.
#include "frontend/editor/plannerlinks.h"
#include "world/standin_calls.h"

void LobbyRequestPlane(Aircraft*) { StandinCall("LobbyRequestPlane"); }
