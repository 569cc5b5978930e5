/*
 * Stands in for a graphics device: the functions here fill a context's slots, and most of them do
 * no more than write down that they were called. RecordingStart puts them into the context, after
 * which calls made through the slots end up in the one global Recording, with draw calls resolved
 * into plain vertex lists by Draw. Tests open a context with OpenRecordingContext, run front-end
 * code, read Recording and finish with CloseRecordingContext. Because the log is shared by all
 * contexts, it has to be reset between the things being compared.
 */
#include "recording_backend.h"

#include <cstdlib>

#include "app/app.h"
#include "gx/modereq.h"
#include "platform/window.h"

RecordingBackend Recording;

// Assigning a fresh object restores the defaults as well as emptying the lists: vertexFogFlag goes
// back to 1 and scripted startResults are lost, so set those after the reset.
void RecordingBackend::Reset() { *this = RecordingBackend(); }

int RecordingBackend::Count(const std::string& slot) const {
  int n = 0;
  for (const std::string& c : calls) n += c == slot;
  return n;
}

// Draws are joined in the order they were made, so a test can read the drawing order across
// several batches from one list.
std::vector<GXScreenVertex> RecordingBackend::Triangles() const {
  std::vector<GXScreenVertex> out;
  for (const RecordedDraw& d : draws)
    if (d.slot == "DrawTriangles") out.insert(out.end(), d.vertices.begin(), d.vertices.end());
  return out;
}

namespace {

// Vertices are copied out per index, so a shared vertex appears once for each use: 6 indices over
// 4 vertices record 6 vertices. The copies stay valid when the caller reuses its arrays.
int Draw(const char* slot, GXScreenVertex* v, int nv, const uint16_t* idx, int ni) {
  Recording.calls.push_back(slot);
  RecordedDraw d;
  d.slot = slot;
  for (int i = 0; i < ni; ++i) {
    if (idx[i] >= nv) std::abort();  // the front end must never hand out a bad index
    d.vertices.push_back(v[idx[i]]);
  }
  // A copy of the states as they are now; the caller may restore its own states straight after the
  // draw without altering the record.
  d.state = GXCurrentContext->state;
  // Serial 0 stands for no bound texture. SetTexture below only logs its argument, so
  // lastBoundTexture has to be set elsewhere.
  d.textureSerial = GXCurrentContext->lastBoundTexture ? GXCurrentContext->lastBoundTexture->serial : 0;
  Recording.draws.push_back(d);
  return 0;
}

// Copying state into appliedState leaves the two equal, as they would be once a device had taken
// the states over.
int ApplyStates(int force) {
  Recording.calls.push_back("ApplyStates");
  Recording.applyForce.push_back(force);
  GXCurrentContext->appliedState = GXCurrentContext->state;
  return 0;
}
// Answers with the kind itself and, unlike its neighbours, leaves no entry in calls, so format
// queries don't disturb call-order checks.
int TextureFormatOfKind(int kind, int) { return kind; }
// Flip, Clear, EndFrame and EndFrontBufferDraw return different numbers (7, 3, 5, 9), so a test
// can tell whose result the front end passed on.
int Flip() { Recording.calls.push_back("Flip"); return 7; }
int CloseDisplay() { Recording.calls.push_back("CloseDisplay"); return 0; }
int ReopenDisplay() { Recording.calls.push_back("ReopenDisplay"); return 0; }
int Clear(uint32_t colour, int buffers) {
  Recording.calls.push_back("Clear");
  Recording.clearColour = colour;
  Recording.clearBuffers = buffers;
  return 3;
}
int BeginFrame(int, int, int, int) { Recording.calls.push_back("BeginFrame"); return 0; }
int EndFrame() { Recording.calls.push_back("EndFrame"); return 5; }
int SetDefaults() { Recording.calls.push_back("SetDefaults"); return 0; }
int EndFrontBufferDraw(int) { Recording.calls.push_back("EndFrontBufferDraw"); return 9; }
// Keeps mode, colour and density in the context but drops the two unnamed floats. The vertex-fog
// flag comes from Recording, which lets a test choose either answer before it sets the fog.
int SetFog(int mode, float r, float g, float b, float, float, float density) {
  Recording.calls.push_back("SetFog");
  GXC* c = GXCurrentContext;
  c->fogMode = mode;
  c->vertexFog = Recording.vertexFogFlag;
  c->fogRed = r, c->fogGreen = g, c->fogBlue = b;
  c->fogDensity = density;
  return 0;
}
int SetTexture(GXTexture* t) {
  Recording.calls.push_back("SetTexture");
  Recording.boundTextures.push_back(t);
  return 0;
}
int LockTexture(GXImage*, GXTexture*, int, int) { Recording.calls.push_back("LockTexture"); return -1; }
int UnLockTexture(GXTexture*, int) { Recording.calls.push_back("UnLockTexture"); return -1; }
int FreeTexture(GXTexture*) { Recording.calls.push_back("FreeTexture"); return -1; }
GXTexture* CreateTextureFromBMP(const char*, GXImage*, int, uint32_t, int, const void*, size_t, const void*,
                                size_t) {
  Recording.calls.push_back("CreateTextureFromBMP");
  return nullptr;
}
int UpdateTexturePalette(GXTexture*, const uint32_t*, int) { Recording.calls.push_back("UpdateTexturePalette"); return -1; }
int SetTextureColourKey(GXTexture*, uint32_t) { Recording.calls.push_back("SetTextureColourKey"); return -1; }
int LoadVideoTexture(GXTexture*, int, int) { Recording.calls.push_back("LoadVideoTexture"); return -1; }
int EvictTexture(GXTexture*) { Recording.calls.push_back("EvictTexture"); return -1; }
int DeleteTexture(GXTexture*) { Recording.calls.push_back("DeleteTexture"); return -1; }
int DrawTriangles(GXScreenVertex* v, int nv, const uint16_t* idx, int ni) { return Draw("DrawTriangles", v, nv, idx, ni); }
int DrawPoints(GXScreenVertex* v, int nv, const uint16_t* idx, int ni) { return Draw("DrawPoints", v, nv, idx, ni); }
int DrawLines(GXScreenVertex* v, int nv, const uint16_t* idx, int ni) { return Draw("DrawLines", v, nv, idx, ni); }
int Shutdown(GXC* c) {
  Recording.calls.push_back("Shutdown");
  Recording.shutdownContext = c;
  return 0;
}
int LockFB(GXFrameBufferLock*, GXPixelFormat*, int, int) { Recording.calls.push_back("LockFB"); return -1; }
int UnlockFB(GXFrameBufferLock*) { Recording.calls.push_back("UnlockFB"); return 0; }
int WriteFB(GXFrameBufferLock*, int, int, int, const void*) { Recording.calls.push_back("WriteFB"); return 0; }
// Reports 0 without writing to the destination, so the caller's buffer keeps its old contents.
int ReadFB(GXFrameBufferLock*, int, int, int, void*) { Recording.calls.push_back("ReadFB"); return 0; }

}  // namespace

