// The services of the subsystems above the world's core, put in its table of upward calls.
#include "ai/ai.h"
#include "ai/controllers.h"
#include "flight/damage.h"
#include "flight/weaponowner.h"
#include "flight/weapons.h"
#include "frontend/plannergroups.h"
#include "game/upcalls_internal.h"
#include "render/model.h"
#include "render/visual.h"
#include "sky/hudtext.h"
#include "sound/sfx.h"
#include "views/dynedit.h"
#include "views/view.h"
#include "world/upcalls.h"

// Runs inside the static initialiser of upcalls.cpp, after the application and behaviour parts.
// Each slot takes the function of the same name, so that the world's core calls drawing, damage,
// AI, view and planner code through the table and needs no header of theirs.
void InstallWorldServiceUpcalls() {
  // Only addresses are stored and nothing is called here, so the order of the lines does not
  // matter and no subsystem has to be set up yet.
  WorldUp.EntitySetupVisual = EntitySetupVisual;
  WorldUp.EntityDamageFxNone = EntityDamageFxNone;
  WorldUp.ModelTryLoad = ModelTryLoad;
  WorldUp.SfxStopOwner = SfxStopOwner;
  WorldUp.DmgAttachFreeAll = DmgAttachFreeAll;
  WorldUp.WeaponLoadoutIndex = WeaponLoadoutIndex;
  WorldUp.WeaponSetOwner = WeaponSetOwner;
  WorldUp.AIControllerThink = AIControllerThink;
  WorldUp.AIControllerSetOwner = AIControllerSetOwner;
  WorldUp.AIPilotSteerTo = AIPilotSteerTo;
  WorldUp.VehicleAISteerTo = VehicleAISteerTo;
  WorldUp.VehicleAISetGeneral = VehicleAISetGeneral;
  WorldUp.DivisionCommanderAddMember = DivisionCommanderAddMember;
  WorldUp.HudTextAddLogLineToCurrent = HudTextAddLogLineToCurrent;
  WorldUp.ViewForgetEntity = ViewForgetEntity;
  WorldUp.DynEditForget = DynEditForget;
  WorldUp.DynEditReset = DynEditReset;
  WorldUp.DynEditClearSelection = DynEditClearSelection;
  WorldUp.PlannerCreateEntity = PlannerCreateEntity;
  WorldUp.PlannerInitWaypoint = PlannerInitWaypoint;
  WorldUp.CreateFlightMembers = CreateFlightMembers;
}
