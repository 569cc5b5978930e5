// NOT YET BUILT: the view records, key bindings and developer menu; until they land the main
// view is a 640 x 480 outside view with a 60 degree field of view, and no key is bound.
#include "views/viewstate.h"

ViewRecord ViewStates[2] = {{0, 0, {0, 0, 0}, {0, 0, 0}, 60.0f, {0, 0, 639, 479}},
                            {0, 0, {0, 0, 0}, {0, 0, 0}, 60.0f, {440, 0, 639, 150}}};
int ViewCurrentIndex = 0;
Entity* ViewTarget = nullptr;
Entity* ViewSecondTarget = nullptr;
int ViewLabelsOn = 0;
float ViewHeadYaw = 0, ViewHeadPitch = 0;
int DevMenuShown = 0;

int KeyCommandPressed(int, int, int, int, int) { return 0; }
void DevMenuDraw(int, int) {}
