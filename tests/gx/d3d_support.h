// Test support for the device back-end: a context opened on a scripted display machine.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "datakit/lib/scene.h"
#include "gx/d3d/d3d.h"
#include "gx/gxtex.h"
#include "platform/ddraw.h"

namespace d3dtest {

// The default machine with an extra 16-bit mode of the given size on every driver.
inline dd::DisplayScript MachineWithMode(int width, int height) {
  dd::DisplayScript s = dd::DisplayDefaultScript();
  for (auto& d : s.drivers) d.modes.push_back({uint32_t(width), uint32_t(height), 16});
  return s;
}

class D3DContext : public ::testing::Test {
 protected:
  void TearDown() override {
    if (open_) datakit::CloseSceneContext(context_.get());
    dd::DisplaySetScript(dd::DisplayDefaultScript());
  }
  // Opens the context on the script's machine; false when the back-end does not start.
  bool Open(const dd::DisplayScript& script, int width = 320, int height = 240, uint32_t flags = 10) {
    dd::DisplaySetScript(script);
    std::string error;
    open_ = datakit::OpenSceneContext(context_.get(), 0, width, height, flags, &error);
    return open_;
  }
  GXC& C() { return *context_; }
  DX& Dx() { return *context_->dx; }
  uint32_t Pixel(int x, int y) {
    uint32_t p = 0xDEADBEEF;
    EXPECT_EQ(GXReadFB(&p, x, y), 1);
    return p;
  }

  std::unique_ptr<GXC> context_ = std::make_unique<GXC>();
  bool open_ = false;
};

}  // namespace d3dtest
