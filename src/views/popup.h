// The pop-up view window: a second, small view of the world in a corner of the screen.
#pragma once

// Draws the pop-up view window when it is open (called by the cockpit renderers once per
// in-flight frame after the cockpit and before the pop-up instruments).
void ViewDrawPopup();
