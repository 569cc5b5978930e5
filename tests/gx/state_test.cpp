/*
 * Checks the front end's state handling against the recording back-end: field masking, the state
 * and pipeline stacks, gamma tables and frame calls. Each test gets a freshly opened 640 by 480
 * context in the shared storage and closes it afterwards. Results are read both from the context's
 * own fields and from what reached Recording.
 */
#include <gtest/gtest.h>

#include "gx/gx.h"
#include "recording_backend.h"

namespace {

GXC storage;

class GXStates : public testing::Test {
 protected:
  void SetUp() override { OpenRecordingContext(&storage, 640, 480); }
  void TearDown() override { CloseRecordingContext(&storage); }
};

TEST_F(GXStates, SetStateMasksToItsFieldAndMarksDirty) {
  struct Case {
    int id;
    uint32_t value, readBack;
  };
  // Values are cut to the width of their field: state 11 keeps four bits (31 becomes 15), state 0
  // two (6 becomes 2), state 3 drops its top byte, and state 12 keeps all 32.
  const Case cases[] = {{3, 0xAB123456, 0x123456}, {5, 17, 1}, {13, 7, 7}, {12, 0x3F800000, 0x3F800000},
                        {6, 2, 2},                 {17, 3, 1}, {0, 6, 2},  {11, 31, 15}};
  for (const Case& c : cases) {
    storage.stateDirty = 0;
    GXSetState(c.id, c.value);
    EXPECT_EQ(GXGetState(c.id), c.readBack) << "state " << c.id;
    EXPECT_EQ(storage.stateDirty, 1);
  }
  // State 13 shares its word with 14 and 3: they keep their values.
  EXPECT_EQ(GXGetState(14), 10u);
  EXPECT_EQ(GXGetState(3), 0x123456u);
  storage.stateDirty = 0;
  // Ids 10 and 18 store nothing: they read back 0 and don't mark the states dirty.
  GXSetState(10, 5);
  GXSetState(18, 5);
  EXPECT_EQ(storage.stateDirty, 0);
  EXPECT_EQ(GXGetState(10), 0u);
  EXPECT_EQ(GXGetState(18), 0u);
}

TEST_F(GXStates, StacksRestoreAndRefuseWhenFull) {
  storage.stateDirty = 0;
  GXPushState();
  GXPopState();
  EXPECT_EQ(storage.stateDirty, 0);
  GXPushState();
  // A pop marks the states dirty only when it changes something, unlike the untouched pair above.
  GXSetState(6, 2);
  storage.stateDirty = 0;
  GXPopState();
  EXPECT_EQ(GXGetState(6), 0u);
  EXPECT_EQ(storage.stateDirty, 1);

  // Only the low two bits count: 6 becomes 2.
  GXSetPipelineState(1, 6);
  EXPECT_EQ(storage.drawMode, 2u);
  GXPushPipelineState();
  GXSetPipelineState(0, 3);
  GXSetPipelineState(1, 0);
  GXPopPipelineState();
  EXPECT_EQ(storage.clipPlaneMask, 255u);
  EXPECT_EQ(storage.drawMode, 2u);

  GXDebugLineCount = 0;
  testing::internal::CaptureStderr();
  // Pushes 0 to 23 fit and the last six are refused. State 11 stands at 29 % 16 = 13 before the
  // pop and 7 after it.
  for (int i = 0; i < 30; ++i) {
    GXSetState(11, static_cast<uint32_t>(i % 16));
    GXPushState();
    GXPushPipelineState();
  }
  testing::internal::GetCapturedStderr();
  GXDebugLineCount = 0;
  EXPECT_EQ(storage.stateStackDepth, GX_STACK_DEPTH);
  EXPECT_EQ(storage.pipelineStackDepth, GX_STACK_DEPTH);
  GXPopState();
  EXPECT_EQ(GXGetState(11), 23u % 16);  // the 24th push is the last one kept
}

TEST_F(GXStates, GammaTables) {
  // Entries are 255 * (i / 255) ^ (1 / gamma), rounded down: for gamma 2, entry 64 is 127.7,
  // stored as 127. Alpha stays linear despite its 3.0.
  GXSetGamma(2.0f, 0.5f, 1.0f, 3.0f);
  EXPECT_EQ(storage.gammaRed[64], 127);
  EXPECT_EQ(storage.gammaRed[1], 15);
  EXPECT_EQ(storage.gammaGreen[128], 64);
  EXPECT_EQ(storage.gammaBlue[77], 77);
  for (const uint8_t* t : {storage.gammaRed, storage.gammaGreen}) {
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[255], 255);
  }
  EXPECT_EQ(storage.gammaAlpha[200], 200);
  // Clear passes every channel through its table.
  EXPECT_EQ(GXClear(0x80404040, 2), 3);
  // Red 0x40 becomes 0x7F, green 0x10; blue and alpha are unchanged.
  EXPECT_EQ(Recording.clearColour, 0x807F1040u);
  EXPECT_EQ(Recording.clearBuffers, 2);
}

TEST_F(GXStates, FrameBracket) {
  GXBeginFrame(0, 0, 639, 479);
  EXPECT_EQ(storage.viewWidth, 640.0f);
  EXPECT_EQ(storage.viewHeight, 480.0f);
  EXPECT_EQ(storage.viewScaleX, 639.0f);
  // The negative scale, with the offset at the bottom edge, turns y upside down for the screen.
  EXPECT_EQ(storage.viewScaleY, -479.0f);
  EXPECT_EQ(storage.viewOffsetY, 479.0f);
  GXBeginFrame(10, 20, 109, 69);
  EXPECT_EQ(storage.viewOffsetX, 10.0f);
  EXPECT_EQ(storage.viewOffsetY, 69.0f);
  EXPECT_EQ(storage.viewScaleY, -49.0f);

  Recording.Reset();
  EXPECT_EQ(GXEndFrame(), 5);
  uint32_t frames = storage.frameCounter;
  EXPECT_EQ(GXPresent(), 7);
  // The flag sends one present to EndFrontBufferDraw instead of Flip and is then cleared; both
  // kinds advance the frame counter.
  storage.frontBufferDraw = 1;
  EXPECT_EQ(GXPresent(), 9);
  EXPECT_EQ(storage.frontBufferDraw, 0);
  EXPECT_EQ(storage.frameCounter, frames + 2);
  EXPECT_EQ(Recording.calls, (std::vector<std::string>{"EndFrame", "Flip", "EndFrontBufferDraw"}));
}

}  // namespace
