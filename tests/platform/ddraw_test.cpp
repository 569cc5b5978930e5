// The display device layer: scripted drivers and devices, surfaces, the 3D device and
// presentation through SDL.
#include "platform/ddraw.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace dd;

// Installs a script for one scope. The destructor puts back the default script, not the one that
// was active before, and it also runs when an ASSERT leaves the test early.
struct ScriptGuard {
  explicit ScriptGuard(const DisplayScript& s) { DisplaySetScript(s); }
  ~ScriptGuard() { DisplaySetScript(DisplayDefaultScript()); }
};

// An open display as the graphics back-end builds it: front buffer with one back buffer,
// z-buffer, device, viewport with a background material.
struct Display {
  DrawObject* dd = nullptr;
  Engine3D* d3d = nullptr;
  Surface* front = nullptr;
  Surface* back = nullptr;
  Surface* z = nullptr;
  Device* device = nullptr;
  Viewport* viewport = nullptr;
  Material* background = nullptr;
  // Also the size of the added display mode, the z-buffer and the viewport; Clear and Quad use it
  // to cover the whole target.
  uint32_t width, height;

  // Installs its own script, so one set beforehand is lost; tests that need a special script build
  // their objects by hand. Failures are reported with EXPECT because ASSERT returns from the
  // function, which a constructor does not allow, so the steps after a failure still run.
  explicit Display(uint32_t w = 64, uint32_t h = 48, bool hardware = true, uint32_t zBits = 16)
      : width(w), height(h) {
    DisplayScript s = DisplayDefaultScript();
    // SetDisplayMode accepts listed modes only, so the requested size joins the first driver's
    // list before the driver is opened.
    s.drivers[0].modes.push_back({w, h, 16});
    DisplaySetScript(s);
    EXPECT_EQ(DisplayCreate(nullptr, &dd), kOk);
    // Exclusive access has to come before SetDisplayMode, which otherwise answers
    // kErrNoCooperativeLevel.
    EXPECT_EQ(dd->SetCooperativeLevel(nullptr, kCoopExclusive | kCoopFullScreen), kOk);
    EXPECT_EQ(dd->SetDisplayMode(w, h, 16), kOk);
    SurfaceDesc sd;
    // The flags tell which fields of the description are filled in; one back buffer is created
    // together with the primary surface as a flip chain.
    sd.flags = kSdCaps | kSdBackBufferCount;
    sd.backBufferCount = 1;
    sd.caps = kScPrimary | kScFlip | kScComplex | kSc3DDevice;
    EXPECT_EQ(dd->CreateSurface(sd, &front), kOk);
    // This hands out a reference of its own, which the destructor releases separately from front.
    EXPECT_EQ(front->GetAttachedSurface(kScBackBuffer, &back), kOk);
    SurfaceDesc zd;
    zd.flags = kSdCaps | kSdWidth | kSdHeight | kSdZBufferBitDepth;
    zd.width = w;
    zd.height = h;
    zd.zBufferBitDepth = zBits;
    zd.caps = kScZBuffer | kScVideoMemory;
    EXPECT_EQ(dd->CreateSurface(zd, &z), kOk);
    EXPECT_EQ(back->AddAttachedSurface(z), kOk);
    EXPECT_EQ(dd->Query3D(&d3d), kOk);
    EXPECT_EQ(d3d->CreateDevice(hardware, back, &device), kOk);
    EXPECT_EQ(d3d->CreateViewport(&viewport), kOk);
    EXPECT_EQ(device->AddViewport(viewport), kOk);
    ViewportDesc vd;
    vd.width = w;
    vd.height = h;
    EXPECT_EQ(viewport->SetViewport(vd), kOk);
    EXPECT_EQ(d3d->CreateMaterial(&background), kOk);
    uint32_t handle = 0;
    // The viewport refers to the material by a handle obtained for this device, not by pointer.
    // Later SetMaterial calls therefore change the clear colour without binding it again.
    EXPECT_EQ(background->GetHandle(device, &handle), kOk);
    EXPECT_EQ(viewport->SetBackground(handle), kOk);
    EXPECT_EQ(device->SetCurrentViewport(viewport), kOk);
  }
  // Releases in the exact reverse of the order of creation, then restores the default script for
  // whatever runs next.
  ~Display() {
    background->Release();
    viewport->Release();
    device->Release();
    d3d->Release();
    z->Release();
    back->Release();
    front->Release();
    dd->Release();
    DisplaySetScript(DisplayDefaultScript());
  }
  // Sets the colour through the background material, so 0x336699 becomes 0.2, 0.4, 0.6, and resets
  // the depth along with the pixels. Each call adds one to the material's setCount.
  void Clear(uint32_t rgb) {
    MaterialDesc m;
    m.diffuse = {float((rgb >> 16) & 0xFF) / 255.0f, float((rgb >> 8) & 0xFF) / 255.0f, float(rgb & 0xFF) / 255.0f, 0};
    background->SetMaterial(m);
    int32_t r[4] = {0, 0, int32_t(width), int32_t(height)};
    EXPECT_EQ(viewport->Clear(1, r, kClearTarget | kClearZBuffer), kOk);
  }
  // Reads one 16-bit pixel and widens it to 0xRRGGBB. The surface must not be locked already. The
  // pitch is in bytes, hence x * 2, and memcpy avoids an unaligned read. Colours come back rounded
  // to 5-6-5, so exact comparisons suit values such as 0xFF0000 that survive the rounding.
  uint32_t Pixel(Surface* s, int x, int y) {
    SurfaceDesc d;
    EXPECT_EQ(s->Lock(&d, kLockWait | kLockReadOnly), kOk);
    uint16_t p;
    std::memcpy(&p, d.memory + y * d.pitch + x * 2, 2);
    s->Unlock();
    return raster::UnpackColour(p, raster::PixelLayout::Rgb565) & 0xFFFFFF;
  }
  // A full-screen quad at depth z with the given colours and texture coordinates 0..1.
  void Quad(uint32_t diffuse, float z = 0.5f, uint32_t specular = 0xFF000000, float rhw = 1) {
    raster::Vertex v[4];
    float xs[4] = {0, float(width), float(width), 0}, ys[4] = {0, 0, float(height), float(height)};
    float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) {
      v[i].x = xs[i]; v[i].y = ys[i]; v[i].z = z; v[i].rhw = rhw;
      v[i].diffuse = diffuse; v[i].specular = specular; v[i].u = us[i]; v[i].v = vs[i];
    }
    // Two triangles that share the diagonal from corner 0 to corner 2.
    uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
    EXPECT_EQ(device->DrawIndexedPrimitive(kPrimTriangleList, kVertexScreen, v, 4, idx, 6, 0), kOk);
  }
};

