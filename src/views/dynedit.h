// The in-flight edit mode, the developer displays and the keyboard state, as a session
// reset puts them back.
#pragma once

#include <cstdint>

void DynEditReset();
void DynEditClearSelection();
void KeyboardReset();
// Draws the marks and texts of the in-flight edit mode while that mode is on.
void DynEditFrame();
// 1 while the in-flight (dynamic mission) edit mode is on; the flight frame then runs the GUI
// overlay of its session.
int DynEditModeActive();
extern int DevDisplayMode;          // 0 off
extern uint32_t DevOverlayColour;   // ARGB
extern int DynEditActive;           // the edit mode is on
// The edit mode's key handler.
void DynEditOnKey(int scan, int shift, int ctrl, int alt);
class Entity;
// The edit mode's current entity (null: none); the view keys hand it the main view's entity
// after they cycle it.
extern Entity* DynEditCurrent;
