// Texture records: formats per kind, the texture lists keyed by name, loading from BMP files
// through the back-end's slots, the texture stack and the freeing of every texture.
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "gx/gx.h"
#include "gx/gxtex.h"
#include "gx/texture_internal.h"

using gxtex::Ctx;

namespace {

// Upper bound of a list's levels and also the size of the update sets on the stack in insert and
// remove; the clamp in GXTextureListCreate keeps Search from writing past them.
constexpr int kListMaxLevel = 12;
// Records keep this many characters and CompareNames looks at no more, so a longer name still
// finds its shortened record; two names alike up to here count as one.
constexpr int kNameChars = GX_TEXTURE_NAME_LEN - 1;

// The names whose "<name>.bmp" could not be read, said once each (textures load on the game
// thread alone).
std::set<std::string> MissingTextureNames;

// Level generator shared by the texture lists: a 32-bit shift register.
uint32_t levelState = 0xA041C5E9u;

// The parity of six taps enters at the top bit. A zero state would stay zero for good, but a
// non-zero one never becomes zero: state 1 has its low tap set and turns into 0x80000000.
uint32_t StepGenerator() {
  uint32_t s = levelState;
  uint32_t feedback = (s ^ (s >> 1) ^ (s >> 2) ^ (s >> 4) ^ (s >> 6) ^ (s >> 31)) & 1u;
  levelState = (s >> 1) | (feedback << 31);
  return levelState;
}

// Names compare byte by byte as unsigned characters, over the characters a record keeps.
int CompareNames(const char* a, const char* b) { return std::strncmp(a, b, kNameChars); }

size_t NodeBytes(int level) {
  return sizeof(GXTextureListNode) + static_cast<size_t>(level > 1 ? level - 1 : 0) * sizeof(GXTextureListNode*);
}

// Search that fills the update set (one node per level); answers the node of that name or null.
GXTextureListNode* Search(GXTextureList* list, const char* name, GXTextureListNode** update) {
  GXTextureListNode* x = list->head;
  GXTextureListNode* found = nullptr;
  // At each level the walk goes right while names are smaller, then drops one level from where it
  // stands. A hit is noted but the walk runs on to level 0, since removal needs the predecessor at
  // every level of the node.
  for (int level = list->maxLevel - 1; level >= 0; --level) {
    while (x->next[level] && CompareNames(x->next[level]->texture->name, name) < 0) x = x->next[level];
    if (update) update[level] = x;
    if (!found && x->next[level] && CompareNames(x->next[level]->texture->name, name) == 0) found = x->next[level];
  }
  return found;
}

// The first number of a row is the kind; the rest are format codes tried in order until one is
// offered or a 0 ends the row. Kind 17 tries 17, 18, 5, 3 and 7.
const int kPreference[][7] = {
    {17, 17, 18, 5, 3, 7, 0},  {18, 18, 37, 5, 6, 7, 8},   {3, 3, 18, 5, 7, 8, 0},
    {5, 5, 6, 18, 7, 8, 0},    {6, 6, 5, 18, 7, 8, 0},     {7, 7, 8, 6, 5, 0, 0},
    {67, 67, 71, 68, 37, 0, 0}, {68, 68, 67, 37, 71, 0, 0}, {37, 37, 18, 68, 71, 67, 0},
    {71, 71, 68, 5, 18, 37, 0}, {73, 73, 67, 68, 37, 71, 0},
};

GXTexture* NullTexture() { return &Ctx().nullTexture; }

void ForgetRecord(GXTexture* t) {
  GXC& c = Ctx();
  for (int i = 0; i < c.textureStackDepth && i < GX_TEXTURE_STACK_DEPTH; ++i)
    if (c.textureStack[i] == t) c.textureStack[i] = NullTexture();
  if (c.currentTexture == t) c.currentTexture = NullTexture();
  if (c.lastBoundTexture == t) c.lastBoundTexture = nullptr;  // nothing known to be bound
}

}  // namespace

// ---- texture lists ---------------------------------------------------------------------

