// The lobby's handlers of network events, which the screens that serve a session (the host and
// join screens, the planner's briefing) drain the event queue with.
#pragma once

struct NetEvent;

void LobbyHostHandleEvent(void* context, const NetEvent* event);
void LobbyClientHandleEvent(void* context, const NetEvent* event);
