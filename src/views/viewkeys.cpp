// The view keys: view modes, targets, the pop-up window, visual tracking, sticky keys and the
// cockpit's pop-up instrument slots.
#include "ai/controllers.h"
#include "app/config.h"
#include "sky/cockpit.h"
#include "views/keys.h"
#include "views/targets.h"
#include "views/view.h"
#include "views/viewcommon.h"
#include "views/viewstate.h"
#include "world/classes.h"
#include "world/netdriver.h"
#include "world/registry.h"

namespace {

// Command ids of the view keys.
enum : int {
  // The same numbers go to KeyCommandPressed and are accepted by ViewRunCommand, so a change here
  // affects both ways of giving a command.
  kTrackView = 1, kChaseView = 2, kVirtualView = 3, kLeftView = 4, kRightView = 5, kFrontFixed = 6, kBackView = 7,
  kNextAirEntity = 8, kNextGroundEntity = 9, kNextCulturalEntity = 10, kNextAirEntityExtra = 12,
  kNextGroundEntityExtra = 13, kNextCulturalEntityExtra = 14, kLockHead = 15, kPopUpInstruments = 20,
  kPopUpInstruments2 = 21, kPopUpInstruments3 = 22, kAllPopUps = 23, kNoPopUps = 24, kSavePopUps = 25,
  kSecond3DWindow = 26, kShiftSecondWindow = 27, kCockpitToggle = 28, kWeaponView = 35, kDropView = 36,
  kDropViewRep = 37, kDropViewPerm = 38, kLabelToggle = 39, kBailOut = 53, kToggleStickyKeys = 55, kSwapViews = 56,
  kPlayerToWingman = 60, kPlayerToTarget = 61, kTargetToPlayer = 62, kDeselectTarget = 73, kCentralTarget = 74,
  kNextVisibleTarget = 75, kPrevVisibleTarget = 76, kAirTarget = 77, kGroundTarget = 78, kStructralTarget = 79,
  kFriendlyAirTarget = 80, kFriendlyGroundTarget = 81, kFriendlyStructralTarget = 82,
};

// A slot's instrument; a value from outside 0..6 (a setting may say anything) counts as empty.
int SlotValue(int v) { return v >= 0 && v <= 6 ? v : 0; }

// The kind is stored first, so ViewSetFlyBy already runs with the new one.
void DropView(uint16_t kind) {
  ViewMain.dropKind = kind;
  ViewSetFlyBy();
  ViewSay("Fly-By View");
}

// The target views use mode 7 too, so the mode alone does not show that the plain track view is
// on. With TargetViewOn set, the key leaves the target view for the player's track.
void TrackView() {
  if (ViewMain.mode == 7 && TargetViewOn == 0) return;
  ViewSetMode(0, 7);
  ViewOrbitReset();
  ViewedEntity = ViewPlayerOrFirst();
  TargetViewOn = 0;
  ViewSay("Track View");
  ViewPlay(kSfxCtrlSwitch);
}

// Writes the mode directly instead of calling ViewSetMode, and so clears velocityValid itself, as
// TargetViewSetUp does.
void ChaseView() {
  if (ViewMain.mode == 1) return;
  ViewMain.velocityValid = 0;
  ViewMain.mode = 1;
  ViewOrbitReset();
  ViewedEntity = ViewPlayerOrFirst();
  ChaseSmoothedPitch = 999.0f;
  ViewSay("Chase View");
  ViewPlay(kSfxCtrlSwitch);
}

// Steps the corner 0, 1, 2 and round to 0; in a network game 0, 1 and back to 0. PopupCorner is
// only read here, so the cycle advances only if the placing functions store the new corner.
void ShiftSecondWindow() {
  if (!PopupOpen) return;
  uint16_t corner = static_cast<uint16_t>(PopupCorner + 1);
  if (corner >= 3) corner = 0;
  // In a network game the top left corner is kept free.
  if (NetDriver.ListPlayers && corner == 2) corner = 0;
  switch (corner) {
    case 0: PopupPlaceBottomRight(); break;
    case 1: PopupPlaceTopRight(); break;
    default: PopupPlaceTopLeft(); break;
  }
  ViewPlay(kSfxCtrlLever);
}

// The search result replaces the current target even when it is null, so a failed search also
// drops the old target, closes the window and, under the padlock, levels the head.
void CentralTarget() {
  ViewTarget = TargetFindCentral();
  if (ViewTarget) {
    // The window is opened only with the automatic setting. ViewPopupSetTrack runs before the
    // entity and mode are assigned below, so those assignments have the last word.
    if (ConfigValues.autoLockCamera && !PopupOpen) {
      ViewPopupSetTrack();
      PopupOpen = 1;
    }
    PopupViewedEntity = ViewTarget;
    ViewPopup.mode = 7;
    ViewSay("Air Target Found");
    return;
  }
  if (PopupOpen) ViewPopupToggle();
  if (ViewPadlock) ViewHeadReset();
  ViewSay("No Air Target Found");
}

// The set-up of the target views: the track view of the player with the target found.
void TargetViewSetUp() {
  ViewMain.velocityValid = 0;
  ViewMain.mode = 7;
  ViewOrbitReset();
  ViewedEntity = PlayerAircraft;
  // Cleared before the search: both callers take a value of 1 afterwards as the sign that
  // TargetEnsureForView found a target.
  TargetViewOn = 0;
  // TargetToPlayer leaves the player's aircraft as ViewTarget. Without this line the next target
  // view would start with the player as his own target.
  if (ViewTarget == PlayerAircraft) ViewTarget = nullptr;
  TargetEnsureForView();
}

bool PilotActive() { return PlayerAircraft && AIPilotIsActive(PlayerAircraft->ai); }

}  // namespace