// The flags are logged before the outcome is decided, so failed starts are counted too. With
// startResults {0, 1} the first start returns 0 and installs nothing, the second succeeds, and
// later ones succeed by default.
int RecordingStart(GXC* c, int, int, int, int) {
  Recording.startFlags.push_back(c->deviceFlags);
  size_t attempt = Recording.startFlags.size() - 1;
  int result = attempt < Recording.startResults.size() ? Recording.startResults[attempt] : 1;
  if (!result) return 0;
  c->ApplyStates = ApplyStates;
  c->TextureFormatOfKind = TextureFormatOfKind;
  c->Flip = Flip;
  c->CloseDisplay = CloseDisplay;
  c->ReopenDisplay = ReopenDisplay;
  c->Clear = Clear;
  c->BeginFrame = BeginFrame;
  c->EndFrame = EndFrame;
  c->SetDefaults = SetDefaults;
  c->EndFrontBufferDraw = EndFrontBufferDraw;
  c->SetFog = SetFog;
  c->SetTexture = SetTexture;
  c->LockTexture = LockTexture;
  c->UnLockTexture = UnLockTexture;
  c->FreeTexture = FreeTexture;
  c->CreateTextureFromBMP = CreateTextureFromBMP;
  c->UpdateTexturePalette = UpdateTexturePalette;
  c->SetTextureColourKey = SetTextureColourKey;
  c->LoadVideoTexture = LoadVideoTexture;
  c->EvictTexture = EvictTexture;
  c->DeleteTexture = DeleteTexture;
  c->DrawTriangles = DrawTriangles;
  c->DrawPoints = DrawPoints;
  c->DrawLines = DrawLines;
  c->Shutdown = Shutdown;
  c->LockFB = LockFB;
  c->UnlockFB = UnlockFB;
  c->WriteFB = WriteFB;
  c->ReadFB = ReadFB;
  // One 16-bit format so that texture kinds can resolve.
  GXPixelFormat& f = c->formats[0];
  f = GXPixelFormat{};
  f.redBits = 5, f.greenBits = 6, f.blueBits = 5;
  f.redMask = 0xF800, f.greenMask = 0x07E0, f.blueMask = 0x001F;
  // Shifts and losses must agree with the masks: red 0xF800 starts at bit 11 and has 5 bits, so it
  // loses 8 - 5 = 3. There is no alpha; a loss of 31 shifts any 8-bit alpha down to 0.
  f.redShift = 11, f.greenShift = 5, f.blueShift = 0, f.alphaShift = 31;
  f.redLoss = 3, f.greenLoss = 2, f.blueLoss = 3, f.alphaLoss = 31;
  f.bitsPerPixel = 16, f.bytesPerPixel = 2, f.code = 6;
  c->formatCount = 1;
  return 1;
}

void* TestAllocate(size_t bytes) { return std::calloc(1, bytes); }
void TestFree(void* block) { std::free(block); }
void* TestReadFile(size_t* bytes, const char*) {
  *bytes = 0;
  return nullptr;
}
void TestFreeFile(void* buffer) { std::free(buffer); }
void TestSpare() {}

// The first reset clears old scripted results, so the start succeeds. The second, at the end,
// removes what creation, gamma and the opening frame logged, leaving the test only its own calls.
void OpenRecordingContext(GXC* storage, int width, int height) {
  Recording.Reset();
  GXBackendStarts[0] = RecordingStart;
  if (!GXCreateContext(storage, TestAllocate, TestFree, TestReadFile, TestFreeFile, TestSpare, nullptr, 0, 10, width,
                       height, 16, 0))
    std::abort();
  GXSetGamma(1.0f, 1.0f, 1.0f, 1.0f);
  // The frame bounds are inclusive, hence 639 for a width of 640.
  GXBeginFrame(0, 0, width - 1, height - 1);
  Recording.Reset();
}

void CloseRecordingContext(GXC* storage) { GXDestroyContext(storage); }


