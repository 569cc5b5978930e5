// The main view: camera modes and the viewed entity.
#pragma once

class Entity;

void ViewSelectFront();  // the front view by the cockpit setting

extern Entity* ViewedEntity;  // the main view's viewed entity
float ViewSetFixedCamera(float value, const float point[3]);
Entity* ViewSetTrack();
// Where the pop-up window puts the weapon readouts: 0 bottom right, 1 top right.
int ViewReadoutPosition();