// Steps slot k through 0 to 6, passing over instruments in the other two slots. With slots 2, 3,
// 4, advancing slot 0 tries 3 and 4 and stops at 5. Empty (0) is exempt, so several slots may be
// empty: from 6 the next value is 0, whatever the others hold.
void PopupGaugeAdvance(int k) {
  if (k < 0 || k > 2) return;
  int& slot = PopupGaugeSlots[k];
  slot = (SlotValue(slot) + 1) % 7;
  if (slot != 0) CockpitPopupGaugeValues();
  // The other two slots, found by wrapping round: for k = 2 these are slots 0 and 1. They are
  // references, so a and b must not be the slot being changed.
  const int& a = PopupGaugeSlots[(k + 1) % 3];
  const int& b = PopupGaugeSlots[(k + 2) % 3];
  for (int n = 0; n < 7 && slot != 0 && (slot == a || slot == b); n++) slot = (slot + 1) % 7;
}

void PopupGaugeCycleThird() { PopupGaugeAdvance(2); }

void PopupGaugesSaveDefaults() {
  ConfigValues.popUp1 = PopupGaugeSlots[0];
  ConfigValues.popUp2 = PopupGaugeSlots[1];
  ConfigValues.popUp3 = PopupGaugeSlots[2];
}

// Settings outside 0..6 become empty slots. Equal settings are kept as they are, because only
// PopupGaugeAdvance passes over duplicates.
void PopupGaugesFromSettings() {
  CockpitPopupGaugeValues();
  PopupGaugeSlots[0] = SlotValue(ConfigValues.popUp1);
  PopupGaugeSlots[1] = SlotValue(ConfigValues.popUp2);
  PopupGaugeSlots[2] = SlotValue(ConfigValues.popUp3);
}

