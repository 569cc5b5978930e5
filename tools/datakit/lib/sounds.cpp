// Sound writers: WAVE, AIFF and AIFF-C files and the library file of named records.
#include "datakit/lib/sounds.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>

#include "platform/bytes.h"

namespace datakit {
namespace {

// Packs four characters with the first in the lowest byte, so that AppendLeU32 writes them back in
// reading order: Code("ADP4") is 0x34504441 and comes out as 'A', 'D', 'P', '4'. The uint8_t casts
// stop a negative char from spreading its sign over the higher bytes.
uint32_t Code(const char* c) {
  return uint32_t(uint8_t(c[0])) | uint32_t(uint8_t(c[1])) << 8 | uint32_t(uint8_t(c[2])) << 16 |
         uint32_t(uint8_t(c[3])) << 24;
}

// Copies exactly four bytes and no terminator, so a short id must be padded by the caller, as "fmt
// " is.
void AppendCode(std::vector<uint8_t>& out, const char* code) { out.insert(out.end(), code, code + 4); }
void AppendCode(std::vector<uint8_t>& out, uint32_t code) { AppendLeU32(out, code); }
// Keeps only the low 16 bits of v; AppendBe32 relies on this when it passes the whole value for
// its low half.
void AppendBe16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}
void AppendBe32(std::vector<uint8_t>& out, uint32_t v) {
  AppendBe16(out, v >> 16);
  AppendBe16(out, v);
}

// A chunk: id, size in the file's byte order, data, pad byte.
void AppendChunk(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& data, bool bigEndian) {
  AppendCode(out, id);
  if (bigEndian)
    AppendBe32(out, static_cast<uint32_t>(data.size()));
  else
    AppendLeU32(out, static_cast<uint32_t>(data.size()));
  // The size written above leaves out the pad byte. An 8-bit mono sound of 1103 frames declares
  // 1103 bytes but takes up 1104, so a reader must round up to find the next chunk.
  out.insert(out.end(), data.begin(), data.end());
  if (data.size() & 1) out.push_back(0);
}

std::vector<uint8_t> Form(const char* id, const char* type, const std::vector<uint8_t>& chunks, bool bigEndian) {
  std::vector<uint8_t> out;
  AppendCode(out, id);
  // The size counts the four type bytes and the chunks, but not the id or the size field itself.
  // For boom.wav the chunks take 24 + 1112 = 1136 bytes, so the size is 1140 and the file is 1148
  // bytes long.
  uint32_t size = static_cast<uint32_t>(chunks.size() + 4);
  if (bigEndian)
    AppendBe32(out, size);
  else
    AppendLeU32(out, size);
  AppendCode(out, type);
  out.insert(out.end(), chunks.begin(), chunks.end());
  return out;
}

// Writes a length byte, the text and, if needed, a zero that makes the total even: "beg loop"
// takes 1 + 8 + 1 = 10 bytes. The length byte does not count the zero. Text must not exceed 255
// bytes, the most that one byte can count.
void AppendPString(std::vector<uint8_t>& out, const std::string& text) {
  out.push_back(static_cast<uint8_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
  if (text.size() % 2 == 0) out.push_back(0);
}

// 4-bit ADPCM (the usual step table), one nibble per sample, two samples per byte.
std::vector<uint8_t> Adpcm(const std::vector<int16_t>& samples, uint16_t channels) {
  static const int kSteps[89] = {
      7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
      31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
      130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
      544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
      2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
      9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
  static const int kIndex[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
  // Each channel has its own predictor and step index, so at most two channels are possible. Both
  // start at zero and the output has no header for them, so a decoder has to start from the same
  // state.
  int predicted[2] = {0, 0}, index[2] = {0, 0};
  std::vector<uint8_t> nibbles;
  for (size_t i = 0; i < samples.size(); ++i) {
    int c = static_cast<int>(i % channels);
    int step = kSteps[index[c]];
    int diff = samples[i] - predicted[c];
    int code = diff < 0 ? 8 : 0;
    diff = std::abs(diff);
    // delta is the change a decoder will rebuild from the nibble, including the step / 8 it adds
    // even for code 0. With step 7 and diff 10, bit 4 takes 7 and bit 2 takes 3, giving code 6 and
    // delta 0 + 7 + 3 = 10.
    int delta = step >> 3;
    for (int bit = 4; bit >= 1; bit >>= 1) {
      if (diff >= step) {
        code |= bit;
        diff -= step;
        delta += step;
      }
      step >>= 1;
    }
    // The prediction follows the decoder's output and not the true sample, so the rounding error
    // of one nibble is corrected by the next ones instead of adding up.
    predicted[c] = std::clamp(predicted[c] + ((code & 8) ? -delta : delta), -32768, 32767);
    // Masking with 7 drops the sign bit, as only the magnitude changes the step. Code 6 moves
    // index 0 to 6, so the next step is 13; the clamp keeps the index inside the 89 steps.
    index[c] = std::clamp(index[c] + kIndex[code & 7], 0, 88);
    nibbles.push_back(static_cast<uint8_t>(code));
  }
  std::vector<uint8_t> out;
  // The earlier sample goes into the high nibble, which in stereo puts the first channel high and
  // the second low. A last nibble without a partner is dropped.
  for (size_t i = 0; i + 1 < nibbles.size(); i += 2) out.push_back(static_cast<uint8_t>(nibbles[i] << 4 | nibbles[i + 1]));
  return out;
}

// Blocks of 28 samples per channel in 16 bytes: a header byte (filter 0, shift 12) and
// 14 bytes of two samples each, then a zero byte.
std::vector<uint8_t> BlockAdpcm(const std::vector<int16_t>& samples, uint16_t channels) {
  std::vector<uint8_t> out;
  size_t frames = samples.size() / channels;
  // Only whole blocks are written and frames after the last one are dropped. In stereo, each block
  // holds the 16 bytes of the first channel and then those of the second. 1120 mono frames make 40
  // blocks, or 640 bytes.
  for (size_t block = 0; block + 28 <= frames; block += 28)
    for (uint16_t c = 0; c < channels; ++c) {
      out.push_back(0x00);
      for (size_t k = 0; k < 28; k += 2) {
        // Keeps the top four bits of a sample as a two's complement nibble: -12000 >> 12 is -3,
        // stored as 0xD.
        auto nib = [&](size_t f) { return static_cast<uint8_t>((samples[(block + f) * channels + c] >> 12) & 0xF); };
        out.push_back(static_cast<uint8_t>(nib(k) << 4 | nib(k + 1)));
      }
      out.push_back(0);
    }
  return out;
}

// Used by both AiffFile and SoundPcm, so the file and the expected sample data hold the same
// bytes. Any code other than "CDXA", zero included, selects Adpcm.
std::vector<uint8_t> CompressedData(const SoundSpec& s) {
  return s.compression == Code("CDXA") ? BlockAdpcm(SoundSignal(s), s.channels) : Adpcm(SoundSignal(s), s.channels);
}

std::vector<uint8_t> WaveFile(const SoundSpec& s) {
  std::vector<uint8_t> fmt;
  // The size of one frame over all channels: 2 channels of 16 bits give 4 bytes, and at 22050 Hz
  // the byte rate below becomes 88200.
  uint16_t block = static_cast<uint16_t>(s.channels * s.bits / 8);
  AppendLeU16(fmt, 1);
  AppendLeU16(fmt, s.channels);
  AppendLeU32(fmt, s.rate);
  AppendLeU32(fmt, s.rate * block);
  AppendLeU16(fmt, block);
  AppendLeU16(fmt, s.bits);
  std::vector<uint8_t> chunks;
  AppendChunk(chunks, "fmt ", fmt, false);
  if (s.loop) {  // a sampler chunk with one forward loop
    std::vector<uint8_t> smpl;
    // The nine header fields of the sampler chunk. The third is the sample period in nanoseconds
    // (45351 at 22050 Hz), so the rate must not be zero; 60 is middle C, and the 1 is the number
    // of loop records that follow.
    for (uint32_t v : {0u, 0u, 1000000000u / s.rate, 60u, 0u, 0u, 0u, 1u, 0u}) AppendLeU32(smpl, v);
    // The one loop record: id, type 0 for forward, first and last position in frames, fraction,
    // and a play count of 0, which means without end.
    for (uint32_t v : {0u, 0u, s.loopStart, s.loopEnd, 0u, 0u}) AppendLeU32(smpl, v);
    AppendChunk(chunks, "smpl", smpl, false);
  }
  AppendChunk(chunks, "data", SoundPcm(s), false);
  return Form("RIFF", "WAVE", chunks, false);
}

std::vector<uint8_t> AiffFile(const SoundSpec& s) {
  bool aifc = s.kind == SoundKind::Aifc;
  std::vector<uint8_t> chunks;
  if (aifc) {
    std::vector<uint8_t> fver;
    AppendBe32(fver, 0xA2805140u);
    AppendChunk(chunks, "FVER", fver, true);
  }
  std::vector<uint8_t> comm;
  AppendBe16(comm, s.channels);
  // The frame count comes from the spec and not from the samples, so a given signal must hold
  // exactly frames x channels values or the header will disagree with the data.
  AppendBe32(comm, s.frames);
  // For AIFF-C this is still the width of the decoded samples (16), not the 4 bits stored.
  AppendBe16(comm, s.bits);
  std::vector<uint8_t> rate = Extended80(s.rate);
  comm.insert(comm.end(), rate.begin(), rate.end());
  if (aifc) {
    // The code goes through the little-endian writer even in this big-endian file, because its
    // first character is in the lowest byte.
    AppendCode(comm, s.compression);
    AppendPString(comm, s.compression == Code("CDXA") ? "block ADPCM" : "4-bit ADPCM");
  }
  AppendChunk(chunks, "COMM", comm, true);
  if (s.loop) {
    std::vector<uint8_t> mark;
    // Two markers follow, each with an id, a position in frames and a name. INST refers to the ids
    // 1 and 2 and not to the positions, so the two chunks must be changed together.
    AppendBe16(mark, 2);
    AppendBe16(mark, 1);
    AppendBe32(mark, s.loopStart);
    AppendPString(mark, "beg loop");
    AppendBe16(mark, 2);
    AppendBe32(mark, s.loopEnd);
    AppendPString(mark, "end loop");
    AppendChunk(chunks, "MARK", mark, true);
    std::vector<uint8_t> inst = {60, 0, 0, 127, 1, 127, 0, 0};
    // Three values for each loop: play mode, begin marker, end marker. The sustain loop runs from
    // marker 1 to marker 2; the release loop has mode 0, no looping.
    for (uint32_t v : {1u, 1u, 2u, 0u, 0u, 0u}) AppendBe16(inst, v);  // sustain loop forward
    AppendChunk(chunks, "INST", inst, true);
  }
  // The sample data is preceded by two 32-bit fields, offset and block size, both zero here. The
  // chunk is therefore 8 bytes larger than its samples, which CheckSoundForm takes into account.
  std::vector<uint8_t> ssnd(8, 0);
  if (aifc) {
    std::vector<uint8_t> data = CompressedData(s);
    ssnd.insert(ssnd.end(), data.begin(), data.end());
  } else {
    for (int16_t v : SoundSignal(s)) {
      if (s.bits == 8)
        ssnd.push_back(static_cast<uint8_t>(v >> 8));  // signed bytes
      else
        AppendBe16(ssnd, static_cast<uint16_t>(v));
    }
  }
  AppendChunk(chunks, "SSND", ssnd, true);
  return Form("FORM", aifc ? "AIFC" : "AIFF", chunks, true);
}

}  // namespace

std::vector<uint8_t> Extended80(uint32_t value) {
  std::vector<uint8_t> out(10, 0);
  // Zero is ten zero bytes, and it must leave here because __builtin_clz is undefined for 0.
  if (value == 0) return out;
  int top = 31 - __builtin_clz(value);
  uint16_t exponent = static_cast<uint16_t>(16383 + top);
  // Moves the highest set bit to bit 63, since this format stores the leading 1 explicitly. For
  // 44100, top is 15, the exponent is 16398 (0x400E) and the bytes are 40 0E AC 44 followed by
  // zeros.
  uint64_t mantissa = uint64_t(value) << (63 - top);
  out[0] = static_cast<uint8_t>(exponent >> 8);
  out[1] = static_cast<uint8_t>(exponent);
  for (int i = 0; i < 8; ++i) out[2 + i] = static_cast<uint8_t>(mantissa >> (56 - 8 * i));
  return out;
}

std::vector<int16_t> SoundSignal(const SoundSpec& s) {
  // A given signal is returned as it is; frames and channels are not checked against its length.
  if (!s.signal.empty()) return s.signal;
  std::vector<int16_t> out;
  out.reserve(size_t(s.frames) * s.channels);
  for (uint32_t f = 0; f < s.frames; ++f)
    for (uint16_t c = 0; c < s.channels; ++c) {
      // A triangle wave per channel, its period from the name's length, fading out.
      uint32_t period = 40 + 7 * static_cast<uint32_t>(s.name.size()) + 13 * c;
      int32_t phase = static_cast<int32_t>(f % period);
      int32_t tri = phase < int32_t(period / 2) ? phase : int32_t(period) - phase;
      // Scales the triangle to about -12000..12000. A name of 8 characters gives channel 0 a
      // period of 96, so tri runs from 0 to 48 and 48 * 48000 / 96 - 12000 is 12000.
      int32_t v = (tri * 2 * 24000) / int32_t(period) - 12000;
      // Fades from full level at frame 0 to 1/frames at the last frame. The product is taken in 32
      // bits, which the sample sounds with their 2205 frames at most stay well inside.
      v = v * int32_t(s.frames - f) / int32_t(s.frames);
      out.push_back(static_cast<int16_t>(v));
    }
  return out;
}

std::vector<uint8_t> SoundPcm(const SoundSpec& s) {
  if (s.kind == SoundKind::Aifc) return CompressedData(s);
  std::vector<uint8_t> out;
  for (int16_t v : SoundSignal(s)) {
    // WAVE's 8-bit samples are unsigned with silence at 128: -12000 becomes -47 + 128 = 81, where
    // AiffFile stores the signed byte -47.
    if (s.bits == 8)
      out.push_back(static_cast<uint8_t>((v >> 8) + 128));
    else
      AppendLeU16(out, static_cast<uint16_t>(v));
  }
  return out;
}

std::vector<uint8_t> SoundFile(const SoundSpec& s) { return s.kind == SoundKind::Wave ? WaveFile(s) : AiffFile(s); }

const std::vector<SoundSpec>& SampleSounds() {
  // Built once on the first call, so the returned reference stays valid and later calls give the
  // same list.
  static const std::vector<SoundSpec> sounds = [] {
    std::vector<SoundSpec> v;
    auto add = [&](const char* name, SoundKind kind, uint16_t ch, uint16_t bits, uint32_t rate, uint32_t frames,
                   bool loop, uint32_t compression = 0) {
      SoundSpec s;
      s.name = name;
      s.kind = kind;
      s.channels = ch;
      s.bits = bits;
      s.rate = rate;
      s.frames = frames;
      s.loop = loop;
      // The loop covers the part from one quarter to about seven eighths of the sound: 2205 frames
      // loop from 551 to 2205 - 275 = 1930.
      s.loopStart = loop ? frames / 4 : 0;
      s.loopEnd = loop ? frames - frames / 8 : 0;
      s.compression = compression;
      v.push_back(s);
    };
    add("boom.wav", SoundKind::Wave, 1, 8, 11025, 1103, false);
    add("hit2.wav", SoundKind::Wave, 2, 16, 22050, 701, false);
    add("engine.wav", SoundKind::Wave, 1, 16, 22050, 2205, true);
    add("wind.wav", SoundKind::Wave, 2, 8, 22050, 1500, true);
    add("FirLoop1.aif", SoundKind::Aiff, 1, 8, 22050, 1200, true);
    add("flak.aif", SoundKind::Aiff, 2, 16, 22050, 901, false);
    add("gear.aif", SoundKind::Aiff, 1, 16, 44100, 800, false);
    add("prop.aif", SoundKind::Aiff, 2, 8, 11025, 640, true);
    add("radio.aifc", SoundKind::Aifc, 1, 16, 22050, 1400, false, Code("ADP4"));
    add("music.aifc", SoundKind::Aifc, 2, 16, 22050, 1680, true, Code("ADP4"));
    add("speech.aifc", SoundKind::Aifc, 1, 16, 18900, 1120, false, Code("CDXA"));
    return v;
  }();
  return sounds;
}

std::vector<uint8_t> SoundLibrary(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& members) {
  std::vector<std::string> names;
  uint32_t directory = 0;
  for (const auto& m : members) {
    std::string n = m.first;
    for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    names.push_back(n);
    // The size of one directory entry: offset (4), size (4), length byte (1) and name, rounded up
    // to even. "BOOM.WAV" takes 18 bytes. This must match what the second loop appends, or every
    // offset will be off.
    directory += static_cast<uint32_t>((9 + n.size() + 1) & ~size_t{1});
  }
  std::vector<uint8_t> dir, records;
  // Offsets count from the start of the file. The 28 bytes are the form header (12) and the two
  // chunk headers (8 each). The directory is summed up first because even the first record's
  // offset depends on all names; a lone "BOOM.WAV" starts at 28 + 18 = 46.
  uint32_t offset = 28 + directory;
  for (size_t i = 0; i < members.size(); ++i) {
    uint32_t size = static_cast<uint32_t>(members[i].second.size());
    AppendLeU32(dir, offset);
    AppendLeU32(dir, size);
    AppendPString(dir, names[i]);
    records.insert(records.end(), members[i].second.begin(), members[i].second.end());
    if (size & 1) records.push_back(0);
    // The directory gives the size without the pad byte, but the next offset must step over it, so
    // that records start at even positions.
    offset += size + (size & 1);
  }
  std::vector<uint8_t> chunks;
  AppendChunk(chunks, "QVLD", dir, false);
  AppendChunk(chunks, "QVLR", records, false);
  return Form("RIFF", "QVLB", chunks, false);
}

fs::path SoundFolder(const Layout& layout) { return layout.data / "SOUNDS"; }
fs::path SoundLibraryPath(const Layout& layout) { return layout.data / "demo.tzk"; }

bool IsSoundLibraryFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  char head[12] = {};
  in.read(head, sizeof head);
  // A missing file or one shorter than 12 bytes leaves the stream failed and gives false. The form
  // type is compared at byte 8, after the id and the size.
  return in && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "QVLB", 4) == 0;
}

}  // namespace datakit
