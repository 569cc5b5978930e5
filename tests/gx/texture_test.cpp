// Texture records, formats per kind, loading from BMP files, the texture stack, the residency
// cache and texel access, on the in-memory back-end.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "texsupport.h"

namespace {

using datakit::Bmp8;
using texsupport::AddFile;
using texsupport::DeviceOf;
using texsupport::Dev;
using texsupport::Join;

class Texture : public texsupport::TexContext {};

// Returns everything written to stderr while the callback runs. Calls must not be nested, because
// googletest allows one stderr capture at a time.
std::string Captured(const std::function<void()>& run) {
  GXDebugLineCount = 0;
  testing::internal::CaptureStderr();
  run();
  return testing::internal::GetCapturedStderr();
}

// The search resumes one character after each match, so overlapping matches count: "aa" occurs
// twice in "aaa".
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Code of the format a kind maps to, or -1.
int ChosenCode(int kind) {
  int index = GXCurrentContext->kindToFormat[kind];
  return index < 0 ? -1 : GXCurrentContext->formats[index].code;
}

TEST_F(Texture, FormatChoicePerKindFollowsThePreferenceOrders) {
  // Each pair holds a requested kind and the code of the device format expected to serve it: {17,
  // 18} means that kind 17 ends up on format 18.
  struct Case {
    std::vector<int> device;
    std::vector<std::pair<int, int>> kindToCode;
  } cases[] = {
      {{18, 6, 37, 68, 71},
       {{17, 18}, {18, 18}, {3, 18}, {5, 6}, {6, 6}, {7, 6}, {67, 71}, {68, 68}, {37, 37}, {71, 71}, {73, 68}}},
      // No palettised format: kind 18 takes the first of 37, 5, 6, 7, 8; kinds with no listed
      // code fall back to entry 0.
      {{6, 37}, {{18, 37}, {17, 6}, {3, 6}, {5, 6}, {67, 37}, {68, 37}, {71, 37}, {73, 37}}},
      {{5, 7, 6}, {{18, 5}, {6, 6}, {7, 7}, {37, 5}, {71, 5}}},
      {{71, 17}, {{17, 17}, {18, 71}, {3, 71}, {7, 71}, {68, 71}}},
  };
  for (const Case& c : cases) {
    // The format list is read when the context is made, so each case needs a fresh device and a
    // new context. The loop therefore runs the fixture's set-up and tear-down itself.
    SetUp();
    Dev().formatCodes = c.device;
    Create();
    for (auto [kind, code] : c.kindToCode) EXPECT_EQ(ChosenCode(kind), code) << "kind " << kind;
    // These kinds get -1 whatever the device offers, unlike the kinds above, which fall back to
    // entry 0 when nothing on their list is present.
    for (int kind : {0, 4, 8, 19, 36, 72, 74, 255}) EXPECT_EQ(C().kindToFormat[kind], -1) << kind;
    TearDown();
  }
  // Duplicate codes: the first entry carrying the code wins.
  SetUp();
  Dev().formatCodes = {5, 68, 5, 68};
  Create();
  // Code 68 sits at entries 1 and 3, so an index of 3 would mean that a later duplicate had
  // replaced the first.
  EXPECT_EQ(C().kindToFormat[68], 1);
  EXPECT_EQ(C().kindToFormat[5], 0);
}

TEST_F(Texture, RecordsBoundNameClampSizeAndCarryTheKey) {
  Create();
  const char* longName = "a_tile_texture_name_of_31_chars";
  ASSERT_EQ(std::strlen(longName), 31u);
  // Bit 0x200 of the flags asks for mipmaps. Size code 9 is side 1 << 8 = 256, and a full chain
  // down to one texel has 9 levels.
  GXTexture* t = GXCreateTextureRecord(longName, GX_FMT_ARGB1555, 0x203, 9);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(std::string(t->name), std::string(longName, 23));
  EXPECT_EQ(t->serial, 1u);
  EXPECT_EQ(t->width, 256);
  EXPECT_EQ(t->mipmapped, 1);
  EXPECT_EQ(t->levelCount, 9);
  EXPECT_EQ(t->textureUnit, 0);
  // Magenta in 1-5-5-5 is 31 << 10 | 31 = 0x7C1F, with the alpha bit clear. The low and high ends
  // of the key are equal, so one colour matches.
  EXPECT_EQ(t->format.colourKeyLow, 0x7C1Fu);
  EXPECT_EQ(t->format.colourKeyHigh, 0x7C1Fu);
  EXPECT_EQ(t->format.hasAlpha, 1);
  EXPECT_EQ(t->format.colourKeyFlag, 1);

  // The state caps the size code, so the 9 requested below becomes 7, which is side 64. It affects
  // records made from here on; t keeps its size.
  GXSetState(GX_RS_MAX_TEXTURE_SIZE, 7);
  GXTexture* p = GXCreateTextureRecord("pal", GX_FMT_PAL8, 3, 9);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->serial, 2u);
  EXPECT_EQ(p->sizeCode, 7);
  EXPECT_EQ(p->width, 64);
  EXPECT_EQ(p->levelCount, 1);
  EXPECT_EQ(p->format.colourKeyLow, 0x00FF00FFu);
  EXPECT_EQ(GXTextureBytes(p, 7, 0), 64u * 64u);
  // Code 3 is side 4, and with the smaller levels counted it takes 16 + 4 + 1 = 21 bytes at one
  // byte per texel.
  EXPECT_EQ(GXTextureBytes(p, 3, 1), 16u + 4u + 1u);
  // Code 2 is side 2: four 16-bit texels take 8 bytes, and the single texel below them takes 2.
  EXPECT_EQ(GXTextureBytes(t, 2, 1), 8u + 2u);
  EXPECT_EQ(GXCreateTextureRecord("none", 4, 3, 5), nullptr);
  // Records made directly belong to the test, which has to release them through the host's own
  // free function.
  C().host.free(t);
  C().host.free(p);