GXTextureList* GXTextureListCreate(int maxLevel) {
  GXC& c = Ctx();
  if (maxLevel < 1) maxLevel = 1;
  if (maxLevel > kListMaxLevel) maxLevel = kListMaxLevel;
  auto* list = static_cast<GXTextureList*>(c.host.allocate(sizeof(GXTextureList)));
  if (!list) return nullptr;
  auto* head = static_cast<GXTextureListNode*>(c.host.allocate(NodeBytes(maxLevel)));
  if (!head) {
    c.host.free(list);
    return nullptr;
  }
  std::memset(head, 0, NodeBytes(maxLevel));
  head->level = maxLevel;
  list->maxLevel = maxLevel;
  list->count = 0;
  list->bytes = static_cast<uint32_t>(sizeof(GXTextureList) + NodeBytes(maxLevel));
  list->head = head;
  return list;
}

GXTextureListNode* GXTextureListFind(GXTextureList* list, const char* name) {
  if (!list || !name) return nullptr;
  return Search(list, name, nullptr);
}

// A name already present gives back its node and links nothing, so the caller still owns the
// texture passed in; comparing the node's texture tells the two cases apart. Null means a null
// argument or no memory, with the list unchanged.
GXTextureListNode* GXTextureListInsert(GXTextureList* list, GXTexture* texture) {
  if (!list || !texture) return nullptr;
  GXTextureListNode* update[kListMaxLevel];
  if (GXTextureListNode* present = Search(list, texture->name, update)) return present;
  StepGenerator();
  int level = 1;
  // Each set low bit raises the node by one level, so about half reach level 2 and a quarter level
  // 3, up to the list's maximum.
  while ((levelState & 1u) && level < list->maxLevel) {
    ++level;
    StepGenerator();
  }
  auto* node = static_cast<GXTextureListNode*>(Ctx().host.allocate(NodeBytes(level)));
  if (!node) return nullptr;
  node->texture = texture;
  node->level = level;
  for (int i = 0; i < level; ++i) {
    node->next[i] = update[i]->next[i];
    update[i]->next[i] = node;
  }
  ++list->count;
  list->bytes += static_cast<uint32_t>(NodeBytes(level));
  return node;
}

// Finds the node by name, not by address, and frees the node alone; the texture and its name must
// still be valid here and stay with the caller.
void GXTextureListRemove(GXTextureList* list, GXTexture* texture) {
  if (!list || !texture) return;
  GXTextureListNode* update[kListMaxLevel];
  GXTextureListNode* node = Search(list, texture->name, update);
  if (!node) return;
  for (int i = 0; i < node->level; ++i)
    if (update[i]->next[i] == node) update[i]->next[i] = node->next[i];
  --list->count;
  list->bytes -= static_cast<uint32_t>(NodeBytes(node->level));
  Ctx().host.free(node);
}

void GXTextureListDestroy(GXTextureList* list) {
  if (!list) return;
  GXC& c = Ctx();
  GXTextureListNode* node = list->head->next[0];
  while (node) {
    GXTextureListNode* next = node->next[0];
    c.host.free(node);
    node = next;
  }
  c.host.free(list->head);
  c.host.free(list);
}

// ---- formats and sizes -----------------------------------------------------------------

void GXFindFormatIndex(const GXPixelFormat* list, int count, int* index, int code) {
  if (*index != -1) return;
  for (int i = 0; i < count; ++i)
    if (list[i].code == code) {
      *index = i;
      return;
    }
}

// Kinds without a row keep -1, which record creation refuses. A kind with a row but no offered
// format falls back to index 0, the first format in the context.
void GXChooseTextureFormats() {
  GXC& c = Ctx();
  for (int& k : c.kindToFormat) k = -1;
  int count = c.formatCount < 0 ? 0 : (c.formatCount > GX_MAX_FORMATS ? GX_MAX_FORMATS : c.formatCount);
  for (const auto& row : kPreference) {
    int index = -1;
    for (int i = 1; i < 7 && row[i] && index == -1; ++i) GXFindFormatIndex(c.formats, count, &index, row[i]);
    c.kindToFormat[row[0]] = index == -1 ? 0 : index;
  }
}

