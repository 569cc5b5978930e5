// NOT YET BUILT: the lobby's event handlers; until the lobby lands each drained event is only
// noted.
#include "multi/lobbyevents.h"

#include "multi/netevents.h"
#include "world/standin_calls.h"

void LobbyHostHandleEvent(void*, const NetEvent* event) { StandinCall("LobbyHostHandleEvent %d", event ? event->kind : -1); }
void LobbyClientHandleEvent(void*, const NetEvent* event) {
  StandinCall("LobbyClientHandleEvent %d", event ? event->kind : -1);
}
