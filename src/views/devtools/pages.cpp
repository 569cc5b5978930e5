// The developer pages over the flight view: the flight and AI readouts with the control gauge,
// the attitude box with the flight-model readouts, the camera page, the readouts of a viewed
// ground vehicle, and the flight frame's steps that draw them by the page number.
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "ai/controllers.h"
#include "ai/pilot.h"
#include "app/clock.h"
#include "flight/flightrecords.h"
#include "flight/gfxstart.h"
#include "flight/pilot.h"
#include "flight/published.h"
#include "gx/gxtex.h"
#include "render/sceneview.h"
#include "views/devtools/devtext.h"
#include "views/devtools/devtools.h"
#include "views/dynedit.h"
#include "views/view.h"
#include "views/viewstate.h"
#include "world/classes.h"
#include "world/registry.h"
#include "world/types.h"

// Draws the developer readouts as text and 2D lines, chosen by DevDisplayMode and the class of
// ViewedEntity. A frame runs in three steps: DebugFrameStart clears what the last frame left,
// DebugPagesInWorld draws page 1's geometry and the vehicle readouts inside the 3D frame, and
// DebugPagesAfterCockpit opens a 2D frame for the aircraft readouts, the graph or the camera page.
// The overlay functions open no frame and select no font themselves, so those steps must do it
// first. Their output goes through DevPrint, DevPrintf and DevLine, which also record it. Page 1
// for aircraft and page 3 share one frame-rate record.
DebugFpsFilterRecord DebugFpsFilter = {0, 0, 0};
int32_t DebugGunsCanBear = 0;

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu, kRed = 0xFFFF0000u;
constexpr float kTile = 4004.0f;

// A whole number of pixels or a figure from a float: truncated, 0 for a value that is not
// finite, held to the int range (a cast of anything else is undefined).
int Whole(float v) {
  if (!std::isfinite(v)) return 0;
  // 2147483520 is the largest float below 2 to the power 31. Writing 2147483647 as a float would
  // round up to that power, and values just under the limit are the last that can be cast.
  if (v >= 2147483520.0f) return 2147483647;
  if (v <= -2147483520.0f) return -2147483647;
  return static_cast<int>(v);
}

// Tiles are counted from 1: a position of 10000 gives 10000 / 4004 + 1 = 3.497, which is column 3.
int TileColumn(const Entity* e) { return Whole(e->position[0] / kTile + 1); }
int TileRow(const Entity* e) { return Whole(e->position[2] / kTile + 1); }

// The frame-rate filters of the two pages that show "FPS": the weight of the running average
// and the seconds between two updates of the shown value. A step of 0 (a first frame) would
// make the average infinite for good: it is skipped.
void FilterFps(float weight, float period) {
  float dt = SimClock.step;
  // Written as a negated comparison so that a NaN step is turned away too.
  if (!(dt > 0) || !std::isfinite(dt)) return;
  DebugFpsFilterRecord& f = DebugFpsFilter;
  // The old average counts weight times against one new reading: at weight 30, an average of 60
  // and a step giving 30 frames a second make (30 + 1800) / 31, about 59.0.
  f.average = (1.0f / dt + weight * f.average) / (weight + 1);
  f.sinceUpdate += dt;
  // The average moves on every call, but the shown figure changes only after the period has
  // passed, which keeps it readable.
  if (f.sinceUpdate > period) {
    f.sinceUpdate = 0;
    f.shown = f.average;
  }
}

// Null for a missing aircraft, for one without a controller, and when AsPilot gives none; callers
// must test the result.
AIPilot* PilotOf(Aircraft* a) { return a && a->ai ? a->ai->AsPilot() : nullptr; }

const char* TacticName(int tactic) {
  // Numbers without a case, such as 2 and 5, fall to the question marks, so the result is never
  // null and can go straight into a %s.
  switch (tactic) {
    case 1: return "HSTERN";
    case 3: return "HRIGHT";
    case 4: return "HFRONT";
    case 6: return "FRONT";
    case 7: return "DRAG LF";
    case 8: return "DRAG RT";
    case 9: return "DRAG TR";
    case 10: return "BRKT LF";
    case 11: return "BRKT RT";
    case 12: return "BRKT UP";
    case 13: return "BRKT DN";
    default: return "???";
  }
}

