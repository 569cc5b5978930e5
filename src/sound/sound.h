// Game sound: opening and closing the audio library.
#pragma once

#include "platform/window.h"

void SoundStartup(WindowHandle window);
void SoundShutdown();  // harmless when not open
void SoundUpdateFrame();  // per frame: sound effects, radio and the in-flight music
void SoundPause();
void SoundResume();
void SoundStopAll();      // music, sound effects and radio
void MusicStateInit();    // the music kind becomes the in-flight music
void MusicStopAll();
