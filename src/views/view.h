// The main view as the world core uses it.
#pragma once

class Entity;

extern Entity* ViewedEntity;  // the main view's viewed entity
float ViewSetFixedCamera(float value, const float point[3]);
Entity* ViewSetTrack();
