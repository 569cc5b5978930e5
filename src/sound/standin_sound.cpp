// NOT YET BUILT: stand-in for the game sound until it lands; the flight's calls are noted.
#include "sound/sound.h"
#include "world/standin_calls.h"

void SoundStartup(WindowHandle) {}
void SoundShutdown() {}
void SoundUpdateFrame() { StandinCall("SoundUpdateFrame"); }
void SoundPause() { StandinCall("SoundPause"); }
void SoundResume() { StandinCall("SoundResume"); }
void SoundStopAll() { StandinCall("SoundStopAll"); }
void MusicStateInit() { StandinCall("MusicStateInit"); }
void MusicStopAll() { StandinCall("MusicStopAll"); }
