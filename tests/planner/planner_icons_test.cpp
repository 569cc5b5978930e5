// The planner's icon windows, map views and selection operations in a GUI session over a world
// of the test's own: clicks and drag requests from the icons, routes in the display's pixels,
// the small map's frame, the icons of a loaded mission within their limits, deleting, hiding,
// the view filter, a further plane and the player.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "../gui/gui_fixture.h"
#include "frontend/callsigns.h"
#include "frontend/planner.h"
#include "frontend/plannergroups.h"
#include "frontend/planner/notebook_calls.h"
#include "frontend/planner/planner.h"
#include "frontend/screens.h"
#include "gui/guimenus.h"
#include "missions/missionfile.h"
#include "platform/gdi.h"
#include "views/input.h"
#include "world/class_support.h"
#include "world/groups.h"
#include "world/terrain.h"

namespace {

namespace fs = std::filesystem;

struct Seen {
  uint32_t message;
  GuiParam a, b;
};
std::vector<Seen> seen;

int32_t Root(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  if (message == 0x2000 || message == 0xB000 || message == kGuiLeftDown || message == 52) seen.push_back({message, a, b});
  return GuiWindowProc(w, message, a, b);
}

// The boxes shown: every text on the panel; each is answered with the button `answer`.
std::vector<std::string> boxes;
int answer = 1;
void CollectTexts(GuiWindow* w, std::string* out) {
  if (w->text && *w->text) *out += std::string(out->empty() ? "" : "|") + w->text;
  for (uint32_t i = 0; i < w->childCount; i++) CollectTexts(w->children[i], out);
}
void Answer(GuiWindow* panel) {
  std::string texts;
  CollectTexts(panel, &texts);
  boxes.push_back(texts);
  GuiSendMessage(panel, kGuiCommand, GuiParam(answer), 0);
}
bool Shown(const std::string& text) {
  for (const std::string& b : boxes)
    if (b.find(text) != std::string::npos) return true;
  return false;
}

constexpr uint32_t kGreen = 0x00FF00;  // map pictures (0xRRGGBB)

class PlannerIcons : public ClassTest {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    if (!datakit::GuiDisplayOpen(&error)) ADD_FAILURE() << error;
  }
  void SetUp() override {
    ClassTest::SetUp();
    fs::path data = fs::current_path() / "DATA";
    Picture(data / "LargeMap.BMP", 472, 304, kGreen);
    Picture(data / "SmallMap.bmp", 160, 103, kGreen);
    for (const char* name : PlannerIconImages) Picture(data / name, 24, 24, 0x808080);
    for (const char* name : PlannerWaySetImages) Picture(data / name, 24, 24, 0x808080);
    for (const char* name : {"MapTop.bmp", "MapBtm.bmp"}) Picture(data / name, 16, 16, 0x404040);
    ResMountPattern("DATA\\*.bmp");
    ResMountPattern("DATA\\*.BMP");
    GuiInit();
    GuiFlushInputEvents();
    ASSERT_EQ(GuiOpenSession(Root, 0), 1);
    root = GuiGetRootWindow();
    GuiRunFrame();
    seen.clear();
    boxes.clear();
    answer = 1;
    GuiModalPassHook = Answer;
    PlannerClearTables();
    std::memcpy(templates, PlannerAircraftTemplates, sizeof templates);
    PlannerRoot = root;
    auto* large = new (GuiAllocWindowStorage(sizeof(GuiImageView))) GuiImageView;
    large->storagePool = PoolGUIGeneral;
    GuiRect r{0, 38, 574, 600};
    PlannerLargeMap = PlannerConstructLargeMap(large, root, &r, -1, kGuiImageViewSurface, "LargeMap.BMP");
    GuiRect nr{574, 38, 800, 600};
    notebookWindow = GuiCreateWindow(root, &nr, nullptr, -1, 0, nullptr, 1);
    notebook = EditorNotebook{};
    notebook.window = notebookWindow;
    notebookWindow->user[0] = reinterpret_cast<uintptr_t>(&notebook);
    PlannerNotebook = notebookWindow;
    GuiRect sr{32, 17, 32 + 160, 17 + 103};
    PlannerSmallMap = GuiCreateImageView(notebookWindow, &sr, -1, 0, "SmallMap.bmp");
    PlannerSmallMap->ops = &PlannerSmallMapOps.base;
    PlannerSyncMaps(PlannerLargeMap);
    PlannerAutoCentre = 1;
    PlannerVisible = {1, 1, 1, 1, 0};
  }
  void TearDown() override {
    GuiModalPassHook = nullptr;
    // Placing writes the chosen aircraft into the leader records, which keep it.
    std::memcpy(PlannerAircraftTemplates, templates, sizeof templates);
    PlannerMenuBar = nullptr;
    PlannerClearTables();
    PlannerLargeMap = PlannerSmallMap = nullptr;
    PlannerNotebook = PlannerRoot = nullptr;
    PlannerPlacementRequest = {0, 0, 0, 0, {0, -1}};
    PlayerAircraft = nullptr;
    MissionLoaded = 0;
    GuiCloseSession();
    GuiShutdown();
    ClassTest::TearDown();
  }
  static void Picture(const fs::path& path, int w, int h, uint32_t rgb) {
    datakit::Bmp24 b;
    b.width = w, b.height = h;
    b.rgb.assign(size_t(w) * h * 3, 0);
    b.Fill(0, 0, w, h, rgb);
    std::vector<uint8_t> bytes = datakit::EncodeBmp24(b);
    datakit::WriteFile(path, bytes.data(), bytes.size());
  }
  // A flight placed through the request at the large-map point.
  Aggregate* Place(uint32_t side, uint32_t type, int32_t x, int32_t y) {
    PlannerPlacementRequest = {1, 3, type, side, {0, -1}};
    int i = PlannerPlaceGroup(PlannerLargeMap, x, y);
    if (i < 0) return nullptr;
    PlannerCountGroup(kPlaceFlight, int(side), 1);
    return static_cast<Aggregate*>(PlannerGroupIcons[i].object);
  }
  static GuiPoint Centre(GuiWindow* w) { return {(w->rect.left + w->rect.right) / 2, (w->rect.top + w->rect.bottom) / 2}; }
  // The colour of a screen pixel of the GUI's off-screen picture.
  static uint32_t Pixel(int32_t x, int32_t y) {
    gdi::DC* dc = gdi::GetSurfaceDC(GuiSession.offscreen);
    if (!dc) return gdi::kInvalidColour;
    uint32_t c = gdi::GetPixel(dc, x, y);
    gdi::ReleaseSurfaceDC(GuiSession.offscreen, dc);
    return c;
  }
  void Select(uint32_t mode, void* object, uint32_t page = 0) {
    notebook.mode = mode;
    notebook.page = page;
    notebook.selected = object;
  }
  GuiWindow* root = nullptr;
  PlannerCreationRecord templates[2];
  GuiWindow* notebookWindow = nullptr;
  EditorNotebook notebook{};
};

