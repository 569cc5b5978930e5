/*
 * Checks vertex lighting by comparing computed colours with sums worked out by hand. Most tests
 * fill light slots through GXSetLight, send one vertex through GXLightVertexList and read the
 * float colour record it leaves; others cover the slot and material stacks, pre-lit vertex copies
 * and the packing of float colours into 32 bits. The GX calls take no context argument and act on
 * the open one, so the fixture has to open it before a test sets any light, and the tests look
 * into the shared storage for the effects.
 */
#include <gtest/gtest.h>

#include "gx/gx.h"
#include "recording_backend.h"

namespace {

GXC storage;
constexpr float kPi = 3.14159265358979f;

// Matrix mode 0 is selected up front, so a rotation made by a test turns the model and not the
// view.
class GXLighting : public testing::Test {
 protected:
  void SetUp() override {
    OpenRecordingContext(&storage, 640, 480);
    GXMatrixMode(0);
  }
  void TearDown() override { CloseRecordingContext(&storage); }

  // Lights one vertex and answers its float colours.
  GXFloatColour Light(float px, float py, float pz, float nx, float ny, float nz) {
    // The order is position, 1, normal, one unused value here, then u and v.
    GXVertex v{px, py, pz, 1, nx, ny, nz, 0, 0, 0};
    GXScreenVertex s[1];
    const uint16_t list[1] = {0};
    uint32_t flags = 0;
    GXLightVertexList(&flags, s, list, 1, &v);
    EXPECT_EQ(flags & GX_PRIM_LIT, GX_PRIM_LIT);
    // At this stage colour0 refers to a float record and is not yet a packed colour; the record is
    // returned by value.
    return *GXFloatColourRecord(s[0].colour0);
  }
};

// Position, direction and attenuation start at zero and are left to the caller. Intensity 1 keeps
// the given colours unscaled.
GXLight MakeLight(int kind, const float ambient[4], const float diffuse[4], const float specular[4]) {
  GXLight l{};
  l.kind = kind;
  for (int i = 0; i < 4; ++i) {
    l.ambient[i] = ambient[i];
    l.diffuse[i] = diffuse[i];
    l.specular[i] = specular[i];
  }
  l.intensity = 1.0f;
  return l;
}

// Compares red, green and blue only; tests that care about alpha check it separately.
void ExpectColour(const float* got, float r, float g, float b, float tol = 1e-5f) {
  EXPECT_NEAR(got[0], r, tol);
  EXPECT_NEAR(got[1], g, tol);
  EXPECT_NEAR(got[2], b, tol);
}

const float kNone[4] = {0, 0, 0, 0};

TEST_F(GXLighting, DefaultsAndAmbient) {
  GXFloatColour c = Light(0, 0, 5, 0, 0, -1);
  ExpectColour(c.diffuse, 1, 1, 1);
  EXPECT_EQ(c.diffuse[3], 1.0f);
  ExpectColour(c.specular, 0, 0, 0);

  const float sky[4] = {0.2f, 0.4f, 0.6f, 0};
  GXLight ambient = MakeLight(0, sky, kNone, kNone);
  GXSetLight(0, &ambient);
  // The ambient light replaced the one in slot 0 that gave full white above.
  c = Light(0, 0, 5, 0, 0, -1);
  ExpectColour(c.diffuse, 0.2f, 0.4f, 0.6f);

  // Emissive and diffuse alpha of the material are the starting point.
  GXMaterial m = GXDefaultMaterial;
  m.emissive[0] = 0.1f, m.emissive[1] = 0.2f, m.emissive[2] = 0.3f;
  m.diffuse[3] = 0.5f;
  m.ambient[1] = 0.5f;
  ASSERT_EQ(GXPushMaterial(&m), 1);
  c = Light(0, 0, 5, 0, 0, -1);
  // Emissive plus light times material ambient: 0.1 + 0.2, 0.2 + 0.4 * 0.5 and 0.3 + 0.6.
  ExpectColour(c.diffuse, 0.3f, 0.4f, 0.9f);
  EXPECT_EQ(c.diffuse[3], 0.5f);
  EXPECT_EQ(GXPopMaterial(), 1);
  EXPECT_EQ(storage.currentMaterial, &storage.materialStack[0]);
}

TEST_F(GXLighting, DirectionalLight) {
  const float a[4] = {0.1f, 0.1f, 0.1f, 0}, d[4] = {0.5f, 0.6f, 0.7f, 0}, s[4] = {0.3f, 0.2f, 0.1f, 0};
  // Slot 0 starts with a light that gives white, which would swamp the sums below, so a black one
  // takes its place.
  GXLight off = MakeLight(0, kNone, kNone, kNone);
  GXSetLight(0, &off);
  GXLight sun = MakeLight(1, a, d, s);
  sun.direction[2] = 1;  // travels away from the eye, towards +z
  // The answer is the number of active slots, counted up to the highest one in use: slot 1 gives
  // 2.
  EXPECT_EQ(GXSetLight(1, &sun), 2);

  // Facing the light and the eye at distance 1: full diffuse and the whole specular product.
  GXFloatColour c = Light(0, 0, 1, 0, 0, -1);
  // Ambient plus diffuse, for red 0.1 + 0.5.
  ExpectColour(c.diffuse, 0.6f, 0.7f, 0.8f);
  ExpectColour(c.specular, 0.3f, 0.2f, 0.1f);
  // Lit from behind: the ambient product alone.
  c = Light(0, 0, 1, 0, 0, 1);
  ExpectColour(c.diffuse, 0.1f, 0.1f, 0.1f);
  ExpectColour(c.specular, 0, 0, 0);

  // The light is taken into the model's space: a normal along object X, turned onto world Y.
  GXRotateZ(kPi / 2);
  // After the quarter turn the object's X normal points along world +Y, so light travelling along
  // -Y meets it head on. The changed direction takes effect only through another GXSetLight.
  sun.direction[0] = 0, sun.direction[1] = -1, sun.direction[2] = 0;
  GXSetLight(1, &sun);
  c = Light(0, 0, 5, 1, 0, 0);
  ExpectColour(c.diffuse, 0.6f, 0.7f, 0.8f, 1e-3f);
}

TEST_F(GXLighting, PointAndAlphaLights) {
  const float a[4] = {0.1f, 0.2f, 0.3f, 0.1f}, d[4] = {0.4f, 0.4f, 0.4f, 0.5f}, s[4] = {0.2f, 0.2f, 0.2f, 0.2f};
  GXLight off = MakeLight(0, kNone, kNone, kNone);
  GXSetLight(0, &off);
  struct Case {
    float attenuation[3];
    float strength;
  };
  // The strength is one over the attenuation sum at distance 2: a squared term of 1 gives 1 / (2 *
  // 2) = 0.25, a constant of 2 gives 0.5.
  const Case cases[] = {{{1, 0, 0}, 1.0f}, {{0, 0, 1}, 0.25f}, {{2, 0, 0}, 0.5f}};
  for (const Case& k : cases) {
    GXLight lamp = MakeLight(2, a, d, s);  // at the eye, 2 units from the vertex
    for (int i = 0; i < 3; ++i) lamp.attenuation[i] = k.attenuation[i];
    GXSetLight(3, &lamp);
    GXFloatColour c = Light(0, 0, 2, 0, 0, -1);
    ExpectColour(c.diffuse, k.strength * 0.5f, k.strength * 0.6f, k.strength * 0.7f);
    ExpectColour(c.specular, k.strength * 0.2f, k.strength * 0.2f, k.strength * 0.2f);
    // With the normal turned away only the ambient part is left, and attenuation scales that too.
    c = Light(0, 0, 2, 0, 0, 1);
    ExpectColour(c.diffuse, k.strength * 0.1f, k.strength * 0.2f, k.strength * 0.3f);
  }

  // An alpha light changes only the diffuse alpha: ambient + diffuse + specular alpha products.
  GXLight glow = MakeLight(3, a, d, s);
  glow.attenuation[0] = 1;
  GXSetLight(3, &glow);
  GXFloatColour c = Light(0, 0, 2, 0, 0, -1);
  ExpectColour(c.diffuse, 0, 0, 0);
  // The sum is 0.8: the alpha of 1 that a vertex has without such a light is not added on top.
  EXPECT_NEAR(c.diffuse[3], 0.1f + 0.5f + 0.2f, 1e-5f);
  c = Light(0, 0, 2, 0, 0, 1);
  EXPECT_NEAR(c.diffuse[3], 0.1f, 1e-6f);
}

TEST_F(GXLighting, LightSlotsAndSaveStack) {
  GXLight dark = GXDefaultLight;
  dark.intensity = 0;
  // Slot 0 stays enabled even at intensity 0, whereas the same light in slot 5 further down
  // switches that slot off.
  EXPECT_EQ(GXSetLight(0, &dark), 1);
  EXPECT_EQ(storage.lights[0].enabled, 1);
  const float white[4] = {1, 1, 1, 1};
  GXLight half = MakeLight(2, white, white, white);
  half.intensity = 0.5f;
  EXPECT_EQ(GXSetLight(5, &half), 6);
  // Intensity is multiplied into the stored colour, 1 * 0.5, but not into its alpha.
  EXPECT_EQ(storage.lights[5].light.diffuse[0], 0.5f);
  EXPECT_EQ(storage.lights[5].light.diffuse[3], 1.0f);
  EXPECT_EQ(storage.lights[5].light.position[3], 1.0f);

  ASSERT_EQ(GXSaveLight(5), 1);
  GXSetLight(5, &dark);
  // With slot 5 dark the highest slot in use is 0, so the count falls from 6 to 1; restoring
  // brings back both the light and the count.
  EXPECT_EQ(storage.activeLights, 1);
  ASSERT_EQ(GXRestoreLight(5), 1);
  EXPECT_EQ(storage.activeLights, 6);
  EXPECT_EQ(storage.lights[5].light.diffuse[0], 0.5f);

  GXDebugLineCount = 0;
  testing::internal::CaptureStderr();
  int saved = 0, pushed = 0;
  // The 30 rounds must not be fewer than GX_STACK_DEPTH, or the stacks would not fill up.
  for (int i = 0; i < 30; ++i) {
    saved += GXSaveLight(1);
    pushed += GXPushMaterial(&GXDefaultMaterial);
  }
  testing::internal::GetCapturedStderr();
  GXDebugLineCount = 0;
  EXPECT_EQ(saved, GX_STACK_DEPTH);
  // One fewer than the saves, because the bottom entry of the material stack is taken from the
  // start.
  EXPECT_EQ(pushed, GX_STACK_DEPTH - 1);
  EXPECT_EQ(storage.currentMaterial, &storage.materialStack[GX_STACK_DEPTH - 1]);
}

TEST_F(GXLighting, LightVerticesWritesPreLitCopies) {
  const float sky[4] = {0.2f, 0.4f, 0.6f, 0};
  GXLight ambient = MakeLight(0, sky, kNone, kNone);
  GXSetLight(0, &ambient);
  GXVertex in[3] = {{1, 2, 3, 1, 0, 0, 1, 0, 0.25f, 0.5f}, {4, 5, 6, 1, 0, 0, 1, 0, 0, 0}, {7, 8, 9, 1, 0, 0, 1, 0, 1, 1}};
  GXLitVertex out[3] = {};
  out[1].diffuse = 0x12345678;
  // Index 2 appears twice and 1 not at all, which covers a repeated vertex and one that must be
  // left alone.
  const uint16_t idx[3] = {2, 0, 2};
  GXLightVertices(out, in, 3, idx, 3);
  EXPECT_EQ(out[0].x, 1.0f);
  EXPECT_EQ(out[0].u, 0.25f);
  // 0.2 * 255 = 51 = 0x33, 0.4 * 255 = 102 = 0x66 and 0.6 * 255 = 153 = 0x99.
  EXPECT_EQ(out[0].diffuse, 0xFF336699u);  // 0.2, 0.4, 0.6 of full, alpha from the material
  EXPECT_EQ(out[0].specular, 0u);
  EXPECT_EQ(out[2].diffuse, 0xFF336699u);
  EXPECT_EQ(out[1].diffuse, 0x12345678u);  // not referenced: untouched
}

TEST_F(GXLighting, PackingClampsRoundsAndCorrects) {
  GXSetGamma(2.0f, 1.0f, 1.0f, 1.0f);
  GXScreenVertex s[1];
  uint32_t flags = 0;
  GXResetFloatColours();
  // Unpacking makes colour0 and colour1 refer to a float record, which the test then edits before
  // packing it again.
  GXUnpackColours(&s[0].colour0, &s[0].colour1, 0x80402010, 0x01020304);
  GXFloatColour* c = GXFloatColourRecord(s[0].colour0);
  EXPECT_FLOAT_EQ(c->diffuse[0], 0x40 / 255.0f);
  EXPECT_FLOAT_EQ(c->diffuse[3], 0x80 / 255.0f);
  c->diffuse[0] = 1.7f;  // above full
  c->diffuse[1] = -0.2f;
  // Gamma 2 takes the square root: sqrt(64 / 255) * 255 is about 127.7 and comes out as 127, or
  // 0x7F.
  c->diffuse[2] = 64 / 255.0f;
  const uint16_t list[1] = {0};
  GXPackColours(&flags, s, list, 1);
  EXPECT_EQ(flags & (GX_PRIM_PACKED | GX_PRIM_COLOURS_FINAL), GX_PRIM_PACKED | GX_PRIM_COLOURS_FINAL);
  // Red, green and blue all go through the red table (gamma 2 here); alpha does not.
  EXPECT_EQ(s[0].colour0, 0x80FF007Fu);
  // The second colour takes the same path: 2 becomes 22 (0x16), 3 becomes 27 (0x1B) and 4 becomes
  // 31 (0x1F), while alpha 1 stays.
  EXPECT_EQ(s[0].colour1, 0x01161B1Fu);
}

}  // namespace
