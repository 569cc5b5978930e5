/*
 * Checks how a graphics context is created, made current and destroyed, and how debug output and
 * display mode requests behave around it. Contexts are built on a recording backend, which notes
 * each start, its flags and later calls, so the tests can compare what was asked of the device.
 * GXCurrentContext, the debug line counter and the mode hooks are global and outlive a test, so
 * the tests reset or restore what they depend on. Contexts that were created are destroyed again
 * before their storage is reused.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gx/gx.h"
#include "gx/modereq.h"
#include "recording_backend.h"

namespace {

// Two contexts, so that one can stay alive while another is created, refused or destroyed.
GXC storage;
GXC other;

// Points all three backend numbers at the recorder before creating, so api 0 to 2 all start there
// and api 3 has no backend to start.
int CreateOnRecording(GXC* c, int api, uint32_t flags) {
  GXBackendStarts[0] = RecordingStart;
  GXBackendStarts[1] = RecordingStart;
  GXBackendStarts[2] = RecordingStart;
  return GXCreateContext(c, TestAllocate, TestFree, TestReadFile, TestFreeFile, TestSpare, nullptr, api, flags, 640,
                         480, 16, 0);
}

TEST(GXContext, CreationSetsDefaultsAndResetsTheFrame) {
  Recording.Reset();
  ASSERT_EQ(CreateOnRecording(&storage, 0, 10), 1);
  EXPECT_EQ(GXCurrentContext, &storage);
  EXPECT_EQ(storage.displayWidth, 640);
  EXPECT_EQ(storage.displayHeight, 480);
  EXPECT_EQ(storage.displayDepth, 16);
  EXPECT_EQ(storage.textureUnits, 1);
  EXPECT_FLOAT_EQ(storage.textOffsetX, 0.5f);
  EXPECT_FLOAT_EQ(storage.textOffsetY, 0.0f);
  EXPECT_EQ(storage.colourKey, 0x00FF00FFu);
  EXPECT_EQ(storage.host.allocate, TestAllocate);
  EXPECT_EQ(storage.host.spare, TestSpare);
  EXPECT_EQ(storage.clipPlaneMask, 255u);
  EXPECT_EQ(storage.drawMode, 1u);
  EXPECT_EQ(storage.matrixInverse, GXMatInverseAffine);
  EXPECT_EQ(Recording.Count("SetDefaults"), 1);
  ASSERT_FALSE(Recording.applyForce.empty());
  EXPECT_EQ(Recording.applyForce.front(), 1);  // the full reset forces every state out

  const uint32_t expected[18] = {3, 3, 1, 0xFFFFFF, 1, 4, 0, 1, 2, 2, 0, 0, 0, 10, 10, 1, 0, 0};
  for (int id = 0; id < 18; ++id) EXPECT_EQ(GXGetState(id), expected[id]) << "state " << id;

  // Gamma 1.7 without device flag 16; the alpha table is the identity.
  EXPECT_EQ(storage.gammaRed[128], 170);
  // The table brightens the middle: 255 * (128 / 255) ^ (1 / 1.7) is about 170.
  EXPECT_EQ(storage.gammaGreen[128], 170);
  EXPECT_EQ(storage.gammaBlue[128], 170);
  EXPECT_EQ(storage.gammaAlpha[128], 128);
  // The shared quad index table.
  const uint16_t quad1[6] = {4, 5, 6, 4, 7, 5};
  // Each quad takes four vertices and six indices in the pattern 0, 1, 2, 0, 3, 1. Quad 1 adds 4
  // to each; the fifth index of quad 63 is 63 * 4 + 3 = 255.
  EXPECT_EQ(std::memcmp(&GXQuadIndices[6], quad1, sizeof(quad1)), 0);
  EXPECT_EQ(GXQuadIndices[63 * 6 + 4], 255);
  EXPECT_EQ(GXDestroyContext(&storage), 1);

  // With flag 16 set, the gamma table must leave every value unchanged.
  ASSERT_EQ(CreateOnRecording(&storage, 0, 16 | 2), 1);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(storage.gammaRed[i], i);
  GXDestroyContext(&storage);
}

TEST(GXContext, Direct3DStartFallsBackThroughTheDeviceFlags) {
  // results are the backend's answers in order, and tried lists the flags of each attempt. A
  // failed 18 is retried as 10 and then 9; a start with 10 has only 9 left, and 1 has no fallback.
  // The first success ends the search.
  struct Case {
    uint32_t flags;
    std::vector<int> results;
    std::vector<uint32_t> tried;
    int created;
  };
  const Case cases[] = {
      {18, {0, 0, 1}, {18, 10, 9}, 1},
      {18, {0, 1}, {18, 10}, 1},
      {18, {0, 0, 0}, {18, 10, 9}, 0},
      {1, {0}, {1}, 0},
      {10, {0, 1}, {10, 9}, 1},
  };
  for (const Case& c : cases) {
    Recording.Reset();
    Recording.startResults = c.results;
    int ok = CreateOnRecording(&storage, 0, c.flags);
    EXPECT_EQ(ok, c.created) << "flags " << c.flags;
    EXPECT_EQ(Recording.startFlags, c.tried) << "flags " << c.flags;
    if (ok) GXDestroyContext(&storage);
  }
}

TEST(GXContext, UnknownApiFailsAndKeepsThePreviousContext) {
  Recording.Reset();
  ASSERT_EQ(CreateOnRecording(&other, 2, 0), 1);
  GXDebugLineCount = 0;
  testing::internal::CaptureStderr();
  EXPECT_EQ(CreateOnRecording(&storage, 3, 0), 0);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("GX: Unable to initialize...\r\n"), std::string::npos);
  // A refused creation must leave the earlier context current and usable.
  EXPECT_EQ(GXCurrentContext, &other);
  EXPECT_TRUE(Recording.startFlags.size() == 1);  // only the api-2 context started
  GXDestroyContext(&other);
}

TEST(GXContext, DestroyingAContextThatIsNotCurrent) {
  Recording.Reset();
  ASSERT_EQ(CreateOnRecording(&other, 1, 0), 1);
  ASSERT_EQ(CreateOnRecording(&storage, 1, 0), 1);
  ASSERT_EQ(GXCurrentContext, &storage);
  EXPECT_EQ(GXDestroyContext(&other), 1);
  EXPECT_EQ(Recording.shutdownContext, &other);
  // Destroying either context clears the current pointer, even though storage was current and
  // still exists. Code that goes on using the survivor has to make it current again.
  EXPECT_EQ(GXCurrentContext, nullptr);
  GXDestroyContext(&storage);
}

TEST(GXContext, DefaultSlotsAreAllInstalled) {
  GXC* c = &storage;
  // Zeroing first makes a slot that the installer forgets show up as null.
  std::memset(static_cast<void*>(c), 0, sizeof(GXC));
  GXInstallDefaultSlots(c);
  const void* slots[] = {
      (void*)c->ApplyStates,   (void*)c->TextureFormatOfKind, (void*)c->Flip,          (void*)c->CloseDisplay,
      (void*)c->ReopenDisplay, (void*)c->Clear,               (void*)c->BeginFrame,    (void*)c->EndFrame,
      (void*)c->SetDefaults,   (void*)c->EndFrontBufferDraw,  (void*)c->SetFog,        (void*)c->SetTexture,
      (void*)c->LockTexture,   (void*)c->UnLockTexture,       (void*)c->FreeTexture,   (void*)c->CreateTextureFromBMP,
      (void*)c->UpdateTexturePalette, (void*)c->SetTextureColourKey, (void*)c->LoadVideoTexture,
      (void*)c->EvictTexture,  (void*)c->DeleteTexture,       (void*)c->DrawTriangles, (void*)c->DrawPoints,
      (void*)c->DrawLines,     (void*)c->Shutdown,            (void*)c->LockFB,        (void*)c->UnlockFB,
      (void*)c->WriteFB,       (void*)c->ReadFB};
  // Ties the list to the slot count, so adding a slot without listing it here stops the build.
  static_assert(sizeof(slots) / sizeof(slots[0]) == GX_SLOT_COUNT);
  for (const void* s : slots) EXPECT_NE(s, nullptr);
  // The default slots can be called with no device behind them and answer with null or 0.
  EXPECT_EQ(c->CreateTextureFromBMP("x", nullptr, 6, 0, 2, nullptr, 0, nullptr, 0), nullptr);
  EXPECT_EQ(c->Flip(), 0);
}

TEST(GXDebugPrint, FormatsLinesAndStopsAfterAHundred) {
  GXDebugLineCount = 0;
  testing::internal::CaptureStderr();
  GXDebugPrint("value %d", 42);
  std::string first = testing::internal::GetCapturedStderr();
  EXPECT_EQ(first, "GX: value 42\r\n");

  testing::internal::CaptureStderr();
  GXDebugPrint("%s", std::string(400, 'x').c_str());
  std::string cut = testing::internal::GetCapturedStderr();
  EXPECT_EQ(cut.size(), 255u);  // fits the 256-byte line buffer with its terminator
  EXPECT_EQ(cut.substr(cut.size() - 2), "\r\n");

  testing::internal::CaptureStderr();
  for (int i = 2; i < 110; ++i) GXDebugPrint("line %d", i);
  std::string rest = testing::internal::GetCapturedStderr();
  EXPECT_NE(rest.find("GX: line 99\r\n"), std::string::npos);
  EXPECT_EQ(rest.find("GX: line 100\r\n"), std::string::npos);
  GXDebugLineCount = 0;
}

struct ModeCall {
  int width, height, depth;
};
std::vector<ModeCall> modeCalls;
std::vector<int> glideRefresh;
int glideOpensToFail = 0;

// Notes the requested mode and accepts widths up to 1024, which gives the tests both outcomes.
int RecordModeSwitch(void*, int w, int h, int d) {
  modeCalls.push_back({w, h, d});
  return w <= 1024;
}
// Packs size code and refresh into one number: code 8 with refresh 1 is 81. The counter drops on
// every call, so a value of 2 refuses two opens and accepts the third.
int RecordGlideOpen(WindowHandle, int code, int refresh, int, int, int, int) {
  glideRefresh.push_back(code * 10 + refresh);
  return glideOpensToFail-- <= 0;
}

TEST(GXModeRequest, WindowThreadServesDisplayAndGlideRequests) {
  auto* savedSwitch = GXDisplayModeSwitch;
  auto* savedGlide = GXGlideOpenWindow;
  GXDisplayModeSwitch = RecordModeSwitch;
  GXGlideOpenWindow = RecordGlideOpen;

  GXModeRequest r{};
  r.kind = 0, r.width = 800, r.height = 600, r.depth = 16;
  GXWindowThreadModeRequest(&r);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.result, 1);
  ASSERT_EQ(modeCalls.size(), 1u);
  EXPECT_EQ(modeCalls[0].depth, 16);

  r = GXModeRequest{};
  r.kind = 2, r.width = 1600, r.height = 1200, r.depth = 16;
  GXWindowThreadModeRequest(&r);
  // The refused width still ends with status 2, so only result tells the caller that the switch
  // failed.
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.result, 0);

  // Glide: an unknown size never reaches the library.
  r = GXModeRequest{};
  r.kind = 1, r.width = 1280, r.height = 1024;
  GXWindowThreadModeRequest(&r);
  EXPECT_EQ(r.result, 0);
  EXPECT_TRUE(glideRefresh.empty());

  // 800 x 600 is code 8; 70 Hz twice, then 60 Hz.
  glideOpensToFail = 2;
  r = GXModeRequest{};
  // result starts at 7 to show that the request overwrites it.
  r.kind = 1, r.width = 800, r.height = 600, r.result = 7;
  GXWindowThreadModeRequest(&r);
  EXPECT_EQ(glideRefresh, (std::vector<int>{81, 81, 80}));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.result, 1);

  glideRefresh.clear();
  // Three failures use up both tries at 70 Hz and the one at 60 Hz. Unlike a refused display
  // switch, this leaves status at 0.
  glideOpensToFail = 3;
  r = GXModeRequest{};
  r.kind = 1, r.width = 1024, r.height = 768;
  GXWindowThreadModeRequest(&r);
  EXPECT_EQ(glideRefresh, (std::vector<int>{121, 121, 120}));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.result, 0);

  r = GXModeRequest{};
  // A kind that is not handled must turn the preset 1 into 0, so stale success is not reported.
  r.kind = 5, r.result = 1;
  GXWindowThreadModeRequest(&r);
  EXPECT_EQ(r.result, 0);

  // The hooks are global, so the saved ones go back for whatever runs next in this process.
  GXDisplayModeSwitch = savedSwitch;
  GXGlideOpenWindow = savedGlide;
}

}  // namespace
