// The shell's display: the DirectDraw objects and flip chain, the BMP loader of its rooms,
// panels and labels, the cursor with its save-under blocks, and the release of it all.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/app.h"
#include "app/res.h"
#include "flight/gfxstart.h"
#include "frontend/display.h"
#include "frontend/shell.h"
#include "frontend/shellscreens.h"
#include "gx/gx.h"
#include "platform/bytes.h"
#include "platform/ddraw.h"
#include "views/input.h"

// Owns the shell's DirectDraw objects and the surfaces drawn through them. ShellInitDisplay has to
// come first: it creates the object, sets the mode, makes the flip chain and reads the pixel
// shifts that the bitmap loader and the screen-shot writer both depend on. Bitmaps are turned into
// off-screen surfaces keyed on black and kept in slots, where three shared panels are spared when
// a slot is reloaded or released. The cursor is drawn into the back buffer over a saved block that
// is put back later. Shutdown frees the images before the display objects.
DisplaySurfaces ShellDisplay;
ShellStateRecord Shell;
int32_t& ShellKeyWord = ShellLastKey;
uint32_t& ShellButtonWord = MouseClickBits;
void (*DisplayPresentHook)() = nullptr;
bool DisplayPresentWanted = false;

namespace {

// The display-mode switch in place before the shell's: requests for other devices go there.
int (*PreviousSwitch)(void*, int, int, int) = nullptr;
// Guards against a second install, which would save ShellModeSwitch as its own predecessor and
// make it call itself without end for other devices.
bool SwitchInstalled = false;

// Runs on the window thread for message 2024: the shell's own object takes the mode.
int ShellModeSwitch(void* device, int width, int height, int depth) {
  // The null test matters: before the display exists both pointers are null and would compare
  // equal.
  if (device && device == ShellDisplay.draw)
    return ShellDisplay.draw->SetDisplayMode(uint32_t(width), uint32_t(height), uint32_t(depth)) == dd::kOk ? 1 : 0;
  return PreviousSwitch ? PreviousSwitch(device, width, height, depth) : 0;
}

// Appends to the table, so the caller has to zero modeCount first. Answering 0 ends the
// enumeration once the table is full.
int EnumModeCallback(const dd::SurfaceDesc& desc, void*) {
  DisplaySurfaces& d = ShellDisplay;
  if (d.modeCount >= kDisplayModeCapacity) return 0;
  d.modes[d.modeCount++] = {uint16_t(desc.width), uint16_t(desc.height), uint16_t(desc.format.bitCount)};
  return d.modeCount < kDisplayModeCapacity ? 1 : 0;
}

// Takes the pointer by reference and nulls it, so a repeated release does nothing.
void Release(dd::Surface*& s) {
  if (s) s->Release();
  s = nullptr;
}

// Shell.panelSlot can point at one of these panels without owning it. They are freed through their
// own pointers in ShellReleaseImages.
bool IsSharedPanel(const dd::Surface* s) {
  return s && (s == Shell.infoPanel || s == Shell.warPanel || s == Shell.hangarPanel);
}

// Low and high are both 0, so exactly one pixel value is transparent in keyed blits.
void SetBlackKey(dd::Surface* s) {
  dd::ColourKey key{0, 0};
  if (s) s->SetColourKey(dd::kColourKeySrcBlt, &key);
}

// The right shift drops the bits a channel lacks, the left shift moves it to its place. In a 5-6-5
// format red has a maximum of 31, five bits, so it shifts right by 3; green has 63, six bits, and
// shifts by 2. When the format cannot be read the earlier shifts stay.
void ReadShifts() {
  GfxPixelFormat f{};
  DisplaySurfaces& d = ShellDisplay;
  if (!GfxReadPixelFormat(d.primary, &f)) return;
  auto bits = [](uint8_t max) {
    int n = 0;
    while (max) n += max & 1, max >>= 1;
    return uint8_t(n);
  };
  d.shifts.redRight = uint8_t(8 - bits(f.redMax));
  d.shifts.greenRight = uint8_t(8 - bits(f.greenMax));
  d.shifts.blueRight = uint8_t(8 - bits(f.blueMax));
  d.shifts.redLeft = f.redPosition;
  d.shifts.greenLeft = f.greenPosition;
  d.shifts.blueLeft = f.bluePosition;
}

// The mode is restored while the object still exists, and the object goes last. The back buffer
// has its own reference from GetAttachedSurface, so it is released apart from the primary.
void ReleaseDisplayObjects() {
  DisplaySurfaces& d = ShellDisplay;
  if (!d.draw) return;
  d.draw->SetCooperativeLevel(MainWindow, dd::kCoopNormal);
  d.draw->RestoreDisplayMode();
  Release(d.backBuffer);
  Release(d.primary);
  d.draw->Release();
  d.draw = nullptr;
}

// The upper-cased name as the resource file system's look-up takes it.
void UpperName(const char* name, char* out, size_t size) {
  // Longer names are cut to leave room for the terminator: a 64-byte buffer keeps 63 characters.
  // The size must be at least 1 and the name not null.
  size_t n = std::min(std::strlen(name), size - 1);
  // The cast is needed because toupper is undefined for negative char values.
  for (size_t i = 0; i < n; ++i) out[i] = char(std::toupper(static_cast<unsigned char>(name[i])));
  out[n] = 0;
}

}  // namespace

