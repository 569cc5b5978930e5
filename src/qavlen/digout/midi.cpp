// MIDI volume (0..127) and pan (0..127, 64 the centre) against the library's hundredths of a
// decibel and its pan units, both ways.
#include <array>
#include <cmath>

#include "qavlen/qavlen.h"

namespace {

struct Scales {
  std::array<int32_t, 128> volume{};
  std::array<int32_t, 128> pan{};
};

const Scales& Tables() {
  static const Scales s = [] {
    Scales t;
    for (int i = 0; i < 127; ++i) t.volume[i] = -static_cast<int32_t>(std::lround(10000.0 * std::pow(0.965, i)));
    t.volume[16] = -5656;
    t.volume[127] = 0;
    for (int i = 0; i < 64; ++i) t.pan[i] = t.volume[2 * i];
    t.pan[64] = 0;
    for (int k = 1; k <= 63; ++k) t.pan[64 + k] = -t.volume[126 - 2 * k];
    return t;
  }();
  return s;
}

// The nearest step of an ascending scale of 129 entries (a tie goes up), at most 127.
uint8_t Nearest(const int32_t* b, int32_t v) {
  for (int i = 0; i < 128; ++i) {
    if (b[i] <= v && v <= b[i + 1]) {
      const int r = (v - b[i] >= b[i + 1] - v) ? i + 1 : i;
      return static_cast<uint8_t>(r > 127 ? 127 : r);
    }
  }
  return 0;
}

}  // namespace

extern "C" {

int32_t MIDIVolToMIXVol(uint8_t midi) { return Tables().volume[midi > 127 ? 127 : midi]; }

uint8_t MIXVolToMIDIVol(int32_t volume) {
  if (volume > 0) return 127;
  if (volume < -10000) return 0;
  int32_t b[129];
  for (int i = 0; i < 127; ++i) b[i] = Tables().volume[i];
  b[127] = -108;
  b[128] = 0;
  return Nearest(b, volume);
}

int32_t MIDIPanToMIXPan(uint8_t midi) { return Tables().pan[midi > 127 ? 127 : midi]; }

uint8_t MIXPanToMIDIPan(int32_t pan) {
  if (pan > 10100) return 127;
  if (pan < -10000) return 0;
  int32_t b[129];
  for (int i = 0; i < 128; ++i) b[i] = Tables().pan[i];
  b[128] = 10100;
  return Nearest(b, pan);
}

}  // extern "C"