const char* ManoeuvreName(int id) {
  switch (id) {
    case 0: return "C: SLALOM";
    case 2: return "C:BREAK_HIGH";
    case 3: return "C:BREAK_RIGHT";
    case 4: return "C:BREAK_LEFT";
    case 5: return "C:JINK_RIGHT";
    case 6: return "C:JINK_LEFT";
    case 7: return "C:REVERSE";
    case 8: return "C:EXTEND";
    case 9: return "C:BREAK_LOW";
    default: return "C:???";
  }
}

// The state line of the AI page.
void StateLine(const AIPilot* p, char* out, size_t size) {
  // Indexed by groundTargetClass, so the order of the entries matters. Entries 1 to 8 each take
  // one floating-point argument, the timer; a new entry must keep to that, since the compiler
  // cannot check a format picked at run time.
  static const char* const kArmed[9] = {"AR (NONE)",         "AR (AL ARMOR) %4.3f", "AR (AL AAA) %4.3f",
                                        "AR (AL ARTY) %4.3f", "AR (AL MISC) %4.3f",  "AR (AX ARMOR) %4.3f",
                                        "AR (AX AAA) %4.3f",  "AR (AX ARTY) %4.3f",  "AR (AX MISC) %4.3f"};
  switch (p->state) {
    case 4: std::snprintf(out, size, "FLY"); break;
    case 7: std::snprintf(out, size, "TnB COMBAT"); break;
    case 8: std::snprintf(out, size, "BnZ COMBAT"); break;
    case 11: std::snprintf(out, size, "TACT %s", TacticName(p->combatTactic)); break;
    case 12: std::snprintf(out, size, "ST: %d  %f", p->targetIds[11], static_cast<double>(p->timer)); break;
    case 13: {
      // A class outside 0..8 would index past the table: it reads as none.
      int c = p->groundTargetClass >= 0 && p->groundTargetClass <= 8 ? p->groundTargetClass : 0;
      // Entry 0 has no place for a number, so it is printed apart from the others without the
      // timer.
      if (c == 0) std::snprintf(out, size, "AR (NONE)");
      else std::snprintf(out, size, kArmed[c], static_cast<double>(p->timer));
      break;
    }
    case 14: std::snprintf(out, size, "BELLYIN"); break;
    case 15: std::snprintf(out, size, "BAILOUT"); break;
    default: std::snprintf(out, size, "OTHER"); break;
  }
}

void SteeringLine(const AIPilot* p, char* out, size_t size) {
  const char* soft = nullptr;
  // Modes 0 to 3 only choose the word and go on to the line with the three control values; the
  // other modes write their whole text and return, so soft is set whenever the last line is
  // reached.
  switch (p->steeringMode) {
    case 0:
    case 1: soft = "SOFT"; break;
    case 2:
    case 3: soft = "HARD"; break;
    case 4: std::snprintf(out, size, "%s", ManoeuvreName(p->manoeuvreId)); return;
    case 5: std::snprintf(out, size, "PULL"); return;
    case 6: std::snprintf(out, size, "STALL"); return;
    default: std::snprintf(out, size, "????"); return;
  }
  std::snprintf(out, size, "%s X %4.1f Y %4.1f R%4.1f ", soft, static_cast<double>(p->roll), static_cast<double>(p->pitch),
                static_cast<double>(p->rudder));
}

void AggressionLine(const AIPilot* p, char* out, size_t size) {
  const char* f = nullptr;
  switch (p->substate) {
    case 0: f = "NON AGGRESSIVE %d"; break;
    case 4: f = "LAG PURSUIT %d"; break;
    case 5: f = "AGGRESSIVE %d"; break;
    default: std::snprintf(out, size, "? STATE ?"); return;
  }
  // Each format that reaches this line takes exactly one integer, the first target id; the default
  // case has already returned.
  std::snprintf(out, size, f, p->targetIds[0]);
}

// A bar of the control gauge over x0..x1 with base line b and edge e.
void Bar(float x0, float x1, float b, float e) {
  // Three sides only, with the base line left open. When e equals b the bar collapses to a flat
  // line, which is how a centred control looks.
  DevLine(kWhite, x0, b, x0, e);
  DevLine(kWhite, x0, e, x1, e);
  DevLine(kWhite, x1, e, x1, b);
}

