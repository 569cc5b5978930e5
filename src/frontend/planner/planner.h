// The mission planner's icon tables, per-side limits, icon pictures and the services its
// operations share.
#pragma once

#include <cstdint>

class Entity;
class Aggregate;
class Aircraft;
namespace gdi {
struct Rect;
}
struct GuiWindow;
struct FlightWaypoint;

// A group icon (flight, division, air base) or an object icon (ground vehicle, structure).
struct PlannerIconEntry {
  GuiWindow* window;
  Entity* object;
  int32_t image;  // index into PlannerIconImages; odd = highlighted
};
// A way point icon.
struct PlannerWayPointIconEntry {
  GuiWindow* window;
  FlightWaypoint* record;
};

constexpr int kPlannerGroupIcons = 128;
constexpr int kPlannerWayPointIcons = 128;
constexpr int kPlannerObjectIcons = 256;
constexpr int kPlannerWaySets = 19;
constexpr int kPlannerFlightsPerSide = 40;

extern PlannerIconEntry PlannerGroupIcons[kPlannerGroupIcons];
extern PlannerWayPointIconEntry PlannerWayPointIcons[kPlannerWayPointIcons];
extern PlannerIconEntry PlannerObjectIcons[kPlannerObjectIcons];
extern int PlannerGroupIconCount, PlannerWayPointIconCount, PlannerObjectIconCount;
// Placed flights and divisions per side, Allied [0] and Axis [1].
extern int PlannerFlightCounts[2], PlannerDivisionCounts[2];
// The way sets in use and the current one (1-based; 0 none).
extern int PlannerWaySetCount, PlannerCurrentWaySet;

// The icon pictures: 120 names in pairs (even normal, odd highlighted), and the 38 way-set
// start pictures (set s: 2s - 2 and 2s - 1).
extern const char* const PlannerIconImages[120];
extern const char* const PlannerWaySetImages[38];

// What a placement asks for.
enum PlannerPlaceKind : int { kPlaceFlight = 0, kPlaceDivision = 1, kPlaceObject = 2, kPlaceWaySet = 3, kPlaceWayPoint = 4 };
// The message that refuses a placement of the kind for the side (1 Allied, 2 Axis), with its
// title in *title; null when it may go ahead.
const char* PlannerPlaceLimit(int kind, int side, const char** title);
// A placed (or duplicated) group raises its side's counter, a deleted one lowers it.
void PlannerCountGroup(int kind, int side, int delta);

// The highlighted picture of a new icon.
int PlannerFlightPicture(const Entity* firstMember);
int PlannerDivisionPicture(int side, int nameIndex);
int PlannerAirBasePicture(int side);
int PlannerObjectPicture(const Entity* entity);

// Steps the world point in the bit directions (0: right and forward; 1 -z, 2 +z, 4 -x, 8 +x) by
// 6000 / zoom until it lies inside the map.
void PlannerNudgeIntoMap(float point[3], int bits, int zoom);

// Clears the icon tables, counters, way sets and bookings (at opening).
void PlannerClearTables();
void PlannerClearBookings();
int PlannerDivisionNameCount(int side);

// Bridge structures (0x2000, 0x2002, 0x2004).
bool EntityIsBridge(const Entity* entity);

// The division member records (SHERMANM4, STUG3) and division templates, Allied [0], Axis [1].
struct PlannerCreationRecord;
struct PlannerGroupTemplate;
extern PlannerCreationRecord PlannerDivisionMembers[2];
extern PlannerGroupTemplate PlannerDivisionTemplates[2];

// A node of the way-set list (newest first): the picture of one way point icon.
struct PlannerWaySetNode {
  int32_t image;  // odd = highlighted; kind 0 from PlannerWaySetImages, kind 1 from PlannerIconImages
  int32_t kind;   // 0 the start of a set, 1 a lettered point
  int32_t icon;   // index into PlannerWayPointIcons
  int32_t set;    // 1-based
  PlannerWaySetNode* next;
};
extern PlannerWaySetNode* PlannerWaySets;
// The letter the next point of the current set gets (1 = B).
extern int PlannerNextLetter;