  // Size codes.
  const int widths[][2] = {{1, 1}, {2, 2}, {64, 7}, {512, 10}, {1024, 1}, {3, 1}, {0, 1}};
  // Sizes that are not a power of two, and 1024 as well, give code 1 rather than an error. The two
  // conversions are therefore not inverses at the top: code 11 gives 1024, but 1024 gives code 1.
  for (auto [w, code] : widths) EXPECT_EQ(GXTextureSizeCode(w), code) << w;
  EXPECT_EQ(GXTextureSizeOfCode(0), 0);
  EXPECT_EQ(GXTextureSizeOfCode(11), 1024);
  EXPECT_EQ(GXCheckLevelCode(10), 10);
  EXPECT_EQ(GXCheckLevelCode(11), -1);
  EXPECT_EQ(GXCheckLevelCode(-1), -1);
}

TEST_F(Texture, UnitChoiceOnTwoUnitDevices) {
  Create();
  C().textureUnits = 2;
  // With two units, bit 0x1000 selects unit 0 and bit 0x2000 unit 1. Unit 0 wins when both are
  // set, and neither gives -1.
  const std::pair<uint32_t, int> cases[] = {{0x1003, 0}, {0x2003, 1}, {0x3003, 0}, {0x3, -1}};
  for (auto [flags, unit] : cases) {
    GXTexture* t = GXCreateTextureRecord("unit", GX_FMT_RGB565, flags, 3);
    EXPECT_EQ(t->textureUnit, unit) << flags;
    C().host.free(t);
  }
}

