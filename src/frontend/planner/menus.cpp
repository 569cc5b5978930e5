// The planner's menu bar: its descriptor tree, the commands it carries and the two operations
// by which the planner and the notebook enable, disable and check its items.
#include <iterator>

#include "frontend/planner/notebook_calls.h"
#include "frontend/planner/planner.h"
#include "frontend/planner/plannerscreen.h"
#include "frontend/screens.h"
#include "frontend/weathertime.h"
#include "app/clock.h"
#include "gui/guimenus.h"

namespace {

// Describes the planner's menu bar as nested static tables, builds the bar from them and turns a
// chosen item into an action. A command arrives as a menu id plus an item id, because item ids
// repeat between menus and the pair is what tells two entries apart. Choices that place something
// are only recorded in PlannerPlacementRequest; others call planner functions, message the
// notebook or change the clock. The bar has to be created first, since the lookups start from
// PlannerMenuBar and give null without a live one.
#define ITEM(text, id) {text, id, 0, nullptr, 0, nullptr, nullptr}
#define CHECK(text, id) {text, id, kGuiMenuCheckFlag, nullptr, 0, nullptr, nullptr}
// std::size takes the count from the array itself, so `items` must be a real array declared above
// its use, not a pointer; adding an entry to a table needs no count changed elsewhere.
#define CASCADE(text, id, items) {text, id, 0, items, int32_t(std::size(items)), nullptr, nullptr}
#define TOP(text, id, items) {text, id, kGuiMenuBarStyle, items, int32_t(std::size(items)), nullptr, nullptr}
#define SEPARATOR {"", -1, 0, nullptr, 0, nullptr, nullptr}

GuiMenuItemDesc FileItems[] = {ITEM("new mission", 0x2100), ITEM("load mission", 0x2101),
                               ITEM("save mission", 0x2102)};

// These ids double as type codes: PlannerCommand copies the item id into the placement request
// unchanged, so "B-17E" asks for type 0x100A. Changing an id here changes what gets placed.
GuiMenuItemDesc AlliedFlights[] = {ITEM("P-51D", 0x1000), ITEM("P-47D", 0x1002),       ITEM("P-38J", 0x1001),
                                   ITEM("B-26C", 0x100B), ITEM("B-17E", 0x100A),       ITEM("B-24D", 0x1006),
                                   ITEM("Spitfire IX", 0x100C), ITEM("C-47A", 0x100E)};
GuiMenuItemDesc AxisFlights[] = {ITEM("Bf 109G", 0x1003), ITEM("Me 262A", 0x1004), ITEM("Fw 190A", 0x1005),
                                 ITEM("He 111H", 0x1008), ITEM("Ju 88A", 0x1009),  ITEM("Ar 234B", 0x1007),
                                 ITEM("V-1", 0x100F)};
GuiMenuItemDesc FlightSides[] = {CASCADE("allied", 0x2110, AlliedFlights), CASCADE("axis", 0x2120, AxisFlights)};
GuiMenuItemDesc DivisionSides[] = {ITEM("Allied", 0x2130), ITEM("Axis", 0x2140)};

GuiMenuItemDesc AlliedArmor[] = {ITEM("M3 Half Track", 0x300C), ITEM("M4 Sherman", 0x3006), ITEM("M5 Stuart", 0x3008),
                                 ITEM("M18 Hellcat", 0x300E)};
GuiMenuItemDesc AxisArmor[] = {ITEM("JgPz IV", 0x301A), ITEM("PzKpfw IV", 0x3002), ITEM("Panther", 0x3004),
                               ITEM("Tiger", 0x3000),   ITEM("StuG III", 0x3010),  ITEM("SdKfz 251", 0x300D)};
GuiMenuItemDesc ArmorSides[] = {CASCADE("Allied", 0x2180, AlliedArmor), CASCADE("Axis", 0x2170, AxisArmor)};

GuiMenuItemDesc AlliedArtillery[] = {ITEM("105 mm M2", 0x3011), ITEM("155 mm M1", 0x3012), ITEM("155 mm M12", 0x3017)};
GuiMenuItemDesc AxisArtillery[] = {ITEM("105 mm le FH 18", 0x3013), ITEM("Wespe", 0x3016),
                                   ITEM("150 mm s FH 18", 0x3014), ITEM("Wurfrahmen 40", 0x3021)};
GuiMenuItemDesc ArtillerySides[] = {CASCADE("Allied", 0x21C0, AlliedArtillery), CASCADE("Axis", 0x21B0, AxisArtillery)};

GuiMenuItemDesc AlliedFlak[] = {ITEM("M16", 0x300B), ITEM("90mm M1", 0x3009)};
GuiMenuItemDesc AxisFlak[] = {ITEM("Wirbelwind", 0x3020), ITEM("88 mm Flak 36", 0x301F), ITEM("Flak Tower", 0x3024)};
GuiMenuItemDesc FlakSides[] = {CASCADE("Allied", 0x2111, AlliedFlak), CASCADE("Axis", 0x2112, AxisFlak)};

// "Infantry Squad" is 0x3025 in both vehicle tables. The side is not part of the id; it follows
// from the cascade, 0x2160 giving side 1 and 0x2150 side 2.
GuiMenuItemDesc AlliedVehicles[] = {ITEM("GMC Truck", 0x300A), ITEM("Wrecker", 0x3018), ITEM("Small Truck", 0x301C),
                                    ITEM("Infantry Squad", 0x3025)};
GuiMenuItemDesc AxisVehicles[] = {ITEM("Kettenkrad", 0x3022), ITEM("BMW R75", 0x3015),     ITEM("Opel Truck", 0x301B),
                                  ITEM("Kuebelwagen", 0x3019), ITEM("Wagon", 0x3023),
                                  ITEM("Infantry Squad", 0x3025)};
GuiMenuItemDesc VehicleSides[] = {CASCADE("Allied", 0x2160, AlliedVehicles), CASCADE("Axis", 0x2150, AxisVehicles)};

// One list feeds both sides, so a structure added here appears under Allied and Axis alike. Labels
// need not be unique ("Control Tower" stands for 0x2040 and for 0x201C); the id decides.
#define STRUCTURES                                                                                                   \
  ITEM("City Block 3", 0x203D), ITEM("City Block 4", 0x203E), ITEM("Civ Engine", 0x203F),                            \
      ITEM("Control Tower", 0x2040), ITEM("Engine", 0x2041), ITEM("Freight Car 1", 0x2042),                          \
      ITEM("Freight Car 2", 0x2043), ITEM("Freight Car 3", 0x2044), ITEM("Small Hangar", 0x2045),                    \
      ITEM("TRNBLDG1", 0x2046), ITEM("TRNBLDG2", 0x2047), ITEM("TRNBLDG3", 0x2048), ITEM("TRNBLDG4", 0x2049),        \
      ITEM("WPNTRPRT1", 0x204A), ITEM("WPNTRPRT2", 0x204B), ITEM("TRKSSTRT", 0x204C), ITEM("TRKSCRVD", 0x204D),      \
      ITEM("TRAINYD", 0x204E), ITEM("SMTENTAM", 0x204F), ITEM("SMAMBRKS", 0x2050), ITEM("RAILSTN", 0x2051),          \
      ITEM("RADIOTWRAM", 0x2052), ITEM("OPHQAM", 0x2053), ITEM("LGTENTAM", 0x2054), ITEM("LGBARRACKS1", 0x2055),     \
      ITEM("Ammo Dump", 0x203B), ITEM("Apartments 1", 0x2008), ITEM("Apartments 2", 0x2009),                         \
      ITEM("Apartments 3", 0x200A), ITEM("Apartments 4", 0x200B), ITEM("Apartments 5", 0x200C),                      \
      ITEM("Artillery", 0x203C), ITEM("Barn 1", 0x200E), ITEM("Barn 2", 0x200F), ITEM("Barracks 1", 0x2034),         \
      ITEM("Barracks 2", 0x2006), ITEM("Cathedral", 0x2010), ITEM("Chateau", 0x2005), ITEM("Chem. Plant 1", 0x2013), \
      ITEM("Chem. Plant 2", 0x2014), ITEM("Chem. Plant 3", 0x2015), ITEM("Chem. Plant 4", 0x2016),                   \
      ITEM("Church 1", 0x2032), ITEM("Church 2", 0x2025), ITEM("Church 3", 0x2011), ITEM("City Block 1", 0x2007),    \
      ITEM("City Block 2", 0x2012), ITEM("City Bldg. 1", 0x2017), ITEM("City Bldg. 2", 0x2018),                      \
      ITEM("City Bldg. 3", 0x2019), ITEM("City Bldg. 4", 0x201A), ITEM("City Bldg. 5", 0x201B),                      \
      ITEM("Com. Bldg. 1", 0x201D), ITEM("Com. Bldg. 2", 0x201E), ITEM("Com. Bldg. 3", 0x201F),                      \
      ITEM("Com. Bldg. 4", 0x2020), ITEM("Com. Bldg. 5", 0x2021), ITEM("Control Tower", 0x201C),                     \
      ITEM("Factory 1", 0x2022), ITEM("Factory 2", 0x2023), ITEM("Factory 3", 0x2024),                               \
      ITEM("Farm House 1", 0x2026), ITEM("Farm House 2", 0x2027), ITEM("Fuel Complex 1", 0x2038),                    \
      ITEM("Fuel Complex 2", 0x2056), ITEM("Fuel Complex 3", 0x2057), ITEM("Fuel Dump", 0x2039),                     \
      ITEM("Hangar 1", 0x2033), ITEM("Hangar 2", 0x200D), ITEM("Hangar 3", 0x203A), ITEM("Headquarters", 0x2036),    \
      ITEM("House 1", 0x2028), ITEM("House 2", 0x2029), ITEM("House 3", 0x202A), ITEM("House 4", 0x202B),            \
      ITEM("Radio Tower", 0x2037), ITEM("Silo", 0x2035), ITEM("Warehouse", 0x2031), ITEM("Windmill", 0x2030)
GuiMenuItemDesc AlliedStructures[] = {STRUCTURES};
GuiMenuItemDesc AxisStructures[] = {STRUCTURES};
#undef STRUCTURES
GuiMenuItemDesc StructureSides[] = {CASCADE("Allied", 0x2114, AlliedStructures),
                                    CASCADE("Axis", 0x2113, AxisStructures)};
GuiMenuItemDesc WaySetItems[] = {ITEM("for flight", 0x21D1)};

// A cascade's id is the menu id that PlannerCommand later switches on. Some equal item ids of
// other menus, such as 0x2101, which is "flight" here and "load mission" under file, so an item id
// alone must not be used to pick an action.
GuiMenuItemDesc CreateItems[] = {CASCADE("flight", 0x2101, FlightSides),
                                 CASCADE("division", 0x2102, DivisionSides),
                                 CASCADE("armor", 0x2104, ArmorSides),
                                 CASCADE("artillery", 0x21A0, ArtillerySides),
                                 CASCADE("flak", 0x2105, FlakSides),
                                 CASCADE("other vehicles", 0x2103, VehicleSides),
                                 CASCADE("structures", 0x2106, StructureSides),
                                 SEPARATOR,
                                 CASCADE("wayset", 0x21D0, WaySetItems)};

GuiMenuItemDesc AddItems[] = {ITEM("plane", 0x2423), ITEM("waypoint", 0x2424)};
GuiMenuItemDesc ObjectItems[] = {ITEM("delete", 0x2401), ITEM("duplicate", 0x2402), CASCADE("add", 0x2420, AddItems),
                                 CHECK("hidden", 0x2403)};
GuiMenuItemDesc ViewItems[] = {CHECK("flights", 0x2501),  CHECK("divisions", 0x2502), CHECK("way points", 0x2503),
                               CHECK("air bases", 0x2504), CHECK("bridges", 0x2507),  SEPARATOR,
                               ITEM("briefing", 0x2505),   ITEM("chat", 0x2506),      CHECK("autocenter", 0x2508)};
GuiMenuItemDesc WorldItems[] = {ITEM("weather", 0x2801), ITEM("time", 0x2802)};
// A C++ array cannot be empty, so the delete and edit cascades start with a lone separator. Ids
// chosen under them go to the notebook as they come, with no table of triggers here.
GuiMenuItemDesc TriggerDelete[] = {SEPARATOR};
GuiMenuItemDesc TriggerEdit[] = {SEPARATOR};
GuiMenuItemDesc TriggerItems[] = {ITEM("create", 0x2601), CASCADE("delete", 0x2680, TriggerDelete),
                                  CASCADE("edit", 0x2640, TriggerEdit)};
GuiMenuItemDesc ExitItems[] = {ITEM("previous screen", 0x2005), ITEM("to windows", 0x2103)};

// The array length is fixed by kPlannerMenuTopItems, which is also the count handed to
// GuiCreateMenu. An eighth menu needs that constant raised if it is now seven, and a shorter list
// would leave zeroed entries at the end.
GuiMenuItemDesc TopItems[kPlannerMenuTopItems] = {
    TOP("file", 0x2000, FileItems),   TOP("create", 0x2100, CreateItems),    TOP("object", 0x2400, ObjectItems),
    TOP("view", 0x2500, ViewItems),   TOP("world", 0x2800, WorldItems),      TOP("trigger", 0x2600, TriggerItems),
    TOP("exit", 0x2700, ExitItems)};

#undef SEPARATOR
#undef TOP
#undef CASCADE
#undef CHECK
#undef ITEM

constexpr uint32_t kRequestDivision = 1, kRequestFlight = 3, kRequestWaySet = 5, kRequestObject = 6;

// Only notes what is to be placed; nothing is created here. There is a single request record, so a
// second choice overwrites one that is still pending. "M4 Sherman" gives kind 6, type 0x3006, side
// 1.
void Request(uint32_t kind, uint32_t type, uint32_t side) {
  PlannerPlacementRequest.active = 1;
  PlannerPlacementRequest.kind = kind;
  PlannerPlacementRequest.typeCode = type;
  PlannerPlacementRequest.side = side;
}

// Guards the casts to GuiBitmapControl below: the ops comparison shows the window is a push button
// before its `checked` field is touched. Null gives false, so callers may pass a failed lookup
// straight in.
bool IsCheckItem(const GuiWindow* w) { return w && w->ops == &GuiPushButtonOps && (w->style & kGuiMenuCheckFlag); }

// The window below `w` with the id whose parent is a menu with the menu id (a cascade's
// sub-menu, or the bar itself for its top items).
GuiWindow* FindItemIn(GuiWindow* w, int32_t menuId, int32_t itemId) {
  // Depth-first, and the first match wins. A child with the right id under the wrong parent is not
  // returned but is still searched, so 0x2101 with menu 0x2100 passes over "load mission" and goes
  // on to "flight".
  for (uint32_t i = 0; i < w->childCount; ++i) {
    GuiWindow* c = w->children[i];
    if (c->id == itemId && GuiIsMenu(w) && w->id == menuId) return c;
    if (GuiWindow* found = FindItemIn(c, menuId, itemId)) return found;
  }
  return nullptr;
}

// A notebook that is missing or already destroyed makes this a silent no-op, so callers need no
// test of their own.
void SendNotebook(uint32_t message, GuiParam a, GuiParam b) {
  if (PlannerNotebook && GuiIsWindowAlive(PlannerNotebook)) GuiSendMessage(PlannerNotebook, message, a, b);
}

}  // namespace