// ---- Display -----------------------------------------------------------------------------------

dd::Surface* ShellCreateSurface(uint32_t width, uint32_t height, bool videoMemory) {
  // No pixel format is given, so the surface takes the display's. The caller owns the reference it
  // gets.
  if (!ShellDisplay.draw || width == 0 || height == 0) return nullptr;
  dd::SurfaceDesc desc;
  desc.flags = dd::kSdCaps | dd::kSdWidth | dd::kSdHeight;
  desc.width = width;
  desc.height = height;
  desc.caps = dd::kScOffscreen | (videoMemory ? dd::kScVideoMemory : dd::kScSystemMemory);
  dd::Surface* s = nullptr;
  return ShellDisplay.draw->CreateSurface(desc, &s) == dd::kOk ? s : nullptr;
}

int ShellInitDisplay() {
  // What the splash screens made is released first, so that a second set-up holds no objects
  // twice.
  ReleaseDisplayObjects();
  DisplaySurfaces& d = ShellDisplay;
  if (dd::DisplayCreate(nullptr, &d.draw) != dd::kOk) {
    d.draw = nullptr;
    return 0;
  }
  d.draw->SetCooperativeLevel(MainWindow, dd::kCoopExclusive | dd::kCoopFullScreen);
  // EnumModeCallback appends, so without this a second set-up would add its modes behind the old
  // ones.
  d.modeCount = 0;
  d.draw->EnumDisplayModes(EnumModeCallback, nullptr);
  GfxModeCount = 0;
  // The index found below is used on d.modes too, so both tables must hold the same modes in the
  // same order.
  for (int i = 0; i < d.modeCount; ++i) GfxAddMode(d.modes[i].width, d.modes[i].height, d.modes[i].depth);
  int index = GfxFindMode(800, 600, 16);
  // Mended: with no 800x600x16 mode in the table the look-up answered -1 and the table was read
  // before its first entry; the request now asks for 800x600x16 itself.
  DisplayModeEntry want{800, 600, 16};
  d.chosenMode = 0xFFFF;  // none
  if (index >= 0) {
    d.chosenMode = uint16_t(index);
    want = d.modes[index];
  }
  if (!SwitchInstalled) {
    PreviousSwitch = GXDisplayModeSwitch;
    GXDisplayModeSwitch = ShellModeSwitch;
    SwitchInstalled = true;
  }
  GXModeRequest request{};
  request.kind = 0;
  request.device = d.draw;
  request.width = want.width;
  request.height = want.height;
  request.depth = want.depth;
  // The request lives on this stack frame, so it has to be sent and handled before the call
  // returns; a posted message would find it gone. Without a window the switch is called directly.
  if (MainWindow) WindowSendMessage(MainWindow, kMsgDisplayMode, 0, reinterpret_cast<LParam>(&request));
  else ShellModeSwitch(d.draw, want.width, want.height, want.depth);
  dd::SurfaceDesc sd;
  sd.flags = dd::kSdCaps | dd::kSdBackBufferCount;
  sd.backBufferCount = 1;
  sd.caps = dd::kScPrimary | dd::kScFlip | dd::kScComplex | dd::kScVideoMemory;
  // From here each failure nulls the pointer that was not made and releases the rest, which also
  // gives the player's own display mode back.
  if (d.draw->CreateSurface(sd, &d.primary) != dd::kOk) {
    d.primary = nullptr;
    ReleaseDisplayObjects();
    return 0;
  }
  if (d.primary->GetAttachedSurface(dd::kScBackBuffer, &d.backBuffer) != dd::kOk) {
    d.backBuffer = nullptr;
    ReleaseDisplayObjects();
    return 0;
  }
  // Needs the primary surface, and must run before any bitmap is loaded, since the loader builds
  // its pixels from these shifts.
  ReadShifts();
  // The chain has two buffers: clear one, flip, then clear the other, so that neither shows old
  // memory.
  ShellClearBackBuffer();
  d.primary->Flip(nullptr, dd::kBltWait);
  ShellClearBackBuffer();
  return 1;
}

