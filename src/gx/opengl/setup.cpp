// OpenGL back-end: binding the library, the start, the pixel format, the device format and
// capability words, and the shutdown.
#include <SDL.h>

#include <cstring>

#include "app/app.h"
#include "gx/opengl/glbackend.h"

namespace {

int BindingCount = 0;  // started back-ends holding the library

void InstallSlots(GXC* c) {
  c->ApplyStates = GXGLApplyStates;
  c->TextureFormatOfKind = GXGLTextureFormatOfKind;
  c->Clear = GXGLClear;
  c->BeginFrame = GXGLBeginFrame;
  c->Flip = GXGLFlip;
  c->CloseDisplay = GXGLCloseDisplay;
  c->ReopenDisplay = GXGLReopenDisplay;
  c->SetTexture = GXGLSetTexture;
  c->CreateTextureFromBMP = GXGLCreateTextureFromBMP;
  c->UpdateTexturePalette = GXGLUpdateTexturePalette;
  c->SetTextureColourKey = GXGLSetTextureColourKey;
  c->SetFog = GXGLSetFog;
  c->LoadVideoTexture = GXGLLoadVideoTexture;
  c->EvictTexture = GXGLEvictTexture;
  c->FreeTexture = GXGLFreeTexture;
  c->LockTexture = GXGLLockTexture;
  c->UnLockTexture = GXUnLockTexture;
  c->DeleteTexture = GXGLDeleteTexture;
  c->DrawTriangles = GXGLDrawTriangles;
  c->DrawLines = GXGLDrawLines;
  c->DrawPoints = GXGLDrawPoints;
  c->LockFB = GXGLLockFB;
  c->WriteFB = GXGLWriteFB;
  c->ReadFB = GXGLReadFB;
  c->SetDefaults = GXSetDefaultsGL;
  c->Shutdown = GXShutdownGL;
  // EndFrame, EndFrontBufferDraw and UnlockFB keep the do-nothing defaults: nothing to do.
}

// Display-mode requests of this back-end carry this address as their device: the window
// thread then also prepares the main window for OpenGL, as only the window's own thread may.
char GLDisplayDevice;
int (*PreviousSwitch)(void*, int, int, int) = nullptr;

int DisplayModeSwitchGL(void* device, int width, int height, int depth) {
  static int chained = 0;  // requests for other devices go on to the switch in place before
  if (device != &GLDisplayDevice) {
    if (chained || !PreviousSwitch) return 0;  // a chain of switches that came back round
    ++chained;
    int result = PreviousSwitch(device, width, height, depth);
    --chained;
    return result;
  }
  SDL_Window* window = GXCurrentContext ? WindowNativeHandle(GXCurrentContext->mainWindow) : nullptr;
  if (!window) return 0;
  SDL_DisplayMode mode{};
  mode.w = width;
  mode.h = height;
  if (SDL_SetWindowDisplayMode(window, &mode) != 0) return 0;
  SDL_SetWindowSize(window, width, height);
  return GLPrepareWindow(window) ? 1 : 0;
}

void ReleaseBinding() {
  if (BindingCount > 0 && --BindingCount == 0) GLUnbindLibrary();
}

// Undoes a start that could not finish.
int FailStart(GXC* c, const char* why) {
  if (c->gl) {
    if (c->gl->renderingContext) GLDeleteContext(c->gl->renderingContext);
    c->host.free(c->gl);
    c->gl = nullptr;
  }
  ReleaseBinding();
  GXDebugPrint("OpenGL start failed: %s", why);
  return 0;
}

}  // namespace

void GXGLDeviceFormat(GXPixelFormat* f) {
  std::memset(f, 0, sizeof *f);
  f->redBits = f->blueBits = f->greenBits = f->alphaBits = 8;
  f->redMask = 0x000000FFu;
  f->greenMask = 0x0000FF00u;
  f->blueMask = 0x00FF0000u;
  f->alphaMask = 0xFF000000u;
  f->redShift = 0;
  f->blueShift = 16;
  f->greenShift = 8;
  f->alphaShift = 24;
  f->bitsPerPixel = 32;
  f->bytesPerPixel = 4;
  f->code = GX_FMT_ARGB8888;
}

