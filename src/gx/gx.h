// The graphics layer: one graphics context, its back-end operation table and the front end
// (matrices, states, lights, transform, clipping, primitives) that reaches the device only
// through the table's slots.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/window.h"

// ---------------------------------------------------------------------------------------------
// Capacities
// ---------------------------------------------------------------------------------------------

enum : int {
  GX_MAX_VERTICES = 3000,         // vertices of one call, including those clipping adds
  GX_MAX_TRIANGLES = 2000,        // triangles of one call (6000 indices)
  GX_MATRIX_STACK_DEPTH = 16,     // entries of one matrix stack
  GX_STACK_DEPTH = 24,            // render-state, pipeline, texture, material, light save stacks
  GX_MAX_LIGHTS = 32,
  GX_MAX_FORMATS = 32,            // device texture formats a back-end may list
  GX_DEFERRED_BATCHES = 199,
  GX_DEFERRED_PRIMITIVES = 1999,  // room; 1998 used
  GX_DEFERRED_VERTICES = 3999,    // room; 3998 used
  GX_CAPABILITY_WORDS = 19,
  GX_SLOT_COUNT = 29,
};

// Primitive header bits handed through the stages of one call.
enum : uint32_t {
  GX_PRIM_CULLED = 0x0001,
  GX_PRIM_CLASSIFIED = 0x0002,
  GX_PRIM_CLIPPED_SIDES = 0x0004,
  GX_PRIM_CLIPPED_NEAR_FAR = 0x0008,
  GX_PRIM_CLIP_SPACE = 0x0010,
  GX_PRIM_DIVIDED = 0x0020,
  GX_PRIM_MAPPED = 0x0040,
  GX_PRIM_LIT = 0x0080,
  GX_PRIM_COLOURS_FINAL = 0x0200,
  GX_PRIM_SUBMITTED = 0x0400,
  GX_PRIM_PACKED = 0x1000,
  GX_PRIM_FOGGED = 0x2800,
  GX_PRIM_TEXCOORDS = 0x4000,
};

// Clip outcode bits (homogeneous [0, w] volume; the same bits name eye-space planes).
enum : uint32_t {
  GX_CLIP_LEFT = 1,
  GX_CLIP_RIGHT = 2,
  GX_CLIP_BOTTOM = 4,
  GX_CLIP_TOP = 8,
  GX_CLIP_NEAR = 16,
  GX_CLIP_FAR = 32,
};

// Render-state numbers.
enum : int {
  GX_RS_ADDRESS_U = 0,
  GX_RS_ADDRESS_V = 1,
  GX_RS_PERSPECTIVE = 2,
  GX_RS_COLOUR_MASK = 3,
  GX_RS_DEPTH_WRITE = 4,
  GX_RS_DEPTH_FUNC = 5,
  GX_RS_BLEND = 6,
  GX_RS_DITHER = 7,
  GX_RS_MAG_FILTER = 8,
  GX_RS_MIN_FILTER = 9,
  GX_RS_DEPTH_BIAS = 11,
  GX_RS_LOD_BIAS = 12,
  GX_RS_MAX_TEXTURE_SIZE = 13,
  GX_RS_TEXTURE_DETAIL = 14,
  GX_RS_SNAP = 15,
  GX_RS_SPARE = 16,
  GX_RS_TWO_SIDED = 17,
};

// ---------------------------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------------------------

struct GXC;
struct GXImage;        // texture module (gxtex.h)
struct GXTextureList;  // texture module (gxtex.h)
struct DX;             // Direct3D back-end sub-record
struct GXGlideRecord;  // Glide back-end sub-record
struct GXGLRecord;     // OpenGL back-end sub-record

// 4 x 4 matrix of doubles, row-major, row vectors: p' = p x M, translation in 12, 13, 14.
struct GXMatrix {
  double m[16];
};

struct GXMatrixStack {
  GXMatrix matrices[GX_MATRIX_STACK_DEPTH];
  GXMatrix inverses[GX_MATRIX_STACK_DEPTH];
  int32_t inverseStale[GX_MATRIX_STACK_DEPTH];
  int32_t depth;  // index of the top entry
};

// Seven state words; words[0..2] carry the states, the other four travel along unchanged.
struct GXRenderState {
  uint32_t words[7];
};

