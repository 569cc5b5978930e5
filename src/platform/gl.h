// The OpenGL library, bound by name at run time, and the rendering context on an SDL window.
//
// The library is opened with dlopen and every entry point the graphics layer uses is looked
// up one by one; a library that lacks any of them is refused. The opener and the symbol
// lookup are replaceable so that a test can offer a library with an entry point missing.
// The rendering context is made through SDL2 on the main window (16-bit colour and depth,
// double buffered) and made current on the calling thread, the game thread.
#pragma once

#include <GL/gl.h>  // enumerants and types only: the entry points come from the library

#include <cstdint>

struct SDL_Window;

// The entry points, in the order they are looked up: (name without "gl", result, arguments).
#define KQ7_GL_ENTRY_POINTS(X)                                                                      \
  X(GetString, const GLubyte*, (GLenum))                                                            \
  X(AlphaFunc, void, (GLenum, GLclampf))                                                            \
  X(ArrayElement, void, (GLint))                                                                    \
  X(Begin, void, (GLenum))                                                                          \
  X(BindTexture, void, (GLenum, GLuint))                                                            \
  X(BlendFunc, void, (GLenum, GLenum))                                                              \
  X(CallList, void, (GLuint))                                                                       \
  X(CallLists, void, (GLsizei, GLenum, const GLvoid*))                                              \
  X(Clear, void, (GLbitfield))                                                                      \
  X(ClearColor, void, (GLclampf, GLclampf, GLclampf, GLclampf))                                     \
  X(ClearDepth, void, (GLclampd))                                                                   \
  X(Color4ub, void, (GLubyte, GLubyte, GLubyte, GLubyte))                                           \
  X(Color4ubv, void, (const GLubyte*))                                                              \
  X(Color3fv, void, (const GLfloat*))                                                               \
  X(Disable, void, (GLenum))                                                                        \
  X(DisableClientState, void, (GLenum))                                                             \
  X(DrawArrays, void, (GLenum, GLint, GLsizei))                                                     \
  X(DrawBuffer, void, (GLenum))                                                                     \
  X(DrawPixels, void, (GLsizei, GLsizei, GLenum, GLenum, const GLvoid*))                            \
  X(DepthMask, void, (GLboolean))                                                                   \
  X(DeleteTextures, void, (GLsizei, const GLuint*))                                                 \
  X(Enable, void, (GLenum))                                                                         \
  X(EnableClientState, void, (GLenum))                                                              \
  X(End, void, ())                                                                                  \
  X(Finish, void, ())                                                                               \
  X(Flush, void, ())                                                                                \
  X(Fogf, void, (GLenum, GLfloat))                                                                  \
  X(Fogfv, void, (GLenum, const GLfloat*))                                                          \
  X(Fogi, void, (GLenum, GLint))                                                                    \
  X(Fogiv, void, (GLenum, const GLint*))                                                            \
  X(GenTextures, void, (GLsizei, GLuint*))                                                          \
  X(MatrixMode, void, (GLenum))                                                                     \
  X(LoadIdentity, void, ())                                                                         \
  X(GetError, GLenum, ())                                                                           \
  X(Hint, void, (GLenum, GLenum))                                                                   \
  X(PixelStoref, void, (GLenum, GLfloat))                                                           \
  X(PixelStorei, void, (GLenum, GLint))                                                             \
  X(PixelTransferf, void, (GLenum, GLfloat))                                                        \
  X(PixelTransferi, void, (GLenum, GLint))                                                          \
  X(ReadBuffer, void, (GLenum))                                                                     \
  X(ReadPixels, void, (GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, GLvoid*))                    \
  X(TexCoord4f, void, (GLfloat, GLfloat, GLfloat, GLfloat))                                         \
  X(TexCoord4fv, void, (const GLfloat*))                                                            \
  X(TexCoordPointer, void, (GLint, GLenum, GLsizei, const GLvoid*))                                 \
  X(TexEnvf, void, (GLenum, GLenum, GLfloat))                                                       \
  X(TexImage2D, void, (GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const GLvoid*)) \
  X(TexParameterf, void, (GLenum, GLenum, GLfloat))                                                 \
  X(Ortho, void, (GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble))                      \
  X(Vertex3f, void, (GLfloat, GLfloat, GLfloat))                                                    \
  X(Vertex3fv, void, (const GLfloat*))                                                              \
  X(Vertex4fv, void, (const GLfloat*))                                                              \
  X(Vertex4f, void, (GLfloat, GLfloat, GLfloat, GLfloat))                                           \
  X(VertexPointer, void, (GLint, GLenum, GLsizei, const GLvoid*))                                   \
  X(Viewport, void, (GLint, GLint, GLsizei, GLsizei))                                               \
  X(TexParameteri, void, (GLenum, GLenum, GLint))                                                   \
  X(PolygonOffset, void, (GLfloat, GLfloat))                                                        \
  X(RasterPos2i, void, (GLint, GLint))                                                              \
  X(ColorMask, void, (GLboolean, GLboolean, GLboolean, GLboolean))                                  \
  X(ShadeModel, void, (GLenum))                                                                     \
  X(DepthFunc, void, (GLenum))                                                                      \
  X(ColorPointer, void, (GLint, GLenum, GLsizei, const GLvoid*))

struct GLEntryPoints {
#define KQ7_GL_MEMBER(name, result, args) result(*name) args;
  KQ7_GL_ENTRY_POINTS(KQ7_GL_MEMBER)
#undef KQ7_GL_MEMBER
};

constexpr int GL_ENTRY_POINT_COUNT = 61;

// The bound entry points (all null while the library is not bound). Call as GL.Clear(...).
extern GLEntryPoints GL;

// How the library is opened and searched; tests replace these to simulate a broken library.
struct GLLoaderHooks {
  void* (*open)(const char* name);                 // null when it cannot be opened
  void* (*symbol)(void* library, const char* name);  // null when the name is not exported
  void (*close)(void* library);
};
extern GLLoaderHooks GLLoader;
// The library names tried in order (replaceable, like the hooks).
extern const char* GLLibraryNames[2];
// Entry-point names in lookup order ("glGetString", ...).
extern const char* const GLEntryPointNames[GL_ENTRY_POINT_COUNT];

// Opens the library and looks up every entry point. 1 when all were found; 0 when the
// library cannot be opened or an entry point is missing (it is then closed again, GL is
// cleared, and the missing name is left in GLMissingEntryPoint).
int GLBindLibrary();
void GLUnbindLibrary();
bool GLLibraryBound();
extern const char* GLMissingEntryPoint;

// Extension entry points (compiled vertex arrays), looked up through the context's loader.
void* GLGetProcAddress(const char* name);

// Makes the window able to carry an OpenGL context of 16-bit colour, 16-bit depth, double
// buffered. Call it on the thread that owns the window (it may re-create the window's
// native surface). False when the window cannot have one.
bool GLPrepareWindow(SDL_Window* window);
// Creates such a context on the window, preparing the window first where it still needs it.
// Null when no such context can be had.
void* GLCreateContext(SDL_Window* window);
// Makes the context current on the calling thread. False on failure.
bool GLMakeCurrent(SDL_Window* window, void* context);
void GLDeleteContext(void* context);
// Shows the back buffer (without a display, finishes the frame first). True when done.
bool GLSwapBuffers(SDL_Window* window);
// Bits of the colour (red + green + blue) and depth buffers of the current context.
void GLFramebufferBits(int* colourBits, int* depthBits);