TEST_F(Texture, LoadsOncePerNameAndFallsBackToTheNullTexture) {
  Dev().formatCodes = {GX_FMT_PAL8};
  AddFile("checker.bmp", datakit::MakeTexture(16, false, 0x00FF0000, 0x0000FF00));
  Create();
  GXTexture* a = GXLoadTexture("checker", GX_FMT_PAL8, 3);
  GXTexture* b = GXLoadTexture("checker", GX_FMT_PAL8, 3);
  EXPECT_EQ(a, b);
  EXPECT_EQ(GXFindTexture("checker"), a);
  EXPECT_EQ(Dev().fileReads["checker.bmp"], 1);
  // The loader also asks for the name with an "a" added, which is the alpha map. There is none
  // here, but ReadFile counts the attempt, and the load goes on without it.
  EXPECT_EQ(Dev().fileReads["checkera.bmp"], 1);
  ASSERT_NE(DeviceOf(a), nullptr);
  EXPECT_EQ(DeviceOf(a)->palette[1], 0x00FF0000u);
  EXPECT_EQ(DeviceOf(a)->colourKey, 0x00FF00FFu);
  // Level content: palettised to palettised copies the indices.
  const texsupport::Level& top = DeviceOf(a)->levels.at(5);
  EXPECT_EQ(top.bytes[0], 1);
  EXPECT_EQ(top.bytes[2], 2);

  std::string log = Captured([&] {
    for (int i = 0; i < 2; ++i) {
      GXTexture* t = GXPushTextureByName("missing", GX_FMT_PAL8, 3);
      EXPECT_EQ(t, &C().nullTexture);
      EXPECT_EQ(GXCurrentTexture(), &C().nullTexture);
      GXPopTexture();
    }
  });
  // Said once, though every request looks again (a frame's draw asks for it each time).
  EXPECT_EQ(Count(log, "Texture load failed on 'missing'."), 1);
  // The second request goes back to the file, so a failure is not cached even though its message
  // is held back.
  EXPECT_EQ(Dev().fileReads["missing.bmp"], 2);
  EXPECT_EQ(GXFindTexture("missing"), nullptr);
  // Another missing name is still said.
  log = Captured([&] { GXLoadTexture("absent", GX_FMT_PAL8, 3); });
  EXPECT_EQ(Count(log, "Texture load failed on 'absent'."), 1);
  // A kind the device cannot serve gives the null texture without a message.
  log = Captured([&] { EXPECT_EQ(GXLoadTexture("checker2", 4, 3), &C().nullTexture); });
  EXPECT_EQ(log, "");
}

TEST_F(Texture, LongTileNamesAreKeptToTheRecordsLength) {
  Dev().formatCodes = {GX_FMT_PAL8};
  const std::string name = "a_tile_texture_name_of_31_chars";
  AddFile(name + ".bmp", datakit::MakeTexture(8, false, 0x00FF0000, 0x0000FF00));
  Create();
  GXTexture* t = GXLoadTexture(name.c_str(), GX_FMT_PAL8, 3);
  ASSERT_NE(t, &C().nullTexture);
  EXPECT_EQ(std::string(t->name), name.substr(0, 23));
  // The record keeps 23 of the 31 characters. The lookup has to cut the requested name to the same
  // length, or this call would miss the record and load a second copy.
  EXPECT_EQ(GXLoadTexture(name.c_str(), GX_FMT_PAL8, 3), t);
  EXPECT_EQ(GXFindTexture(name.substr(0, 23).c_str()), t);
  // The file is still asked for under the full name; only the record's name is shortened.
  EXPECT_EQ(Dev().fileReads[name + ".bmp"], 1);
  EXPECT_EQ(C().textureList->count, 1u);
}

TEST_F(Texture, LevelsComeFromTheMipRowAndStayInsideThePicture) {
  Dev().formatCodes = {GX_FMT_PAL8};
  AddFile("mips.bmp", datakit::MakeTexture(256, true, 0x00FF0000, 0x0000FF00));
  AddFile("flat.bmp", datakit::MakeTexture(256, false, 0x00FF0000, 0x0000FF00));
  AddFile("odd.bmp", datakit::MakeBmp8(12, 12, {0x00FFFFFF, 0x00FF0000}, 1));
  Create();
  // With the top level capped at side 64, the loader has to take even that level from the mip row
  // of the 256-wide picture.
  GXSetState(GX_RS_MAX_TEXTURE_SIZE, 7);
  // Mip row levels: side s filled with index 2 + log2(256 / s).
  for (uint32_t flags : {0x203u, 0x3u}) {
    GXTexture* t = GXTextureLoadBMP("mips", GX_FMT_PAL8, flags);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->sizeCode, 7);
    auto& levels = DeviceOf(t)->levels;
    // Code 7 with mipmaps means levels 7 down to 1, which is seven; without them only the top
    // level exists.
    ASSERT_EQ(levels.size(), flags & 0x200 ? 7u : 1u);
    for (auto& [code, level] : levels) {
      int steps = 0;
      while ((256 >> steps) != GXTextureSizeOfCode(code)) ++steps;
      // Code 7 is side 64, and 256 >> 2 = 64 gives index 2 + 2 = 4; code 1 needs eight steps and
      // gives 10. Checking the first and last byte shows that the copy covers the level from its
      // start to its end.
      EXPECT_EQ(level.bytes.front(), 2 + steps) << "code " << code;
      EXPECT_EQ(level.bytes.back(), 2 + steps) << "code " << code;
    }
    // GXTextureLoadBMP hands the record to the caller. The device storage must go first, because
    // it is found through the record.
    C().DeleteTexture(t);
    C().host.free(t);
  }
  // A picture without the mip row: the smaller levels are not read from beyond it.
  std::string log = Captured([&] {
    GXTexture* t = GXLoadTexture("flat", GX_FMT_PAL8, 0x203);
    auto& levels = DeviceOf(t)->levels;
    // The cap still holds, so every level, the top one included, would come from the absent mip
    // row. All of them keep the zeros they were created with.
    for (auto& [code, level] : levels) EXPECT_EQ(level.bytes.front(), 0) << code;
  });
  EXPECT_NE(log.find("too small"), std::string::npos);
  // A width that is not a power of two gives a one-texel texture and writes no level.
  GXTexture* odd = GXLoadTexture("odd", GX_FMT_PAL8, 3);
  EXPECT_EQ(odd->sizeCode, 1);
  EXPECT_EQ(DeviceOf(odd)->levels.at(1).bytes[0], 0);
}