double D(float v) { return static_cast<double>(v); }


// The two graphics-context figures of the "TPS" lines: the frames drawn by the context and the
// kilobytes of textures resident on the device.
int ContextFrames() { return GXCurrentContext ? static_cast<int>(GXCurrentContext->frameCounter) : 0; }
int ContextResidentKb() { return GXCurrentContext ? static_cast<int>(GXCurrentContext->residentBytes / 1024) : 0; }

// A column of texts: each line a fixed number of pixels below the last.
struct Column {
  int x, y, step;
  // The format attribute counts the hidden object pointer as argument 1, so the format is 2 and
  // its values start at 3. Text beyond 159 characters is cut off.
  void operator()(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    char text[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    DevPrint(text, x, y, kWhite);
    // The step follows the print, so a line that is left out takes no space and the next one
    // closes up.
    y += step;
  }
};

}  // namespace

void DebugOverlayAI(GXFont*, int xi, int yi, uint32_t, Aircraft* a) {
  if (!a) return;
  // Runs before the FPS text below, and only while this page is drawn; the average stands still on
  // frames without it.
  FilterFps(30, 1.0f);
  float x = static_cast<float>(xi), y = static_cast<float>(yi);
  float A = std::trunc(a->aileron), R = std::trunc(a->rudder), E = a->elevator;
  // The left aileron bar grows up and the right one down for the same value: 20 puts their edges
  // at y + 5 and y + 45. The two rudder bars move the same way.
  Bar(x, x + 70, y + 25, y + 25 - A);
  Bar(x + 17, x + 87, y + 75, y + 75 + R);
  // The square root widens small deflections: an elevator of 7.5 gives 30 * 0.5 = 15 pixels and 30
  // gives 30. It is taken of the absolute value, and the sign is put back afterwards.
  float L = std::trunc(30 * std::sqrt(std::fabs(E) / 30));
  if (E < 0) L = -L;
  DevLine(kWhite, x + 122, y, x + 122 - L, y);
  DevLine(kWhite, x + 122 - L, y, x + 122 - L, y + 70);
  DevLine(kWhite, x + 122 - L, y + 70, x + 122, y + 70);
  Bar(x + 157, x + 227, y + 75, y + 75 + R);
  Bar(x + 174, x + 244, y + 25, y + 25 + A);
  // Full throttle puts the mark at the top of the 70 pixel scale and none at the bottom; 0.75
  // gives 17.5, cut to 17 pixels below the top.
  float T = std::trunc(70 * (1 - a->throttle));
  DevLine(kWhite, x + 344, y + T, x + 354, y + T);
  DevLine(kWhite, x + 349, y, x + 349, y + 70);
  DevPrintf(xi + 249, yi + 25, kWhite, "%6.2f", D(a->aileron));
  DevPrintf(xi + 249, yi + 75, kWhite, "%6.2f", D(a->rudder));
  DevPrintf(xi + 109, yi + 85, kWhite, "%4.2f", D(a->elevator));
  DevPrintf(xi + 339, yi + 85, kWhite, "%3d", Whole(a->throttle * 100));

  // The text column starts to the right of the throttle scale, which ends at x + 354.
  int cx = xi + 384, cy = yi + 30;
  auto line = [&](uint32_t colour, const char* text) {
    DevPrint(text, cx, cy, colour);
    cy += 12;
  };
  char t[160];
  std::snprintf(t, sizeof t, "FPS %3.1f", D(DebugFpsFilter.shown)), line(kWhite, t);
  std::snprintf(t, sizeof t, "Tile %d %d", TileColumn(a), TileRow(a)), line(kWhite, t);
  std::snprintf(t, sizeof t, "Meter XY %6.0f %6.0f", D(a->position[0]), D(a->position[2])), line(kWhite, t);
  std::snprintf(t, sizeof t, "TPS %d", ContextFrames()), line(kWhite, t);
  std::snprintf(t, sizeof t, "V TPS %d", ContextResidentKb()), line(kWhite, t);
  std::snprintf(t, sizeof t, "%d %.30s", static_cast<int>(a->id), a->callSign), line(kWhite, t);
  if (a->flags & kEntityLocalPlayer) {
    line(kWhite, AutoTrimFlag ? "PITCHCAS" : " NO CAS");
    if (a->coefficients && a->coefficients->boostSwitch) line(kWhite, "MW50 ON");
  }
  // A replica gets no state line, indicated airspeed, steering or aggression line; the lines after
  // them move up.
  bool remote = (a->flags & kEntityReplica) != 0;
  AIPilot* pilot = PilotOf(a);
  if (!remote && pilot) StateLine(pilot, t, sizeof t), line(kWhite, t);
  uint32_t speedColour = FlightPublishedValues.warning ? kRed : kWhite;
  if (!remote && a->flightState) {
    float ias = a->flightState->indicatedAirspeed;
    // The first figure is the speed times 3.6, the one in brackets the speed times 3.28 * 0.6818:
    // 100 shows as 360.0 (223.6).
    std::snprintf(t, sizeof t, "I MPH  %5.1f (%5.1f)", D(ias * 3.6f), D(ias * 3.28f * 0.6818f)), line(speedColour, t);
  }
  std::snprintf(t, sizeof t, "T MPH  %5.1f", D(a->airspeed * 3.28f * 0.6818f)), line(speedColour, t);
  // The position is in metres, so a height of 1000 reads 3280 FT (1000M). Whole keeps a value that
  // is not finite from reaching the cast.
  std::snprintf(t, sizeof t, "ALT %5d FT (%5dM)", Whole(3.28f * a->position[1]), Whole(a->position[1])), line(kWhite, t);
  std::snprintf(t, sizeof t, "GZ %4.2f (GY%4.2f) %1d", D(a->loads[2]), D(a->loads[1]), AIOverlay.loadLimited), line(kWhite, t);
  std::snprintf(t, sizeof t, "a %4.2f b %4.2f", D(AIOverlay.valueA), D(AIOverlay.valueB)), line(kWhite, t);
  std::snprintf(t, sizeof t, "DMG %4.0f", D(a->damagePercent)), line(kWhite, t);
  // 57.3 turns radians into degrees, here and in the other angle readouts.
  std::snprintf(t, sizeof t, "asp %4.1fo  ma %4.1fo ", D(AIOverlay.course * 57.3f), D(AIOverlay.climb * 57.3f)), line(kWhite, t);
  std::snprintf(t, sizeof t, "ang %4.1fo  ma %4.1fo ", D(AIOverlay.aimAzimuth * 57.3f), D(AIOverlay.aimElevation * 57.3f)),
      line(kWhite, t);
  if (DebugGunsCanBear) line(kRed, "SHOOT\n");
  if (remote) return;
  // The player's own aircraft shows the steering and aggression lines only while the autopilot
  // flag is set, even if it has a pilot object.
  if (a == PlayerAircraft && !AutopilotFlag) return;
  if (!pilot) return;
  SteeringLine(pilot, t, sizeof t), line(kWhite, t);
  AggressionLine(pilot, t, sizeof t), line(kWhite, t);
}

