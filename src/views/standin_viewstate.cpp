// NOT YET BUILT: the developer menu.
#include "views/viewstate.h"

int DevMenuShown = 0;
void DevMenuDraw(int, int) {}
