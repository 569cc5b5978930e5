// The drawing half of the developer pages: 3D debug lines in the world (the three line lists,
// the footprint boxes of the structures, the runways, the viewed aircraft's collision boxes and
// the line to its AI pilot's steer point) and the history graph of the viewed aircraft.
#include <cmath>
#include <cstring>

#include "ai/controllers.h"
#include "app/maths.h"
#include "flight/collide.h"
#include "flight/published.h"
#include "gx/gxtex.h"
#include "views/devtools/devtext.h"
#include "views/devtools/devtools.h"
#include "world/classes.h"
#include "world/registry.h"
#include "world/terrain.h"
#include "world/worlddata.h"

// Draws the debug geometry of page 1 in the world and the history graph of page 2. Callers queue
// segments with DebugLineAdd into three colour lists, and DebugFrameStart empties them through
// DebugLineClear, so a segment shows only if it is added after that call and before the world pass
// draws the lists. The world drawings set a colour with UseColour and then send points through
// DrawLines; the material is shared state, so the last colour set applies to whatever follows. The
// graph works in screen pixels instead and draws through DevLine.
DebugLineListRecord DebugLineList[3] = {};
int32_t DebugLineContent = 0;
float DebugLineMaterial[17] = {0, 0, 0, 1, 0.7f, 0.7f, 0.7f, 1, 0, 0, 0, 0, 0.2f, 0.2f, 0.2f, 1, 0};