// The two vectors run in parallel: entry i of both describes the same driver.
struct Enumerated {
  std::vector<std::string> names;
  std::vector<bool> primary;
};

// A null id marks the primary driver. Returning 1 asks for the next driver.
int CollectDriver(const Guid* id, const char* description, const char* name, void* ctx) {
  auto* e = static_cast<Enumerated*>(ctx);
  e->names.push_back(name);
  e->primary.push_back(id == nullptr);
  return 1;
}

// Enumeration must list the two working drivers and leave out the one whose probe fails. The
// second driver is then opened by its id and its modes and devices are read back, before the
// script is changed to inject failures at creation and at the 3D query.
TEST(DisplayDevice, DriversAndDevicesComeFromTheScript) {
  DisplayScript s = DisplayDefaultScript();
  DriverScript second = s.drivers[0];
  second.primary = false;
  second.id.bytes[0] = 0x42;
  second.name = "second";
  second.devices = {DisplaySoftwareDevice("Plain"), DisplaySoftwareDevice("Fast MMX")};
  DriverScript broken = second;
  broken.name = "broken";
  broken.failProbe = true;
  // The copy carries the id of the second driver, so it needs a different one to be addressed by
  // itself.
  broken.id.bytes[0] = 0x43;
  s.drivers.push_back(second);
  s.drivers.push_back(broken);
  ScriptGuard guard(s);

  Enumerated e;
  ASSERT_EQ(DisplayEnumerateDrivers(CollectDriver, &e), kOk);
  EXPECT_EQ(e.names, (std::vector<std::string>{"display", "second"}));
  EXPECT_EQ(e.primary, (std::vector<bool>{true, false}));

  DrawObject* dd = nullptr;
  ASSERT_EQ(DisplayCreate(&second.id, &dd), kOk);
  DriverCaps hw, hel;
  ASSERT_EQ(dd->GetCaps(&hw, &hel), kOk);
  EXPECT_TRUE(hw.caps & kDriverCaps3D);
  std::vector<DisplayMode> modes;
  // The callback is a plain function pointer, so the lambda captures nothing and reaches the
  // vector through the context argument.
  dd->EnumDisplayModes(
      [](const SurfaceDesc& d, void* ctx) {
        static_cast<std::vector<DisplayMode>*>(ctx)->push_back({d.width, d.height, d.format.bitCount});
        return 1;
      },
      &modes);
  ASSERT_EQ(modes.size(), 5u);
  EXPECT_EQ(modes[3].width, 1280u);
  // The display mode needs exclusive access and a listed mode.
  EXPECT_EQ(dd->SetDisplayMode(640, 480, 16), kErrNoCooperativeLevel);
  ASSERT_EQ(dd->SetCooperativeLevel(nullptr, kCoopExclusive | kCoopFullScreen), kOk);
  EXPECT_EQ(dd->SetDisplayMode(700, 500, 16), kErrInvalidMode);
  EXPECT_EQ(dd->SetDisplayMode(640, 480, 16), kOk);

  Engine3D* d3d = nullptr;
  ASSERT_EQ(dd->Query3D(&d3d), kOk);
  struct Dev {
    std::string name;
    bool rgbHardware;
  };
  std::vector<Dev> devices;
  d3d->EnumDevices(
      [](const Guid*, const char*, const char* name, const DeviceDesc& hw, const DeviceDesc& hel, void* ctx) {
        // Both devices are software ones, so RGB shows up in the hel description and not in the
        // hardware one.
        static_cast<std::vector<Dev>*>(ctx)->push_back({name, (hw.colourModel & kColourModelRgb) != 0});
        EXPECT_TRUE(hel.colourModel & kColourModelRgb);
        return 1;
      },
      &devices);
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[1].name, "Fast MMX");
  EXPECT_FALSE(devices[0].rgbHardware);
  d3d->Release();
  dd->Release();

  // Failures the script injects.
  DrawObject* none = nullptr;
  EXPECT_NE(DisplayCreate(&broken.id, &none), kOk);
  EXPECT_EQ(none, nullptr);
  // Works on a copy of s, so the earlier script stays as it was. A null id opens the first driver,
  // which now fails at creation, while the second still opens and fails at Query3D.
  DisplayScript t = s;
  t.drivers[0].failCreate = true;
  t.drivers[1].fail3D = true;
  DisplaySetScript(t);
  EXPECT_EQ(DisplayCreate(nullptr, &none), kErrInjected);
  ASSERT_EQ(DisplayCreate(&second.id, &dd), kOk);
  EXPECT_EQ(dd->Query3D(&d3d), kErrInjected);
  dd->Release();
}