// Width 1 gives 1, 256 gives 9 and 512 gives 10; widths that are no power of two or exceed 512
// give 1.
int GXTextureSizeCode(int width) {
  for (int code = 1; code <= 10; ++code)
    if (width == 1 << (code - 1)) return code;
  return 1;
}

int GXTextureSizeOfCode(int code) { return code >= 1 && code <= 11 ? 1 << (code - 1) : 0; }

int GXCheckLevelCode(int code) { return code >= 0 && code <= 10 ? code : -1; }

uint32_t GXTextureBytes(const GXTexture* t, int sizeCode, int mipmapped) {
  uint64_t side = static_cast<uint64_t>(GXTextureSizeOfCode(sizeCode));
  uint64_t n = side * side, b = static_cast<uint64_t>(t->format.bitsPerPixel < 0 ? 0 : t->format.bitsPerPixel);
  if (!mipmapped) return static_cast<uint32_t>(n * b / 8);
  uint64_t total = 0;
  // Adds the levels down to one texel: side 4 at 16 bits gives 32 + 8 + 2 = 42 bytes. The 64-bit
  // values keep n * b from overflowing before the division.
  for (; n > 0; n /= 4) total += n * b / 8;
  return static_cast<uint32_t>(total);
}

// ---- records ---------------------------------------------------------------------------

GXTexture* GXCreateTextureRecord(const char* name, int kind, uint32_t flags, int sizeCode) {
  GXC& c = Ctx();
  if (kind < 0 || kind > 255) return nullptr;
  int index = c.kindToFormat[kind];
  if (index < 0 || index >= c.formatCount || index >= GX_MAX_FORMATS) return nullptr;
  auto* t = static_cast<GXTexture*>(c.host.allocate(sizeof(GXTexture)));
  if (!t) return nullptr;
  std::memset(t, 0, sizeof *t);
  int maxCode = static_cast<int>(GXGetState(GX_RS_MAX_TEXTURE_SIZE));
  if (GXTextureSizeOfCode(sizeCode) > GXTextureSizeOfCode(maxCode)) sizeCode = maxCode;
  // Names in tile texture tables run to 31 characters: keep what fits and stay terminated.
  std::strncpy(t->name, name ? name : "", kNameChars);
  t->name[kNameChars] = '\0';
  t->sizeCode = sizeCode;
  t->mipmapped = (flags & GX_TEXLOAD_MIPMAPPED) ? 1 : 0;
  // A mipmapped texture has a level for each halving, so its count equals the size code: code 9 is
  // side 256, with nine levels from 256 down to 1.
  t->levelCount = t->mipmapped ? (sizeCode >= 1 && sizeCode <= 10 ? sizeCode : 0) : 1;
  if (c.textureUnits > 1)
    t->textureUnit = (flags & GX_TEXLOAD_UNIT0) ? 0 : (flags & GX_TEXLOAD_UNIT1) ? 1 : -1;
  else
    t->textureUnit = 0;
  t->width = t->height = GXTextureSizeOfCode(sizeCode);
  t->serial = c.nextTextureSerial++;
  t->format = c.formats[index];
  t->format.colourKeyFlag = 1;
  t->format.hasAlpha = t->format.alphaMask != 0;
  // Palettised formats keep the key as a plain colour; the others need it as a packed texel, since
  // GXConvertPaletted stores colourKeyHigh straight into the level.
  uint32_t key = t->format.paletteBits > 0 ? c.colourKey : GXConvertColourToFormat(&t->format, c.colourKey);
  t->format.colourKeyLow = t->format.colourKeyHigh = key;
  return t;
}

