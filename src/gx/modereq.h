// Display-mode requests of the graphics layer, served on the window thread (message 2024).
#pragma once

struct GXModeRequest;

// Called by the window procedure for message 2024 with the request record from lParam;
// the game thread waits in its send until this returns.
void GXWindowThreadModeRequest(GXModeRequest* request);
