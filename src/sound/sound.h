// Game sound: opening and closing the audio library.
#pragma once

#include "platform/window.h"

void SoundStartup(WindowHandle window);
void SoundShutdown();  // harmless when not open