// Gives each texel of a 16 by 16 picture its own alpha, so a wrong column or row shows up in the
// value: (2, 5) gives 2 * 16 + 5 = 37, or 0x25.
uint8_t AlphaRamp(const Bmp8&, int x, int y) { return static_cast<uint8_t>(x * 16 + y); }

TEST_F(Texture, AlphaMapsAndConversionIntoDeviceFormats) {
  Dev().formatCodes = {GX_FMT_ARGB1555, GX_FMT_ARGB8888, GX_FMT_ARGB4444, GX_FMT_RGB888, GX_FMT_PAL8};
  // Index 0 is magenta, the key colour, and index 1 is white, which fills the picture.
  Bmp8 colour = datakit::MakeBmp8(16, 16, {0x00FF00FF, 0x00FFFFFF, 0x00000000}, 1);
  for (int x = 0; x < 16; ++x) colour.At(x, 3) = 0;  // one magenta row
  AddFile("plain.bmp", colour);
  AddFile("ramp.bmp", colour);
  AddFile("rampa.bmp", datakit::MakeAlphaMap(colour, AlphaRamp));
  Create();
  // Reads one texel of the top level as a little-endian number. Rows are stepped by the pitch,
  // which is in bytes, and columns by the bytes per pixel.
  auto texel = [](GXTexture* t, int x, int y) {
    const texsupport::Level& l = DeviceOf(t)->levels.at(t->sizeCode);
    const uint8_t* p = &l.bytes[static_cast<size_t>(y) * l.pitch + static_cast<size_t>(x) * t->format.bytesPerPixel];
    uint32_t v = 0;
    for (int k = 0; k < t->format.bytesPerPixel; ++k) v |= static_cast<uint32_t>(p[k]) << (8 * k);
    return v;
  };
  // No alpha file, 1-5-5-5: alpha bit everywhere but on magenta texels.
  GXTexture* plain = GXLoadTexture("plain", GX_FMT_ARGB1555, 3);
  // White is 0x7FFF, and the alpha bit 0x8000 makes it 0xFFFF. The magenta texel on the next line
  // keeps the bit clear and so equals the key.
  EXPECT_EQ(texel(plain, 0, 0), 0xFFFFu);
  EXPECT_EQ(texel(plain, 5, 3), 0x7C1Fu);
  // Alpha file, 8-8-8-8: the grey level is the alpha.
  GXTexture* ramp = GXLoadTexture("ramp", GX_FMT_ARGB8888, 3);
  EXPECT_EQ(texel(ramp, 2, 5), 0x25FFFFFFu);
  EXPECT_EQ(texel(ramp, 15, 15), 0xFFFFFFFFu);
  // 4-4-4-4 with one-bit alpha: alpha below 128 becomes the key word.
  C().oneBitTextureAlpha = 1;
  GXTexture* ramp16 = GXTextureLoadBMP("ramp", GX_FMT_ARGB4444, 3);
  // Alpha at (7, 15) is 7 * 16 + 15 = 127, just under the limit, and at (8, 0) it is 128, the
  // first value that keeps its colour. The top nibble of 128 is the 8 in 0x8FFF.
  EXPECT_EQ(texel(ramp16, 7, 15), 0x0F0Fu);  // alpha 127
  EXPECT_EQ(texel(ramp16, 8, 0), 0x8FFFu);   // alpha 128
  C().oneBitTextureAlpha = 0;
  // 24-bit device format: alpha unsupported, one message per row, level left as created.
  std::string log = Captured([&] {
    GXTexture* t = GXTextureLoadBMP("ramp", GX_FMT_RGB888, 3);
    EXPECT_EQ(texel(t, 4, 4), 0u);
    C().DeleteTexture(t);
    C().host.free(t);
  });
  // The picture has 16 rows, hence 16 messages.
  EXPECT_EQ(Count(log, "Alpha channel not supported for 24bit textures!"), 16);
  // Palettised device format: texels of alpha below 128 take the magenta index.
  GXTexture* pal = GXTextureLoadBMP("ramp", GX_FMT_PAL8, 3);
  // Index 0 is the magenta entry, so the same 127 and 128 boundary decides between key and white
  // here.
  EXPECT_EQ(texel(pal, 7, 15), 0u);
  EXPECT_EQ(texel(pal, 8, 0), 1u);
  C().DeleteTexture(ramp16);
  C().host.free(ramp16);
  C().DeleteTexture(pal);
  C().host.free(pal);
}