// Model vertex.
struct GXVertex {
  float x, y, z, w;
  float nx, ny, nz, nw;
  float u, v;
};

// Pre-lit vertex.
struct GXLitVertex {
  float x, y, z, w;
  uint32_t diffuse;   // ARGB
  uint32_t specular;  // ARGB
  float u, v;
};

// Screen vertex, also the pipeline's working vertex. While the packed-colours header bit is
// clear, colour0 and colour1 both hold the number of a float-colour record of the pool
// (colour0 its diffuse half, colour1 its specular half) instead of ARGB words.
struct GXScreenVertex {
  float x, y, z, rhw;
  uint32_t colour0;
  uint32_t colour1;
  float u, v;
};

// Float colours of one vertex, 1.0 = full.
struct GXFloatColour {
  float diffuse[4];   // red, green, blue, alpha
  float specular[4];  // red, green, blue, alpha
};

// Light record (30 words).
struct GXLight {
  int32_t kind;  // 0 ambient, 1 directional, 2 point, 3 alpha
  float ambient[4];
  float diffuse[4];
  float specular[4];
  float position[4];   // world space
  float direction[4];  // world space, direction of travel
  float range;
  float unused22;
  float attenuation[3];  // constant, linear, quadratic
  float unused26[2];
  float intensity;
  float unused29;
};

struct GXLightSlot {
  GXLight light;
  int32_t enabled;
};

struct GXMaterial {
  float ambient[4];
  float diffuse[4];
  float specular[4];
  float emissive[4];
  float power;
};

// Pixel format description (24 words).
struct GXPixelFormat {
  int32_t redBits, blueBits, greenBits, alphaBits;
  int32_t paletteBits;
  uint32_t redMask, greenMask, blueMask, alphaMask;
  int32_t redShift, blueShift, greenShift, alphaShift;
  int32_t redLoss, greenLoss, blueLoss, alphaLoss;
  uint32_t colourKeyLow, colourKeyHigh;
  int32_t colourKeyFlag;
  int32_t hasAlpha;
  int32_t bitsPerPixel;
  int32_t bytesPerPixel;
  int32_t code;
};

// Texture record: the common part; `backend` holds the back-end's own part, which the
// back-end allocates and frees.
struct GXTexture {
  char name[24];
  uint32_t serial;
  int32_t resident;
  uint32_t lockedLevels;
  int32_t pinned;
  int32_t mipmapped;
  int32_t sizeCode;
  int32_t residentTopCode;
  int32_t levelCount;
  int32_t residentLevelCount;
  int32_t framesSinceUse;
  int32_t heat;
  int32_t textureUnit;
  int32_t textureUnitUsed;
  int32_t useCount;
  int32_t width, height;
  GXPixelFormat format;
  void* backend;
};

struct GXGlyph {
  float advance;
  float quadWidth;
  float left, top, right, bottom;  // texture rectangle
  float x, y;                      // sheet position of the top-left texel
};

struct GXFont {
  char name[260];
  float height;
  float quadHeight;
  float baselineOffset;
  float spacing;
  GXTexture* texture;
  GXGlyph glyphs[256];
};

// The frame-buffer lock record filled by the LockFB slot.
struct GXFrameBufferLock {
  int32_t buffer;  // 0 front, 1 back
  int32_t access;  // 0 read, 1 write
  uint8_t* pixels;
  int32_t pitch;
  int32_t bytesPerPixel;
};

// Five host callbacks, in this order.
struct GXHostCallbacks {
  void* (*allocate)(size_t bytes);                      // 0 when exhausted
  void (*free)(void* block);
  void* (*readFile)(size_t* outBytes, const char* name);  // whole file, 0 when unreadable
  void (*freeFile)(void* buffer);
  void (*spare)();                                      // never called
};

// The record the game thread sends to the window thread with message 2024.
struct GXModeRequest {
  int32_t kind;    // 0, 2 display mode; 1 Glide window open
  void* device;    // display device object (kinds 0 and 2)
  int32_t width, height, depth;
  int32_t reserved[2];
  WindowHandle window;  // kind 1
  int32_t status;       // 2 once handled
  int32_t result;       // 1 success, 0 failure
};