// The device flags choose between the system's library and a standalone driver library in
// its place. One library serves here whatever the flags say: the system has one OpenGL library
// (libGL, dispatching to whichever driver runs the display), and the context comes from SDL,
// which loads that library itself; entry points taken from any other library would not match
// the context they draw into.
int GXLoadGLLibrary() { return GLBindLibrary(); }

// The window's pixel format and the rendering context: 16-bit colour and depth, double
// buffered. SDL's contexts are always true-colour, so no palette is ever needed.
void* GXSetupGLPixelFormat(SDL_Window* window) {
  void* context = GLCreateContext(window);
  // Mended: a window that cannot get its pixel format ends the program through the fatal
  // exit, so the release sequence runs (it used to end the process at once).
  if (!context) ErrorExit("Failed to find acceptable pixel format.");
  int colourBits = 0, depthBits = 0;
  GLFramebufferBits(&colourBits, &depthBits);
  if (colourBits < 15 || depthBits < 16) {
    GLDeleteContext(context);
    ErrorExit("Failed to set pixel format.");
  }
  return context;
}

int GXInitGL(GXC* c, int width, int height, int depth) {
  if (BindingCount == 0 && !GXLoadGLLibrary()) {
    if (GLMissingEntryPoint) GXDebugPrint("OpenGL library lacks %s.", GLMissingEntryPoint);
    return 0;
  }
  ++BindingCount;
  c->textureCacheManaged = 1;
  InstallSlots(c);

  GXGLDeviceFormat(&c->formats[0]);
  c->formatCount = 1;
  // The draws put pixel centres on whole coordinates, as the other back-ends have them, so
  // glyph rectangles take their texels from the texel centres, as there.
  c->textOffsetX = 0.5f;
  c->textOffsetY = 0.0f;

  // Mended (here and below): a start that cannot allocate its record, hold the window or
  // switch the display mode fails, instead of answering success with nothing set up.
  c->gl = static_cast<GXGLRecord*>(c->host.allocate(sizeof(GXGLRecord)));
  if (!c->gl) return FailStart(c, "no memory for the back-end record");
  std::memset(c->gl, 0, sizeof *c->gl);

  // The window must be ours to draw into before the display mode is switched.
  SDL_Window* window = WindowNativeHandle(c->mainWindow);
  if (!window) return FailStart(c, "the main window cannot be held");

  if (GXDisplayModeSwitch != DisplayModeSwitchGL) {
    PreviousSwitch = GXDisplayModeSwitch;
    GXDisplayModeSwitch = DisplayModeSwitchGL;
  }
  GXModeRequest request{};
  request.kind = 2;
  request.device = &GLDisplayDevice;
  request.width = width;
  request.height = height;
  request.depth = depth;
  if (GXSendModeRequest(&request) != 1) return FailStart(c, "the display mode could not be switched");

  c->gl->window = window;
  c->gl->renderingContext = GXSetupGLPixelFormat(window);
  int colourBits = 0;
  GLFramebufferBits(&colourBits, &c->gl->depthBits);
  if (!GLMakeCurrent(window, c->gl->renderingContext))
    return FailStart(c, "the rendering context could not be made current");

  const char* extensions = reinterpret_cast<const char*>(GL.GetString(GL_EXTENSIONS));
  if (extensions && std::strstr(extensions, "GL_SGI_compiled_vertex_array ")) {
    c->gl->lockArrays = reinterpret_cast<void (*)(GLint, GLsizei)>(GLGetProcAddress("glLockArraysSGI"));
    c->gl->unlockArrays = reinterpret_cast<void (*)()>(GLGetProcAddress("glUnlockArraysSGI"));
  }

  // The front end hands over 1/w as the depth term, so OpenGL's eye depth is 1/w and its own
  // fog would barely grow with distance. Where the library takes fog coordinates, the draws
  // give each vertex a fog coordinate of its own instead (see SetFog).
  c->gl->fogCoordPointer =
      reinterpret_cast<void (*)(GLenum, GLsizei, const void*)>(GLGetProcAddress("glFogCoordPointer"));
  c->gl->fogCoord = reinterpret_cast<void (*)(GLfloat)>(GLGetProcAddress("glFogCoordf"));
  c->gl->scissor = reinterpret_cast<void (*)(GLint, GLint, GLsizei, GLsizei)>(GLGetProcAddress("glScissor"));
  if (!c->gl->fogCoordPointer || !c->gl->fogCoord) {
    c->gl->fogCoordPointer = nullptr;
    c->gl->fogCoord = nullptr;
  }

  // Fixed state: OpenGL rasterises pixel-space vertices that the front end has already
  // transformed, lit and clipped.
  GL.Enable(GL_BLEND);
  GL.Enable(GL_DEPTH_TEST);
  GL.Enable(GL_ALPHA_TEST);
  GL.Enable(GL_POLYGON_OFFSET_FILL);
  GL.Enable(GL_FOG);
  GL.Enable(GL_TEXTURE_2D);
  GL.Disable(GL_LIGHTING);
  GL.Disable(GL_DITHER);
  GL.DepthMask(GL_TRUE);
  GL.EnableClientState(GL_VERTEX_ARRAY);
  GL.EnableClientState(GL_COLOR_ARRAY);
  GL.EnableClientState(GL_TEXTURE_COORD_ARRAY);
  // The specular pass takes its colour from the vertices alone and only its alpha from the
  // texture (for the cut-out test): see the draw slots.
  GL.TexEnvf(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_REPLACE);
  GL.TexEnvf(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_PRIMARY_COLOR);
  GL.TexEnvf(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
  GL.TexEnvf(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_TEXTURE);
  GL.TexEnvf(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA, GL_PRIMARY_COLOR);
  if (c->gl->fogCoordPointer) {
    GL.Fogi(GL_FOG_COORD_SRC, GL_FOG_COORD);
    GL.EnableClientState(GL_FOG_COORD_ARRAY);
  }

  // Pixel coordinates, y downwards; the model-view matrix stays the identity.
  GL.MatrixMode(GL_PROJECTION);
  GL.LoadIdentity();
  GL.Ortho(0, width, height, 0, -1, 1);
  GL.MatrixMode(GL_MODELVIEW);
  GL.LoadIdentity();
  GL.Viewport(0, 0, width, height);

  // Both buffers start black: frames leave the edge outside their rectangle as it was.
  GL.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  GLSwapBuffers(window);
  GL.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  return 1;
}

int GXSetDefaultsGL() {
  GXC* c = GXCurrentContext;
  c->capOneBitAlpha = c->capMultiBitAlpha = c->capGouraudVertexAlpha = c->capAlphaTestDepth = 1;
  c->capPaletteColourKey = c->capRgbColourKey = c->capBilinear = 1;
  // Mended: modulated alpha is announced, as the back-end does draw it: the texture stage
  // modulates (texture alpha times vertex alpha) and translucent triangles keep their vertex
  // alpha. Announced as missing, the cloud decks, propeller discs and gunsight glass, which
  // are drawn only where it is, were never drawn under OpenGL.
  c->capModulatedAlpha = 1;
  c->capAlphaFormatColourKey = c->capFilteredColourKey = 0;
  c->bestMinFilter = c->bestMinFilterCopy = c->bestMagFilter = c->bestMagFilterCopy = 4;
  return 0;
}

int GXShutdownGL(GXC* c) {
  if (c->gl) {
    GLDeleteContext(c->gl->renderingContext);
    c->host.free(c->gl);
    c->gl = nullptr;
  }
  ReleaseBinding();
  return 0;
}