TEST_F(Texture, AlphaFileMustMatchAndIsReadAsGrey) {
  Dev().formatCodes = {GX_FMT_ARGB8888};
  Bmp8 colour = datakit::MakeBmp8(8, 8, {0x00FFFFFF}, 0);
  // Only entry 7 is used by the alpha picture's texels; the others stay black, so reading the
  // wrong entry would give 0.
  std::vector<uint32_t> greys(8, 0);
  greys[7] = 0x001E3C5A;  // red 30, green 60, blue 90
  Bmp8 alpha = datakit::MakeBmp8(8, 8, greys, 7);
  Bmp8 wrongSize = datakit::MakeBmp8(8, 16, greys, 7);
  Bmp8 topDown = alpha;
  // Only the row order differs from the good alpha map, and that alone must be enough to refuse
  // it.
  topDown.bottomUp = false;
  AddFile("grey.bmp", colour);
  AddFile("greya.bmp", alpha);
  AddFile("size.bmp", colour);
  AddFile("sizea.bmp", wrongSize);
  AddFile("order.bmp", colour);
  AddFile("ordera.bmp", topDown);
  Create();
  GXTexture* t = GXLoadTexture("grey", GX_FMT_ARGB8888, 3);
  // Side 8 is code 4, and byte 3 of a little-endian 8-8-8-8 texel is its alpha. The value 60 is
  // the mean of 30, 60 and 90 and also the green channel; red or blue alone would give another
  // number.
  EXPECT_EQ(DeviceOf(t)->levels.at(4).bytes[3], 60);
  for (const char* name : {"size", "order"}) {
    std::string log = Captured([&] { EXPECT_EQ(GXLoadTexture(name, GX_FMT_ARGB8888, 3), &C().nullTexture); });
    EXPECT_NE(log.find("Palettized BMP file width, height not same as alpha BMP file."), std::string::npos) << name;
  }
}

TEST_F(Texture, StackCountsUsesAndResetsToTheNullTexture) {
  Create();
  GXTexture* a = GXCreateTextureRecord("a", GX_FMT_RGB565, 3, 3);
  GXTexture* b = GXCreateTextureRecord("b", GX_FMT_RGB565, 3, 3);
  // The stack is never empty: the null texture is its bottom entry, so the current texture is
  // valid before anything is pushed.
  EXPECT_EQ(C().textureStackDepth, 1);
  EXPECT_EQ(GXCurrentTexture(), &C().nullTexture);
  GXPushTexture(a);
  GXPushTexture(b);
  GXPushTexture(a);
  // Uses are counted per stack entry, and a is on the stack twice.
  EXPECT_EQ(a->useCount, 2);
  EXPECT_EQ(GXCurrentTexture(), a);
  // Replacing swaps the top entry without changing the depth, so only one of the two uses of a is
  // given back. Null stands for the null texture.
  GXReplaceTexture(nullptr);
  EXPECT_EQ(a->useCount, 1);
  EXPECT_EQ(GXCurrentTexture(), &C().nullTexture);
  GXPopTexture();
  EXPECT_EQ(GXCurrentTexture(), b);
  // One a and one b are still on the stack; the reset has to give back both uses as well as
  // shorten the stack.
  GXFrameReset(&C(), 0);
  EXPECT_EQ(C().textureStackDepth, 1);
  EXPECT_EQ(C().textureStack[0], &C().nullTexture);
  EXPECT_EQ(a->useCount, 0);
  EXPECT_EQ(b->useCount, 0);
  C().host.free(a);
  C().host.free(b);
}