namespace {

bool Finite3(const float* p) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

// Writes the colour into the template and copies it over the current material (not pushed:
// the current material keeps the last colour afterwards).
void UseColour(float r, float g, float b) {
  DebugLineMaterial[0] = r, DebugLineMaterial[1] = g, DebugLineMaterial[2] = b;
  GXC* c = GXCurrentContext;
  if (c && c->currentMaterial) {
    static_assert(sizeof(GXMaterial) == sizeof DebugLineMaterial, "the material is 17 floats");
    std::memcpy(c->currentMaterial, DebugLineMaterial, sizeof DebugLineMaterial);
  }
}

// One line list of world points with clipping; a list with a point that is not finite is left
// out.
void DrawLines(const float (*points)[3], int count, const uint16_t* indices, int indexCount) {
  if (!GXCurrentContext || count <= 0) return;
  GXVertex v[16] = {};
  // The buffer holds 16 points and the rest are cut off. The indices are not checked against the
  // count, so a caller must keep them below it; the callers here pass 2, 4, 7 or 8 points.
  if (count > 16) count = 16;
  for (int i = 0; i < count; i++) {
    if (!Finite3(points[i])) return;
    v[i].x = points[i][0], v[i].y = points[i][1], v[i].z = points[i][2], v[i].w = 1;
  }
  GXTLR_LineList(v, count, indices, indexCount, 1);
}

void DrawSegment(const float* a, const float* b) {
  static const uint16_t kPair[2] = {0, 1};
  const float pts[2][3] = {{a[0], a[1], a[2]}, {b[0], b[1], b[2]}};
  DrawLines(pts, 2, kPair, 2);
}

void DrawLists() {
  static const float kColours[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int k = 0; k < 3; k++) {
    UseColour(kColours[k][0], kColours[k][1], kColours[k][2]);
    const DebugLineListRecord& l = DebugLineList[k];
    // Held to the array's range here as well, because the lists are extern and can be written
    // without DebugLineAdd. An odd last point has no partner and is not drawn.
    int count = l.count < 0 ? 0 : (l.count > kDebugLinePoints ? kDebugLinePoints : l.count);
    for (int i = 0; i + 1 < count; i += 2) DrawSegment(l.points[i], l.points[i + 1]);
  }
}

// A body-frame point turned by the angles and moved to the position.
void ToWorld(const float angles[3], const float position[3], const float body[3], float out[3]) {
  // Turn first, then move: the position is already in world coordinates and must not be turned.
  MathBodyToWorld(angles, body, out);
  for (int i = 0; i < 3; i++) out[i] += position[i];
}

// One collision box as the six-segment polyline; the last point's height factor is -1 or -0.5.
void DrawBox(const Aircraft* a, const float* centre, const float* half, float lastHeight) {
  // The path visits corners as signs of the half sizes around the centre. With a last height of
  // -0.5 it ends halfway between the centre and the bottom, with -1 at the bottom corner.
  const float signs[7][3] = {{1, 1, 1}, {1, 1, -1}, {-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {1, -1, 1}, {1, lastHeight, -1}};
  float pts[7][3];
  for (int i = 0; i < 7; i++) {
    float body[3] = {centre[0] + signs[i][0] * half[0], centre[1] + signs[i][1] * half[1], centre[2] + signs[i][2] * half[2]};
    ToWorld(a->attitude, a->position, body, pts[i]);
  }
  static const uint16_t kPolyline[12] = {0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6};
  DrawLines(pts, 7, kPolyline, 12);
}

}  // namespace

// Both points go in together or not at all, so the count stays even and the pairs never shift. At
// count 28 the room test gives 30 and passes; at 30 it gives 32 and the call returns 0, so a list
// takes 15 segments.
int DebugLineAdd(int list, const float from[3], const float to[3]) {
  if (list < 0 || list > 2 || !from || !to || !Finite3(from) || !Finite3(to)) return 0;
  DebugLineListRecord& l = DebugLineList[list];
  if (l.count < 0 || l.count + 2 > kDebugLinePoints) return 0;
  std::memcpy(l.points[l.count], from, sizeof l.points[0]);
  std::memcpy(l.points[l.count + 1], to, sizeof l.points[0]);
  l.count += 2;
  DebugLineContent = 1;
  return 1;
}

void DebugLineClear() {
  // Resetting the counts is enough: the old points stay in memory until new ones overwrite them.
  for (DebugLineListRecord& l : DebugLineList) l.count = 0;
  DebugLineContent = 0;
}

void DebugDrawStructureBoxes() {
  if (!GXCurrentContext) return;
  UseColour(0, 1, 0);
  // Two separate closed rectangles, the base from points 0 to 3 and the top from 4 to 7, with no
  // upright edges between them.
  static const uint16_t kRectangles[16] = {0, 1, 1, 2, 2, 3, 3, 0, 4, 5, 5, 6, 6, 7, 7, 4};
  for (Entity* e = EntityFirstStructure(); e; e = EntityNextStructure()) {
    auto* s = static_cast<Structure*>(e);
    if (s->extents[0] == 0) continue;
    // W and D are half sizes, H is the full height above the position. Scale 2 with extents 5, 4,
    // 3 gives a box 20 by 12 and 8 high.
    float W = s->scale * s->extents[0], H = s->scale * s->extents[1], D = s->scale * s->extents[2];
    const float corners[8][3] = {{-W, 0, -D}, {-W, 0, D}, {W, 0, D}, {W, 0, -D},
                                 {-W, H, -D}, {-W, H, D}, {W, H, D}, {W, H, -D}};
    const float angles[3] = {-s->attitude[0], s->attitude[1], s->attitude[2]};
    float pts[8][3];
    for (int i = 0; i < 8; i++) ToWorld(angles, s->position, corners[i], pts[i]);
    DrawLines(pts, 8, kRectangles, 16);
  }
}

void DebugDrawLineList() {
  DebugDrawStructureBoxes();
  if (DebugLineContent) DrawLists();
}

void DebugDrawEntityGeometry(GXFont*, uint32_t, Aircraft* a) {
  if (!a || !a->ai || !GXCurrentContext) return;
  const AIPilot* pilot = a->ai->AsPilot();
  if (!pilot) return;
  // Pushed after the early returns and popped at the end: a return added in between would leave
  // the null texture on the stack.
  GXPushNullTexture();
  UseColour(1, 0.5f, 1);
  DrawSegment(a->position, pilot->steerPoint);
  if (DebugLineContent) DrawLists();
  // DrawLists may have left the material blue, so green has to be set here for the runways and the
  // collision boxes.
  UseColour(0, 1, 0);
  static const uint16_t kSides[8] = {0, 1, 1, 2, 2, 3, 3, 0};
  for (const AirbaseEntry& base : AirbaseTable) {
    float cx = base.centre[0], cz = base.centre[2];
    float pts[4][3] = {{cx - 600, 0, cz - 35}, {cx - 600, 0, cz + 35}, {cx + 600, 0, cz + 35}, {cx + 600, 0, cz - 35}};
    // Each corner takes its own terrain height, so the outline follows sloping ground, raised by
    // 1.5.
    for (auto& p : pts) p[1] = TerrainHeightAt(p, nullptr) + 1.5f;
    DrawLines(pts, 4, kSides, 8);
  }
  uint32_t row = CollisionAircraftIndex(a->Subtype());
  // The index is unsigned, so this single test also turns away a negative value converted to it.
  if (row < static_cast<uint32_t>(kAircraftShapeCount)) {
    const AircraftCollisionShape& shape = CollisionAircraftShapes[row];
    DrawBox(a, shape.fuselageCentre, shape.fuselageHalf, -0.5f);
    DrawBox(a, shape.wingCentre, shape.wingHalf, -1.0f);
  }
  GXPopTexture();
}

void DebugDrawHistoryGraph(GXFont*, int xi, int yi, uint32_t, Entity*) {
  const FlightHistoryRecord& h = FlightHistory;
  if (!h.wrapped) return;
  constexpr uint32_t kWhite = 0xFFFFFFFFu, kGuide = 0xFFF1F0DEu;
  float x = static_cast<float>(xi);
  // Adding the ring size before subtracting 1 keeps the result from going negative when next is 0.
  int newest = (h.next + kFlightHistorySamples - 1) % kFlightHistorySamples;
  float tn = h.samples[newest][5];
  // The scale is 50 pixels per unit of time with the newest sample at x + 250: a sample 2 units
  // older lands at x + 150, one 5 units older at x.
  auto column = [&](float t) { return x + (t - (tn - 5)) * 50; };
  struct Strip {
    int field;
    float scale;
    uint32_t colour;
  };
  static const Strip kStrips[4] = {{1, 0.149925f, 0xFFF5DA40u}, {2, 1.5f, 0xFFEC2828u}, {3, 1.5f, 0xFF5350CCu}, {4, 1.0f, 0}};
  for (int k = 0; k < 4; k++) {
    float yk = static_cast<float>(yi + 70 * k);
    DevLine(kWhite, x, yk, x + 250, yk);
    for (int s = 0; s <= 4; s++) DevLine(kWhite, x + 50 * s, yk - 30, x + 50 * s, yk + 30);
    if (k == 1)
      for (float d : {-15.0f, 15.0f}) DevLine(kGuide, x, yk + d, x + 200, yk + d);
    if (k == 2)
      for (float d : {-20.0f, -10.0f, 10.0f, 20.0f}) DevLine(kGuide, x, yk + d, x + 200, yk + d);
    const Strip& strip = kStrips[k];
    auto height = [&](float v) {
      // Screen y grows downwards, hence the minus. At scale 1.5 a value of 10 lies 15 pixels above
      // the base line, and from 20 on it stays at the strip's edge, 30 pixels away.
      float d = -v * strip.scale;
      d = d < -30 ? -30 : (d > 30 ? 30 : d);
      return yk + d;
    };
    int i = newest;
    for (int walked = 0; walked < kFlightHistorySamples - 1; walked++) {
      int older = (i + kFlightHistorySamples - 1) % kFlightHistorySamples;
      if (older == h.next) break;  // came round to the oldest sample
      const float* a = h.samples[i];
      const float* b = h.samples[older];
      // The walk goes from newest to oldest, so the first sample outside the window ends the
      // strip.
      if (b[5] < tn - 5) break;
      float xa = column(a[5]), xb = column(b[5]);
      if (xb < x) break;
      float va = a[strip.field], vb = b[strip.field];
      uint32_t colour = strip.colour;
      // Replaces the 0 in the strip table. The older sample decides: 13 up to but not including 20
      // is blue.
      if (k == 3) colour = vb >= 13 && vb < 20 ? 0xFF0000FFu : 0xFF5350CCu;
      DevLine(colour, xa, height(va), xb, height(vb));
      // Values this large are already held at the strip's edge, so the excess is marked in red on
      // the base line.
      if (k == 1 && std::fabs(vb) > 57.3f) DevLine(0xFFFF0000u, xa, yk, xb, yk);
      i = older;
    }
  }
}