TEST_F(PlannerIcons, IconWindowsSitOnTheMapAndAskThePlanner) {
  GuiImageView* map = PlannerLargeMap;
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(map->imageWidth, 472);
  // The bands fill the home rect above and below the image kept at its aspect.
  ASSERT_TRUE(PlannerMapBands[0] && PlannerMapBands[1]);
  EXPECT_EQ(PlannerMapBands[0]->rect.bottom, map->rect.top);
  EXPECT_EQ(PlannerMapBands[1]->rect.top, map->rect.bottom);
  EXPECT_EQ(PlannerMapBands[0]->rect.top, 38);
  EXPECT_EQ(PlannerMapBands[1]->rect.bottom, 600);
  EXPECT_TRUE(PlannerMapBands[0]->state & kGuiStateDisabled);

  Aggregate* flight = Place(1, 0x1000, 200, 150);
  ASSERT_NE(flight, nullptr);
  GuiWindow* icon = PlannerGroupIcons[0].window;
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->parent, map);
  EXPECT_EQ(icon->handler, PlannerIconProc);
  ASSERT_NE(icon->bitmap, nullptr) << "shows " << PlannerIconImages[51];
  GuiPoint c = Centre(icon);
  EXPECT_EQ(c.x, map->rect.left + 200);
  EXPECT_EQ(c.y, map->rect.top + 150);
  EXPECT_EQ(GuiSendMessage(icon, kGuiDragGetOwner, 0, 0), 1) << "the user's icon";

  // A left click selects through the map; a right press asks for a drag.
  guitest::Click(c.x, c.y);
  GuiRunFrame();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().message, 0x2000u);
  EXPECT_EQ(seen.back().a, reinterpret_cast<GuiParam>(icon));
  EXPECT_EQ(seen.back().b, 0u);
  seen.clear();
  guitest::Mouse(3, c.x, c.y);
  guitest::Mouse(4, c.x, c.y);
  GuiRunFrame();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].message, 0xB000u);
  EXPECT_EQ(seen[0].a, reinterpret_cast<GuiParam>(icon));
  GuiPoint after = Centre(icon);
  EXPECT_EQ(after.x, c.x) << "the panel does not move itself";

  // A drop outside the map leaves the flight where it was and shows the icon again; inside, the
  // pointer picture's centre is the flight's new place at the height it had.
  GuiRect saved = map->rect;
  float height = PlannerIconHeight(icon);
  float before[3] = {flight->position[0], flight->position[1], flight->position[2]};
  GuiSetState(icon, kGuiStateHidden, 1);
  EXPECT_EQ(PlannerDropIcon(icon, saved.right - 16, saved.top + 100, &saved, height), 0) << "right is exclusive";
  EXPECT_FALSE(icon->state & kGuiStateHidden);
  EXPECT_EQ(flight->position[0], before[0]);
  EXPECT_EQ(flight->position[2], before[2]);
  GuiSetState(icon, kGuiStateHidden, 1);
  EXPECT_EQ(PlannerDropIcon(icon, saved.left + 284, saved.top + 84, &saved, height), 1);
  EXPECT_FALSE(icon->state & kGuiStateHidden);
  int32_t dropped[2] = {300, 100};
  float want[3] = {0, 0, 0};
  PlannerMapToWorld(dropped, want);
  EXPECT_FLOAT_EQ(flight->position[0], want[0]);
  EXPECT_FLOAT_EQ(flight->position[2], want[2]);
  EXPECT_NEAR(PlannerIconHeight(icon), height, 0.01f);
  EXPECT_EQ(Centre(icon).x, saved.left + 300);

  // The maps scrolled: every icon follows its object.
  map->scroll.left += 40, map->scroll.right += 40;
  GuiImageViewUpdate(map);
  PlannerSyncMaps(map);
  int32_t p[2];
  ASSERT_EQ(PlannerWorldToMap(flight->position, p), 1);
  EXPECT_EQ(Centre(icon).x, map->rect.left + p[0]);

  // World icons can never be dragged.
  EntityType* bridge = EntityTypeGetByCodes(kClassStructure, 0x2002);
  ASSERT_NE(bridge, nullptr);
  Make(bridge->name, 1, 50000, 50000)->flags |= kEntityKeep;
  PlannerAddWorldIcons();
  ASSERT_EQ(PlannerObjectIconCount, 1);
  ASSERT_NE(PlannerObjectIcons[0].window, nullptr);
  EXPECT_EQ(GuiSendMessage(PlannerObjectIcons[0].window, kGuiDragGetOwner, 0, 0), 0);

  // Way point icons: a set's start picture, then its letters.
  FlightWaypoint a{}, b{};
  PlannerWayPointIcons[0].record = &a;
  int32_t at[2] = {300, 300};
  EXPECT_EQ(PlannerStartWaySet(map, at), 0);
  PlannerWayPointIcons[1].record = &b;
  EXPECT_EQ(PlannerAddWayPointIcon(map, at), 1);
  ASSERT_TRUE(PlannerWayPointIcons[0].window && PlannerWayPointIcons[1].window);
  EXPECT_EQ(PlannerWayPointIconCount, 2);
  EXPECT_EQ(PlannerCurrentWaySet, 1);
  EXPECT_EQ(PlannerNextLetter, 2);
  EXPECT_EQ(PlannerWaySets->image, 1) << "B, highlighted";
  EXPECT_EQ(PlannerWaySets->next->image, 0) << "the start shown normal";
}