// Follows one small display through its surface rules: descriptions, flipping, locking, fills,
// loss and restoring, and reference counts. The steps build on one another, since later pixel
// checks rely on what earlier flips and fills left behind.
TEST(DisplayDevice, FlipChainZBufferAndLocks) {
  Display d(30, 20);
  SurfaceDesc desc;
  ASSERT_EQ(d.back->GetSurfaceDesc(&desc), kOk);
  EXPECT_EQ(desc.width, 30u);
  EXPECT_EQ(desc.format.greenMask, 0x07E0u);
  // 30 pixels of two bytes give 60, so these rows carry no padding.
  EXPECT_EQ(desc.pitch, 60);
  EXPECT_TRUE(desc.caps & kScBackBuffer);
  EXPECT_TRUE(desc.caps & kScVideoMemory);
  ASSERT_EQ(d.z->GetSurfaceDesc(&desc), kOk);
  EXPECT_EQ(desc.zBufferBitDepth, 16u);
  // A second z-buffer cannot be attached.
  EXPECT_NE(d.back->AddAttachedSurface(d.z), kOk);

  d.Clear(0xFF0000);
  EXPECT_EQ(d.Pixel(d.back, 3, 3), 0xFF0000u);
  EXPECT_EQ(d.Pixel(d.front, 3, 3), 0u);
  // The flip exchanges the pictures while the pointers keep their roles: front now shows the red
  // that was drawn to back, and back holds the old black front.
  ASSERT_EQ(d.front->Flip(nullptr, 0), kOk);
  EXPECT_EQ(d.Pixel(d.front, 3, 3), 0xFF0000u);
  EXPECT_EQ(d.Pixel(d.back, 3, 3), 0u);

  // A locked surface refuses a second lock, blits and draws until unlocked.
  SurfaceDesc locked;
  ASSERT_EQ(d.back->Lock(&locked, kLockWait), kOk);
  EXPECT_EQ(d.back->Lock(&desc, kLockWait), kErrSurfaceBusy);
  EXPECT_EQ(d.back->Blt(nullptr, nullptr, nullptr, kBltColourFill | kBltWait, 0xFFFF), kErrSurfaceBusy);
  EXPECT_EQ(d.back->Unlock(), kOk);
  EXPECT_EQ(d.back->Unlock(), kErrNotLocked);
  // Left, top, right, bottom, with right and bottom exclusive: pixel 3,3 is filled and 4,3 is not.
  // The fill value is a raw 5-6-5 pixel, so 0x001F is full blue.
  int32_t rect[4] = {2, 2, 4, 4};
  ASSERT_EQ(d.back->Blt(rect, nullptr, nullptr, kBltColourFill | kBltWait, 0x001F), kOk);
  EXPECT_EQ(d.Pixel(d.back, 3, 3), 0x0000FFu);
  EXPECT_EQ(d.Pixel(d.back, 4, 3), 0u);
  // The right edge 31 exceeds the width of 30; the fill is refused, not clipped.
  int32_t bad[4] = {0, 0, 31, 20};
  EXPECT_EQ(d.back->Blt(bad, nullptr, nullptr, kBltColourFill, 0), kErrInvalidParams);

  // Lost surfaces answer so until restored, and come back cleared.
  d.dd->LoseSurfaces();
  EXPECT_EQ(d.front->IsLost(), kErrSurfaceLost);
  EXPECT_EQ(d.front->Flip(nullptr, 0), kErrSurfaceLost);
  EXPECT_EQ(d.back->Lock(&desc, kLockWait), kErrSurfaceLost);
  // Front, back and z-buffer are restored one by one. The front showed red before the loss, so the
  // black read afterwards shows that restoring clears it.
  for (Surface* s : {d.front, d.back, d.z}) EXPECT_EQ(s->Restore(), kOk);
  EXPECT_EQ(d.front->IsLost(), kOk);
  EXPECT_EQ(d.Pixel(d.front, 3, 3), 0u);

  // Interfaces count their own references.
  Surface* third = nullptr;
  // The new interface starts at a count of 1, so AddRef gives 2 and two releases bring it to 0.
  // The z-buffer still answers through d.z because that interface holds its own reference.
  ASSERT_EQ(d.z->QueryInterface(&third), kOk);
  EXPECT_EQ(third->AddRef(), 2u);
  EXPECT_EQ(third->Release(), 1u);
  EXPECT_EQ(third->Release(), 0u);
  EXPECT_EQ(d.z->IsLost(), kOk);
}

// Builds the display by hand, because the Display fixture would replace this script and expects
// its creation calls to succeed.
TEST(DisplayDevice, ScriptedSurfaceFailuresAndStillDrawingFlips) {
  DisplayScript s = DisplayDefaultScript();
  // The failure counts are used up by the calls they affect: one failed creation and then success,
  // two refused flips and then a real one.
  s.drivers[0].failPrimarySurfaces = 1;
  s.drivers[0].zBufferWrongMemory = true;
  s.drivers[0].stillDrawingFlips = 2;
  ScriptGuard guard(s);
  DrawObject* dd = nullptr;
  ASSERT_EQ(DisplayCreate(nullptr, &dd), kOk);
  ASSERT_EQ(dd->SetCooperativeLevel(nullptr, kCoopExclusive | kCoopFullScreen), kOk);
  ASSERT_EQ(dd->SetDisplayMode(640, 480, 16), kOk);
  SurfaceDesc sd;
  sd.flags = kSdCaps | kSdBackBufferCount;
  sd.backBufferCount = 1;
  sd.caps = kScPrimary | kScFlip | kScComplex | kSc3DDevice;
  Surface* front = nullptr;
  EXPECT_EQ(dd->CreateSurface(sd, &front), kErrInjected);
  ASSERT_EQ(dd->CreateSurface(sd, &front), kOk);
  EXPECT_EQ(front->Flip(nullptr, 0), kErrWasStillDrawing);
  EXPECT_EQ(front->Flip(nullptr, 0), kErrWasStillDrawing);
  EXPECT_EQ(front->Flip(nullptr, 0), kOk);
  SurfaceDesc zd;
  zd.flags = kSdCaps | kSdWidth | kSdHeight | kSdZBufferBitDepth;
  zd.width = 640;
  zd.height = 480;
  zd.zBufferBitDepth = 32;
  zd.caps = kScZBuffer | kScVideoMemory;
  Surface* z = nullptr;
  ASSERT_EQ(dd->CreateSurface(zd, &z), kOk);
  SurfaceDesc got;
  z->GetSurfaceDesc(&got);
  // The request was for video memory; the scripted driver creates the z-buffer anyway but in
  // system memory, which shows only in the returned caps.
  EXPECT_TRUE(got.caps & kScSystemMemory);
  EXPECT_FALSE(got.caps & kScVideoMemory);
  // The rest of the description is unchanged from the call that succeeded, so the refusal comes
  // from the depth of 8 bits.
  zd.zBufferBitDepth = 8;
  Surface* z8 = nullptr;
  EXPECT_EQ(dd->CreateSurface(zd, &z8), kErrUnsupported);
  z->Release();
  front->Release();
  dd->Release();
}

