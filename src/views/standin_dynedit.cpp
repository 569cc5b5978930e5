// NOT YET BUILT: the edit mode and developer displays; until they land the calls are noted
// and the mode stays off.
#include "views/dynedit.h"
#include "world/standin_calls.h"

int DevDisplayMode = 0;
uint32_t DevOverlayColour = 0xFFFFFFFFu;
int DynEditActive = 0;
void DynEditReset() { StandinCall("DynEditReset"); }
void DynEditClearSelection() { StandinCall("DynEditClearSelection"); }
void DynEditFrame() {}
void DynEditOnKey(int, int, int, int) {}
int DynEditModeActive() { return DynEditActive; }

// NOT YET BUILT: the edit mode's current entity, until the edit mode lands.
Entity* DynEditCurrent = nullptr;
