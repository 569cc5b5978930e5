/*
 * Fills the callback slots of a GXC context with functions that keep textures, the frame buffer
 * and drawn triangles in ordinary memory, where tests can inspect them. The slots share one
 * file-scope device. Tests adjust it through Dev() after SetUp, which resets it, and before
 * Create, because Start copies the format list and the cache setting into the context. Loading,
 * evicting and binding append to the device log, and a draw records a batch under the name bound
 * last. Create empties the log and the read counts at its end, so a test sees only its own calls.
 */
#include "texsupport.h"

#include <cstdlib>
#include <cstring>

namespace texsupport {

namespace {

Device device;
GXC context;

void* Allocate(size_t bytes) { return std::malloc(bytes); }
void Free(void* block) { std::free(block); }

void* ReadFile(size_t* outBytes, const char* name) {
  *outBytes = 0;
  // Counted before the lookup, so requests for names that have no file show up in the counts too.
  ++device.fileReads[name];
  auto it = device.files.find(name);
  if (it == device.files.end()) return nullptr;
  // The extra byte keeps the request above zero, since malloc(0) may return null and an empty file
  // would then look like a missing one.
  void* data = std::malloc(it->second.size() + 1);
  std::memcpy(data, it->second.data(), it->second.size());
  *outBytes = it->second.size();
  return data;
}

void FreeFile(void* data) { std::free(data); }
void Spare() {}

// Four-bit rows round up to whole bytes: side 1 gives (1 + 1) / 2 = 1 byte, side 4 gives 5 / 2 =
// 2.
int LevelPitch(const GXTexture* t, int side) {
  return t->format.bitsPerPixel == 4 ? (side + 1) / 2 : side * t->format.bytesPerPixel;
}

GXTexture* CreateFromBMP(const char* name, GXImage* source, int code, uint32_t flags, int, const void* main,
                         size_t mainBytes, const void* alpha, size_t alphaBytes) {
  if (!GXTextureImageFromBMP(name, source, main, mainBytes, alpha, alphaBytes)) return nullptr;
  GXTexture* t = GXCreateTextureRecord(name, code, flags, GXTextureSizeCode(source->width));
  if (!t) return nullptr;
  auto* d = new DeviceTexture;
  // Without mipmaps the loop stops at the top code and makes one level; with them, code 5 gives
  // levels 5, 4, 3, 2 and 1.
  int last = t->mipmapped ? 1 : t->sizeCode;
  for (int c = t->sizeCode; c >= last && c >= 1; --c) {
    Level& l = d->levels[c];
    l.side = GXTextureSizeOfCode(c);
    l.pitch = LevelPitch(t, l.side);
    l.bytes.assign(static_cast<size_t>(l.pitch) * l.side, 0);
  }
  t->backend = d;
  return t;
}

// Points the image at the level's own bytes, so writes land at once and Unlock has nothing to copy
// back. An absent level returns 1 and leaves the image untouched.
int Lock(GXImage* img, GXTexture* t, int, int code) {
  DeviceTexture* d = DeviceOf(t);
  if (!d || !d->levels.count(code)) return 1;
  Level& l = d->levels[code];
  img->pixels = l.bytes.data();
  img->alphaPixels = nullptr;
  std::memcpy(img->palette, d->palette, sizeof img->palette);
  img->bottomUp = 0;
  img->width = img->height = l.side;
  img->pitch = l.pitch;
  img->format = t->format;
  // One bit per size code, so Unlock can release one level while others stay locked.
  t->lockedLevels |= 1u << code;
  return -1;
}

int Unlock(GXTexture* t, int code) {
  t->lockedLevels &= ~(1u << code);
  return -1;
}

int UpdatePalette(GXTexture* t, const uint32_t* colours, int count) {
  if (DeviceTexture* d = DeviceOf(t))
    for (int i = 0; i < count && i < 256; ++i) d->palette[i] = colours[i];
  return -1;
}

int SetKey(GXTexture* t, uint32_t key) {
  if (DeviceTexture* d = DeviceOf(t)) d->colourKey = key;
  return -1;
}

int LoadVideo(GXTexture* t, int first, int last) {
  DeviceTexture* d = DeviceOf(t);
  uint32_t bytes = GXTextureBytes(t, last, t->mipmapped);
  // The sum is taken in 64 bits because a 32-bit one could wrap at the default capacity. A refusal
  // returns 2 and charges nothing.
  if (device.videoUsed + static_cast<uint64_t>(bytes) > device.videoCapacity) {
    device.log.push_back(std::string("full ") + t->name);
    return 2;
  }
  device.videoUsed += bytes;
  if (d) d->videoBytes = bytes;
  t->residentTopCode = last;
  t->residentLevelCount = last - first + 1;
  device.log.push_back(std::string("load ") + t->name + " " + std::to_string(first) + " " + std::to_string(last));
  return -1;
}

int Evict(GXTexture* t) {
  DeviceTexture* d = DeviceOf(t);
  if (d) {
    // Returns exactly what LoadVideo charged; zeroing it afterwards makes a repeated eviction
    // subtract nothing.
    device.videoUsed -= d->videoBytes;
    d->videoBytes = 0;
  }
  t->residentTopCode = 0;
  t->residentLevelCount = 0;
  device.log.push_back(std::string("evict ") + t->name);
  return -1;
}

// Frees only the device side. The record itself stays with its owner, who must call this first
// because the storage is reached through the record.
int Delete(GXTexture* t) {
  delete DeviceOf(t);
  t->backend = nullptr;
  return -1;
}

int SetTexture(GXTexture* t) {
  device.bound = t->serial ? t->name : "";
  device.log.push_back(std::string("set ") + (t->serial ? t->name : "NULL"));
  return -1;
}

int DrawTriangles(GXScreenVertex* v, int nv, const uint16_t* idx, int ni) {
  DrawnBatch b;
  b.texture = device.bound;
  b.depthWrite = GXGetState(GX_RS_DEPTH_WRITE);
  b.blend = GXGetState(GX_RS_BLEND);
  b.vertices.assign(v, v + nv);
  b.indices.assign(idx, idx + ni);
  device.batches.push_back(std::move(b));
  return -1;
}

int LockFB(GXFrameBufferLock* lock, GXPixelFormat* format, int buffer, int access) {
  if (device.lockFails) return 1;
  ++device.locksHeld;
  lock->buffer = buffer;
  lock->access = access;
  lock->pixels = device.fb.data();
  lock->bytesPerPixel = device.fbFormat.bytesPerPixel;
  lock->pitch = device.fbWidth * lock->bytesPerPixel;
  *format = device.fbFormat;
  return -1;
}

int UnlockFB(GXFrameBufferLock*) {
  --device.locksHeld;
  return -1;
}

int ReadFB(GXFrameBufferLock* lock, int column, int row, int bytes, void* destination) {
  ++device.reads;
  size_t at = static_cast<size_t>(row) * lock->pitch + static_cast<size_t>(column) * lock->bytesPerPixel;
  // A read past the end copies nothing and returns 0, yet it has already been counted.
  if (at + bytes > device.fb.size()) return 0;
  std::memcpy(destination, device.fb.data() + at, static_cast<size_t>(bytes));
  return -1;
}

int Start(GXC* c, int, int, int, int) {
  c->SetTexture = SetTexture;
  c->LockTexture = Lock;
  c->UnLockTexture = Unlock;
  c->CreateTextureFromBMP = CreateFromBMP;
  c->UpdateTexturePalette = UpdatePalette;
  c->SetTextureColourKey = SetKey;
  c->LoadVideoTexture = LoadVideo;
  c->EvictTexture = Evict;
  c->DeleteTexture = Delete;
  c->DrawTriangles = DrawTriangles;
  c->LockFB = LockFB;
  c->UnlockFB = UnlockFB;
  c->ReadFB = ReadFB;
  c->formatCount = 0;
  // List order becomes index order, and kindToFormat refers to formats by that index.
  for (int code : device.formatCodes) GXStandardPixelFormat(&c->formats[c->formatCount++], code);
  c->textureCacheManaged = device.cacheManaged;
  return 1;
}

}  // namespace

Device& Dev() { return device; }

DeviceTexture* DeviceOf(GXTexture* t) { return t ? static_cast<DeviceTexture*>(t->backend) : nullptr; }

void AddFile(const std::string& name, const datakit::Bmp8& picture) { device.files[name] = datakit::EncodeBmp8(picture); }

void SetFrameBuffer(int width, int height, int formatCode) {
  device.fbWidth = width;
  device.fbHeight = height;
  GXStandardPixelFormat(&device.fbFormat, formatCode);
  device.fb.assign(static_cast<size_t>(width) * height * device.fbFormat.bytesPerPixel, 0);
}

std::string Join(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += (out.empty() ? "" : "|") + l;
  return out;
}

void TexContext::SetUp() {
  device = Device{};
  GXDebugLineCount = 0;
}

void TexContext::Create(int width, int height) {
  GXBackendStarts[2] = Start;
  ASSERT_EQ(GXCreateContext(&context, Allocate, Free, ReadFile, FreeFile, Spare, WindowHandle{}, 2, 0, width, height,
                            16, 0),
            1);
  created_ = true;
  GXSetGamma(1.0f, 1.0f, 1.0f, 1.0f);  // identity tables: texture colours arrive unchanged
  device.log.clear();
  device.fileReads.clear();
}

void TexContext::Bind(GXTexture* t, int force) {
  GXPushTexture(t);
  GXTextureCacheBind(force);
  GXPopTexture();
}

void TexContext::Frames(int n, GXTexture* boundEachFrame) {
  for (int i = 0; i < n; ++i) {
    if (boundEachFrame) Bind(boundEachFrame, 1);
    GXTextureAge();
  }
}

void TexContext::TearDown() {
  // The flag makes a second TearDown harmless, as happens when a test calls it by hand, and skips
  // contexts that were never made.
  if (created_) GXDestroyContext(&context);
  created_ = false;
}

}  // namespace texsupport