void ShellClearBackBuffer() {
  if (ShellDisplay.backBuffer) ShellDisplay.backBuffer->Blt(nullptr, nullptr, nullptr, dd::kBltColourFill | dd::kBltWait, 0);
}

// Images go first because their surfaces were made by the DirectDraw object released after them.
void ShellShutdownDisplay() {
  ShellReleaseImages();
  ReleaseDisplayObjects();
}

// ---- Images ------------------------------------------------------------------------------------

dd::Surface* ShellBitmapFromBytes(const uint8_t* data, size_t size, uint16_t* outWidth, uint16_t* outHeight) {
  // Mended: the loader read rows without their padding to 4 bytes, took any depth for 24 bits
  // and trusted the header's sizes. Now only a 24-bit, uncompressed picture whose padded rows
  // lie inside the file makes a surface.
  if (!data || size < 54 || data[0] != 'B' || data[1] != 'M') return nullptr;
  uint32_t bitsOffset = LeU32(data + 10);
  uint32_t infoSize = LeU32(data + 14);
  int32_t width = int32_t(LeU32(data + 18));
  int32_t height = int32_t(LeU32(data + 22));
  uint16_t depth = LeU16(data + 28);
  uint32_t compression = LeU32(data + 30);
  if (infoSize < 40 || depth != 24 || compression != 0) return nullptr;
  // A negative height marks a picture stored top row first; otherwise the bottom row comes first.
  bool topDown = height < 0;
  if (topDown) height = -height;
  // The limits also keep both sizes within the 16 bits they are handed back in.
  if (width <= 0 || height <= 0 || width > 8192 || height > 4096) return nullptr;
  // Rounds a row up to a multiple of 4 bytes: width 5 needs 15 bytes and takes 16, width 4 needs
  // 12 and takes 12.
  uint64_t stride = (uint64_t(width) * 3 + 3) & ~uint64_t(3);
  // The offset is compared with the size first, so the subtraction cannot wrap; the product is
  // taken in 64 bits.
  if (bitsOffset < 54 || bitsOffset > size || stride * uint64_t(height) > size - bitsOffset) return nullptr;
  dd::Surface* s = ShellCreateSurface(uint32_t(width), uint32_t(height), false);
  if (!s) return nullptr;
  dd::SurfaceDesc desc;
  if (s->Lock(&desc, dd::kLockWait) == dd::kOk) {
    const DisplayPixelShifts& sh = ShellDisplay.shifts;
    for (int32_t row = 0; row < height; ++row) {
      const uint8_t* src = data + bitsOffset + stride * uint64_t(row);
      // With height 4, file row 0 of a bottom-up picture lands on surface row 3.
      int32_t y = topDown ? row : height - 1 - row;
      // The pitch is in bytes and may exceed the row's own pixels, so the row address is worked
      // out before the cast to 16-bit pixels.
      auto* dst = reinterpret_cast<uint16_t*>(desc.memory + size_t(y) * size_t(desc.pitch));
      // The file stores blue, green, red, hence the reversed indexes.
      for (int32_t x = 0; x < width; ++x, src += 3) dst[x] = DisplayPixel(sh, src[2], src[1], src[0]);
    }
    s->Unlock();
  }
  SetBlackKey(s);
  if (outWidth) *outWidth = uint16_t(width);
  if (outHeight) *outHeight = uint16_t(height);
  return s;
}

