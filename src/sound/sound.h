// Game sound: opening and closing the audio library, and what the whole of game sound does at
// once (per frame, pause, resume, stop, volumes).
#pragma once

#include "platform/window.h"

// Opens the audio library (again after a movie); 1 when open, 0 when the game runs silent.
int SoundStartup(WindowHandle window);
void SoundShutdown();  // harmless when not open
void SoundUpdateFrame();  // per frame: sound effects, radio and the in-flight music
void SoundPause();
void SoundResume();
void SoundStopAll();      // music, sound effects and radio
void SoundApplyVolumes(); // the five category volumes again from the settings
void MusicStateInit();    // the music kind becomes the in-flight music
void MusicStopAll();