// Draws full-screen quads over one another and reads pixel 5,5 after each step. The states and the
// depth buffer carry over from quad to quad, so the order of the steps matters.
TEST(DisplayDevice, RenderStatesDriveTheRasteriser) {
  Display d;
  d.Clear(0x000000);
  EXPECT_EQ(d.Pixel(d.back, 5, 5), 0u);
  std::vector<std::pair<uint32_t, uint32_t>> log;
  d.device->SetStateLog(&log);
  ASSERT_EQ(d.device->SetRenderState(kRsZFunc, 2), kOk);  // less
  // The value read back goes into an extra entry at the end of the log, so front() is still the
  // pair that SetRenderState recorded.
  ASSERT_EQ(d.device->GetRenderState(kRsZFunc, &log.emplace_back().second), kOk);
  EXPECT_EQ(log.front(), (std::pair<uint32_t, uint32_t>{kRsZFunc, 2}));
  // Valid states run from 1 to kRsCount - 1, so these two calls test just outside both ends.
  EXPECT_EQ(d.device->SetRenderState(0, 1), kErrInvalidParams);
  EXPECT_EQ(d.device->SetRenderState(kRsCount, 1), kErrInvalidParams);
  // Detached so that the states set below are not logged; the vector is also destroyed before the
  // device, being declared after d.
  d.device->SetStateLog(nullptr);

  ASSERT_EQ(d.device->BeginScene(), kOk);
  d.Quad(0xFFFF0000, 0.5f);
  d.Quad(0xFF00FF00, 0.5f);  // equal depth fails "less"
  EXPECT_EQ(d.Pixel(d.back, 5, 5), 0xFF0000u);
  // Nearer than the stored 0.5, so it passes and leaves 0.25 in the depth buffer.
  d.Quad(0xFF00FF00, 0.25f);
  EXPECT_EQ(d.Pixel(d.back, 5, 5), 0x00FF00u);
  // Translucent blue at half alpha over green.
  d.device->SetRenderState(kRsZEnable, 0);
  d.device->SetRenderState(kRsBlendEnable, 1);
  d.device->SetRenderState(kRsSrcBlend, 5);
  d.device->SetRenderState(kRsDestBlend, 6);
  d.Quad(0x800000FF);
  uint32_t p = d.Pixel(d.back, 5, 5);
  // Alpha 0x80 is about 0.502, so green falls to 255 * 0.498 = 127 and blue rises to 128. In five
  // bits 128 is 16, which widens back to 0x84. The tolerance of 4 absorbs such rounding.
  EXPECT_NEAR(int((p >> 8) & 0xFF), 0x7F, 4);
  EXPECT_NEAR(int(p & 0xFF), 0x84, 4);
  // Table fog: exponential squared on the far plane covers everything.
  d.device->SetRenderState(kRsBlendEnable, 0);
  d.device->SetRenderState(kRsFogEnable, 1);
  d.device->SetRenderState(kRsFogColour, 0x00FFFF00);
  d.device->SetRenderState(kRsFogTableMode, 2);
  // Render states are 32-bit integers, so the density is passed as the bit pattern of the float.
  d.device->SetRenderState(kRsFogTableDensity, std::bit_cast<uint32_t>(0.1f));
  // An rhw of 1/200 means a distance of 200, so the fog factor is exp(-(0.1 * 200)^2) = exp(-400),
  // practically zero, and only the fog colour remains. With the depth 1.0 in its place the factor
  // would be about 0.99 and the quad would stay blue.
  d.Quad(0xFF0000FF, 1.0f, 0xFF000000, 1.0f / 200.0f);
  EXPECT_EQ(d.Pixel(d.back, 5, 5), 0xFFFF00u);
  ASSERT_EQ(d.device->EndScene(), kOk);
  EXPECT_EQ(d.device->EndScene(), kErrGeneric);
  // Bad primitives are refused; indices past the vertices are skipped.
  raster::Vertex v[3];
  // Index 9 lies past the three vertices. The call still succeeds, whereas an unsupported
  // primitive type or null vertices make it fail.
  uint16_t idx[3] = {0, 1, 9};
  EXPECT_EQ(d.device->DrawIndexedPrimitive(2, kVertexScreen, v, 3, idx, 3, 0), kErrUnsupported);
  EXPECT_EQ(d.device->DrawIndexedPrimitive(kPrimTriangleList, kVertexScreen, v, 3, idx, 3, 0), kOk);
  EXPECT_EQ(d.device->DrawIndexedPrimitive(kPrimTriangleList, kVertexScreen, nullptr, 3, idx, 3, 0),
            kErrInvalidParams);
}