void DebugOverlayFlightModel(GXFont*, int xi, int yi, uint32_t, Aircraft* a) {
  if (!a) return;
  float x = static_cast<float>(xi), y = static_cast<float>(yi);
  DevLine(kWhite, x + 50, y, x + 50, y + 100);
  for (float row : {50.0f, 25.0f, 75.0f}) DevLine(kWhite, x, y + row, x + 100, y + row);
  // Positive pitch moves the symbol up: 0.2 radians is about 11.5 degrees and puts it 38.5 pixels
  // below the top of the box. The limits keep its centre inside the 100 pixel box.
  float p = 50 - a->attitude[1] * 57.3f;
  p = p < 0 ? 0 : (p > 100 ? 100 : p);
  float r = a->attitude[2];
  // Each row is one segment as u, v, u, v around the symbol's centre: a bar 100 wide with a 10
  // pixel tick downwards at both ends. Positive roll turns it clockwise, so at 90 degrees its
  // right end points down.
  static const float kSymbol[3][4] = {{-50, 10, -50, 0}, {-50, 0, 50, 0}, {50, 0, 50, 10}};
  auto at = [&](float u, float v, float* sx, float* sy) {
    *sx = x + 50 + u * std::cos(r) - v * std::sin(r);
    *sy = y + p + u * std::sin(r) + v * std::cos(r);
  };
  for (const auto& s : kSymbol) {
    float x0, y0, x1, y1;
    at(s[0], s[1], &x0, &y0);
    at(s[2], s[3], &x1, &y1);
    DevLine(kWhite, x0, y0, x1, y1);
  }
  DevPrintf(xi + 35, yi + 115, kWhite, "%5.0f ", D(a->attitude[1] * 57.3f));
  DevPrintf(xi + 10, yi + 125, kWhite, "%5.0f ", D(a->attitude[0] * 57.3f));
  DevPrintf(xi + 100, yi + 60, kWhite, "%5.0f", D(a->attitude[2] * 57.3f));

  bool remote = (a->flags & kEntityReplica) != 0;
  Column line{xi + 140, yi, 14};
  if (!remote && a->flightState) {
    line("AOA %5.2f (o)", D(a->flightState->alpha));
    line("B %6.3f (o)", D(a->flightState->beta));
    // The gap belongs to the two lines above it, so it is left out with them.
    line.y += 4;
  }
  const FlightPublishedRecord& f = FlightPublishedValues;
  line("W1 %6.3f  WC %6.3f", D(f.verticalSpeed), 0.0);
  line("THR %6.3f", D(f.thrust));
  line("RPM %6.3f", D(f.rpm));
  // The coefficients pointer may be null, in which case 0 is shown.
  if (!remote) line("MW50 O %6.3f", a->coefficients ? D(a->coefficients->boostTimeLeft) : 0.0);
  const int32_t* w = a->feedFlags;
  line("FuelTanks %1d %1d %1d %1d %1d %1d", w[0], w[1], w[2], w[3], w[4], w[5]);
  float fuel = 0;
  for (float level : a->fuelTanks) fuel += level;
  line("FuelLevel %6.3f", D(fuel));
  // The index counts from 0 and the page from 1.
  line("Next WP: %d", a->waypointIndex + 1);
  line("fDL %4.2f  fDR %4.2f", D(a->damage.leftFlap), D(a->damage.rightFlap));
}

