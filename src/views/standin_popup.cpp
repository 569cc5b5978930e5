// NOT YET BUILT: the pop-up view window; until it lands the call is only noted.
#include "views/popup.h"
#include "world/standin_calls.h"

void ViewDrawPopup() { StandinCall("ViewDrawPopup"); }