// A device renders only what its capabilities announce.
TEST(DisplayDevice, MissingCapabilitiesAreNotRendered) {
  // One capability to remove, and the pixel expected with it and without it. The function pointer
  // edits the device script before the display is created.
  struct Case {
    const char* what;
    void (*reduce)(DeviceScript&);
    uint32_t expectFull, expectReduced;
  };
  // Each entry clears a single capability bit, so a changed picture can be traced to that bit. Red
  // is the plain result without the effect.
  const Case cases[] = {
      {"table fog", [](DeviceScript& s) { s.desc.triCaps.rasterCaps &= ~kRasterFogTable; }, 0x00FF00, 0xFF0000},
      {"specular", [](DeviceScript& s) { s.desc.triCaps.shadeCaps &= ~kShadeSpecularGouraud; }, 0x00FF00, 0xFF0000},
      {"blending", [](DeviceScript& s) { s.desc.triCaps.srcBlendCaps &= ~kBlendCapsSrcAlpha; }, 0x00FF00, 0xFF0000},
  };
  for (const Case& k : cases) {
    for (bool reduced : {false, true}) {
      DisplayScript script = DisplayDefaultScript();
      // Changes the first device of the first driver. This has to happen before DisplaySetScript
      // and DisplayCreate, which is why the display is rebuilt in each pass.
      if (reduced) k.reduce(script.drivers[0].devices[0]);
      DisplaySetScript(script);
      DrawObject* dd = nullptr;
      ASSERT_EQ(DisplayCreate(nullptr, &dd), kOk);
      dd->SetCooperativeLevel(nullptr, kCoopExclusive | kCoopFullScreen);
      dd->SetDisplayMode(640, 480, 16);
      SurfaceDesc sd;
      sd.flags = kSdCaps | kSdBackBufferCount;
      sd.backBufferCount = 1;
      sd.caps = kScPrimary | kScFlip | kScComplex | kSc3DDevice;
      Surface *front = nullptr, *back = nullptr;
      ASSERT_EQ(dd->CreateSurface(sd, &front), kOk);
      front->GetAttachedSurface(kScBackBuffer, &back);
      Engine3D* d3d = nullptr;
      dd->Query3D(&d3d);
      Device* dev = nullptr;
      ASSERT_EQ(d3d->CreateDevice(true, back, &dev), kOk);
      // A right triangle with corners 0,0 and 640,0 and 0,480. It relies on the coordinates not
      // set here being zero, and it covers pixel 10,10, which is read below.
      raster::Vertex v[3];
      v[1].x = 640;
      v[2].y = 480;
      for (auto& q : v) { q.diffuse = 0xFFFF0000; q.specular = 0xFF000000; q.rhw = 1.0f / 200; q.z = 1; }
      std::string what = k.what;
      // Fog with density 0.1 at distance 200 hides the triangle completely, as exp(-400) is
      // practically zero, so the pixel is pure green, or red if fog is not rendered.
      if (what == "table fog") {
        dev->SetRenderState(kRsFogEnable, 1);
        dev->SetRenderState(kRsFogColour, 0x00FF00);
        dev->SetRenderState(kRsFogTableMode, 2);
        dev->SetRenderState(kRsFogTableDensity, std::bit_cast<uint32_t>(0.1f));
      } else if (what == "specular") {
        dev->SetRenderState(kRsSpecularEnable, 1);
        for (auto& q : v) { q.diffuse = 0xFF000000; q.specular = 0xFF00FF00; }
        v[0].diffuse = v[1].diffuse = v[2].diffuse = 0xFFFF0000;
        dev->SetRenderState(kRsTextureMapBlend, 2);
        // Red diffuse plus green specular gives yellow; without specular, red.
      } else {
        // Green first, then red at alpha 0 blended: with blending the green stays.
        for (auto& q : v) q.diffuse = 0xFF00FF00;
        uint16_t i0[3] = {0, 1, 2};
        dev->DrawIndexedPrimitive(kPrimTriangleList, kVertexScreen, v, 3, i0, 3, 0);
        // At alpha 0 the blend gives 0 * red + 1 * green, so green stays. Without the source-alpha
        // capability the red is written as it is.
        for (auto& q : v) q.diffuse = 0x00FF0000;
        dev->SetRenderState(kRsBlendEnable, 1);
        dev->SetRenderState(kRsSrcBlend, 5);
        dev->SetRenderState(kRsDestBlend, 6);
      }
      uint16_t idx[3] = {0, 1, 2};
      ASSERT_EQ(dev->DrawIndexedPrimitive(kPrimTriangleList, kVertexScreen, v, 3, idx, 3, 0), kOk);
      SurfaceDesc ld;
      back->Lock(&ld, kLockWait);
      uint16_t px;
      std::memcpy(&px, ld.memory + 10 * ld.pitch + 10 * 2, 2);
      back->Unlock();
      uint32_t got = raster::UnpackColour(px, raster::PixelLayout::Rgb565) & 0xFFFFFF;
      uint32_t expect = reduced ? k.expectReduced : k.expectFull;
      // Full specular adds green to the red diffuse, which gives yellow; this replaces the value
      // in the table for that one case.
      if (what == "specular" && !reduced) expect = 0xFFFF00;
      EXPECT_EQ(got, expect) << k.what << (reduced ? " reduced" : " full");
      dev->Release();
      d3d->Release();
      back->Release();
      front->Release();
      dd->Release();
    }
  }
  DisplaySetScript(DisplayDefaultScript());
}