TEST_F(PlannerIcons, RoutesAreDrawnOverTheMap) {
  GuiImageView* map = PlannerLargeMap;
  Aggregate* flight = Place(1, 0x1000, 100, 300);
  ASSERT_TRUE(flight && flight->count == 1);
  auto* leader = static_cast<Aircraft*>(flight->members[0]);
  FlightWaypoint w0{}, w1{}, hidden{};
  int32_t p0[2] = {300, 300}, p1[2] = {300, 100}, ph[2] = {500, 500};
  PlannerMapToWorld(p0, w0.position);
  PlannerMapToWorld(p1, w1.position);
  PlannerMapToWorld(ph, hidden.position);
  hidden.iconHidden = 1;
  constexpr int kSet = 5;
  FlightWaypointTable[kSet][0] = &w0;
  FlightWaypointTable[kSet][1] = &w1;
  FlightWaypointTable[kSet][2] = &hidden;
  leader->flightIndex = kSet;
  auto paint = [&] {
    GuiInvalidateRect(root, nullptr);
    GuiRunFrame();
  };
  int32_t left = map->rect.left, top = map->rect.top;
  auto blue = [](uint32_t c) { return (c >> 16 & 0xFF) > 0xC0 && (c & 0xFFFF) < 0x4040; };
  auto red = [](uint32_t c) { return (c & 0xFF) > 0xC0 && (c & 0xFFFF00) < 0x404000; };
  auto green = [](uint32_t c) { return (c >> 8 & 0xFF) > 0xC0 && (c & 0xFF00FF) < 0x400040; };

  Select(0, nullptr);
  paint();
  EXPECT_TRUE(green(Pixel(left + 200, top + 300))) << std::hex << Pixel(left + 200, top + 300);

  // The route's own points: the flight, then its two shown way points.
  Select(1, flight);
  int32_t route[21][2];
  uint32_t colour = 7;
  ASSERT_EQ(PlannerRoutePoints(map, route, &colour), 3);
  EXPECT_EQ(colour, 0x00FF0000u);
  int32_t across[2] = {(route[0][0] + route[1][0]) / 2, route[0][1]};  // flight to first point
  int32_t up[2] = {route[1][0], (route[1][1] + route[2][1]) / 2};      // first to second point
  struct Case {
    uint32_t mode;
    const int32_t* at;
    bool (*colour)(uint32_t);
  } cases[] = {{1, across, +blue}, {1, up, +blue}, {2, across, +red}};
  for (const Case& c : cases) {
    Select(c.mode, flight);
    paint();
    uint32_t px = Pixel(left + c.at[0], top + c.at[1]), below = Pixel(left + c.at[0], top + c.at[1] + 1);
    EXPECT_TRUE(c.colour(px)) << c.mode << std::hex << " " << px;
    if (c.at == across) EXPECT_TRUE(c.colour(below)) << "two pixels wide " << std::hex << below;
  }
  // A hidden way point is left out of a flight's route.
  Select(1, flight);
  paint();
  EXPECT_TRUE(green(Pixel(left + 400, top + 300))) << std::hex << Pixel(left + 400, top + 300);

  // A way point selected: the current set in black, its hidden point included.
  Select(3, &w0);
  notebook.currentWaySet = kSet;
  int32_t points[21][2];
  EXPECT_EQ(PlannerRoutePoints(map, points, &colour), 3);
  EXPECT_EQ(colour, 0u);
  paint();
  EXPECT_EQ(Pixel(left + up[0], top + up[1]) & 0xF0F0F0, 0u);

  // A flight without a way set (48) has no route.
  leader->flightIndex = 48;
  Select(1, flight);
  EXPECT_EQ(PlannerRoutePoints(map, points, &colour), 0);
  for (auto& slot : FlightWaypointTable[kSet]) slot = nullptr;
}

