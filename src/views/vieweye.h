// The view being drawn, as the terrain, the effects and the sound ask for it.
#pragma once

// The eye position of the view being drawn (ViewCurrent); answers 1.
int ViewGetEye(float eye[3]);
// The eye velocity of the view being drawn (world units per second).
void ViewGetEyeVelocity(float velocity[3]);