// One display serves several texture checks in turn: mip selection, palettes with a colour key,
// 4-bit copies and the video memory budget. Texture states set for one check stay in force until
// the next sets them anew.
TEST(DisplayDevice, TexturesWithMipChainsPalettesAndColourKeys) {
  Display d(16, 16);
  // A mipmapped 8x8 5-6-5 texture in system memory: three... four levels down to 1x1.
  SurfaceDesc td;
  td.flags = kSdCaps | kSdWidth | kSdHeight | kSdPixelFormat | kSdMipMapCount;
  td.width = td.height = 8;
  // 8, 4, 2 and 1 pixels wide make four levels.
  td.mipMapCount = 4;
  td.format = DisplayTextureFormats()[1];
  td.caps = kScTexture | kScSystemMemory | kScMipMap | kScComplex;
  Surface* tex = nullptr;
  ASSERT_EQ(d.dd->CreateSurface(td, &tex), kOk);
  Surface* level = tex;
  // The walk releases each level after fetching the next. The extra reference keeps that from
  // using up the one tex holds, which is needed for the handle later.
  level->AddRef();
  uint32_t widths[4] = {};
  for (int i = 0; i < 4; ++i) {
    SurfaceDesc ld;
    ASSERT_EQ(level->Lock(&ld, kLockWait), kOk);
    widths[i] = ld.width;
    // Different colours let a drawn pixel reveal which level was sampled.
    uint16_t colour = i == 0 ? 0xF800 : 0x001F;  // red top level, blue below
    for (uint32_t y = 0; y < ld.height; ++y)
      for (uint32_t x = 0; x < ld.width; ++x) std::memcpy(ld.memory + y * ld.pitch + x * 2, &colour, 2);
    level->Unlock();
    Surface* next = nullptr;
    // The last level has no successor, so next stays null and the walk ends with level null and
    // nothing left to release.
    Result r = level->GetAttachedSurface(kScTexture | kScMipMap, &next);
    level->Release();
    level = next;
    if (i < 3) ASSERT_EQ(r, kOk);
    else EXPECT_EQ(r, kErrNotFound);
  }
  EXPECT_EQ(widths[3], 1u);
  uint32_t handle = 0;
  ASSERT_EQ(tex->GetTextureHandle(d.device, &handle), kOk);
  EXPECT_NE(handle, 0u);
  d.device->SetRenderState(kRsTextureHandle, handle);
  d.device->SetRenderState(kRsTextureMapBlend, 2);
  d.Clear(0);
  d.Quad(0xFFFFFFFF);  // 16 pixels over 8 texels: magnified, top level
  EXPECT_EQ(d.Pixel(d.back, 7, 7), 0xFF0000u);
  d.device->SetRenderState(kRsTextureMin, 3);  // nearest mip level
  raster::Vertex v[3];
  // Coordinates up to 4 repeat the 8 texels 4 times, 32 texels over 16 pixels. That ratio of 2
  // selects level 1, so the pixel is blue rather than the red of the top level.
  v[1].x = 16; v[2].y = 16;
  v[1].u = 4; v[2].v = 4;  // 4 repeats over 16 pixels: 2 texels a pixel, level 1
  uint16_t idx[3] = {0, 1, 2};
  d.device->DrawIndexedPrimitive(kPrimTriangleList, kVertexScreen, v, 3, idx, 3, 0);
  EXPECT_EQ(d.Pixel(d.back, 2, 2), 0x0000FFu);
  tex->Release();

  // A palettised texture with a colour key on index 1.
  SurfaceDesc pd;
  pd.flags = kSdCaps | kSdWidth | kSdHeight | kSdPixelFormat;
  pd.width = pd.height = 2;
  pd.format = DisplayTextureFormats()[5];
  pd.caps = kScTexture | kScSystemMemory;
  Surface* pal = nullptr;
  ASSERT_EQ(d.dd->CreateSurface(pd, &pal), kOk);
  PaletteEntry entries[256] = {};
  entries[0] = {0, 255, 0, 0};
  entries[1] = {255, 0, 255, 0};
  Palette* palette = nullptr;
  ASSERT_EQ(d.dd->CreatePalette(kPalette8Bit | kPaletteAllow256 | kPaletteInitialise, entries, &palette), kOk);
  ASSERT_EQ(pal->SetPalette(palette), kOk);
  // The surface keeps the palette in use, as GetPalette below still returns it, so this reference
  // can go.
  palette->Release();
  SurfaceDesc ld;
  ASSERT_EQ(pal->Lock(&ld, 0), kOk);
  // A checkerboard of indices 0 and 1. The second row starts at the pitch, which may exceed the
  // width of 2.
  ld.memory[0] = 0; ld.memory[1] = 1; ld.memory[ld.pitch] = 1; ld.memory[ld.pitch + 1] = 0;
  pal->Unlock();
  // Both ends of the key are 1, so it matches that single index. It is compared with the stored
  // index, not with the palette colour.
  ColourKey key{1, 1};
  ASSERT_EQ(pal->SetColourKey(kColourKeySrcBlt, &key), kOk);
  ASSERT_EQ(pal->GetTextureHandle(d.device, &handle), kOk);
  d.device->SetRenderState(kRsTextureHandle, handle);
  d.device->SetRenderState(kRsTextureMin, 1);
  d.device->SetRenderState(kRsColourKeyEnable, 1);
  d.Clear(0x0000FF);
  d.Quad(0xFFFFFFFF);
  // The 16 pixels cover 2 texels, 8 pixels each: pixel 2 falls on index 0 and shows green, pixel
  // 12 falls on index 1 and is left out.
  EXPECT_EQ(d.Pixel(d.back, 2, 2), 0x00FF00u);
  EXPECT_EQ(d.Pixel(d.back, 12, 2), 0x0000FFu);  // keyed: background stays
  // The palette entries change the picture without touching the pixels.
  Palette* got = nullptr;
  ASSERT_EQ(pal->GetPalette(&got), kOk);
  entries[0] = {255, 255, 255, 0};
  // Replaces one entry from index 0 on. The next quad uses the same texture handle, so the white
  // must come from the palette as it is at drawing time.
  got->SetEntries(0, 1, entries);
  got->Release();
  d.Quad(0xFFFFFFFF);
  EXPECT_EQ(d.Pixel(d.back, 2, 2), 0xFFFFFFu);
  pal->Release();

  // 4-bit surfaces copy whole bytes; a colour fill of them is refused.
  SurfaceDesc fd = pd;
  fd.width = fd.height = 3;
  fd.format = DisplayTextureFormats()[6];
  Surface *four = nullptr, *copy = nullptr;
  ASSERT_EQ(d.dd->CreateSurface(fd, &four), kOk);
  fd.caps = kScTexture | kScVideoMemory;
  ASSERT_EQ(d.dd->CreateSurface(fd, &copy), kOk);
  ASSERT_EQ(four->Lock(&ld, 0), kOk);
  // Three 4-bit pixels need 12 bits and so two bytes; the row is padded to 4.
  EXPECT_EQ(ld.pitch, 4);
  ld.memory[0] = 0x12; ld.memory[1] = 0x30; ld.memory[2 * ld.pitch + 1] = 0xF0;
  four->Unlock();
  ASSERT_EQ(copy->Blt(nullptr, four, nullptr, 0, 0), kOk);
  ASSERT_EQ(copy->Lock(&ld, 0), kOk);
  EXPECT_EQ(ld.memory[0], 0x12);
  EXPECT_EQ(ld.memory[1], 0x30);
  EXPECT_EQ(ld.memory[2 * ld.pitch + 1], 0xF0);
  copy->Unlock();
  // The rectangle starts at pixel 1, in the middle of a byte, so a copy by whole bytes cannot
  // serve it.
  int32_t odd[4] = {1, 0, 3, 1};
  EXPECT_EQ(copy->Blt(odd, four, odd, 0, 0), kErrUnsupported);
  EXPECT_EQ(copy->Blt(nullptr, nullptr, nullptr, kBltColourFill, 0), kErrUnsupported);
  four->Release();
  copy->Release();

  // Video memory for textures runs out.
  DisplayScript s = DisplayGetScript();
  // A 16 by 16 texture at two bytes a pixel takes 512 bytes. One fits in 800, two would need 1024,
  // and releasing the first makes room again. The script is set before DisplayCreate so that the
  // new object gets this limit.
  s.drivers[0].textureMemory = 800;
  DisplaySetScript(s);
  DrawObject* small = nullptr;
  ASSERT_EQ(DisplayCreate(nullptr, &small), kOk);
  SurfaceDesc vd = pd;
  vd.format = DisplayTextureFormats()[1];
  vd.width = vd.height = 16;
  vd.caps = kScTexture | kScVideoMemory;
  Surface *a = nullptr, *b = nullptr;
  ASSERT_EQ(small->CreateSurface(vd, &a), kOk);
  EXPECT_EQ(small->CreateSurface(vd, &b), kErrOutOfVideoMemory);
  a->Release();
  ASSERT_EQ(small->CreateSurface(vd, &b), kOk);  // freed memory is reused
  b->Release();
  small->Release();
}