GuiMenuItemDesc* PlannerMenuDescriptors() { return TopItems; }

// Tests in order: pointer set, window still alive, window really a menu. The global can outlast
// the window it points to, so the liveness test has to come before GuiIsMenu looks at it.
GuiMenu* PlannerMenu() {
  auto* bar = static_cast<GuiWindow*>(PlannerMenuBar);
  return bar && GuiIsWindowAlive(bar) && GuiIsMenu(bar) ? static_cast<GuiMenu*>(bar) : nullptr;
}

GuiMenu* PlannerCreateMenuBar(GuiWindow* root) {
  GuiRect r{0, 0, 800, 38};
  GuiMenu* bar = GuiCreateMenu(root, &r, TopItems, kPlannerMenuTopItems, -1, kGuiMenuBarStyle, nullptr, "hdrMISN.bmp",
                               0, nullptr);
  // Publishing the bar here is what makes the find, set, toggle and check functions work; before
  // this they find nothing and do nothing.
  PlannerMenuBar = bar;
  return bar;
}

GuiWindow* PlannerFindMenuItem(int32_t menuId, int32_t itemId) {
  GuiMenu* bar = PlannerMenu();
  return bar ? FindItemIn(bar, menuId, itemId) : nullptr;
}

// Bit 0 of flags enables the item and bit 1 checks it: 3 is enabled and checked, 1 enabled and
// unchecked, 0 disabled and unchecked. A check item takes bit 1 on every call, so passing 1 merely
// to enable it also clears its mark.
void PlannerSetMenuItem(int32_t menuId, int32_t itemId, uint32_t flags) {
  GuiWindow* item = PlannerFindMenuItem(menuId, itemId);
  if (!item) return;
  GuiSetState(item, kGuiStateDisabled, (flags & 1) ? 0 : 1);
  if (IsCheckItem(item)) {
    static_cast<GuiBitmapControl*>(item)->checked = (flags & 2) ? 1 : 0;
    GuiInvalidateRect(item, nullptr);
  }
}

