// The main view: camera modes and the viewed entity.
#pragma once

#include <cstdint>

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
// The view keys: the first thing they do is the keypad snap looks.
void ViewHandleKeys(int scan, int shift, int ctrl, int alt);
// The head: turns, the per-frame head step of the cockpit views and the keypad snap looks.
void ViewHeadTurn(float dRoll, float dPitch, float dYaw, float* yaw, float* pitch);
void ViewHeadStep();
void ViewNumpadLook();
uint32_t ViewLookActive();  // 1 while a keypad snap look holds the head
void ViewHeadForget();      // the head step's own state back to its start