TEST_F(PlannerIcons, MapClicks) {
  GuiImageView* map = PlannerLargeMap;
  GuiSetImageViewZoom(map, 4, 0);
  PlannerSyncMaps(map);
  GuiRunFrame();
  // A pending placement: the click goes on to the root as it came.
  PlannerPlacementRequest = {1, 6, 0x3006, 1, {0, -1}};
  guitest::Click(map->rect.left + 100, map->rect.top + 80);
  GuiRunFrame();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().message, uint32_t(kGuiLeftDown));
  EXPECT_EQ(seen.back().a, 100u);
  EXPECT_EQ(seen.back().b, 80u);
  PlannerPlacementRequest = {0, 0, 0, 0, {0, -1}};

  // Autocentre off: the click only deselects.
  PlannerAutoCentre = 0;
  seen.clear();
  GuiRect before = map->scroll;
  guitest::Click(map->rect.left + 10, map->rect.top + 10);
  GuiRunFrame();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].message, 0x2000u);
  EXPECT_EQ(seen[0].a, 0u);
  EXPECT_EQ(map->scroll, before);

  // Keys reach the map through the GUI: Shift+Right scrolls and the root hears 52; Ctrl+Right
  // goes on unhandled.
  seen.clear();
  before = map->scroll;
  guitest::Key(205, 0x100);
  GuiRunFrame();
  EXPECT_EQ(map->scroll.left, before.left + 10);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().message, 52u);
  EXPECT_EQ(seen.back().a, reinterpret_cast<GuiParam>(map));
  before = map->scroll;
  guitest::Key(205, 0x400);
  GuiRunFrame();
  EXPECT_EQ(map->scroll, before);
  PlannerSyncMaps(map);
  before = map->scroll;
  seen.clear();

  // The small map clicked at its right edge: its frame centres there as far as the image
  // allows, it tells its parent, and the large map follows inside its image.
  GuiImageView* small = PlannerSmallMap;
  guitest::Click(small->rect.right - 1, small->rect.top + 76);
  GuiRunFrame();
  EXPECT_EQ(small->scroll.right, small->imageWidth);
  bool told = false;
  for (const Seen& s : seen) told |= s.message == 52;
  EXPECT_FALSE(told) << "the notebook, not the root, hears the small map";
  PlannerSyncMaps(small);
  EXPECT_LE(map->scroll.right, map->imageWidth);
  EXPECT_EQ(map->scroll.Width(), before.Width());
  EXPECT_GT(map->scroll.left, before.left);
  EXPECT_EQ(GuiGetCapture(), nullptr) << "released on the button's release";
}