// Reads the files, has the back-end create the record, applies gamma, then fills the levels. The
// record returned is not yet in the texture list, which FindOrLoad sees to; a missing main file or
// a refused creation gives null.
GXTexture* GXTextureLoadBMP(const char* name, int kind, uint32_t flags) {
  GXC& c = Ctx();
  if (!name || kind < 0 || kind > 255) return nullptr;
  int index = c.kindToFormat[kind];
  if (index < 0 || index >= c.formatCount || index >= GX_MAX_FORMATS) return nullptr;
  int code = c.formats[index].code;

  char path[300];
  std::snprintf(path, sizeof path, "%s.bmp", name);
  size_t mainBytes = 0, alphaBytes = 0;
  void* main = c.host.readFile(&mainBytes, path);
  if (!main) {
    // Changed from the original, which said it at every request: a texture that a frame asks
    // for again and again used up the 100 lines of the debug output and hid every later
    // message. Each missing name is said once while the context's textures live.
    if (MissingTextureNames.insert(name).second) GXDebugPrint("Texture load failed on '%s'.\n", name);
    return nullptr;
  }
  std::snprintf(path, sizeof path, "%sa.bmp", name);
  void* alpha = c.host.readFile(&alphaBytes, path);
  if (!alpha) alphaBytes = 0;

  static GXImage source;  // the palette makes it large; the game thread only loads
  // Being static, it still holds the last load's pointers into file buffers that have been freed,
  // so it is cleared first.
  std::memset(&source, 0, sizeof source);
  GXTexture* t = c.CreateTextureFromBMP(name, &source, code, flags, 2, main, mainBytes, alpha, alphaBytes);
  if (!t) {
    c.host.freeFile(main);
    if (alpha) c.host.freeFile(alpha);
    return nullptr;
  }
  // Gamma goes into the palette before the palette is uploaded and before the levels are
  // converted, so palettised and direct-colour textures both get it.
  for (uint32_t& p : source.palette)
    p = static_cast<uint32_t>(c.gammaAlpha[p >> 24]) << 24 | static_cast<uint32_t>(c.gammaRed[(p >> 16) & 0xFF]) << 16 |
        static_cast<uint32_t>(c.gammaGreen[(p >> 8) & 0xFF]) << 8 | c.gammaBlue[p & 0xFF];
  if (t->format.paletteBits > 0) c.UpdateTexturePalette(t, source.palette, 256);

  int w = source.width;
  int level = GXTextureSizeCode(w);
  int top = GXTextureSizeOfCode(t->sizeCode);
  // A texture without mipmaps takes the one square that fits its size: a 256 picture on a texture
  // of side 64 goes past codes 9 and 8 and fills code 7.
  int last = t->mipmapped ? 1 : t->sizeCode;
  int x = 0, y = 0;
  // The picture holds its largest square at the top and the smaller ones in a row beneath. At
  // width 64: 64 at (0,0), 32 at (0,64), 16 at (32,64), 8 at (48,64).
  for (bool first = true; w > 0; first = false) {
    if (w <= top) {
      // A mip row needs a picture at least 1.5 times as tall as wide: never read past it.
      if (source.pixels && x + w <= source.width && y + w <= source.height) {
        GXImage dest{};
        if (c.LockTexture(&dest, t, 2, level) == -1 && dest.pixels) {
          GXConvertLevel(&dest, 0, 0, &source, x, y, w, w);
          c.UnLockTexture(t, level);
        }
      } else {
        GXDebugPrint("Texture '%s' is too small for its level of %d texels.\n", name, w);
      }
    }
    if (level == last) break;
    if (!first) x += w;
    y = source.width;
    w /= 2;
    if (level > 1) --level;
  }
  c.SetTextureColourKey(t, c.colourKey);
  c.host.freeFile(main);
  if (alpha) c.host.freeFile(alpha);
  return t;
}

GXTexture* GXFindTexture(const char* name) {
  GXTextureListNode* node = GXTextureListFind(Ctx().textureList, name);
  return node ? node->texture : nullptr;
}

namespace {

// The kind and flags count only when the name is loaded; later requests get the record it already
// has. A failed load gives the null texture and links nothing, so the next request tries the file
// again.
GXTexture* FindOrLoad(const char* name, int kind, uint32_t flags) {
  if (GXTexture* t = GXFindTexture(name)) return t;
  GXTexture* t = GXTextureLoadBMP(name, kind, flags);
  if (!t) return NullTexture();
  GXTextureListInsert(Ctx().textureList, t);
  return t;
}

}  // namespace

GXTexture* GXLoadTexture(const char* name, int kind, uint32_t flags) { return FindOrLoad(name, kind, flags | 1u); }

GXTexture* GXPushTextureByName(const char* name, int kind, uint32_t flags) {
  return GXPushTexture(FindOrLoad(name, kind, flags));
}