namespace {

void WeaponView() {
  // Read before the set-up can change the mode, so that the switch sounds only on entering the
  // view; the message is shown each time.
  bool already = ViewMain.mode == 13;
  ViewMain.dropKind = 0;
  ViewSetWeaponCamera();
  ViewSay("Weapon Camera");
  if (!already) ViewPlay(kSfxCtrlSwitch);
}

// Switching the padlock off levels the head only in mode 6; in other modes the head angles are
// left alone.
void LockHead() {
  ViewPadlock = ViewPadlock ? 0 : 1;
  if (!ViewPadlock && ViewMain.mode == 6) ViewHeadReset();
  ViewSay(ViewPadlock ? "Visual Tracking On" : "Visual Tracking Off");
  ViewPlay(kSfxKeyPress);
}

// The text is chosen before the setting flips, so it names the new state. Switching off while a
// released look is still active lets the next ViewNumpadLook put the head back.
void StickyKeys() {
  ViewSay(ConfigValues.useStickyViewKeys ? "Sticky Keys Off" : "Sticky Keys On");
  ConfigValues.useStickyViewKeys = ConfigValues.useStickyViewKeys ? 0 : 1;
  ViewPlay(kSfxKeyPress);
}

// The ground cycling puts the slot's entity back when there is no ground vehicle.
void CycleGround(int view, Entity** slot) {
  Entity* previous = *slot;
  ViewCycleGroundVehicle(view, slot);
  if (!*slot) *slot = previous;
}

// The padlock itself stays on, but ViewHeadStep tracks nothing without a target, so the head is
// put straight ahead here. The key sound is played only when there was a window to close.
void DeselectTarget() {
  ViewTarget = nullptr;
  if (PopupOpen) {
    ViewPlay(kSfxKeyPress);
    PopupOpen = 0;
  }
  if (ViewPadlock) ViewHeadReset();
}

// The set-up already places the view at the player looking for a target; when none is found the
// track view stays, with only the message to tell.
void PlayerToTarget() {
  TargetViewSetUp();
  ViewSay(TargetViewOn == 1 ? "Player-To-Target View" : "No Targets Found");
  ViewPlay(kSfxKeyPress);
}

// Uses the same set-up, then swaps the two ends: the target becomes the viewed entity and the
// player's aircraft the target. Without a target nothing is swapped, so ViewedEntity stays the
// player.
void TargetToPlayer() {
  TargetViewSetUp();
  if (TargetViewOn == 1) {
    ViewedEntity = ViewTarget;
    ViewTarget = PlayerAircraft;
  }
  ViewSay(TargetViewOn == 1 ? "Target-To-Player View" : "No Targets Found");
  ViewPlay(kSfxKeyPress);
}

void FrontFixed() {
  ViewSetMode(0, 2);
  ViewSay("Front Cockpit");
  ViewPlay(kSfxCtrlSwitch);
}

// Rows with pilot false must stay ahead of those with pilot true, because ViewHandleKeys stops at
// the first pilot row when the pilot is not active. act is a plain function pointer, so a lambda
// used here cannot capture anything.
struct ViewKeyRow {
  int command;
  bool pilot;  // acts only while the player's pilot is active
  void (*act)();
};

// The rows in the order they are tested; every row whose key was pressed acts.
const ViewKeyRow kRows[] = {
    {kTrackView, false, TrackView},
    {kDropView, false, [] { DropView(0); }},
    {kWeaponView, false, WeaponView},
    {kDropViewRep, false, [] { DropView(1); }},
    {kDropViewPerm, false, [] { DropView(2); }},
    {kChaseView, false, ChaseView},
    {kLockHead, false, LockHead},
    {kLabelToggle, false, [] { LabelsShown = LabelsShown ? 0 : 1, ViewPlay(kSfxKeyPress); }},
    {kToggleStickyKeys, false, StickyKeys},
    {kSecond3DWindow, false, ViewPopupToggle},
    {kShiftSecondWindow, false, ShiftSecondWindow},
    {kSwapViews, false, ViewSwapMainPopup},
    {kNextAirEntity, false, [] { ViewCycleAircraft(0, &ViewedEntity); }},
    {kNextGroundEntity, false, [] { CycleGround(0, &ViewedEntity); }},
    {kNextCulturalEntity, false, [] { ViewCycleTown(0, &ViewedEntity); }},
    {kNextAirEntityExtra, false, [] { ViewCycleAircraft(1, &PopupViewedEntity); }},
    {kNextGroundEntityExtra, false, [] { CycleGround(1, &PopupViewedEntity); }},
    {kNextCulturalEntityExtra, false, [] { ViewCycleTown(1, &PopupViewedEntity); }},
    {kBailOut, true, PilotBailOut},
    {kDeselectTarget, true, DeselectTarget},
    {kCentralTarget, true, CentralTarget},
    {kNextVisibleTarget, true, TargetNextVisible},
    {kPrevVisibleTarget, true, TargetPrevVisible},
    {kAirTarget, true, [] { TargetSelectEnemyAir(0, 0); }},
    {kGroundTarget, true, [] { TargetSelectEnemyGround(0, 0); }},
    {kStructralTarget, true, [] { TargetSelectEnemyStructure(0, 0); }},
    {kFriendlyAirTarget, true, [] { TargetSelectFriendlyAir(0, 0); }},
    {kFriendlyGroundTarget, true, [] { TargetSelectFriendlyGround(0, 0); }},
    {kFriendlyStructralTarget, true, [] { TargetSelectFriendlyStructure(0, 0); }},
    {kPlayerToWingman, true, [] {}},
    {kPlayerToTarget, true, PlayerToTarget},
    {kTargetToPlayer, true, TargetToPlayer},
    {kLeftView, true, ViewSelectLeft},
    {kRightView, true, ViewSelectRight},
    {kFrontFixed, true, FrontFixed},
    {kBackView, true, ViewSelectBack},
    {kVirtualView, true, ViewSelectFront},
    {kCockpitToggle, true, ViewCockpitToggle},
    {kPopUpInstruments, true, [] { PopupGaugeAdvance(0), ViewPlay(kSfxKeyPress); }},
    {kPopUpInstruments2, true, [] { PopupGaugeAdvance(1), ViewPlay(kSfxKeyPress); }},
    {kPopUpInstruments3, true, [] { PopupGaugeCycleThird(), ViewPlay(kSfxKeyPress); }},
    {kNoPopUps, true, [] { PopupGaugeSlots[0] = PopupGaugeSlots[1] = PopupGaugeSlots[2] = 0, ViewPlay(kSfxKeyPress); }},
    {kAllPopUps, true, [] { PopupGaugesFromSettings(), ViewPlay(kSfxKeyPress); }},
    {kSavePopUps, true,
     [] { PopupGaugesSaveDefaults(), ViewSay("Setting Default Pop Ups", 2.0f), ViewPlay(kSfxKeyPress); }},
};

}  // namespace

// The keypad look runs first, so a view key pressed in the same call acts after it and can
// override the mode it set. The pilot is checked anew at each pilot row, so an action that makes
// him inactive, as bailing out may, ends the pass.
void ViewHandleKeys(int scan, int shift, int ctrl, int alt) {
  if (ViewMain.mode == 12) return;  // the start camera: no view key acts
  ViewNumpadLook();
  for (const ViewKeyRow& row : kRows) {
    if (row.pilot && !PilotActive()) return;  // a dead pilot keeps only the rows before
    if (KeyCommandPressed(row.command, scan, shift, ctrl, alt)) row.act();
  }
}

// Finds the row by its id, with no key test and no keypad look. The answer 1 means that the action
// was called, not that it changed anything: moving the second window while it is closed also
// answers 1.
int ViewRunCommand(int command) {
  if (ViewMain.mode == 12) return 0;
  for (const ViewKeyRow& row : kRows) {
    if (row.command != command) continue;
    if (row.pilot && !PilotActive()) return 0;
    row.act();
    return 1;
  }
  return 0;
}
