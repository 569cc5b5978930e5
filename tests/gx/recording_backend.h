// A back-end for tests: installs all 29 slots of the graphics context and records what
// each receives, so the front end can be checked without a device.
#pragma once

#include <string>
#include <vector>

#include "gx/gx.h"

struct RecordedDraw {
  std::string slot;                     // "DrawTriangles", "DrawLines", "DrawPoints"
  std::vector<GXScreenVertex> vertices;  // resolved through the index list, in index order
  GXRenderState state;                  // the context's states at the call
  uint32_t textureSerial;
};

struct RecordingBackend {
  std::vector<std::string> calls;  // every slot call, by name
  std::vector<RecordedDraw> draws;
  std::vector<int> applyForce;
  std::vector<uint32_t> startFlags;  // device flags seen by each start
  std::vector<int> startResults;     // scripted answers of the start (1 when exhausted)
  std::vector<GXTexture*> boundTextures;
  uint32_t clearColour = 0;
  int clearBuffers = 0;
  int vertexFogFlag = 1;  // what SetFog stores as the vertex-fog flag
  GXC* shutdownContext = nullptr;

  void Reset();
  int Count(const std::string& slot) const;
  // Triangles of all recorded triangle draws, three vertices each.
  std::vector<GXScreenVertex> Triangles() const;
};

extern RecordingBackend Recording;

// The start routine of the recording back-end (install in GXBackendStarts).
int RecordingStart(GXC* context, int width, int height, int depth, int option);

// Opens a context on the recording back-end (api 0) in `storage`, with gamma 1.0 so that
// colours pass unchanged, and begins a frame over (0, 0, width - 1, height - 1).
void OpenRecordingContext(GXC* storage, int width = 640, int height = 480);
void CloseRecordingContext(GXC* storage);

// Host callbacks of the tests.
void* TestAllocate(size_t bytes);
void TestFree(void* block);
void* TestReadFile(size_t* bytes, const char* name);
void TestFreeFile(void* buffer);
void TestSpare();