TEST_F(Texture, ListKeepsNamesInOrderAndFreesEverything) {
  Dev().formatCodes = {GX_FMT_PAL8};
  const char* names[] = {"delta", "alpha", "Zulu", "charlie", "bravo", "echo"};
  for (const char* n : names) AddFile(std::string(n) + ".bmp", datakit::MakeTexture(4, false, 0x00FF0000, 0x0000FF00));
  Create();
  for (const char* n : names) GXLoadTexture(n, GX_FMT_PAL8, 3);
  std::string order;
  // The next[0] links visit every node in name order. The order is by character code, so the
  // capital in "Zulu" comes before all lower-case names.
  for (GXTextureListNode* node = GXTextureListFirst(C().textureList); node; node = node->next[0])
    order += std::string(node->texture->name) + " ";
  EXPECT_EQ(order, "Zulu alpha bravo charlie delta echo ");
  EXPECT_EQ(C().textureList->count, 6u);
  GXTexture* alpha = GXFindTexture("alpha");
  // Inserting a name that is already listed returns the node in place and leaves the count alone.
  EXPECT_EQ(GXTextureListInsert(C().textureList, alpha)->texture, alpha);
  EXPECT_EQ(C().textureList->count, 6u);
  Bind(alpha);
  GXPushTexture(alpha);
  // At this point alpha is resident and also on the stack, so deleting must evict it and reset the
  // stack, or both would keep pointers to freed records.
  GXTextureDeleteAll();
  EXPECT_EQ(C().textureList->count, 0u);
  EXPECT_EQ(C().residentList->count, 0u);
  EXPECT_EQ(C().residentBytes, 0u);
  EXPECT_EQ(GXCurrentTexture(), &C().nullTexture);
  EXPECT_EQ(Dev().log.back(), "evict alpha");
}

// ---- residency cache -------------------------------------------------------------------

class Cache : public texsupport::TexContext {
 protected:
  // The pictures carry a mip row, but flags 3 ask for no mipmaps, so each texture costs side *
  // side bytes: 256 for side 16 and 1024 for side 32.
  GXTexture* Load(const char* name, int side) {
    AddFileOnce(name, side);
    return GXLoadTexture(name, GX_FMT_PAL8, 3);
  }
  void AddFileOnce(const char* name, int side) {
    AddFile(std::string(name) + ".bmp", datakit::MakeTexture(side, true, 0x00FF0000, 0x0000FF00));
  }
  // Needs both the flag and the list entry, so the check fails if the two ever disagree.
  bool Resident(GXTexture* t) { return t->resident && GXTextureListFind(C().residentList, t->name); }
};

TEST_F(Cache, BindsOnceUnlessForced) {
  Dev().formatCodes = {GX_FMT_PAL8};
  Create();
  GXTexture* a = Load("a", 16);
  Bind(a);
  Bind(a);
  Bind(a, 1);
  // The first bind loads and sets, and the second does nothing because the texture is already
  // bound. The forced one sets again without loading, since the texture is still resident.
  EXPECT_EQ(Join(Dev().log), "load a 5 5|set a|set a");
  EXPECT_EQ(C().residentBytes, 256u);
  EXPECT_TRUE(Resident(a));
}

TEST_F(Cache, EvictsTheColdestTextureFirstAndRetries) {
  Dev().formatCodes = {GX_FMT_PAL8};
  // Room for exactly two textures of 256 bytes, so the third bind cannot succeed without an
  // eviction.
  Dev().videoCapacity = 512;
  Create();
  GXTexture* cold = Load("cold", 16);
  GXTexture* hot = Load("hot", 16);
  GXTexture* next = Load("next", 16);
  Bind(cold, 1);
  Frames(20, hot);  // hot is bound every frame; cold cools down to heat 0
  EXPECT_EQ(cold->heat, 0);
  // Heat rises by 8 for each frame in which the texture is bound: 20 * 8 = 160.
  EXPECT_EQ(hot->heat, 160);
  Dev().log.clear();
  Bind(next, 1);
  EXPECT_EQ(Join(Dev().log), "full next|evict cold|load next 5 5|set next");
  EXPECT_FALSE(Resident(cold));
  EXPECT_TRUE(Resident(hot));
  EXPECT_TRUE(Resident(next));
  EXPECT_EQ(C().residentBytes, 512u);
}

