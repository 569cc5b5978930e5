// The scene brightness of the time of day that the sky colour update computes.
#pragma once

float SkySceneBrightness();
