// The sky of the flight view: colours of the time of day, sun, moon and sky dome.
#pragma once

// Sets the clear colour, the fog colour and the world light's colours and direction
// (SceneWorldLight) for the time of day.
void SkyUpdateColours();
extern float SkyClearColour[3];  // red, green, blue, 0..1
extern float SkyFogColour[3];
void SkyDrawSun();
void SkyDrawMoon();
void SkyDraw();
// The sun as the sky keeps it: its position (x, y, z) and the flag set while it is down.
extern float SkySunPosition[3];
extern int SkySunDown;
