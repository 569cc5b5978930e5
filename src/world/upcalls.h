// Calls the world's core makes upward: into the drawing, sound, AI, weapons, views and the game
// that are built above it. The core reaches them only through this table; the game fills it as
// the program starts (src/game/upcalls.cpp), before any world code runs. A slot is never empty
// once the program runs, so callers call it as they would the function.
#pragma once

#include <cstdint>
#include <string>

// What the services of the subsystems above take and give.
class Entity;
class Aggregate;
class BehaviourObject;
class GroundVehicle;
struct AIController;
struct EntityType;
struct GroupExtra;
struct Model;
struct PartEffectNode;
struct PlannerCreationRecord;
struct WeaponBlock;

struct WorldUpcalls {
  // The world's behaviour and session, which stand above the core.
  // The game's dispatch of the event queue's records (game/events.h), run once a frame.
  void (*EventHandleAll)();
  // The edit marker forgets its entity as the registry starts and ends (render/ambient.h).
  void (*EditorMarkerForget)(int releaseFixture);
  // The default motion of a new behaviour object: debris and fireballs (render/behaviour.h).
  void (*FragmentMotion)(BehaviourObject* object, float dt);
  // The forests scattered on drawn tiles go with the terrain (render/terrain_draw.h).
  void (*TerrainForgetForests)();

  // The services of the subsystems above: drawing, sound, AI, weapons, views, the planner.
  // Drawing: an entity's models and kind callbacks, its default damage effects; the model cache.
  void (*EntitySetupVisual)(Entity* entity, int rebind);
  void (*EntityDamageFxNone)(Entity* entity);
  Model* (*ModelTryLoad)(const char* name, float scale, std::string* error);
  // Sound: the voices an entity owns stop.
  void (*SfxStopOwner)(Entity* owner);
  // Damage: an entity's smoke and fire points freed.
  void (*DmgAttachFreeAll)(PartEffectNode** head);
  // Weapons: the load-out a block was built from; the owner of a block.
  int (*WeaponLoadoutIndex)(const WeaponBlock* block);
  void (*WeaponSetOwner)(WeaponBlock* weapons, Entity* owner);
  // AI: a controller's frame, its owner; route steering handed to a pilot or a vehicle
  // controller; a vehicle's place under its division's commander.
  void (*AIControllerThink)(AIController* controller);
  void (*AIControllerSetOwner)(AIController* controller, Entity* entity);
  void (*AIPilotSteerTo)(Entity* aircraft, const float point[3], float speed);
  void (*VehicleAISteerTo)(GroundVehicle* vehicle, const float point[3]);
  void (*VehicleAISetGeneral)(GroundVehicle* vehicle, AIController* commander);
  void (*DivisionCommanderAddMember)(AIController* commander, Entity* vehicle);
  // The flight's text overlay: a log line.
  bool (*HudTextAddLogLineToCurrent)(const char* text, uint32_t colour);
  // Views and the edit mode: what they hold of an entity being freed; the edit mode emptied.
  void (*ViewForgetEntity)(Entity* entity);
  void (*DynEditForget)(const Entity* entity);
  void (*DynEditReset)();
  void (*DynEditClearSelection)();
  // The planner: its entity creator, a group's extra record's defaults, a new flight's members.
  Entity* (*PlannerCreateEntity)(const PlannerCreationRecord* record);
  void (*PlannerInitWaypoint)(GroupExtra* extra);
  void (*CreateFlightMembers)(Aggregate* group, const EntityType* type);

};

extern WorldUpcalls WorldUp;