TEST_F(PlannerIcons, LoadedIconsStopAtEachLimit) {
  EntityType* flightType = EntityTypeGetByCodes(kClassAggregate, 0x6000);
  EntityType* p51 = EntityTypeGetByCodes(kClassAircraft, 0x1000);
  EntityType* b17 = EntityTypeGetByCodes(kClassAircraft, 0x100A);
  EntityType* tank = EntityTypeGetByCodes(kClassVehicle, 0x3006);
  ASSERT_TRUE(flightType && p51 && b17 && tank);
  // 130 flights (a bomber flight first, then fighters), one hidden; 260 tanks; 48 way sets of
  // three points.
  std::vector<Aggregate*> flights;
  for (int i = 0; i < 130; i++) {
    auto* g = static_cast<Aggregate*>(Make(flightType->name, 1, 1000.0f + i, 1000));
    GroupAllocMembers(g);
    Entity* m = Make(i == 0 ? b17->name : p51->name, 1, 1000.0f + i, 1000);
    GroupAddMember(g, m);
    if (i == 5) g->hidden = 1;
    flights.push_back(g);
  }
  for (int i = 0; i < 260; i++) Make(tank->name, 1, 2000.0f + i, 2000);
  static FlightWaypoint records[48][3];
  for (int s = 0; s < 48; s++)
    for (int w = 0; w < 3; w++) {
      records[s][w] = FlightWaypoint{};
      records[s][w].position[0] = 3000.0f + s;
      FlightWaypointTable[s][w] = &records[s][w];
    }
  PlayerAircraft = nullptr;
  int dropped = PlannerAddLoadedIcons(PlannerLargeMap);
  EXPECT_EQ(PlannerGroupIconCount, 128);
  EXPECT_EQ(PlannerObjectIconCount, 256);
  EXPECT_EQ(PlannerWayPointIconCount, 128);
  EXPECT_EQ(dropped, 1 + 4 + 16);
  ASSERT_EQ(boxes.size(), 2u) << "each limit's message once";
  EXPECT_TRUE(Shown("Too Many Flights and Divisions"));
  EXPECT_TRUE(Shown("Too Many Waypoints"));
  for (int i = 0; i < PlannerGroupIconCount; i++) EXPECT_NE(PlannerGroupIcons[i].object, flights[5]);

  // The first flight that can give a player gives the only one.
  ASSERT_NE(PlayerAircraft, nullptr);
  EXPECT_EQ(PlayerAircraft, flights[1]->members[0]);
  EXPECT_EQ(MissionLoaded, 1);
  int players = 0;
  for (Aggregate* g : flights) players += (g->members[0]->flags & 0x120) == 0x120;
  EXPECT_EQ(players, 1);

  // Way sets past the 19th show the 19th's start picture.
  EXPECT_EQ(PlannerWaySetCount, 43);
  for (PlannerWaySetNode* n = PlannerWaySets; n; n = n->next)
    if (n->kind == 0 && n->set > 19) EXPECT_STREQ(PlannerWaySetNodePicture(n), (n->image & 1) ? "ALa19hi.bmp" : "ALa19.bmp");
  for (auto& row : FlightWaypointTable)
    for (auto& slot : row) slot = nullptr;
}

TEST_F(PlannerIcons, DeletingTheSelection) {
  Aggregate* first = Place(1, 0x1000, 100, 100);
  Aggregate* second = Place(1, 0x1000, 200, 100);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(PlayerAircraft, first->members[0]) << "the first flight that can gives the player";
  EXPECT_EQ(MissionLoaded, 1);
  EXPECT_EQ(second->members[0]->flags & 0x120, 0u);
  int slot = static_cast<FlightInfo*>(first->extra)->squad * 4 + static_cast<FlightInfo*>(first->extra)->flight;
  ASSERT_EQ(CallSignBookings[0][slot], 1);

  // "No" keeps it.
  Select(1, first);
  answer = 2;
  PlannerDeleteSelection(root);
  EXPECT_EQ(PlannerGroupIconCount, 2);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(Shown("Are you sure you want to delete the flight?"));

  // "Yes": the flight goes with its icon and booking; the other flight gives the player.
  answer = 1;
  seen.clear();
  PlannerDeleteSelection(root);
  EXPECT_EQ(PlannerGroupIconCount, 1);
  EXPECT_EQ(PlannerGroupIcons[0].object, second);
  EXPECT_EQ(CallSignBookings[0][slot], 0);
  EXPECT_EQ(PlannerFlightCounts[0], 1);
  EXPECT_EQ(PlayerAircraft, second->members[0]);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().a, reinterpret_cast<GuiParam>(second));
  EXPECT_EQ(seen.back().b, 2u);

  // A plane of a one-plane flight is refused without a box; of two, the second goes.
  Select(1, second, 1);
  notebook.currentItem = 0;
  boxes.clear();
  PlannerDeleteSelection(root);
  EXPECT_TRUE(boxes.empty());
  Aircraft* wing = PlannerAddPlane(second);
  ASSERT_NE(wing, nullptr);
  EXPECT_STREQ(wing->callSign, "Wing1");
  EXPECT_FLOAT_EQ(wing->position[0], second->members[0]->position[0] + 50);
  EXPECT_FLOAT_EQ(wing->position[2], second->members[0]->position[2] + 50);
  EXPECT_EQ(wing->parent, second);
  EXPECT_EQ(second->count, 2);
  notebook.currentItem = 1;
  PlannerDeleteSelection(root);
  EXPECT_TRUE(Shown("Are you sure you want to delete the plane?"));
  EXPECT_EQ(second->count, 1);
  EXPECT_EQ(PlayerAircraft, second->members[0]);

  // A kept world object cannot be deleted; a placed one can.
  EntityType* bridge = EntityTypeGetByCodes(kClassStructure, 0x2002);
  Entity* kept = Make(bridge->name, 1, 10000, 10000);
  kept->flags |= kEntityKeep;
  PlannerAddWorldIcons();
  ASSERT_EQ(PlannerObjectIconCount, 1);
  Select(7, kept);
  boxes.clear();
  PlannerDeleteSelection(root);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(Shown("You cannot delete this item!"));
  EXPECT_EQ(PlannerObjectIconCount, 1);
  int32_t at[2] = {150, 150};
  ASSERT_EQ(PlannerPlaceObject(PlannerLargeMap, at, &PlannerDivisionMembers[0]), 1);
  Entity* tank = PlannerObjectIcons[1].object;
  uint32_t id = tank->id;
  Select(7, tank);
  PlannerDeleteSelection(root);
  EXPECT_TRUE(Shown("Are you sure you want to delete this item?"));
  EXPECT_EQ(PlannerObjectIconCount, 1);
  EXPECT_EQ(EntityFindById(id), nullptr);

  // Way points: the middle of three goes, the last is re-lettered from D to C.
  static FlightWaypoint points[3];
  constexpr int kSet = 2;
  int32_t p[2] = {250, 250};
  for (int w = 0; w < 3; w++) {
    points[w] = FlightWaypoint{};
    FlightWaypointTable[kSet][w] = &points[w];
    PlannerWayPointIcons[PlannerWayPointIconCount].record = &points[w];
    if (w == 0) PlannerStartWaySet(PlannerLargeMap, p);
    else PlannerAddWayPointIcon(PlannerLargeMap, p);
  }
  PlannerUnhighlightWaySets();
  PlannerHighlightWaySetNode(1);  // the selection
  Select(3, &points[1]);
  notebook.currentWaySet = kSet;
  PlannerDeleteSelection(root);
  EXPECT_TRUE(Shown("Are you sure you want to delete the way point?"));
  EXPECT_EQ(PlannerWayPointIconCount, 2);
  EXPECT_EQ(FlightWaypointTable[kSet][0], &points[0]);
  EXPECT_EQ(FlightWaypointTable[kSet][1], &points[2]);
  EXPECT_EQ(FlightWaypointTable[kSet][2], nullptr);
  for (PlannerWaySetNode* n = PlannerWaySets; n; n = n->next)
    if (n->kind == 1) EXPECT_STREQ(PlannerWaySetNodePicture(n), "ALwp_B.bmp") << "the third point is lettered B now";
  for (auto& slot : FlightWaypointTable[kSet]) slot = nullptr;
}