enum : uint32_t { GX_MESSAGE_MODE_REQUEST = 2024 };

// Deferred translucent pass records.
struct GXDeferredBatch {
  GXRenderState states;
  GXTexture* texture;
};

struct GXDeferredPrimitive {
  uint16_t kind;   // 2 triangle
  uint16_t first;  // first of its deferred vertices
  uint16_t batch;
  float depth;     // smallest screen depth of its corners
};

struct GXPlane {
  float n[3];
  float d;
};

struct GXPipelineState {
  uint32_t clipPlaneMask;
  uint32_t drawMode;
};

// Derived-matrix validity bits.
enum : uint32_t {
  GX_VALID_MVP = 1,
  GX_VALID_INV_MODELVIEW = 2,
  GX_VALID_INV_MODEL = 4,
  GX_VALID_INV_VIEWPROJ = 32,
  GX_VALID_VIEWPROJ = 64,
};

// ---------------------------------------------------------------------------------------------
// The graphics context
// ---------------------------------------------------------------------------------------------

struct GXC {
  // Viewport of the current frame (inclusive pixels) and its mapping.
  float viewLeft, viewTop, viewRight, viewBottom, viewWidth, viewHeight;
  float viewScaleX, viewScaleY, viewOffsetX, viewOffsetY;

  int32_t displayWidth, displayHeight, displayDepth;
  float textOffsetX, textOffsetY;
  int32_t api;  // 0 Direct3D, 1 Glide, 2 OpenGL
  uint32_t deviceFlags;

  // Render states.
  int32_t stateDirty;
  GXRenderState state;
  GXRenderState appliedState;  // the back-end's copy, kept by ApplyStates

  int (*ApplyStates)(int force);
  int (*TextureFormatOfKind)(int kind, int fallback);

  GXRenderState stateStack[GX_STACK_DEPTH];
  int32_t stateStackDepth;

  // Pipeline state.
  uint32_t clipPlaneMask;  // default 255
  uint32_t drawMode;       // 0 dropped, 1 immediate, 2 deferred
  GXPipelineState pipelineStack[GX_STACK_DEPTH];
  int32_t pipelineStackDepth;

  int32_t frontBufferDraw;

  // Texture state.
  GXTexture* currentTexture;
  GXTexture* lastBoundTexture;
  GXTexture* textureStack[GX_STACK_DEPTH];
  int32_t textureStackDepth;

  // Device capability words (1 = the feature works on this device).
  int32_t capHardwareDevice;
  int32_t capOneBitAlpha;
  int32_t capMultiBitAlpha;
  int32_t capFlatVertexAlpha;
  int32_t capGouraudVertexAlpha;
  int32_t capModulatedAlpha;
  int32_t capAlphaTestDepth;
  int32_t capPaletteColourKey;
  int32_t capRgbColourKey;
  int32_t capAlphaFormatColourKey;
  int32_t capBilinear;
  int32_t capMipmapFilter;
  int32_t capTrilinear;
  int32_t capFilteredColourKey;
  int32_t capFogOpaque;
  int32_t capFogKeyed;
  int32_t capFogTranslucent;
  int32_t capGouraudModulate;
  int32_t capSpecular;

  // Text.
  GXFont* selectedFont;
  GXFont defaultFont;

  uint32_t clearColourDX;

  // Projection data.
  float nearZ, farZ;
  GXPlane frustumPlanes[4];  // left, right, top, bottom; normals point inwards

  uint32_t frameCounter;

  int (*Flip)();
  int (*CloseDisplay)();
  int (*ReopenDisplay)();
  int (*Clear)(uint32_t colour, int buffers);
  int (*BeginFrame)(int left, int top, int right, int bottom);
  int (*EndFrame)();
  int (*SetDefaults)();
  int (*EndFrontBufferDraw)(int buffer);

  WindowHandle mainWindow;
  GXHostCallbacks host;

  // Deferred translucent pass.
  GXDeferredPrimitive deferredPrims[GX_DEFERRED_PRIMITIVES];
  int32_t deferredPrimCount;
  GXDeferredBatch deferredBatches[GX_DEFERRED_BATCHES];
  int32_t deferredBatchCount;
  GXScreenVertex deferredVertices[GX_DEFERRED_VERTICES];
  int32_t deferredVertexCount;

