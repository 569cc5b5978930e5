// NOT YET BUILT: the texture module (texture records and stack, residency cache, fonts and
// sphere meshes). The least the context and the front end need: a null texture that can be
// pushed, popped and bound, and no fonts, formats or spheres.
#include <cstring>

#include "gx/gx.h"

void GXCreateNullTexture() {
  GXC* c = GXCurrentContext;
  std::memset(&c->nullTexture, 0, sizeof(c->nullTexture));
  std::strcpy(c->nullTexture.name, "NULL TEXTURE");
  c->nextTextureSerial = 1;
  c->evictFrameWeight = 0.1f;
  c->evictHeatWeight = 0.05f;
  c->lastBoundTexture = &c->nullTexture;
  c->textureStack[0] = &c->nullTexture;
  c->textureStackDepth = 1;
  c->currentTexture = &c->nullTexture;
}

void GXChooseTextureFormats() {
  for (int& k : GXCurrentContext->kindToFormat) k = -1;
}

int GXTextureFreeAll() { return 1; }

void GXResetTextureStack() {
  GXC* c = GXCurrentContext;
  c->textureStackDepth = 0;
  GXPushNullTexture();
}

void GXTextureCacheBind(int force) {
  GXC* c = GXCurrentContext;
  GXTexture* t = c->currentTexture;
  if (!force && t->serial == c->lastBoundTexture->serial) return;
  c->SetTexture(t);
  c->lastBoundTexture = t;
}

void GXTextureAge() {}

GXTexture* GXPushTexture(GXTexture* texture) {
  GXC* c = GXCurrentContext;
  if (texture == nullptr) texture = &c->nullTexture;
  if (c->textureStackDepth >= GX_STACK_DEPTH) return texture;
  c->textureStack[c->textureStackDepth++] = texture;
  ++texture->useCount;
  c->currentTexture = texture;
  return texture;
}

GXTexture* GXPushNullTexture() { return GXPushTexture(nullptr); }

void GXPopTexture() {
  GXC* c = GXCurrentContext;
  if (c->textureStackDepth <= 1) return;
  --c->textureStack[--c->textureStackDepth]->useCount;
  c->currentTexture = c->textureStack[c->textureStackDepth - 1];
}

void GXReplaceTexture(GXTexture* texture) {
  GXPopTexture();
  GXPushTexture(texture);
}

GXTexture* GXCurrentTexture() { return GXCurrentContext->currentTexture; }

int GXLoadFont(GXFont* font, const char* name, float, float, int, uint32_t) {
  std::strncpy(font->name, name, sizeof(font->name) - 1);
  return 1;
}

void GXBuildSphereMeshes() {}