// ---- the stack -------------------------------------------------------------------------

GXTexture* GXPushTexture(GXTexture* texture) {
  GXC& c = Ctx();
  GXTexture* t = texture ? texture : NullTexture();
  if (c.textureStackDepth < 0) c.textureStackDepth = 0;
  if (c.textureStackDepth < GX_TEXTURE_STACK_DEPTH) {
    c.textureStack[c.textureStackDepth++] = t;
  } else {
    c.textureStack[GX_TEXTURE_STACK_DEPTH - 1] = t;  // full: the top entry is replaced
  }
  ++t->useCount;
  c.currentTexture = t;
  return t;
}

GXTexture* GXPushNullTexture() { return GXPushTexture(NullTexture()); }

void GXPopTexture() {
  GXC& c = Ctx();
  if (c.textureStackDepth > 0) {
    GXTexture* removed = c.textureStack[--c.textureStackDepth];
    if (removed) --removed->useCount;
  }
  c.currentTexture = c.textureStackDepth > 0 ? c.textureStack[c.textureStackDepth - 1] : NullTexture();
}

void GXReplaceTexture(GXTexture* texture) {
  GXPopTexture();
  GXPushTexture(texture);
}

GXTexture* GXCurrentTexture() { return Ctx().currentTexture; }

// Leaves a depth of 1 with the null texture on top, so the stack has an entry even after a reset.
void GXResetTextureStack() {
  GXC& c = Ctx();
  for (int i = 0; i < c.textureStackDepth && i < GX_TEXTURE_STACK_DEPTH; ++i)
    if (c.textureStack[i]) c.textureStack[i]->useCount = 0;
  c.textureStackDepth = 0;
  GXPushNullTexture();
}

// Overwrites both list pointers without freeing them, so lists from an earlier run must be gone,
// as after GXTextureFreeAll. The depth is set to 0 before the push so that the null texture
// becomes entry 0.
void GXCreateNullTexture() {
  GXC& c = Ctx();
  c.textureList = GXTextureListCreate(kListMaxLevel);
  c.residentList = GXTextureListCreate(kListMaxLevel);
  MissingTextureNames.clear();
  c.evictFrameWeight = 0.1f;
  c.evictHeatWeight = 0.05f;
  c.nextTextureSerial = 1;
  std::memset(&c.nullTexture, 0, sizeof c.nullTexture);
  std::strcpy(c.nullTexture.name, "NULL TEXTURE");
  c.residentBytes = 0;
  c.oneBitTextureAlpha = 0;
  c.lastBoundTexture = &c.nullTexture;
  c.textureStackDepth = 0;
  GXPushNullTexture();
}

// ---- freeing ---------------------------------------------------------------------------

void GXTextureDeleteAll() {
  GXC& c = Ctx();
  if (!c.textureList) return;
  GXTextureListNode* node = GXTextureListFirst(c.textureList);
  while (node) {
    GXTextureListNode* next = node->next[0];
    GXTexture* t = node->texture;
    if (t->resident) GXTextureEvictOne(t);
    if (t->resident && c.residentList) {
      // The device would not let go of it: still drop it from the cache's books.
      GXTextureListRemove(c.residentList, t);
      c.residentBytes -= GXTextureBytes(t, t->residentTopCode, t->mipmapped);
    }
    // The record is freed last: the back-end is handed it whole, and GXTextureListRemove looks it
    // up by its name.
    c.DeleteTexture(t);
    GXTextureListRemove(c.textureList, t);
    ForgetRecord(t);
    c.host.free(t);
    node = next;
  }
}

int GXTextureFreeAll() {
  GXC& c = Ctx();
  MissingTextureNames.clear();
  if (c.textureCacheManaged && c.residentList) GXTextureEvictMatching(1, 1.0f, 1.0f);
  GXTextureDeleteAll();
  GXTextureListDestroy(c.textureList);
  GXTextureListDestroy(c.residentList);
  // With both pointers null a second call finds nothing to do: GXTextureDeleteAll returns at once
  // and GXTextureListDestroy accepts null.
  c.textureList = c.residentList = nullptr;
  return 1;
}