  // Lights.
  GXLightSlot lights[GX_MAX_LIGHTS];
  int32_t activeLights;
  GXLightSlot lightSaveStack[GX_STACK_DEPTH];
  int32_t lightSaveDepth;

  // Gamma tables.
  uint8_t gammaRed[256];
  uint8_t gammaGreen[256];
  uint8_t gammaBlue[256];
  uint8_t gammaAlpha[256];

  // Fog record, written by the SetFog slot.
  int32_t fogMode;    // 0 off, 1 linear, 2 exponential, 3 exponential squared
  int32_t vertexFog;  // 1 when the front end must fog per vertex
  float fogRed, fogGreen, fogBlue;
  float fogDensity;
  int (*SetFog)(int mode, float red, float green, float blue, float start, float end, float density);

  // Material.
  GXMaterial* currentMaterial;
  GXMaterial materialStack[GX_STACK_DEPTH];

  // Matrices.
  GXMatrixStack* currentStack;
  GXMatrix* top;
  GXMatrixStack stacks[4];  // model, view, projection, texture
  int (*matrixInverse)(GXMatrix* out, const GXMatrix* in);
  GXMatrix modelViewProjection;
  GXMatrix inverseModelView;
  GXMatrix inverseModel;
  GXMatrix inverseViewProjection;
  GXMatrix viewProjection;
  GXMatrix cameraOrientation;
  GXMatrix cameraRotation;
  uint32_t validity;

  // Back-end sub-records.
  DX* dx;
  GXGlideRecord* glide;
  GXGLRecord* gl;

  // Device texture formats.
  int32_t formatCount;
  GXPixelFormat formats[GX_MAX_FORMATS];

  int32_t textureUnits;
  uint32_t colourKey;
  int32_t oneBitTextureAlpha;
  int32_t bestMinFilter, bestMinFilterCopy, bestMagFilter, bestMagFilterCopy;
  int32_t textureCacheManaged;
  uint32_t residentBytes;
  float evictFrameWeight;  // 0.1
  float evictHeatWeight;   // 0.05

  int32_t kindToFormat[256];

  GXTexture nullTexture;
  uint32_t nextTextureSerial;
  GXTextureList* textureList;
  GXTextureList* residentList;

  int (*SetTexture)(GXTexture* texture);
  int (*LockTexture)(GXImage* out, GXTexture* texture, int mode, int sizeCode);
  int (*UnLockTexture)(GXTexture* texture, int sizeCode);
  int (*FreeTexture)(GXTexture* texture);
  GXTexture* (*CreateTextureFromBMP)(const char* name, GXImage* source, int formatCode, uint32_t flags,
                                     int two, const void* mainFile, size_t mainBytes,
                                     const void* alphaFile, size_t alphaBytes);
  int (*UpdateTexturePalette)(GXTexture* texture, const uint32_t* entries, int count);
  int (*SetTextureColourKey)(GXTexture* texture, uint32_t key);
  int (*LoadVideoTexture)(GXTexture* texture, int firstCode, int lastCode);
  int (*EvictTexture)(GXTexture* texture);
  int (*DeleteTexture)(GXTexture* texture);
  int (*DrawTriangles)(GXScreenVertex* v, int nv, const uint16_t* idx, int ni);
  int (*DrawPoints)(GXScreenVertex* v, int nv, const uint16_t* idx, int ni);
  int (*DrawLines)(GXScreenVertex* v, int nv, const uint16_t* idx, int ni);
  int (*Shutdown)(GXC* context);
  int (*LockFB)(GXFrameBufferLock* lock, GXPixelFormat* format, int buffer, int access);
  int (*UnlockFB)(GXFrameBufferLock* lock);
  int (*WriteFB)(GXFrameBufferLock* lock, int column, int row, int bytes, const void* source);
  int (*ReadFB)(GXFrameBufferLock* lock, int column, int row, int bytes, void* destination);
};

// The current context (null when there is none).
extern GXC* GXCurrentContext;

// Shared quad index table of the text drawer: 64 quads x 6 indices.
extern uint16_t GXQuadIndices[64 * 6];

// ---------------------------------------------------------------------------------------------
// Context
// ---------------------------------------------------------------------------------------------

