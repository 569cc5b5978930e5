// In-flight and front-end music and narration: one streamed voice of the audio library playing
// a short playlist, and a second stream for the narrations of the aircraft pages that holds the
// music while it speaks.
#pragma once

#include <cstdint>

#include "qavlen/qavlen.h"

// A music kind's three rows of up to five titles (a row ends at its first empty name; a row whose
// first name is empty plays row 0).
struct MusicSet {
  int32_t kind;
  const char* rows[3][5];
};
extern const MusicSet MusicSets[4];

// The music of each front-end screen: -1 silence, 0..3 a music kind; `narration` the wave of a
// spoken narration instead (then music is unused).
struct ScreenMusicEntry {
  int32_t screen;
  int32_t music;
  const char* narration;
};
constexpr int kScreenMusicCount = 35;
extern const ScreenMusicEntry ScreenMusic[kScreenMusicCount];

struct MusicStateRecord {
  uint32_t musicOpen = 0;
  uint32_t paused = 0;
  uint32_t narrationOpen = 0;
  uint16_t narrationVoice = 0;
  uint32_t inFlight = 0;
  int32_t currentKind = 0, currentMode = 0, currentRow = 3;
  const char* playlist[5] = {};
  int32_t playlistCount = 0, playlistIndex = 0;
  uint16_t currentVoice = 0;
  DoVoiceSpec musicRequest = {};
  int32_t lastScreen = -1;
  uint32_t lastInFlightStart = 0;
  uint32_t heldForNarration = 0;  // the music voice was stopped for the narration speaking
};
extern MusicStateRecord MusicState;

void MusicStateInit();
// kind 0..3, mode 0 shuffled / 1 in order / other keeps the playlist, row 0..2, volume 0..127.
void MusicStart(int32_t kind, int32_t mode, int32_t row, uint8_t volume, int quick);
void MusicPlayForScreen(int32_t screen);
void MusicPlayNarration(const char* wave);
void MusicInFlightTick();
void MusicOptionsChanged();
void MusicApplyVolumes();
void MusicPause();
void MusicResume();
void MusicStopAll();
// End callbacks of a title and a narration (the audio library's thread).
void MusicStreamEnded(uint32_t voice, uint32_t user);
void MusicNarrationEnded(uint32_t voice, uint32_t user);

// Every wave the music sets and the narrations name, once each, then null.
const char* const* MusicWaveNames();