TEST_F(PlannerIcons, HidingAndTheViewFilter) {
  Aggregate* flight = Place(1, 0x1000, 100, 100);
  FlightWaypoint point{};
  PlannerWayPointIcons[0].record = &point;
  int32_t at[2] = {200, 200};
  PlannerStartWaySet(PlannerLargeMap, at);
  // A view menu with the planner's check items and an object menu with "hidden".
  static GuiMenuItemDesc view[] = {{"flights", 0x2501, kGuiMenuCheckFlag, nullptr, 0, nullptr, nullptr},
                                   {"divisions", 0x2502, kGuiMenuCheckFlag, nullptr, 0, nullptr, nullptr},
                                   {"way points", 0x2503, kGuiMenuCheckFlag, nullptr, 0, nullptr, nullptr},
                                   {"air bases", 0x2504, kGuiMenuCheckFlag, nullptr, 0, nullptr, nullptr},
                                   {"bridges", 0x2507, kGuiMenuCheckFlag, nullptr, 0, nullptr, nullptr}};
  static GuiMenuItemDesc object[] = {{"hidden", 0x2403, kGuiMenuCheckFlag, nullptr, 0, nullptr, nullptr}};
  static GuiMenuItemDesc top[] = {{"object", 0x2400, 0x1000000, object, 1, nullptr, nullptr},
                                  {"view", 0x2500, 0x1000000, view, 5, nullptr, nullptr}};
  GuiRect r{0, 0, 800, 38};
  GuiMenu* bar = GuiCreateMenu(root, &r, top, 2, -1, kGuiMenuBarStyle, nullptr, nullptr, 0, nullptr);
  ASSERT_NE(bar, nullptr);
  PlannerMenuBar = bar;
  GuiWindow* ways = PlannerFindMenuItem(0x2500, 0x2503);
  ASSERT_NE(ways, nullptr);
  EXPECT_EQ(PlannerFindMenuItem(0x2500, 0x2403), nullptr) << "an item of another menu";
  auto* check = static_cast<GuiBitmapControl*>(ways);
  check->checked = 0;
  PlannerApplyViewFilter(root);
  EXPECT_TRUE(PlannerWayPointIcons[0].window->state & kGuiStateHidden);
  EXPECT_FALSE(PlannerGroupIcons[0].window->state & kGuiStateHidden);
  EXPECT_EQ(PlannerVisible.wayPoints, 0u);
  check->checked = 1;
  PlannerApplyViewFilter(root);
  EXPECT_FALSE(PlannerWayPointIcons[0].window->state & kGuiStateHidden);

  // Hidden: the flight's flag toggles, the item follows it, the icon stays visible.
  auto* hidden = static_cast<GuiBitmapControl*>(PlannerFindMenuItem(0x2400, 0x2403));
  ASSERT_NE(hidden, nullptr);
  GuiSetState(hidden, kGuiStateDisabled, 1);
  hidden->checked = 0;
  Select(1, flight);
  PlannerToggleHidden();
  EXPECT_EQ(flight->hidden, 1u);
  EXPECT_EQ(hidden->checked, 1);
  EXPECT_FALSE(hidden->state & kGuiStateDisabled);
  EXPECT_FALSE(PlannerGroupIcons[0].window->state & kGuiStateHidden);
  PlannerToggleHidden();
  EXPECT_EQ(flight->hidden, 0u);
  EXPECT_EQ(hidden->checked, 0);
  Select(3, &point);
  PlannerToggleHidden();
  EXPECT_EQ(point.iconHidden, 1);
}