int GXCreateContext(GXC* context, void* (*allocate)(size_t), void (*freeBlock)(void*),
                    void* (*readFile)(size_t*, const char*), void (*freeFile)(void*), void (*spare)(),
                    WindowHandle mainWindow, int api, uint32_t deviceFlags, int width, int height,
                    int depth, int d3dOption);
void GXContextDefaults(GXC* context, int width, int height, int depth);
void GXFrameReset(GXC* context, int full);
int GXDestroyContext(GXC* context);
// Installs the do-nothing default into every one of the 29 slots.
void GXInstallDefaultSlots(GXC* context);

// Back-end starts (one per back-end); non-zero on success.
int GXInitD3D(GXC* context, int width, int height, int depth, int option);
int GXInitGlide(GXC* context, int width, int height, int depth);
int GXInitGL(GXC* context, int width, int height, int depth);
// The start routine tried for each api number (tests install their own back-end here).
using GXBackendStart = int (*)(GXC* context, int width, int height, int depth, int option);
extern GXBackendStart GXBackendStarts[3];

// Debug line "GX: ..." to stderr, at most 100 lines per run.
void GXDebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
extern int GXDebugLineCount;

// Display-mode requests: the game thread sends the record to the main window (message
// 2024) and waits; the window thread serves it with GXWindowThreadModeRequest (modereq.h).
int GXSendModeRequest(GXModeRequest* request);
// The display switch behind kinds 0 and 2 and the Glide window open behind kind 1; the
// Glide back-end installs the latter when it binds its library (null until then).
extern int (*GXDisplayModeSwitch)(void* device, int width, int height, int depth);
extern int (*GXGlideOpenWindow)(WindowHandle window, int resolution, int refresh, int colourFormat,
                                int origin, int colourBuffers, int auxBuffers);

// ---------------------------------------------------------------------------------------------
// Matrices, camera and projection
// ---------------------------------------------------------------------------------------------

extern const GXMatrix GXIdentityMatrix;

void GXMatrixMode(int mode);
void GXResetAllMatrixStacks();
void GXResetMatrixStack();
void GXPushMatrix();
void GXPushMatrixValue(const GXMatrix* m);
void GXPushIdentity();
void GXPopMatrix();
void GXRotateX(float angle);
void GXRotateY(float angle);
void GXRotateZ(float angle);
void GXScale(float x, float y, float z);
void GXTranslate(float x, float y, float z);
void GXTransformPointInverse(float out[4], const float in[4]);

void GXMatMultiply(GXMatrix* out, const GXMatrix* a, const GXMatrix* b);
int GXMatInverseAffine(GXMatrix* out, const GXMatrix* in);
int GXMatInverseGeneral(GXMatrix* out, const GXMatrix* in);
void GXSelectInverse(int kind);
void GXTransformPoint4(float out[4], const float in[4], const GXMatrix* m);
void GXTransformPoint3(float out[4], const float in[3], const GXMatrix* m);

void GXFrustum(float left, float right, float bottom, float top, float nearZ, float farZ);
void GXPerspective(float fovY, float aspect, float nearZ, float farZ);
void GXSetCamera(float x, float y, float z, float angleZ, float angleX, float angleY);
void GXLoadCameraOrientation();
void GXLoadCameraRotation();
void GXDecomposeViewMatrix(float* x, float* y, float* z, float* angleZ, float* angleX, float* angleY);
void GXUpdateModelViewProjection();
void GXUpdateInverseModelView();
void GXUpdateInverseModel();
void GXUpdateInverseViewProjection();
void GXUpdateViewProjection();

// ---------------------------------------------------------------------------------------------
// Render states, pipeline state, frames and gamma
// ---------------------------------------------------------------------------------------------

void GXSetState(int id, uint32_t value);
uint32_t GXGetState(int id);
void GXPushState();
void GXPopState();
void GXSetStateAll(const GXRenderState* s);
void GXGetStateAll(GXRenderState* out);
void GXSetPipelineState(int id, uint32_t value);
void GXPushPipelineState();
void GXPopPipelineState();
void GXBeginFrame(int left, int top, int right, int bottom);
int GXEndFrame();
int GXClear(uint32_t colour, int buffers);
int GXPresent();
// Called by GXPresent with the finished frame, just before it is shown (kq7's input script
// takes its pictures there); null: nothing.
extern void (*GXPresentHook)();
void GXSetGamma(float red, float green, float blue, float alpha);
void GXGetFrustumCorners(float out[8][4]);

