// NOT YET BUILT: stand-in for the game sound until it lands.
#include "sound/sound.h"

void SoundStartup(WindowHandle) {}
void SoundShutdown() {}
