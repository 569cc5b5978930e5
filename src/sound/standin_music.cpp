// NOT YET BUILT: the music and narration; until they land the calls are noted.
#include "sound/music.h"
#include "sound/sound.h"
#include "world/standin_calls.h"

void MusicStateInit() { StandinCall("MusicStateInit"); }
void MusicStopAll() { StandinCall("MusicStopAll"); }
void MusicApplyVolumes() {}
void MusicInFlightTick() {}
void MusicPause() { StandinCall("MusicPause"); }
void MusicResume() { StandinCall("MusicResume"); }