TEST(DisplayDevice, ViewportClearUsesTheBackgroundMaterial) {
  Display d(20, 10);
  d.Clear(0x336699);
  uint32_t p = d.Pixel(d.back, 0, 0);
  // This colour has no exact 5-6-5 form, so the expected value goes through the same packing and
  // unpacking.
  EXPECT_EQ(p, raster::UnpackColour(raster::PackColour(0x336699, raster::PixelLayout::Rgb565),
                                    raster::PixelLayout::Rgb565) & 0xFFFFFF);
  // A partial clear of colour only keeps the rest and the depth.
  MaterialDesc m;
  m.diffuse = {1, 1, 1, 0};
  d.background->SetMaterial(m);
  // One SetMaterial came from d.Clear and one from the line above. The handle was not bound again,
  // so the next clear must pick up the new white by itself.
  EXPECT_EQ(d.background->setCount(), 2);
  // Right and bottom are exclusive: pixel 4,4 turns white and 5,5 keeps the earlier colour.
  int32_t r[4] = {0, 0, 5, 5};
  ASSERT_EQ(d.viewport->Clear(1, r, kClearTarget), kOk);
  EXPECT_EQ(d.Pixel(d.back, 4, 4), 0xFFFFFFu);
  EXPECT_EQ(d.Pixel(d.back, 5, 5), p);
  EXPECT_EQ(d.viewport->Clear(1, nullptr, kClearTarget), kErrInvalidParams);
  // No material was given this handle, so it is refused.
  EXPECT_EQ(d.viewport->SetBackground(12345), kErrInvalidParams);
}

