// NOT YET BUILT: the second target and the developer menu.
#include "views/viewstate.h"

Entity* ViewSecondTarget = nullptr;
int DevMenuShown = 0;
void DevMenuDraw(int, int) {}
