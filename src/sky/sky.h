// The sky of the flight view: the colours and lights of the time of day, the sun, the moon,
// the stars and the sun's lens flare. The module's whole state is `SkyState`.
#pragma once

#include <cstdint>

// One star of the night sky (32 bytes).
struct StarRecord {
  float x, y, z;  // direction times the far-plane distance at generation time
  float one;      // 1.0
  uint32_t colour;  // ARGB: alpha 255, three equal greys from the brightness
  float brightness[3];
};

// One sprite of the lens flare.
struct LensFlareElement {
  float size;      // size factor
  float position;  // pixels along the flare line from the sun
  uint32_t colour;  // ARGB
  const char* texture;
};

// Colour keys of one table: key k belongs to the half hour k / 2 of the day.
struct SkyKeyTable {
  float keys[48][3];
};

constexpr int kSkyStarRoom = 500;
constexpr int kLensFlareElements = 11;

// The sky's state for the whole run; every field is zero at start.
struct SkyStateRecord {
  float dayHour;         // hour of the mission day used for the paths (0..23)
  float moonPosition[4];  // sky frame (world axes relative to the origin); w = 1
  float sunPosition[4];
  int sunShown;    // 1 for hours 8 to 16
  int moonShown;   // 1 outside them; also the night flag (no ground shadows)
  int starsShown;  // equal to moonShown
  float projectedBody[4];  // screen x, y, depth, w of the sun (day) or moon (night); w -1: not drawn
  float sunVisibility;     // 0..1, measured by the flare pass
  int sunClear;            // 1 unless an aircraft overlaps the sun's large test square
  float flareLength;       // pixels from the sun to the view centre
  // Colour outputs of the time of day, r, g, b in 0..1. The cloud colour and the first horizon
  // factor (a brightness of clouds and some scene parts) are the cloud decks' to read; the
  // second horizon factor is the terrain objects' brightness (SkySceneBrightness).
  float skyColour[3];
  float fogBase[3];
  float fogColour[3];
  float cloudColour[3];
  float hazeColour[3];
  float coreColour[3];
  float ringColour[3];
  float horizon[3];
  StarRecord stars[kSkyStarRoom];
  int starCount;
  int starsGenerated;
  float twinkleTimer;
  LensFlareElement flare[kLensFlareElements];
  SkyKeyTable tables[8];  // sky, fog, cloud, haze, core, ring, horizon, light ramp
  int tablesBuilt;
};

extern SkyStateRecord SkyState;

// The table numbers of SkyState.tables.
enum SkyTable { kSkyTableSky, kSkyTableFog, kSkyTableCloud, kSkyTableHaze, kSkyTableCore, kSkyTableRing,
                kSkyTableHorizon, kSkyTableLight };

// Once per frame before the frame is cleared: colours, lights, body positions and flags of the
// mission day's clock.
void SkyUpdateColours();
// Inside the world pass: before the world without translucent textures, after it with them.
void SkyDrawSun();
// Inside the world pass: the stars at night, then the moon.
void SkyDrawStarsAndMoon();
// Last of the sky calls: measures the sun's visibility and draws the flare.
void SkyDrawLensFlare();

// Each component c (0..1) becomes T[round(c x 255)] / 255 with the context's gamma tables.
void SkyGammaCorrect(float* r, float* g, float* b);
// ARGB of four 0..1 floats, each x 255 rounded to the nearest (ties to even).
uint32_t SkyPackColour(float r, float g, float b, float a);

// Fills keys 2 hour .. 2 hour + count - 1 of the table from start to end (absolute values).
void SkyKeyFill(SkyKeyTable* table, int count, int hour, float r0, float g0, float b0, float r1, float g1, float b1);
// Catmull-Rom sample of the table at t (0..1) over n - 3 segments (n is 47).
void SkyKeySample(float t, int n, const SkyKeyTable* table, float* r, float* g, float* b);

// Sun occlusion: mode 0 measures the square against a rectangle (min, max); mode 1 against a
// quad of four screen points (quad[0..7] = x0, y0, .. x3, y3).
float SunCoverage(const float squareMin[2], const float squareMax[2], int mode, const float* shape, int earlyOut);
class Entity;
// The two flat quads of an aircraft (wing box, then fuselage box), four world points each.
void SunOccluderQuads(const Entity* aircraft, float out[8][3]);
// Fills SkyState.flare from the sun visibility and the flare length.
void LensFlareBuild();
// Fills the star table (once per run).
void SkyMakeStars();

// The sun as other parts read it: its position and the night flag (no ground shadows), both
// SkyState's own fields.
extern float* const SkySunPosition;
extern int& SkySunDown;