// ---------------------------------------------------------------------------------------------
// Vectors, projection of points, visibility
// ---------------------------------------------------------------------------------------------

int GXVecNormalize(float v[3]);
int GXVecFastNormalize(float v[3]);
float GXVecLength(const float v[3]);
float GXVecDistance(const float a[3], const float b[3]);
float GXVecFastLength(const float v[3]);
float GXVecFastDistance(const float a[3], const float b[3]);
void GXVecAdd(float out[4], const float a[3], const float b[3]);
void GXVecSub(float out[4], const float a[3], const float b[3]);
void GXVecCross(float out[4], const float a[3], const float b[3]);
float GXFastSqrt(float s);
float GXFastRecipSqrt(float s);

int GXPlaneFromPoints(float plane[4], const float a[3], const float b[3], const float c[3]);
int GXFaceNormal(float out[4], const float a[3], const float b[3], const float c[3]);
int GXIntersectSegmentPlane(float out[4], const float normal[3], const float onPlane[3], const float a[3],
                            const float b[3]);
int GXSegmentHitsTriangle(float* u, float* v, const float a[3], const float b[3], const float p0[3],
                          const float p1[3], const float p2[3], const float face[4]);

int GXProjectPoint(float out[4], const float p[4]);
int GXProjectWorldPoint(float out[4], const float p[4]);
int GXProjectEyePoint(float out[4], const float p[4]);
int GXSphereInView(const float centre[3], float radius);
int GXSphereClipFlags(int* flags, const float centre[3], float radius);
int GXSphereScreenSize(float* w, float* h, const float centre[3], float radius);
int GXBoxOutcodes(int* orCodes, const float min[3], const float max[3]);

// ---------------------------------------------------------------------------------------------
// Lights and materials
// ---------------------------------------------------------------------------------------------

extern const GXMaterial GXDefaultMaterial;
extern const GXLight GXDefaultLight;
extern const GXLight GXOffLight;

int GXSetLight(int index, const GXLight* light);
void GXResetLights();
// Checked helpers for drawing code: a push onto a full stack is refused (answer 0).
int GXPushMaterial(const GXMaterial* material);
int GXPopMaterial();
int GXSaveLight(int index);
int GXRestoreLight(int index);

void GXLightVertexList(uint32_t* flags, GXScreenVertex* screen, const uint16_t* list, int n, const GXVertex* src);
void GXLightLineVertices(uint32_t* flags, GXScreenVertex* screen, const uint16_t* list, int n, const GXVertex* src);
void GXUnpackColours(uint32_t* outDiffuse, uint32_t* outSpecular, uint32_t diffuse, uint32_t specular);
void GXPackColours(uint32_t* flags, GXScreenVertex* screen, const uint16_t* list, int n);
// The float-colour pool (records numbered from 0, emptied by every lighting or unpacking stage).
GXFloatColour* GXFloatColourRecord(uint32_t number);
void GXResetFloatColours();

// ---------------------------------------------------------------------------------------------
// Transform stages, vertex fog, deferred pass
// ---------------------------------------------------------------------------------------------

void GXTransformVertices(uint32_t* flags, GXScreenVertex* screen, const uint16_t* list, int n, const GXVertex* src);
void GXTransformVerticesClip(uint32_t* flags, GXScreenVertex* screen, const uint16_t* list, int n, const GXVertex* src);
void GXTransformLitVertices(uint32_t* flags, GXScreenVertex* screen, const uint16_t* list, int n, const GXLitVertex* src);
void GXTransformLitVerticesClip(uint32_t* flags, GXScreenVertex* screen, const uint16_t* list, int n,
                                const GXLitVertex* src);
