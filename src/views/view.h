// The views: the main view's and the pop-up view's modes and their set-ups, the camera of
// every mode, the view keys and the head of the cockpit views. The records are in
// views/viewstate.h, the target searches in views/targets.h, the pop-up window in views/popup.h.
#pragma once

#include <cstdint>

class Entity;

extern Entity* ViewedEntity;       // the main view's viewed entity
extern Entity* PopupViewedEntity;  // what the pop-up view shows

// ---- Modes and set-ups ----
// Resets both views for a new flight on a screen of that size (the start camera unless a
// cinema runs).
void ViewResetAll(int screenWidth, int screenHeight);
void ViewMarkChanged(int view);  // sets the changed flag of view 0 (main) or 1 (pop-up)
// Makes the player's aircraft the viewed entity (unless a cinema runs) and places the camera.
void ViewUpdateMain();
void ViewSetMode(int view, int mode);
int ViewIsCockpitMode(int mode);  // 1 for modes 2, 3, 4, 5, 6 and 11
Entity* ViewSetTrack();           // the main view tracks the player; answers the viewed entity
void ViewPopupSetTrack();
void ViewSetFlyBy();
void ViewSetFixedCamera(float seconds, const float point[3]);
// An entity is being freed: the views and the edit mode keep no pointer to it. A lost target
// and pop-up entity are then dropped by the camera's next target check, which closes the
// window with one sound; a viewed store in flight leaves a fixed camera where it was, any
// other viewed entity the player's track.
void ViewForgetEntity(Entity* entity);
void ViewSetWeaponCamera();
void PilotBailOut();
void ViewSelectFront();
void ViewSelectLeft();
void ViewSelectRight();
void ViewSelectBack();
void ViewCockpitToggle();
void ViewSwapMainPopup();
void ViewPopupToggle();
void PopupPlaceBottomRight();
void PopupPlaceTopRight();
void PopupPlaceTopLeft();

// ---- Camera ----
// Places the camera of the main view's mode for this frame.
void ViewUpdateCamera();
void ViewFixedCameraAim();
// The pop-up camera of this frame and its target readouts (the pop-up drawing calls it).
void ViewPopupUpdate();
// The rectangle around the current target in the main view.
void ViewDrawTargetMarker();

// ---- Keys ----
// The view keys (scan code 0 for a release).
void ViewHandleKeys(int scan, int shift, int ctrl, int alt);
// One view command carried out as its key does (command 6, the fixed front view, has no key);
// 0 when the command is no view command or may not act now.
int ViewRunCommand(int command);
// The cockpit's pop-up instrument slots: slot k (0..2) advanced past the others' instruments;
// the third slot's own name; the slots saved as the defaults; the slots from the defaults.
void PopupGaugeAdvance(int k);
void PopupGaugeCycleThird();
void PopupGaugesSaveDefaults();
void PopupGaugesFromSettings();

// ---- Head ----
// The head: turns, the per-frame head step of the cockpit views and the keypad snap looks.
void ViewHeadTurn(float dRoll, float dPitch, float dYaw, float* yaw, float* pitch);
void ViewHeadStep();
void ViewNumpadLook();
uint32_t ViewLookActive();  // 1 while a keypad snap look holds the head
void ViewHeadForget();      // the head step's own state back to its start
