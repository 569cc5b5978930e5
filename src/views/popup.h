// The pop-up view window: a second small 3D view in a corner of the screen.
#pragma once

// Draws the pop-up window's frame while it is open (its rectangle back to the bottom right
// while it is closed). The cockpit renderers call it once per frame with a player aircraft.
void ViewDrawPopup();