void PlannerToggleMenuCheck(int32_t menuId, int32_t itemId) {
  GuiWindow* item = PlannerFindMenuItem(menuId, itemId);
  if (!IsCheckItem(item)) return;
  auto* c = static_cast<GuiBitmapControl*>(item);
  c->checked = c->checked ? 0 : 1;
  GuiInvalidateRect(item, nullptr);
}

// A missing item and one that is not a check item both read as 0, the same as an unchecked one.
int PlannerMenuChecked(int32_t menuId, int32_t itemId) {
  GuiWindow* item = PlannerFindMenuItem(menuId, itemId);
  return IsCheckItem(item) && static_cast<GuiBitmapControl*>(item)->checked ? 1 : 0;
}

void PlannerCommand(GuiWindow* root, int32_t menuId, int32_t itemId) {
  uint32_t item = static_cast<uint32_t>(itemId);
  switch (menuId) {
    // The cascade supplies the side and the item id the aircraft type: 0x2110 is side 1, 0x2120
    // side 2.
    case 0x2110: Request(kRequestFlight, item, 1); return;
    case 0x2120: Request(kRequestFlight, item, 2); return;
    // Divisions have no type to choose, so the type code is 0 and the item id picks the side
    // instead.
    case 0x2102:
      if (itemId == 0x2130) Request(kRequestDivision, 0, 1);
      else if (itemId == 0x2140) Request(kRequestDivision, 0, 2);
      return;
    // The five allied cascades share one request, since the item id already tells armor from flak
    // or structures; the next line does the same for the axis.
    case 0x2111: case 0x2114: case 0x2160: case 0x2180: case 0x21C0: Request(kRequestObject, item, 1); return;
    case 0x2112: case 0x2113: case 0x2150: case 0x2170: case 0x21B0: Request(kRequestObject, item, 2); return;
    case 0x21D0:
      if (itemId == 0x21D1) Request(kRequestWaySet, 0, 0);
      return;
    case 0x2400:
      if (itemId == 0x2401) PlannerDeleteSelection(root);
      else if (itemId == 0x2402) PlannerDuplicateSelection();
      else if (itemId == 0x2403) PlannerToggleHidden();
      return;
    case 0x2420:
      if (itemId == 0x2423) SendNotebook(kGuiCommand, 10, 0);
      else if (itemId == 0x2424) SendNotebook(kGuiCommand, 11, 0);
      return;
    case 0x2500:
      switch (itemId) {
        // The filter reads the check marks from the menu itself rather than from itemId, so the
        // five items share one call and their marks must already hold the new state.
        case 0x2501: case 0x2502: case 0x2503: case 0x2504: case 0x2507: PlannerApplyViewFilter(root); return;
        case 0x2505: PlannerShowBriefing(); return;
        case 0x2506:
          // With no live chat window the flag is left alone too, so PlannerChatShown does not
          // drift from what is on screen.
          if (PlannerChatWindow && GuiIsWindowAlive(PlannerChatWindow)) {
            PlannerChatShown = PlannerChatShown ? 0 : 1;
            GuiSetState(PlannerChatWindow, kGuiStateHidden, PlannerChatShown ? 0 : 1);
          }
          return;
        case 0x2508:
          // PlannerAutoCentre is the master value and the mark is set from it, 3 for on and 1 for
          // off, rather than flipped separately.
          PlannerAutoCentre = PlannerAutoCentre ? 0 : 1;
          PlannerSetMenuItem(0x2500, 0x2508, PlannerAutoCentre ? 3 : 1);
          return;
        default: return;
      }
    case 0x2600: SendNotebook(0x2601, item, 0); return;
    case 0x2640: SendNotebook(0x2640, item, 0); return;
    case 0x2680:
      // GuiMessageBox gives 1 for its first button, here "Yes"; any other result leaves the
      // trigger alone.
      if (GuiMessageBox("Deletion Warning", "Yes", "No", nullptr, "Are you sure you want to delete trigger?") == 1)
        SendNotebook(0x2680, item, 0);
      return;
    case 0x2800:
      if (itemId == 0x2802) {
        // Zeroed so that `accepted` reads false if the dialog leaves the result untouched; the
        // clock changes only on acceptance.
        WeatherTimeResult result{};
        WeatherTimeDialog(&result, nullptr, 0);
        if (result.accepted) {
          SimClock.dayHours = static_cast<uint32_t>(result.hour);
          SimClock.dayMinutes = static_cast<uint32_t>(result.minutes);
        }
      }
      return;
    default: return;
  }
}