TEST_F(Cache, GradedPassesWhenNothingFitsAndPinnedGoLast) {
  Dev().formatCodes = {GX_FMT_PAL8};
  // With cold and warm loaded, 1280 - 512 = 768 bytes are free and big needs 1024. Evicting one of
  // them leaves 256 + 1024 = 1280, an exact fit.
  Dev().videoCapacity = 1024 + 256;
  Create();
  GXTexture* cold = Load("cold", 16);
  GXTexture* warm = Load("warm", 16);
  GXTexture* big = Load("big", 32);
  Bind(cold, 1);
  Frames(20, warm);
  Dev().log.clear();
  // Best fit finds nothing as large as the need; the first graded pass takes the cold one.
  Bind(big, 1);
  EXPECT_EQ(Join(Dev().log), "full big|full big|full big|evict cold|load big 6 6|set big");
  // Everything pinned or hot: only the last pass, which evicts everything, makes room.
  GXTexture* huge = Load("huge", 64);
  Frames(3, big);
  warm->pinned = 1;
  big->pinned = 1;
  // Exactly the 64 * 64 bytes that huge needs, so nothing else may stay, pinned or not.
  Dev().videoCapacity = 4096;
  Dev().log.clear();
  Bind(huge, 1);
  std::string log = Join(Dev().log);
  EXPECT_NE(log.find("evict big"), std::string::npos) << log;
  EXPECT_NE(log.find("evict warm"), std::string::npos) << log;
  EXPECT_NE(log.find("load huge 7 7"), std::string::npos) << log;
  EXPECT_TRUE(Resident(huge));
  // A texture that can never fit stays out and is still handed to the device.
  GXTexture* giant = Load("giant", 128);
  Dev().log.clear();
  Bind(giant, 1);
  EXPECT_FALSE(giant->resident);
  EXPECT_EQ(Dev().log.back(), "set giant");
}

TEST_F(Cache, HeatAndAgeDecideWhenATextureQualifies) {
  Dev().formatCodes = {GX_FMT_PAL8};
  Create();
  GXTexture* t = Load("t", 8);
  Frames(32, t);
  EXPECT_EQ(t->heat, 256);
  // While it keeps being bound only the last step takes it.
  GXTextureEvictMatching(0, 0.4f, 0.4f);
  EXPECT_TRUE(Resident(t));
  Frames(14, nullptr);  // 15 frames since its last bind
  // The last binding frame leaves the age at 1, and 14 more frames without a bind make it 15.
  EXPECT_EQ(t->framesSinceUse, 15);
  GXTextureEvictMatching(0, 0.1f, 0.1f);
  EXPECT_TRUE(Resident(t));
  t->pinned = 1;
  GXTextureEvictMatching(0, 0.4f, 0.4f);
  EXPECT_TRUE(Resident(t));
  // The thresholds match the call before; only the first argument differs, and with it set the pin
  // no longer protects the texture.
  GXTextureEvictMatching(1, 0.4f, 0.4f);
  EXPECT_FALSE(Resident(t));
}

TEST_F(Cache, TextureDetailLimitsTheDownloadedLevels) {
  Dev().formatCodes = {GX_FMT_PAL8};
  Create();
  AddFileOnce("mipped", 256);
  GXTexture* t = GXLoadTexture("mipped", GX_FMT_PAL8, 0x203);
  // Detail 6 stops the download at side 32, so the charge is 1024 + 256 + 64 + 16 + 4 + 1 = 1365
  // bytes instead of the full chain's 87381.
  GXSetState(GX_RS_TEXTURE_DETAIL, 6);
  Bind(t, 1);
  EXPECT_EQ(t->residentTopCode, 6);
  EXPECT_EQ(C().residentBytes, GXTextureBytes(t, 6, 1));
  GXSetState(GX_RS_TEXTURE_DETAIL, 10);
  Dev().log.clear();
  Bind(t);  // already the bound texture: nothing happens
  EXPECT_TRUE(Dev().log.empty());
  Bind(t, 1);
  // The texture's own top code is 9, so detail 10 no longer limits it. A forced bind sees that
  // other levels are wanted and evicts before loading, so the old charge is returned first.
  EXPECT_EQ(Join(Dev().log), "evict mipped|load mipped 1 9|set mipped");
  EXPECT_EQ(C().residentBytes, GXTextureBytes(t, 9, 1));
}

