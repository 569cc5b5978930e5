// The visible burst of an area-flak shell.
#pragma once

void VfxFlakBurst(float x, float y, float z);