// The name of the node's picture (a set past the 19th shows the 19th's start picture).
const char* PlannerWaySetNodePicture(const PlannerWaySetNode* node);
// The list side of starting a set and adding a lettered point to the current set, for the icon
// at the index; both answer the new node.
PlannerWaySetNode* PlannerStartWaySetNode(int icon);
PlannerWaySetNode* PlannerAddWayPointNode(int icon);
void PlannerSelectWaySet(int icon);
void PlannerHighlightWaySetNode(int icon);
void PlannerUnhighlightWaySets();
// After the icon at `freed` was removed and the last icon (at `moved`) took its place: drops the
// removed icon's node, re-letters its set and renumbers the sets above an emptied one.
void PlannerRemoveWaySetNode(int freed, int moved);
void PlannerFreeWaySets();
void PlannerResetWaySetLetters();

// The large map (left of the screen, under the icons) and the small overview map.
struct GuiImageView;
extern GuiImageView* PlannerLargeMap;
extern GuiImageView* PlannerSmallMap;
constexpr float kPlannerWorldWidth = 236236.0f;   // world x, east
constexpr float kPlannerWorldHeight = 152152.0f;  // world z, north; 0 at the image's bottom row

// World point <-> large-map window pixel through the view's scroll rect, image and window
// sizes; 0 (nothing written) without a view or with an empty size.
int PlannerWorldToMapIn(const GuiImageView* view, const float world[3], int32_t out[2]);
int PlannerMapToWorldIn(const GuiImageView* view, const int32_t point[2], float out[3]);
// The same on PlannerLargeMap.
int PlannerWorldToMap(const float world[3], int32_t out[2]);
int PlannerMapToWorld(const int32_t point[2], float out[3]);
// Brings the other map in step with the changed one (or neither for null), moves every icon to
// its object and records the large map's centre and zoom in MissionZoom.
void PlannerSyncMaps(GuiImageView* changed);

// Centres the view's scroll rect on the image point under the pointer when the pointer lies in
// the view; answers whether it did.
bool PlannerCentreUnderPointer(GuiImageView* view);
// The large map's keys: N centres under the pointer, the arrows scroll by 10 pixels; none with
// a Ctrl or Alt key held. Answers 1 when handled (the parent then hears 52 (view, 0)).
int32_t PlannerLargeMapKey(GuiImageView* view, uint32_t scan, uint32_t modifiers);

// Moves the icon's object to the world point under the map point, at the height above the
// ground there (a group with all its members), then the icon itself.
void PlannerMoveIcon(GuiWindow* icon, const int32_t mapPoint[2], float height);
// The height above the ground of the icon's group or way point (0 for an object, -1 for none).
float PlannerIconHeight(GuiWindow* icon);
// Picture changes of group and object icons: highlight (even index + 1), every icon normal, and
// any index; each shows the picture on the icon's window.
void PlannerHighlightIcon(PlannerIconEntry* entry);
void PlannerUnhighlightIcons();
void PlannerSetIconImage(PlannerIconEntry* entry, int32_t image);

// A pending placement (the next click on the large map places it).
struct PlannerPlacementRecord {
  uint32_t active;
  uint32_t kind;      // 1 division, 3 flight, 5 way set, 6 object
  uint32_t typeCode;  // the aircraft type of a flight, the object's type code
  uint32_t side;      // 1 Allied, 2 Axis
  int32_t spare[2];
};
extern PlannerPlacementRecord PlannerPlacementRequest;
// A new flight or division of the pending request at the large-map point (its limits checked
// by the caller); answers the new group icon's index, -1 when the group could not be made.
int PlannerPlaceGroup(GuiImageView* map, int32_t x, int32_t y);
// A new object of the record at the map point on the ground; answers its icon's index, 0 when
// the table is full or the type unknown.
int PlannerPlaceObject(GuiImageView* map, const int32_t point[2], const PlannerCreationRecord* record);
// The icon of the group or object already stored at the table's count; answers its index.
int PlannerAddGroupIcon(GuiImageView* map, const int32_t point[2]);
int PlannerAddObjectIcon(GuiImageView* map, const int32_t point[2]);
// At opening: an object icon for every kept bridge of the world and a group icon for every air
// base; neither can be dragged.
void PlannerAddWorldIcons();