TEST_F(Cache, TexelsReadAndWriteThroughTheLockSlots) {
  Dev().formatCodes = {GX_FMT_RGB888, GX_FMT_RGB565, GX_FMT_PAL8};
  AddFile("px.bmp", datakit::MakeTexture(4, false, 0x00FF0000, 0x0000FF00));
  Create();
  GXTexture* rgb = GXTextureLoadBMP("px", GX_FMT_RGB888, 3);
  EXPECT_EQ(GXTexturePutPixel(rgb, 1, 2, 0x123456), -1);
  // Side 4 at three bytes per texel gives a pitch of 12, so texel (1, 2) starts at byte 2 * 12 + 3
  // = 27. It holds the high byte of the colour first.
  EXPECT_EQ(DeviceOf(rgb)->levels.at(3).bytes[2 * 12 + 3], 0x12);
  EXPECT_EQ(GXTextureGetTexel(rgb, 1, 2), 0x00123456u);
  // Coordinates wrap at side 4, negative ones too: 5 becomes 1 and -2 becomes 2.
  EXPECT_EQ(GXTextureGetTexel(rgb, 5, -2), 0x00123456u);  // wrapped
  // Both the write and the reads must have released their lock, or a level bit would still be set.
  EXPECT_EQ(rgb->lockedLevels, 0u);
  GXTexture* pal = GXLoadTexture("px", GX_FMT_PAL8, 3);
  // A palettised texel comes back as its palette colour, not as its index.
  EXPECT_EQ(GXTextureGetTexel(pal, 0, 0), 0x00FF0000u);
  EXPECT_EQ(GXTextureGetTexel(pal, 1, 0), 0x0000FF00u);
  GXTexture* hi = GXTextureLoadBMP("px", GX_FMT_RGB565, 3);
  EXPECT_EQ(GXTextureGetTexel(hi, 0, 0), 0x00FF0000u);
  // Nearest texel, ties to even: u 0.375 x 4 = 1.5 -> 2; 0.625 x 4 = 2.5 -> 2; 0.875 -> 4 -> 0.
  GXTexturePutPixel(hi, 2, 0, 0x001F);
  EXPECT_EQ(GXBlitToTexture(hi, 0.375f, 0.0f), 0x000000FFu);
  EXPECT_EQ(GXBlitToTexture(hi, 0.625f, 0.0f), 0x000000FFu);
  EXPECT_EQ(GXBlitToTexture(hi, 0.875f, 0.0f), 0x00FF0000u);
  for (GXTexture* t : {rgb, hi}) {
    C().DeleteTexture(t);
    C().host.free(t);
  }
}

TEST(LockedPixels, EveryWidthRoundTrips) {
  // The pitch of 8 bytes is just enough for two 32-bit pixels, the widest case.
  uint8_t pixels[4 * 8] = {};
  GXImage img{};
  img.pixels = pixels;
  img.pitch = 8;
  img.width = img.height = 2;
  const std::pair<int, uint32_t> cases[] = {{4, 0x9}, {8, 0xAB}, {16, 0xBEEF}, {24, 0x123456}, {32, 0xDEADBEEF}};
  for (auto [bits, value] : cases) {
    std::memset(pixels, 0, sizeof pixels);
    img.format.bitsPerPixel = bits;
    GXPutLockedPixel(&img, 1, 1, value);
    // Writes the left neighbour afterwards, to show that it leaves the pixel at x 1 alone. At 4
    // bits the two share a byte, so a non-zero value is used there.
    GXPutLockedPixel(&img, 0, 1, bits == 4 ? 0x3 : 0);
    EXPECT_EQ(GXGetLockedPixel(&img, 1, 1), value) << bits;
    if (bits == 4) EXPECT_EQ(pixels[8], 0x93);  // odd x in the high nibble
    if (bits == 24) EXPECT_EQ(pixels[8 + 3], 0x12);
  }
}

}  // namespace
