// The cockpit of the player's aircraft kind: the set of models chosen for the player's type,
// the renderer of each cockpit kind, the pilot's eye inside the cockpit, the pop-up
// instruments and the part animations of the cockpit gauges, levers and controls.
#pragma once

#include <cstdint>

#include "gx/gx.h"

class Entity;
struct Model;
struct ModelNode;

// The cockpit kind of the player's aircraft type: 1 P-47, 2 P-51 (and every type not listed),
// 3 P-38, 4 Me 262, 5 Bf 109, 6 Fw 190, 7 Spitfire; 0 before the first load.
extern uint8_t CockpitKind;

// The models of the player's cockpit, replaced whole by each CockpitLoad. The model cache owns
// them; a model the cache could not load is null and is not drawn.
struct CockpitModelSetRecord {
  Model* arrow;          // the direction arrow
  Model* cockpit;
  Model* damagedCockpit;
  Model* target;         // the gunsight of the front view without cockpit
  Model* airspeed;
  Model* altimeter;
  Model* horizon;        // artificial horizon
  Model* radioCompass;
  Model* verticalSpeed;
  Model* rpm;            // tachometer
};
extern CockpitModelSetRecord CockpitModelSet;

// The three pop-up instrument slots: 0 empty, 1 airspeed, 2 altimeter, 3 artificial horizon,
// 4 radio compass, 5 vertical speed, 6 RPM.
extern int PopupGaugeSlots[3];

// The cockpit model that the renderer of the current kind draws now: the damaged one once the
// player aircraft's fuselage and tail damage pass the kind's limit (30 for the Fw 190, else
// 10). Null without a player aircraft or a loaded model.
Model* CockpitCurrentModel();

// Chooses and loads the cockpit models of the player aircraft's type, stores the kind, and
// resets the target, the pop-up's viewed entity, the padlock, the head angles and the overlay
// state of the screen effects. Without a player aircraft it does nothing.
void CockpitLoad();
// Draws the cockpit frame of the current view with the renderer of the cockpit kind, then the
// pop-up view window and the pop-up instruments; a kind outside 1..7 draws nothing.
void CockpitRender();
// The arrow toward the view target in the cockpit views (setting DirectionIndicator).
void CockpitDrawTargetArrow();
// Where the arrow sits for its turn w (0..2π): along the border of the rectangle 0.49 by 0.35.
void CockpitArrowPlace(float w, float* x, float* y);
// The values of the instruments of the three pop-up instrument slots.
void CockpitPopupGaugeValues();
// The pilot's eye position relative to the player aircraft's origin, in world axes (already
// turned by the aircraft's attitude). Zero without a player aircraft.
void CockpitEyePosition(float out[3]);
// The same for an aircraft of that type code with those load factors (longitudinal, lateral,
// normal) and angles (heading, pitch, roll).
void CockpitEyeOffset(uint32_t typeCode, const float loads[3], const float angles[3], float out[3]);

// The model file names of a type code at an object-detail level (the table's row).
struct CockpitModelNames {
  uint8_t kind;
  const char* cockpit;
  const char* damagedCockpit;
  const char* instruments[6];  // airspeed, altimeter, horizon, radio compass, vertical speed, RPM
};
CockpitModelNames CockpitModelsFor(uint32_t typeCode, int objectDetail);

// The renderers of the cockpit kinds, called by CockpitRender without arguments.
void CockpitRenderP47();
void CockpitRenderP51();
void CockpitRenderP38();
void CockpitRenderMe262();
void CockpitRenderMe109();
void CockpitRenderFw190();
void CockpitRenderSpitfire();
// The front views without cockpit of the kinds other than the Fw 190: the sight alone, called
// by their own renderer in view 11.
void CockpitRenderFrontP47();
void CockpitRenderFrontP51();
void CockpitRenderFrontP38();
void CockpitRenderFrontMe262();
void CockpitRenderFrontMe109();
void CockpitRenderFrontSpitfire();
// The pop-up instruments of the kinds other than the Fw 190, and the Spitfire's own.
void CockpitDrawPopupGauges();
void CockpitDrawPopupGaugesSpitfire();
// The Fw 190's front view without cockpit, its pop-up instruments and their needle hook.
void CockpitRenderFw190NoCockpit();
void CockpitDrawPopupGaugesFw190();
int CockpitPopupGaugeHookFw190(void* user, ModelNode* node);
// The needle hook of the other kinds' instrument models (and the Fw 190's gunsight).
int CockpitPopupGaugeHook(void* user, ModelNode* node);
// The needle hook of the Spitfire's pop-up instruments.
int CockpitPopupGaugeHookSpitfire(void* user, ModelNode* node);

// The light and material of the cockpit frame, and of the front view without cockpit.
extern const GXLight CockpitLight;
extern const GXMaterial CockpitMaterial;
extern const GXLight NoCockpitLight;
extern const GXMaterial NoCockpitMaterial;
// The pop-up instruments' uniform scales by slot value 1..6 (index 0 unused): the Fw 190's,
// the shared drawer's and the Spitfire drawer's.
extern const float CockpitPopupScales[7];
extern const float CockpitPopupScalesShared[7];
extern const float CockpitPopupScalesSpitfire[7];
// The smoothed needles of the Fw 190 (airspeed, fuel pressure, oxygen); zero at start.
extern float CockpitNeedleSmoothing[3];

// The cockpit part animations of the fighter kinds: needles, levers and controls by part id.
void CockpitAnimateP51(Entity* entity, ModelNode* node);
void CockpitAnimateP47(Entity* entity, ModelNode* node);
void CockpitAnimateP38(Entity* entity, ModelNode* node);
void CockpitAnimateMe109(Entity* entity, ModelNode* node);
void CockpitAnimateMe262(Entity* entity, ModelNode* node);
void CockpitAnimateFw190(Entity* entity, ModelNode* node);
void CockpitAnimateSpitfire(Entity* entity, ModelNode* node);