// Copies the source's common fields (and those of the class code's class: 0x1000 aircraft,
// 0x3000 ground vehicles) into the new entity, which is not yet in the world.
void PlannerCopyEntity(Entity* copy, Entity* source, uint32_t classCode);
// Copies a flight with its planes or a division with its vehicles (each member added to the
// world); the copy books its own call sign or division name.
void PlannerCopyGroup(Aggregate* copy, Aggregate* source);
// Duplicates the selected flight, division or object one nudge right and forward of it and
// gives it an icon; answers the copy, or null with the refusing message (and its title) when a
// limit is reached or the selection cannot be copied.
Entity* PlannerDuplicate(Entity* selected, const char** message, const char** title);

// ---- Icon windows, way point icons and the operations on the selection ----

// The planner root and the notebook window (null while they do not exist); the screen sets them.
extern GuiWindow* PlannerRoot;
extern GuiWindow* PlannerNotebook;
// The view menu's visibility flags (flights, divisions, way points, air bases, bridges) and the
// large map's autocentre flag (1 at start-up, kept across planner sessions).
struct PlannerViewFlags {
  uint32_t flights, divisions, wayPoints, airBases, bridges;
};
extern PlannerViewFlags PlannerVisible;
extern uint32_t PlannerAutoCentre;

// The icons' handler: the drag panel's behaviour with the icon's centre and picture.
int32_t PlannerIconProc(GuiWindow* icon, uint32_t message, uintptr_t a, uintptr_t b);
// A new icon window on the map showing the picture, centred at the map point, not dragged by
// the left button (null when it cannot be made).
GuiWindow* PlannerCreateIconWindow(GuiImageView* map, const int32_t point[2], const char* picture);
// Way point icons for the record already stored at the way point icon count: the start of a
// new way set, or the next lettered point of the current set. Both answer the icon's index.
int PlannerStartWaySet(GuiImageView* map, const int32_t point[2]);
int PlannerAddWayPointIcon(GuiImageView* map, const int32_t point[2]);

// The menu bar's item of the cascade menu id with the item id (null when there is none).
GuiWindow* PlannerFindMenuItem(int32_t menuId, int32_t itemId);

// A further plane of the flight beside its leader; answers it, or null when the flight has no
// leader or no free member slot.
Aircraft* PlannerAddPlane(Aggregate* flight);
// Fill a list control with "Select From Map" (unless appending) and every division (flight) of
// the icon table; answer the number of items added.
int PlannerFillDivisionTargets(GuiWindow* list, int append);
int PlannerFillFlightTargets(GuiWindow* list, int append);
// Hides or shows the icons by the view menu's checks.
void PlannerApplyViewFilter(GuiWindow* root);
// The object menu's delete, duplicate and hidden on the notebook's selection.
void PlannerDeleteSelection(GuiWindow* root);
void PlannerDuplicateSelection();
void PlannerToggleHidden();
// The icons of a loaded mission: its visible groups and loose objects, a player when the
// mission named none, and its visible way points; each table stops at its limit (its message
// shown once). Answers the number of objects that got no icon.
int PlannerAddLoadedIcons(GuiImageView* map);

// ---- The map views ----

// The large map (an image view with its own class) and its two bands above and below the image.
GuiImageView* PlannerConstructLargeMap(GuiImageView* self, GuiWindow* parent, const gdi::Rect* rect, int32_t id,
                                       uint32_t style, const char* bitmapName);
int32_t PlannerLargeMapProc(GuiWindow* view, uint32_t message, uintptr_t a, uintptr_t b);
int32_t PlannerSmallMapProc(GuiWindow* view, uint32_t message, uintptr_t a, uintptr_t b);
struct GuiImageViewClass;
extern const GuiImageViewClass PlannerLargeMapOps;
extern const GuiImageViewClass PlannerSmallMapOps;
extern GuiWindow* PlannerMapBands[2];  // above, below
// The route the large map draws for the notebook's mode and selection: window points, answers
// their count (at most 21) and the pen colour in *colour.
int PlannerRoutePoints(GuiImageView* map, int32_t points[21][2], uint32_t* colour);
