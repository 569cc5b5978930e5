// The in-flight (dynamic mission) edit mode, the developer displays and the keyboard state, as
// a session reset puts them back.
#pragma once

#include <cstdint>

class Entity;

void DynEditReset();           // the current entity and the edit marker's target forgotten
void DynEditClearSelection();  // the ten selection slots emptied
void KeyboardReset();
// Per frame after the world is drawn: the mode's spheres, route display and texts while it is
// on, then the labels of the route marks while WaypointMarksShown is set.
void DynEditFrame();
// 1 while the in-flight (dynamic mission) edit mode is on; the flight frame then runs the GUI
// overlay of its session.
int DynEditModeActive();
extern int DevDisplayMode;          // the developer page: 0 none, 1 flight and AI, 2 graph, 3 camera
extern uint32_t DevOverlayColour;   // ARGB
extern int DynEditActive;           // the edit mode is on
extern int DynEditHelpShown;        // the help lines are drawn (Ctrl+Shift+H)
extern int WaypointMarksShown;      // the scene draws the route marks and the mode labels them
// The entity the mode moves: the view keys hand the main view's entity over to it after they
// cycle it. Null when none.
extern Entity* DynEditCurrent;
constexpr int kDynEditSlots = 10;
extern Entity* DynEditSelection[kDynEditSlots];  // moved with the current entity; null = empty
// The mode's key handler (scan code 0 for a release); nothing while the mode is off.
void DynEditOnKey(int scan, int shift, int ctrl, int alt);
// One key applied to one entity: keypad moves and turns, Ctrl+A a route point for the current
// vehicle, U the edit marker; then the entity is seated or its orientation rebuilt.
void DynEditMoveEntity(Entity* entity, int scan, int shift, int ctrl, int alt);
void DynEditDrawHelp();
void DynEditDrawMarks();
// An entity that is being destroyed: the current entity and the selection let go of it.
void DynEditForget(const Entity* entity);