TEST_F(PlannerIcons, PlayerAndTargetLists) {
  Aggregate* bombers = Place(1, 0x100A, 100, 100);
  Aggregate* fighters = Place(2, 0x1003, 200, 100);
  ASSERT_TRUE(bombers && fighters);
  // Placing made the fighter the player; a bomber flight could not give one.
  EXPECT_EQ(PlayerAircraft, fighters->members[0]);
  EXPECT_EQ(fighters->members[0]->flags & 0x120, 0x120u);
  EXPECT_EQ(PlannerMakePlayer(bombers, -1), 0) << "no player in a bomber";
  EXPECT_EQ(PlannerMakePlayer(bombers, 0), 1) << "unless the member is named";
  EXPECT_EQ(PlayerAircraft, bombers->members[0]);
  EXPECT_EQ(PlannerMakePlayer(fighters, -1), 0) << "its only plane is the player already";
  EXPECT_EQ(PlannerMakePlayer(fighters, 3), 0);
  EXPECT_EQ(PlannerMakePlayer(nullptr, -1), 0);
  // A full flight takes no further plane.
  for (int i = 1; i < 4; i++) ASSERT_NE(PlannerAddPlane(fighters), nullptr);
  EXPECT_STREQ(static_cast<Aircraft*>(fighters->members[3])->callSign, "Wing3");
  EXPECT_EQ(PlannerAddPlane(fighters), nullptr);
  EXPECT_EQ(PlannerAddPlane(nullptr), nullptr);

  // Target lists: a list window that keeps its items.
  static std::vector<GuiListItem> items;
  items.clear();
  GuiHandler list = [](GuiWindow* w, uint32_t m, GuiParam a, GuiParam b) -> int32_t {
    if (m == kGuiListCount) return int32_t(items.size());
    if (m == kGuiListDelete) return items.erase(items.begin() + int(a)), 1;
    if (m == kGuiListAdd) return items.push_back(*reinterpret_cast<GuiListItem*>(a)), 1;
    return GuiWindowProc(w, m, a, b);
  };
  GuiRect r{600, 300, 700, 400};
  GuiWindow* l = GuiCreateWindow(root, &r, list, 9, 0, nullptr, 1);
  items.push_back(GuiListItem{"stale", 0, 0});
  PlannerPlacementRequest = {1, 1, 0, 2, {0, -1}};
  ASSERT_GE(PlannerPlaceGroup(PlannerLargeMap, 300, 300), 0);
  EXPECT_EQ(PlannerFillDivisionTargets(l, 0), 1);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_STREQ(items[0].text, "Select From Map");
  EXPECT_EQ(items[0].data1, 0u);
  EXPECT_STREQ(items[1].text, "3rd FJD");
  EXPECT_EQ(items[1].data1, PlannerGroupIcons[2].object->id);
  EXPECT_EQ(PlannerFillFlightTargets(l, 1), 2);
  EXPECT_EQ(items.size(), 4u);
  EXPECT_EQ(items[2].data1, bombers->id);

  // Duplicating the selected flight: refused with its side's limit, else a copy with an icon.
  Select(2, fighters);
  int groups = PlannerGroupIconCount;
  PlannerFlightCounts[1] = 40;
  PlannerDuplicateSelection();
  EXPECT_TRUE(Shown("Exceeded Maximimum Axis Flights"));
  EXPECT_EQ(PlannerGroupIconCount, groups);
  PlannerFlightCounts[1] = 1;
  PlannerDuplicateSelection();
  ASSERT_EQ(PlannerGroupIconCount, groups + 1);
  auto* copy = static_cast<Aggregate*>(PlannerGroupIcons[groups].object);
  EXPECT_EQ(copy->count, 4);
  EXPECT_EQ(copy->side, 2);
  EXPECT_NE(PlannerGroupIcons[groups].window, nullptr);
  EXPECT_EQ(PlannerFlightCounts[1], 2);
}

}  // namespace

