// The game sound a flight wrote to a WAV file, as the data kit's flight tests read it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testsupport {

// The samples of the 8- or 16-bit PCM WAV that the sink writes, and its rate: the channels'
// mean (`channel` -1), or one channel (0 left, 1 right; a mono file's one channel).
inline std::vector<float> ReadWav(const std::filesystem::path& path, uint32_t* rate, int channel = -1) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> out;
  if (b.size() < 44) return out;
  auto u16 = [&](size_t at) { return uint32_t(b[at] | b[at + 1] << 8); };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  uint32_t channels = u16(22), bits = u16(34);
  if (rate) *rate = u32(24);
  size_t at = 12;
  while (at + 8 <= b.size() && std::string(b.begin() + at, b.begin() + at + 4) != "data") at += 8 + u32(at + 4);
  at += 8;
  size_t frameBytes = channels * bits / 8;
  auto sample = [&](size_t frame, uint32_t c) {
    size_t o = frame + c * bits / 8;
    return bits == 8 ? (b[o] - 128) / 128.0f : int16_t(u16(o)) / 32768.0f;
  };
  for (; frameBytes && at + frameBytes <= b.size(); at += frameBytes) {
    if (channel >= 0) {
      out.push_back(sample(at, std::min<uint32_t>(uint32_t(channel), channels - 1)));
      continue;
    }
    float sum = 0;
    for (uint32_t c = 0; c < channels; c++) sum += sample(at, c);
    out.push_back(sum / channels);
  }
  return out;
}

inline float Rms(const std::vector<float>& s, uint32_t rate, float from, float to) {
  size_t a = size_t(from * rate), b = std::min(s.size(), size_t(to * rate));
  double sum = 0;
  for (size_t i = a; i < b; i++) sum += double(s[i]) * s[i];
  return b > a ? float(std::sqrt(sum / double(b - a))) : 0;
}

}  // namespace testsupport
