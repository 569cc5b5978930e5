// NOT YET BUILT: the views; the camera only forgets its entity.
#include "views/view.h"

float ViewSetFixedCamera(float value, const float*) {
  ViewedEntity = nullptr;
  return value;
}
Entity* ViewSetTrack() { return ViewedEntity = nullptr; }
