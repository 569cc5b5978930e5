// In-flight and front-end music and narration, as the rest of game sound drives them.
#pragma once

void MusicApplyVolumes();
void MusicInFlightTick();
void MusicPause();
void MusicResume();