namespace {

TEST_F(PlannerIcons, TablesOutliveTheSession) {
  Aggregate* flight = Place(1, 0x1000, 100, 100);
  ASSERT_NE(flight, nullptr);
  FlightWaypoint point{};
  PlannerWayPointIcons[0].record = &point;
  int32_t at[2] = {200, 200};
  PlannerStartWaySet(PlannerLargeMap, at);
  ASSERT_TRUE(PlannerGroupIcons[0].window && PlannerWayPointIcons[0].window);
  GuiCloseSession();
  EXPECT_EQ(PlannerGroupIcons[0].window, nullptr);
  EXPECT_EQ(PlannerWayPointIcons[0].window, nullptr);
  EXPECT_EQ(PlannerGroupIcons[0].object, flight) << "the tables keep their objects";
  EXPECT_EQ(PlannerLargeMap, nullptr);
  EXPECT_EQ(PlannerSmallMap, nullptr);
  EXPECT_EQ(PlannerMapBands[0], nullptr);
  // What callers may still do after the session: nothing reaches a window that is gone.
  PlannerUnhighlightIcons();
  PlannerUnhighlightWaySets();
  PlannerSyncMaps(nullptr);
  Select(1, flight);
  PlannerDeleteSelection(nullptr);
  PlannerApplyViewFilter(nullptr);
  EXPECT_EQ(PlannerGroupIconCount, 1);
  int32_t points[21][2];
  uint32_t colour;
  EXPECT_EQ(PlannerRoutePoints(PlannerLargeMap, points, &colour), 0);
}

}  // namespace

namespace {

TEST_F(PlannerIcons, DeletingWayPointsAndDivisions) {
  // Set 0: two points; set 1: one point that a flight's leader flies; set 2: one point.
  static FlightWaypoint points[4];
  int32_t at[2] = {250, 250};
  struct Row {
    int set, slot;
  } rows[] = {{0, 0}, {0, 1}, {1, 0}, {2, 0}};
  for (int i = 0; i < 4; i++) {
    points[i] = FlightWaypoint{};
    FlightWaypointTable[rows[i].set][rows[i].slot] = &points[i];
    PlannerWayPointIcons[PlannerWayPointIconCount].record = &points[i];
    if (rows[i].slot == 0) PlannerStartWaySet(PlannerLargeMap, at);
    else PlannerAddWayPointIcon(PlannerLargeMap, at);
  }
  Aggregate* flight = Place(1, 0x1000, 100, 100);
  static_cast<Aircraft*>(flight->members[0])->flightIndex = 1;

  // The only point of a set a flight flies is kept.
  Select(3, &points[2]);
  notebook.currentWaySet = 1;
  PlannerDeleteSelection(root);
  EXPECT_EQ(PlannerWayPointIconCount, 4);
  EXPECT_EQ(FlightWaypointTable[1][0], &points[2]);

  // The first point of a set with a second: the second becomes the first and is selected.
  seen.clear();
  Select(3, &points[0]);
  notebook.currentWaySet = 0;
  PlannerDeleteSelection(root);
  EXPECT_EQ(PlannerWayPointIconCount, 3);
  EXPECT_EQ(FlightWaypointTable[0][0], &points[1]);
  EXPECT_EQ(FlightWaypointTable[0][1], nullptr);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().a, reinterpret_cast<GuiParam>(&points[1]));
  EXPECT_EQ(seen.back().b, 3u);

  // The only point of an unflown set: it goes, the notebook shows nothing.
  Select(3, &points[3]);
  notebook.currentWaySet = 2;
  PlannerDeleteSelection(root);
  EXPECT_EQ(PlannerWayPointIconCount, 2);
  EXPECT_EQ(FlightWaypointTable[2][0], nullptr);
  EXPECT_EQ(notebook.mode, 0u);
  EXPECT_EQ(seen.back().a, 0u);
  EXPECT_EQ(PlannerWaySetCount, 2);

  // A division: its counter and name booking go with it.
  PlannerPlacementRequest = {1, 1, 0, 1, {0, -1}};
  int d = PlannerPlaceGroup(PlannerLargeMap, 300, 300);
  ASSERT_GE(d, 0);
  PlannerCountGroup(kPlaceDivision, 1, 1);
  auto* division = static_cast<Aggregate*>(PlannerGroupIcons[d].object);
  int name = static_cast<GroupExtra*>(division->extra)->division;
  ASSERT_EQ(DivisionNameBookings[0][name], 1);
  Select(4, division);
  PlannerDeleteSelection(root);
  EXPECT_TRUE(Shown("Are you sure you want to delete the division?"));
  EXPECT_EQ(DivisionNameBookings[0][name], 0);
  EXPECT_EQ(PlannerDivisionCounts[0], 0);
  EXPECT_EQ(PlannerGroupIconCount, 1);
  EXPECT_EQ(seen.back().a, reinterpret_cast<GuiParam>(flight)) << "the remaining group selected";
  for (auto& row : FlightWaypointTable)
    for (auto& slot : row) slot = nullptr;
}

}  // namespace