uint16_t ShellLoadBitmap(const char* name, ShellSlot* slot) {
  if (!name || !slot) return 0;
  char upper[64];
  UpperName(name, upper, sizeof upper);
  ResFile file;
  ResFileOpen(&file, nullptr, upper, 0);
  // The old picture is let go before the new one is tried, so a failed load leaves the slot empty
  // rather than showing the previous image.
  if (*slot && !IsSharedPanel(*slot)) (*slot)->Release();
  *slot = nullptr;
  uint16_t width = 0;
  if (file.data) *slot = ShellBitmapFromBytes(file.data, file.size, &width, nullptr);
  ResFileClose(&file);
  return *slot ? width : 0;
}

// For a shared panel this only empties the slot; the surface lives on under its own pointer.
void ShellReleaseSurface(ShellSlot* slot) {
  if (!slot || !*slot) return;
  if (!IsSharedPanel(*slot)) (*slot)->Release();
  *slot = nullptr;
}

// ---- Cursor ------------------------------------------------------------------------------------

void ShellLoadCursor(const char* name) {
  // Both save blocks are dropped and marked invalid, so nothing saved under the old cursor is put
  // back later.
  Release(Shell.cursor);
  for (ShellCursorSlot& c : Shell.cursorSlots) {
    Release(c.save);
    c.valid = 0;
  }
  uint16_t w = 0, h = 0;
  char upper[64];
  UpperName(name, upper, sizeof upper);
  ResFile file;
  ResFileOpen(&file, nullptr, upper, 0);
  dd::Surface* image = file.data ? ShellBitmapFromBytes(file.data, file.size, &w, &h) : nullptr;
  ResFileClose(&file);
  Shell.cursor = ShellCreateSurface(16, 16, true);
  if (!Shell.cursor) Shell.cursor = ShellCreateSurface(16, 16, false);
  if (Shell.cursor) {
    // Black is the transparent key, so a picture smaller than 16 by 16 gets a clear border, and a
    // missing one leaves an invisible cursor.
    Shell.cursor->Blt(nullptr, nullptr, nullptr, dd::kBltColourFill | dd::kBltWait, 0);
    if (image) {
      // The same rectangle serves as source and target, so nothing is stretched: a 32 by 32
      // picture gives its top left 16 by 16.
      int32_t r[4] = {0, 0, std::min<int32_t>(w, 16), std::min<int32_t>(h, 16)};
      Shell.cursor->Blt(r, image, r, dd::kBltWait, 0);
    }
    SetBlackKey(Shell.cursor);
  }
  if (image) image->Release();
  for (ShellCursorSlot& c : Shell.cursorSlots) {
    c.save = ShellCreateSurface(17, 16, true);
    if (!c.save) c.save = ShellCreateSurface(17, 16, false);
  }
}

void ShellDrawCursor() {
  dd::Surface* back = ShellDisplay.backBuffer;
  if (!back) return;
  // Each buffer of the flip chain has its own slot and the index changes on every call. One call
  // per flip keeps slot and buffer in step; otherwise a block would be put back into the wrong
  // buffer.
  ShellCursorSlot& slot = Shell.cursorSlots[Shell.cursorSlotIndex & 1];
  // The old block goes back before the new one is saved, or the previous cursor would be saved as
  // background where the two overlap.
  if (slot.valid && slot.save) {
    int32_t to[4] = {slot.x, slot.y, slot.x + 17, slot.y + 16};
    back->Blt(to, slot.save, nullptr, dd::kBltWait, 0);
  }
  // The limits keep the 17 by 16 block on an 800 by 600 screen: 783 + 17 = 800 and 584 + 16 = 600.
  int32_t x = std::clamp(Shell.pointerX, 0, 783), y = std::clamp(Shell.pointerY, 0, 584);
  if (!slot.save) ShellLoadCursor("arrow2.bmp");
  if (slot.save) {
    int32_t from[4] = {x, y, x + 17, y + 16};
    slot.save->Blt(nullptr, back, from, dd::kBltWait, 0);
    slot.valid = 1;
    slot.x = x;
    slot.y = y;
  }
  Shell.cursorSlotIndex ^= 1;
  if (Shell.cursor) {
    int32_t to[4] = {x, y, x + 16, y + 16};
    back->Blt(to, Shell.cursor, nullptr, dd::kBltKeySrc | dd::kBltWait, 0);
  }
}

