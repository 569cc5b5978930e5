// The movie's video frame decoders: the palette codec (kind 1 key frames compressed with the
// LZ code, kind 2 frames of 4x4 blocks) and the transform codec (kind 3 intra frames with a
// byte-oriented coefficient code, kind 4 frames with variable-length intra blocks and copied
// macroblocks), over 16x16 macroblocks of 8x8 blocks in Y'CbCr 4:2:0.
//
// Every decoder reads only inside the payload it is given and writes only inside the target
// picture; a frame whose data runs short or points outside the picture answers false.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Largest frame side a movie may announce (frame surfaces are made at this size at most).
constexpr uint32_t kVideoMaxSide = 2048;

// Where a frame goes: a locked surface or a caller's buffer. Width and height are the
// frame's own (pixels); the memory holds at least `height` rows rounded up to 16 of `pitch`
// bytes, each row room for `width` rounded up to 16 pixels (twice as wide when doubling).
struct VideoTarget {
  uint8_t* pixels = nullptr;
  int32_t pitch = 0;
  uint32_t width = 0, height = 0;  // pixels the memory holds (a frame larger than this is refused)
};

// The target's pixel format and options, fixed for a movie.
struct VideoFormat {
  uint32_t colourBits = 16;  // 8: palette mode (index bytes); 15/16: 16-bit pixels; 24/32: 32-bit pixels
  uint32_t redBits = 5, greenBits = 6, blueBits = 5;
  uint32_t redShift = 11, greenShift = 5, blueShift = 0;
  bool doubled = false;       // flag 0x40: every pixel written twice side by side
  int32_t brightness = 100;   // percent (held to 0..250 by VideoBuildCodecTables)
};

struct VideoCodec {
  VideoFormat format;
  uint32_t width = 0, height = 0;  // from the frame headers
  uint8_t palette[256 * 3] = {};
  uint32_t paletteCount = 0;
  uint32_t colourTable[256] = {};
  // Palette codec pictures (width x height index bytes), row table, block codes.
  std::vector<uint8_t> current, previous;
  std::vector<int32_t> rowTable;
  std::vector<uint32_t> blockCodes;
  std::vector<int32_t> vectorOffsets;
  std::vector<uint8_t> blockTable;
  // Transform codec.
  int32_t quality = 0;
  bool exactColour = false, noMotion = false;
  int32_t dc[3] = {};
  int32_t dequant[64] = {};  // natural order, 16.16
  // Colour conversion (built by VideoBuildCodecTables).
  int32_t yFast[128] = {}, crRed[128] = {}, cbBlue[128] = {}, cbGreen[128] = {}, crGreen[128] = {};
  uint32_t redPack[256] = {}, greenPack[256] = {}, bluePack[256] = {};
  uint8_t clamp[2048] = {};  // index value + 768, clamped to 0..255
};

// A variable-length code of the transform codec: `length` bits, most significant first.
struct VideoVlc {
  uint16_t code;
  uint8_t length;
  uint8_t run;    // coefficient code: zeros before the level; size codes: the DC size
  uint8_t level;  // coefficient code: the level's magnitude (a sign bit follows the code)
};
extern const VideoVlc kDcSizeLuma[9], kDcSizeChroma[9];
extern const VideoVlc kCoeffCodes[];
extern const size_t kCoeffCodeCount;
constexpr VideoVlc kCoeffEndOfBlock{0x2, 2, 0, 0};  // "10"
constexpr VideoVlc kCoeffEscape{0x1, 6, 0, 0};      // "000001"

// The fixed tables.
extern const int32_t kIdctPrescale[64];     // B, natural order
extern const uint8_t kIntraQuantiser[64];   // W, natural order
extern const uint8_t kScanOrder[64];        // zigzag index -> natural position (rows and columns exchanged)

// ---- Palette codec ----

// LZ code: decompresses into `out` (at most `capacity` bytes). The size the stream announces
// is returned in *announced. False when the stream is damaged: a command or literal runs past
// the input, a match reaches before the start of the output, or the output would overflow.
bool LzDecompress(const uint8_t* src, size_t size, uint8_t* out, size_t capacity, size_t* announced,
                  size_t* written);

// Kind 1: header (size, palette scaled by the brightness) and picture. Sets width, height and
// the palette; reallocates the pictures for the size.
bool VideoReadKeyFrameHeader(VideoCodec& codec, const uint8_t* payload, size_t size);
bool VideoDecodeKeyFrame(VideoCodec& codec, const uint8_t* payload, size_t size);
// Kind 2: swaps the pictures, then builds the current one from blocks.
bool VideoDecodeBlockFrame(VideoCodec& codec, const uint8_t* payload, size_t size);
void VideoBuildColourTable(VideoCodec& codec);
void VideoOutputIndexed(const VideoCodec& codec, const VideoTarget& target);

// ---- Transform codec ----

void VideoBuildCodecTables(VideoCodec& codec);
void VideoBuildDequantKind3(VideoCodec& codec, int32_t quality);
void VideoBuildDequantKind4(VideoCodec& codec, int32_t quality);
// The inverse transform of one block of dequantised coefficients (natural order), results
// clamped to the sample range -64..63 (a value v stands for the sample 2v + 1).
void VideoIdct(const int64_t* coefficients, int32_t* out);
// Kind 3 and kind 4: the frame header has been read into the codec (width, height,
// quality, flags); `previous` is the reference picture (kind 4 motion copies).
bool VideoDecodeIntraFrame(VideoCodec& codec, const uint8_t* payload, size_t size, const VideoTarget& target);
bool VideoDecodeMotionFrame(VideoCodec& codec, const uint8_t* payload, size_t size, const VideoTarget& target,
                            const VideoTarget& previous);
// Reads the size, quality and flags of a kind 3 or 4 frame. False when the header is short
// or the size is out of range.
bool VideoReadTransformHeader(VideoCodec& codec, int kind, const uint8_t* payload, size_t size);

// Bytes per pixel of the target (twice with doubling).
uint32_t VideoBytesPerPixel(const VideoFormat& format);
// Frees the codec's work buffers.
void VideoCodecRelease(VideoCodec& codec);
