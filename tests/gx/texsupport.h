// Test support for the texture module: an in-memory back-end with texture slots, a limited
// pool of device memory, a frame buffer, a log of slot calls, and files served to the host
// read-file callback from memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "datakit/lib/textures.h"
#include "gx/gx.h"
#include "gx/gxtex.h"

namespace texsupport {

struct Level {
  int side = 0;
  int pitch = 0;
  std::vector<uint8_t> bytes;
};

struct DeviceTexture {
  std::map<int, Level> levels;  // by size code
  uint32_t palette[256] = {};
  uint32_t colourKey = 0;
  uint32_t videoBytes = 0;
};

struct DrawnBatch {
  std::string texture;  // name of the bound texture ("" for none)
  uint32_t depthWrite = 0, blend = 0;  // render states 4 and 6 at the draw
  std::vector<GXScreenVertex> vertices;
  std::vector<uint16_t> indices;
};

struct Device {
  std::vector<int> formatCodes = {GX_FMT_PAL8, GX_FMT_RGB565, GX_FMT_ARGB1555, GX_FMT_ARGB4444, GX_FMT_ARGB8888};
  int cacheManaged = 1;
  uint32_t videoCapacity = 0xFFFFFFFFu;
  uint32_t videoUsed = 0;
  std::map<std::string, std::vector<uint8_t>> files;
  std::map<std::string, int> fileReads;
  std::vector<std::string> log;  // "set NAME", "load NAME FIRST LAST", "full NAME", "evict NAME"
  std::vector<DrawnBatch> batches;
  std::string bound;
  // Frame buffer: rows top row first, `fbFormat` describes its pixels.
  int fbWidth = 0, fbHeight = 0;
  GXPixelFormat fbFormat{};
  std::vector<uint8_t> fb;
  bool lockFails = false;
  int locksHeld = 0;
  int reads = 0;
};

Device& Dev();
DeviceTexture* DeviceOf(GXTexture* t);
void AddFile(const std::string& name, const datakit::Bmp8& picture);
void SetFrameBuffer(int width, int height, int formatCode);
std::string Join(const std::vector<std::string>& lines);

// A context on the in-memory back-end; the device is set up before the context is made.
class TexContext : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Makes the context; call it after adjusting Dev().
  void Create(int width = 640, int height = 480);
  GXC& C() { return *GXCurrentContext; }
  // Pushes the texture, binds it (forced or not) and pops it again.
  static void Bind(GXTexture* t, int force = 0);
  static void Frames(int n, GXTexture* boundEachFrame);
  bool created_ = false;
};

}  // namespace texsupport
