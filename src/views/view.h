// The main view: camera modes and the viewed entity.
#pragma once

class Entity;

void ViewSelectFront();  // the front view by the cockpit setting
// Resets both views for a new flight on a screen of that size.
void ViewResetAll(int screenWidth, int screenHeight);
void ViewMarkChanged(int view);  // sets the changed flag of view 0 (main) or 1 (pop-up)
void ViewSetMode(int view, int mode);
// Makes the player's aircraft the viewed entity and places the camera.
void ViewUpdateMain();
// Places the camera of the current view mode for this frame.
void ViewUpdateCamera();
void ViewDrawTargetMarker();

extern Entity* ViewedEntity;  // the main view's viewed entity
extern Entity* PopupViewedEntity;  // what the pop-up view shows
float ViewSetFixedCamera(float value, const float point[3]);
Entity* ViewSetTrack();
// Where the pop-up window puts the weapon readouts: 0 bottom right, 1 top right.
int ViewReadoutPosition();