// Any render-state values and any vertices: the device draws or refuses, never misbehaves.
TEST(DisplayDevice, ArbitraryStatesAndVerticesAreSafe) {
  Display d(48, 32, true, 32);
  SurfaceDesc td;
  td.flags = kSdCaps | kSdWidth | kSdHeight | kSdPixelFormat | kSdMipMapCount;
  td.width = td.height = 8;
  td.mipMapCount = 4;
  td.format = DisplayTextureFormats()[2];
  td.caps = kScTexture | kScSystemMemory | kScMipMap | kScComplex;
  Surface* tex = nullptr;
  ASSERT_EQ(d.dd->CreateSurface(td, &tex), kOk);
  ColourKey key{0x7C1F, 0x7C1F};
  tex->SetColourKey(kColourKeySrcBlt, &key);
  uint32_t handle = 0;
  tex->GetTextureHandle(d.device, &handle);
  // A fixed seed repeats the same sequence on the next run, so a failing round can be reproduced.
  // The shift drops the low bits, which have short periods in this kind of generator, and leaves
  // values of 24 bits.
  uint32_t x = 12345;
  auto next = [&x] {
    x = x * 1103515245u + 12345u;
    return x >> 8;
  };
  // Holds zero, negative, huge, tiny, NaN and infinite values, and 47.9 just inside the right edge
  // of the 48-pixel target. The % 10 below must follow the number of entries.
  const float extremes[] = {0.0f, -1.0f, 1e30f, -1e30f, NAN, INFINITY, 0.5f, 47.9f, 1e-30f, 3.0f};
  for (int round = 0; round < 300; ++round) {
    for (int k = 0; k < 4; ++k) {
      // Gives 1 to kRsCount - 1, the valid states. Settings pile up over the rounds, so later
      // draws run under combinations of many earlier changes.
      uint32_t state = 1 + next() % (kRsCount - 1);
      // Three quarters of the values lie between 0 and 11, where small enumerated settings are
      // likely to take effect; the rest can be any 24-bit number.
      uint32_t value = next() % 4 == 0 ? next() : next() % 12;
      // Half the time the real texture is chosen, so sampling is exercised; otherwise a number
      // that may not be a handle is tried.
      if (state == kRsTextureHandle) value = next() % 2 ? handle : value;
      d.device->SetRenderState(state, value);
    }
    raster::Vertex v[3];
    for (auto& q : v) {
      bool wild = next() % 5 == 0;
      // Ordinary x runs from -8 to 55 on a target 48 wide, and y from -8 to 39 on 32 rows, so
      // triangles also cross the edges.
      q.x = wild ? extremes[next() % 10] : float(next() % 64) - 8;
      q.y = wild ? extremes[next() % 10] : float(next() % 48) - 8;
      q.z = next() % 7 == 0 ? extremes[next() % 10] : float(next() % 100) / 100.0f;
      q.rhw = next() % 7 == 0 ? extremes[next() % 10] : 0.01f + float(next() % 100) / 100.0f;
      q.u = next() % 7 == 0 ? extremes[next() % 10] : float(next() % 300) / 100.0f;
      q.v = next() % 7 == 0 ? extremes[next() % 10] : float(next() % 300) / 100.0f;
      // next() yields 24 bits, so a second draw shifted by 24 supplies the alpha byte.
      q.diffuse = next() | (next() << 24);
      q.specular = next() | (next() << 24);
    }
    uint16_t idx[3] = {0, 1, 2};
    // The result is not checked, because drawing and refusing are both acceptable; what counts is
    // that the call returns.
    d.device->DrawIndexedPrimitive(kPrimTriangleList, kVertexScreen, v, 3, idx, 3, 0);
  }
  tex->Release();
}

// The front buffer fills a window of its size; in a wider window it is scaled keeping its
// aspect between black bars.
TEST(DisplayDevice, FlipPresentsTheFrontBufferInAWindow) {
  ASSERT_TRUE(WindowRegisterClass("DDrawPresent", WindowDefaultProc));
  // Reads a window pixel as 0xRRGGBB whatever format SDL chose for the window. If there is no
  // surface it returns 0xDEAD, which equals none of the colours expected below.
  auto pixelAt = [](SDL_Window* window, int x, int y) {
    SDL_Surface* shown = SDL_GetWindowSurface(window);
    if (!shown) return 0xDEADu;
    SDL_LockSurface(shown);
    Uint8 r, g, b;
    // Zeroed first because the copy fills only BytesPerPixel bytes, which can be fewer than four.
    Uint32 pixel = 0;
    std::memcpy(&pixel, static_cast<uint8_t*>(shown->pixels) + y * shown->pitch + x * shown->format->BytesPerPixel,
                shown->format->BytesPerPixel);
    SDL_GetRGB(pixel, shown->format, &r, &g, &b);
    SDL_UnlockSurface(shown);
    return (unsigned(r) << 16) | (unsigned(g) << 8) | b;
  };
  for (int width : {32, 64}) {
    WindowHandle window = WindowCreate("DDrawPresent", "present", 0, 0, width, 24, 0);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    {
      // The inner scope releases the display before the window is destroyed.
      Display d(32, 24);
      d.Clear(0xFF0000);
      // Drawing went to the back buffer, so it has to be flipped before the front buffer is
      // presented.
      ASSERT_EQ(d.front->Flip(nullptr, 0), kOk);
      ASSERT_TRUE(PresentToWindow(window, d.front));
      SDL_Window* native = WindowNativeHandle(window);
      // A 64-wide window leaves the scale at 1, since its height is still 24, so the picture sits
      // between bars of (64 - 32) / 2 = 16 pixels and x becomes 21. At width 32 there is no
      // offset.
      EXPECT_EQ(pixelAt(native, 5 + (width - 32) / 2, 5), 0xFF0000u) << width;
      EXPECT_EQ(pixelAt(native, width / 2, 23), 0xFF0000u) << width;
      if (width > 32) {
        // In the 64-wide window the bars cover columns 0 to 15 and 48 to 63, so 5 and 59 must be
        // black.
        EXPECT_EQ(pixelAt(native, 5, 5), 0u);
        EXPECT_EQ(pixelAt(native, width - 5, 20), 0u);
      }
      EXPECT_FALSE(PresentToWindow(nullptr, d.front));
    }
    WindowDestroy(window);
  }
  // The class goes last, after both windows made from it are destroyed.
  WindowUnregisterClass("DDrawPresent");
}

}  // namespace