void GXTransformTexCoords2D(uint32_t* flags, GXScreenVertex* screen, const uint16_t* list, int n);
void GXPerspectiveDivide(uint32_t* flags, GXScreenVertex* screen, const uint16_t* list, int n);
void GXViewportMapClamped(uint32_t* flags, GXScreenVertex* screen, const uint16_t* list, int n);
void GXViewportMap(uint32_t* flags, GXScreenVertex* screen, const uint16_t* list, int n);
void GXApplyVertexFog(uint32_t* flags, GXScreenVertex* screen, const uint16_t* list, int n);
float GXFogFactor(float x);
void GXResetDeferred();
void GXFlushDeferred();
void GXSortDeferred(const GXDeferredPrimitive* records, uint16_t* order, int n);

// ---------------------------------------------------------------------------------------------
// Clipping
// ---------------------------------------------------------------------------------------------

uint32_t GXClipOutcode(const GXScreenVertex* v);
void GXClipLerpPacked(GXScreenVertex* out, const GXScreenVertex* a, double tPos, double tAttr,
                      const GXScreenVertex* b);
void GXClipLerpFloat(GXScreenVertex* out, const GXScreenVertex* a, double tPos, double tAttr,
                     const GXScreenVertex* b);
// Clips screen-pixel triangles to the viewport; new vertices go after *nv in v, which must
// have room for `capacity` vertices in all. Answers 0 when every vertex is outside one edge.
int GXClipTriangles2D(uint32_t* flags, GXScreenVertex* v, int* nv, int capacity, uint16_t* out, int* outCount,
                      int outCapacity, const uint16_t* tris, int ni);

// ---------------------------------------------------------------------------------------------
// Primitives
// ---------------------------------------------------------------------------------------------

void GXTLR_TriList(const GXVertex* v, int nv, const uint16_t* idx, int ni, const float* faces, int clip);
void GXTLR_LitTriList(const GXLitVertex* v, int nv, const uint16_t* idx, int ni, const float* faces, int clip);
void GXLightVertices(GXLitVertex* out, const GXVertex* in, int nv, const uint16_t* idx, int ni);
void GXDrawTriList2D(uint32_t* flags, GXScreenVertex* v, int nv, const uint16_t* idx, int ni, int clip);
void GXTLR_LineList(const GXVertex* v, int nv, const uint16_t* idx, int ni, int clip);
void GXTLR_LitLineList(const GXLitVertex* v, int nv, const uint16_t* idx, int ni, int clip);
void GXTLR_LitPointList(const GXLitVertex* v, int nv, const uint16_t* idx, int ni, int clip);
void GXDrawLineList2D(GXScreenVertex* v, int nv, const uint16_t* idx, int ni);
void GXDrawLine2D(uint32_t colour, float x0, float y0, float x1, float y1);
void GXDrawRect2D(int x0, int y0, int x1, int y1, uint32_t colour);
void GXDrawTexturedRect2D(int x0, int y0, int x1, int y1, int s0, int t0, int s1, int t1, float alpha);
void GXFaceNormalsForList(float* faces, const GXVertex* v, const uint16_t* idx, int ni);
void GXFaceNormalsForLitList(float* faces, const GXLitVertex* v, const uint16_t* idx, int ni);
void GXSubmitTriangles(uint32_t* flags, GXScreenVertex* v, int nv, const uint16_t* idx, int ni);
void GXSubmitLines(uint32_t* flags, GXScreenVertex* v, int nv, const uint16_t* idx, int ni);
void GXSubmitPoints(uint32_t* flags, GXScreenVertex* v, int nv, const uint16_t* idx, int ni);

// ---------------------------------------------------------------------------------------------
// Texture, font and sphere services used by the context and the front end (texture module)
// ---------------------------------------------------------------------------------------------

void GXCreateNullTexture();
void GXChooseTextureFormats();
int GXTextureFreeAll();
void GXResetTextureStack();
void GXTextureCacheBind(int force);
void GXTextureAge();
// The UnLockTexture slot of the back-ends that keep a texture's levels in system memory:
// clears the level's bit in `lockedLevels`; answers -1.
int GXUnLockTexture(GXTexture* texture, int sizeCode);
GXTexture* GXPushTexture(GXTexture* texture);
GXTexture* GXPushNullTexture();
void GXPopTexture();
void GXReplaceTexture(GXTexture* texture);
GXTexture* GXCurrentTexture();
int GXLoadFont(GXFont* font, const char* name, float spacing, float baselineOffset, int kind, uint32_t flags);
void GXBuildSphereMeshes();
