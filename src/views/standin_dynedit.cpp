// NOT YET BUILT: the edit mode, developer displays and keyboard; until they land the calls
// are noted.
#include "views/dynedit.h"
#include "world/standin_calls.h"

int DevDisplayMode = 0;
uint32_t DevOverlayColour = 0xFFFFFFFFu;
void DynEditReset() { StandinCall("DynEditReset"); }
void DynEditClearSelection() { StandinCall("DynEditClearSelection"); }
void KeyboardReset() { StandinCall("KeyboardReset"); }
void DynEditFrame() {}
int DynEditModeActive() { return 0; }