// ---- Release -----------------------------------------------------------------------------------

void ShellReleaseImages() {
  if (Shell.viewCache) {
    Release(Shell.viewCache);
    Shell.lastDrawnOffset = -1;
  }
  Shell.viewCacheAvailable = 0;
  // Must come before the shared panels are released: once their pointers are null, IsSharedPanel
  // no longer recognises the panel in this slot and it would be released a second time.
  ShellReleaseSurface(&Shell.panelSlot);
  Release(Shell.movieSurface);
  Release(Shell.infoPanel);
  Release(Shell.warPanel);
  Release(Shell.hangarPanel);
  Shell.infoPanelWidth = Shell.warPanelWidth = Shell.hangarPanelWidth = 0;
  Release(Shell.background);
  Release(Shell.backButton);
  Release(Shell.menuButton);
  Release(Shell.cursor);
  Release(Shell.splash);
  for (ShellCursorSlot& c : Shell.cursorSlots) {
    Release(c.save);
    c.valid = 0;
  }
  ShellReleaseHotSpotImages();
}

// ---- Pictures of the display -------------------------------------------------------------------

bool DisplaySaveBackBufferBmp(const char* fileName) {
  dd::Surface* s = ShellDisplay.backBuffer;
  if (!s || !fileName) return false;
  dd::SurfaceDesc d;
  if (s->Lock(&d, dd::kLockWait) != dd::kOk) return false;
  const uint32_t w = d.width, h = d.height, stride = (w * 3 + 3) & ~3u;
  std::vector<uint8_t> out(54 + size_t(stride) * h, 0);
  // Six 32-bit fields written from byte 2 on: file size, a zero, the pixel offset 54, the info
  // header size 40, width and height. Fields not written stay zero from the vector, among them the
  // compression.
  const uint32_t header[] = {uint32_t(out.size()), 0, 54, 40, w, h};
  out[0] = 'B', out[1] = 'M';
  for (int i = 0; i < 6; ++i) PutLeU32(out.data() + 2 + 4 * i, header[i]);
  PutLeU16(out.data() + 26, 1);
  PutLeU16(out.data() + 28, 24);
  PutLeU32(out.data() + 34, stride * h);
  const DisplayPixelShifts& sh = ShellDisplay.shifts;
  // Widens a channel to 8 bits by repeating its top bits in the low ones, so full stays full: five
  // bits of 31 give 248 | 7 = 255, and 16 gives 128 | 4 = 132.
  auto channel = [](uint16_t v, int right, int left) {
    int bits = 8 - right;
    uint32_t c = (v >> left) & ((1u << bits) - 1);
    return uint8_t((c << right) | (c >> (bits - right > 0 ? bits - right : 0)));
  };
  for (uint32_t y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<const uint16_t*>(d.memory + size_t(y) * size_t(d.pitch));
    // Rows are written bottom first, as the positive height in the header says.
    uint8_t* to = out.data() + 54 + size_t(h - 1 - y) * stride;
    for (uint32_t x = 0; x < w; ++x) {
      to[x * 3 + 0] = channel(row[x], sh.blueRight, sh.blueLeft);
      to[x * 3 + 1] = channel(row[x], sh.greenRight, sh.greenLeft);
      to[x * 3 + 2] = channel(row[x], sh.redRight, sh.redLeft);
    }
  }
  // Unlocked before the file is opened, so the surface is not held during the disk write.
  s->Unlock();
  std::FILE* f = std::fopen(fileName, "wb");
  if (!f) return false;
  bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  // fclose stands on the left so that it runs even after a short write; it can also report data
  // that failed to reach the disk.
  ok = std::fclose(f) == 0 && ok;
  return ok;
}