void DebugOverlayCamera(GXFont*, int xi, int yi, uint32_t, Entity* e) {
  if (!e) return;
  // Uses the same record as the AI page with a lighter weight and a shorter period, so after a
  // change of page the average carries on from the old value and settles faster.
  FilterFps(6, 0.66f);
  Column line{xi + 35, yi + 30, 12};
  line("FPS %3.1f", D(DebugFpsFilter.shown));
  line("Tile %d %d", TileColumn(e), TileRow(e));
  line("Meter XY %6.0f %6.0f", D(e->position[0]), D(e->position[2]));
  int waypoint = 0;
  // The class word is tested before each cast. A marker has neither field, so it keeps index 0 and
  // shows waypoint 1.
  if (e->ClassWord() == kClassAircraft) waypoint = static_cast<Aircraft*>(e)->waypointIndex;
  else if (e->ClassWord() == kClassVehicle) waypoint = static_cast<GroundVehicle*>(e)->routePoint;
  line("Cur WP: %d", waypoint + 1);
  line("Camera Yaw:   %3.4f", D(CameraYaw));
  line("Camera Pitch: %3.4f", D(CameraPitch));
  line("Camera Dist: %3.4f", D(CameraDistance));
  const SceneLodRecord& lod = SceneLodPublished;
  static const char* const kLabels[6] = {"", "Super\n", "L1\n", "L2\n", "L3\n", "L4\n"};
  // The level is checked before it indexes the labels, whose entry 0 is never used. The entity
  // must match too, or figures published for another object would appear under this one.
  if (lod.level >= 1 && lod.level <= 5 && lod.entity == e) {
    line("LOD: %s", kLabels[lod.level]);
    line("Size: %3.1f/%3.1f", D(lod.size), D(lod.switchSize));
  } else {
    line("%s", "No LOD");
  }
  line("ID: %d", ViewedEntity ? static_cast<int>(ViewedEntity->id) : 0);
}

