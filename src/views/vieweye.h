// The view being drawn, as the terrain drawing asks for it.
#pragma once

// The eye position of the view being drawn.
void ViewGetEye(float eye[3]);
// The eye velocity of the view being drawn (world units per second).
void ViewGetEyeVelocity(float velocity[3]);
// 1 while the pop-up view is drawn, 0 for the main view.
int ViewDrawingPopUp();
// The main view's view mode (6: virtual cockpit).
int ViewMainMode();
