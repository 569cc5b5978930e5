// A graphics context on the board back-end over the emulated board, with textures served
// from memory and the window-open request answered on the calling thread.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "datakit/lib/textures.h"
#include "gx/glide/glide.h"
#include "gx/gxtex.h"
#include "gx/modereq.h"
#include "platform/glide.h"

namespace glidetest {

inline std::map<std::string, std::vector<uint8_t>>& Files() {
  static std::map<std::string, std::vector<uint8_t>> files;
  return files;
}

inline void* Allocate(size_t bytes) { return std::malloc(bytes); }
inline void Free(void* block) { std::free(block); }
inline void* ReadFile(size_t* bytes, const char* name) {
  *bytes = 0;
  auto it = Files().find(name);
  if (it == Files().end()) return nullptr;
  void* data = std::malloc(it->second.size());
  std::memcpy(data, it->second.data(), it->second.size());
  *bytes = it->second.size();
  return data;
}
inline void FreeFile(void* data) { std::free(data); }
inline void Spare() {}

// The window thread's handling, done at once on the calling thread.
inline int AnswerHere(GXModeRequest* request) {
  GXWindowThreadModeRequest(request);
  return request->result;
}

inline int Create(GXC* storage, int width = 640, int height = 480) {
  GXGlideModeRequest = AnswerHere;
  return GXCreateContext(storage, Allocate, Free, ReadFile, FreeFile, Spare, nullptr, 1, 0, width, height, 16, 0);
}

class GlideContext : public ::testing::Test {
 protected:
  // Tests adjust the board before calling Open().
  glideboard::Config board;

  void Open(int width = 640, int height = 480) {
    glideboard::Configure(board);
    ASSERT_TRUE(Create(&context_, width, height));
    open_ = true;
    GXSetGamma(1.0f, 1.0f, 1.0f, 1.0f);
  }
  void TearDown() override {
    if (open_) GXDestroyContext(&context_);
    glideboard::HideEntry("");
    glideboard::SetLogging(false);
    glideboard::Log().clear();
    Files().clear();
    GXGlideModeRequest = GXSendModeRequest;
  }
  GXC& C() { return context_; }
  static std::vector<std::string> LogFrom(size_t first) {
    auto& log = glideboard::Log();
    return std::vector<std::string>(log.begin() + long(std::min(first, log.size())), log.end());
  }

  GXC context_{};
  bool open_ = false;
};

// A palettised texture file of side `size` with colours a and b.
inline void AddTexture(const std::string& name, int size, uint32_t a, uint32_t b, bool mipRow = false) {
  Files()[name + ".bmp"] = datakit::EncodeBmp8(datakit::MakeTexture(size, mipRow, a, b));
}

}  // namespace glidetest