void DebugOverlayVehicle(GXFont*, int x, int y, uint32_t, Entity* e) {
  if (!e || e->ClassWord() != kClassVehicle) return;
  auto* v = static_cast<GroundVehicle*>(e);
  // The y position also chooses the content: above 100 comes the identity block, from 100 down the
  // AI block. DebugPagesInWorld calls with 20 and 250 to get both, so moving either block across
  // 100 changes what it shows.
  if (y < 100) {
    DevPrintf(x, y, kWhite, "Vehicle Type: %.30s", v->type ? v->type->name : "?");
    DevPrintf(x, y + 12, kWhite, "ID: %d  Route %d  Point %d", static_cast<int>(v->id), v->route, v->routePoint);
    DevPrintf(x, y + 24, kWhite, "DMG %4.0f", D(v->damagePercent));
    return;
  }
  if (!v->ai) {
    DevPrint("No AI", x, y, kWhite);
    return;
  }
  DevPrintf(x, y, kWhite, "AI Flags %08X  Group %08X", v->ai->flags, v->ai->groupFlags);
  DevPrintf(x, y + 12, kWhite, "AI State %d  Sub %d", v->ai->state, v->ai->substate);
  DevPrintf(x, y + 24, kWhite, "Throttle %d  Steer %d", v->commands[0], v->commands[1]);
}

// ---- The flight frame's steps ----

void DebugFrameStart() {
  // Has to run before anything in the frame adds debug lines, sets the can-bear flag or draws
  // developer text, as it would wipe them.
  DebugLineClear();
  DebugGunsCanBear = 0;
  DevTextsReset();
}

void DebugPagesInWorld() {
  // Stands before the page test because the menu bar does not depend on the page; below it, the
  // bar would appear only on page 1.
  DevMenuDrawBar();
  Entity* e = ViewedEntity;
  if (DevDisplayMode != 1 || !e || !GXCurrentContext) return;
  if (e->ClassWord() == kClassAircraft) {
    DebugDrawEntityGeometry(&GfxFontMap, 0xFFFF, static_cast<Aircraft*>(e));
  } else if (e->ClassWord() == kClassVehicle) {
    // Text in this pass needs its own font selection and closing GXEndText, since the 2D frame
    // that does this for the other pages comes later.
    GXSelectFont(&GfxFontMap);
    DebugOverlayVehicle(&GfxFontMap, 20, 20, DevOverlayColour, e);
    DebugOverlayVehicle(&GfxFontMap, 50, 250, DevOverlayColour, e);
    GXEndText();
  }
  // Reached for any viewed class on page 1, so the structure boxes and queued lines do not need an
  // aircraft in view.
  DebugDrawLineList();
}

void DebugPagesAfterCockpit() {
  Entity* e = ViewedEntity;
  int page = DevDisplayMode;
  if (page < 1 || page > 3 || !e || !GXCurrentContext) return;
  uint32_t kind = e->ClassWord();
  // Decided before the 2D frame is opened, so a page with nothing to show opens none. A vehicle on
  // page 1 is left out because DebugPagesInWorld has already drawn its readouts.
  bool drawn = (page == 1 && kind == kClassAircraft) || (page == 2 && kind == kClassAircraft) ||
               (page == 3 && (kind == kClassAircraft || kind == kClassVehicle || kind == kClassMarker));
  if (!drawn) return;
  GXC* c = GXCurrentContext;
  GXBeginFrame(0, 0, static_cast<int>(c->viewWidth), static_cast<int>(c->viewHeight));
  GXSelectFont(&GfxFontMap);
  if (page == 1) {
    // The cast relies on the test above, which lets page 1 through only for an aircraft.
    DebugOverlayAI(&GfxFontMap, 20, 20, DevOverlayColour, static_cast<Aircraft*>(e));
    DebugOverlayFlightModel(&GfxFontMap, 50, 300, DevOverlayColour, static_cast<Aircraft*>(e));
  } else if (page == 2) {
    DebugDrawHistoryGraph(&GfxFontMap, 50, 50, DevOverlayColour, e);
  } else {
    DebugOverlayCamera(&GfxFontMap, 20, 20, DevOverlayColour, e);
  }
  // The text is ended before the frame that holds it; a return added after GXBeginFrame would skip
  // both calls and leave the frame open.
  GXEndText();
  GXEndFrame();
}
