// Model files, model lists, mesh groups and the model cache.
#include "render/model.h"
#include "platform/bytes.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "app/mem.h"
#include "app/res.h"
#include "gx/gxtex.h"
#include "render/partnames.h"

// Loads model files and level lists into pool memory and keeps them in one chain of models.
// ModelTryLoad searches the chain first. Failing that, it reads a single file, or a list whose
// levels are loaded one by one, and appends the result only when everything succeeded. ModelParse
// checks the whole file image before it builds nodes, and then ModelBuildMeshGroups sorts each
// node's faces into groups by texture. The next field serves both the cache and the levels of a
// list, so levels and a damaged model are ordinary members of the chain too.
Model* ModelCacheHead = nullptr;

namespace {


// Always returns false, so that a check can report and leave in one statement. The attribute lets
// the compiler compare the arguments with the format. Messages are cut at 255 characters, and a
// null error drops the text.
bool Fail(std::string* error, const char* format, ...) __attribute__((format(printf, 2, 3)));
bool Fail(std::string* error, const char* format, ...) {
  if (error) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    *error = text;
  }
  return false;
}

// Looks no further than the field itself. Names must pass this before they are used as C strings,
// or reading them could run into the next record.
bool Terminated(const uint8_t* field, size_t size) { return std::memchr(field, 0, size) != nullptr; }

// Cuts longer names to 31 characters; the last byte is set by hand because strncpy writes no
// terminator when the source fills the space.
void CopyName(char* out, const char* in) {
  std::strncpy(out, in, kModelNameSize - 1);
  out[kModelNameSize - 1] = 0;
}

// A node's faces in the form the group builder works on before the groups go to the pool.
struct WorkGroup {
  // Indices count within this group's own vertices, three to a face, and not within the model's.
  std::vector<GXVertex> vertices;
  std::vector<int> indices;
  // -1 stands for faces without a texture.
  int texture = -1;
};

// Drops every vertex that no index uses, keeping the order of the others.
void Compact(WorkGroup& g) {
  // The map holds -1 for an unused vertex and 0 for a used one, and then the new index. With four
  // vertices and the indices 0, 2, 3 it becomes 0, -1, 1, 2 and the indices turn into 0, 1, 2.
  std::vector<int> remap(g.vertices.size(), -1);
  for (int i : g.indices) remap[i] = 0;
  int n = 0;
  for (size_t v = 0; v < remap.size(); v++)
    if (remap[v] == 0) {
      // Copying in place is sound because n never passes v, so no vertex is overwritten before it
      // has been read.
      g.vertices[n] = g.vertices[v];
      remap[v] = n++;
    }
  g.vertices.resize(n);
  for (int& i : g.indices) i = remap[i];
}

// Copies all vertices and lets Compact drop those the chosen faces do not use. The face range must
// lie inside the group.
WorkGroup TakeFaces(const WorkGroup& from, size_t firstFace, size_t count) {
  WorkGroup g;
  g.texture = from.texture;
  g.vertices = from.vertices;
  g.indices.assign(from.indices.begin() + firstFace * 3, from.indices.begin() + (firstFace + count) * 3);
  Compact(g);
  return g;
}

MeshGroup* StoreGroup(const WorkGroup& g) {
  auto* m = static_cast<MeshGroup*>(PoolAlloc(PoolSimShapeOther, sizeof(MeshGroup), 1));
  int nv = static_cast<int>(g.vertices.size()), ni = static_cast<int>(g.indices.size());
  // At least one element is asked for, here and for the other arrays, so that an empty group never
  // requests zero bytes.
  m->vertices = static_cast<GXVertex*>(PoolAlloc(PoolSimShapeOther, sizeof(GXVertex) * std::max(nv, 1), 1));
  std::copy(g.vertices.begin(), g.vertices.end(), m->vertices);
  m->indices = static_cast<uint16_t*>(PoolAlloc(PoolSimShapeOther, sizeof(uint16_t) * std::max(ni, 1), 1));
  for (int i = 0; i < ni; i++) m->indices[i] = static_cast<uint16_t>(g.indices[i]);
  // The count fits a signed 16-bit field because Validate limits a node to 10922 faces, and 10922
  // * 3 = 32766 vertices at most.
  m->vertexCount = static_cast<int16_t>(nv);
  m->faceCount = static_cast<int16_t>(ni / 3);
  m->textureIndex = static_cast<int16_t>(g.texture);
  m->texture = nullptr;
  m->planes = static_cast<float*>(PoolAlloc(PoolSimShapeOther, sizeof(float) * 4 * std::max(ni / 3, 1), 1));
  // Needs the stored vertices and indices, so it must follow both copies. There is one plane of
  // four floats for each face.
  GXTrianglePlanes(m->planes, m->vertices, m->indices, ni);
  m->next = nullptr;
  return m;
}

// Largest face count of one node: keeps every group's vertex count within 16 bits even when
// a model is never split.
constexpr int kNodeMaxFaces = 10922;

// The checks of a model file image, made before anything is built: the counts against the
// file's length, every face's vertices and texture byte, every node's faces, links (in range,
// each node reached once, no cycles) and bounded names. A model that fails is refused whole
// rather than read past its end.
bool Validate(const uint8_t* p, size_t size, std::string* error) {
  if (size < kModelHeaderSize) return Fail(error, "file of %zu bytes is shorter than the 16-byte header", size);
  // The counts are widened to 64 bits so that the products below cannot wrap and make a huge file
  // seem to fit.
  uint64_t V = LeU32(p), F = LeU32(p + 4), T = LeU32(p + 8), N = LeU32(p + 12);
  // The closing F is the table of one texture byte per face at the end of the file.
  uint64_t need = kModelHeaderSize + V * kModelVertexSize + F * kModelFaceSize + T * kModelNameSize +
                  N * kModelNodeSize + F;
  if (need > size)
    return Fail(error, "counts (%llu vertices, %llu faces, %llu textures, %llu nodes) need %llu bytes, file holds %zu",
                (unsigned long long)V, (unsigned long long)F, (unsigned long long)T, (unsigned long long)N,
                (unsigned long long)need, size);
  if (N == 0) return Fail(error, "no nodes");
  // A face names its texture in one byte and 0xFF means none, which leaves 0 to 254.
  if (T > 255) return Fail(error, "%llu texture names (at most 255)", (unsigned long long)T);
  const uint8_t* faces = p + kModelHeaderSize + V * kModelVertexSize;
  const uint8_t* names = faces + F * kModelFaceSize;
  const uint8_t* nodes = names + T * kModelNameSize;
  const uint8_t* faceTex = nodes + N * kModelNodeSize;
  for (uint64_t t = 0; t < T; t++)
    if (!Terminated(names + t * kModelNameSize, kModelNameSize))
      return Fail(error, "texture name %llu is not terminated within 32 bytes", (unsigned long long)t);
  // Counts how many sibling and child links point at each node; the last check starts from the
  // nodes where this stays 0.
  std::vector<int> inDegree(N, 0);
  for (uint64_t n = 0; n < N; n++) {
    const uint8_t* r = nodes + n * kModelNodeSize;
    if (!Terminated(r, kModelNameSize))
      return Fail(error, "node %llu: name is not terminated within 32 bytes", (unsigned long long)n);
    // Sibling, parent and child, in that order. -1 means no link; other negative values are
    // refused.
    int32_t links[3] = {LeI32(r + 60), LeI32(r + 68), LeI32(r + 72)};
    for (int32_t l : links)
      if (l < -1 || l >= static_cast<int64_t>(N))
        return Fail(error, "node %llu: link %d outside the %llu nodes", (unsigned long long)n, l, (unsigned long long)N);
    if (n == 0 && links[1] != -1) return Fail(error, "node 0 is not a root");
    // The parent link is left out of this count, since many children may rightly name the same
    // parent.
    for (int32_t l : {links[0], links[2]})
      if (l >= 0 && ++inDegree[l] > 1) return Fail(error, "node %d is linked from two places", l);
    int faceCount = LeI16(r + 76), firstFace = LeI16(r + 78), firstVertex = LeI16(r + 82);
    if (faceCount < 0 || firstFace < 0 || firstVertex < 0)
      return Fail(error, "node %llu: negative face count, first face or first vertex", (unsigned long long)n);
    if (faceCount > kNodeMaxFaces)
      return Fail(error, "node %llu: %d faces (at most %d)", (unsigned long long)n, faceCount, kNodeMaxFaces);
    // Added in 64 bits and compared with the file's total, so the face loop below stays inside the
    // table.
    if (static_cast<uint64_t>(firstFace) + faceCount > F)
      return Fail(error, "node %llu: faces %d..%d outside the %llu faces", (unsigned long long)n, firstFace,
                  firstFace + faceCount - 1, (unsigned long long)F);
    for (int f = firstFace; f < firstFace + faceCount; f++) {
      for (int k = 0; k < 3; k++) {
        // Face indices are relative to the node's first vertex, so the sum is what must stay below
        // V.
        uint64_t v = static_cast<uint64_t>(firstVertex) + LeU16(faces + f * kModelFaceSize + k * 2);
        if (v >= V)
          return Fail(error, "face %d: vertex %llu outside the %llu vertices", f, (unsigned long long)v,
                      (unsigned long long)V);
      }
      uint8_t tb = faceTex[f];
      if (tb != 0xFF && tb >= T) return Fail(error, "face %d: texture %u outside the %llu names", f, tb, (unsigned long long)T);
    }
  }
  // Parent chains end at a root.
  std::vector<uint8_t> state(N, 0);  // 0 unknown, 1 on the current path, 2 ends at a root
  std::vector<int64_t> path;
  for (uint64_t n = 0; n < N; n++) {
    path.clear();
    int64_t at = static_cast<int64_t>(n);
    // Follows parents until a root or a node already settled. Meeting a node still marked 1 means
    // the path has come back to itself, as when A names B and B names A. Marking the path 2
    // afterwards lets each node be walked only once.
    while (at >= 0 && state[at] == 0) {
      state[at] = 1;
      path.push_back(at);
      at = LeI32(nodes + at * kModelNodeSize + 68);
    }
    if (at >= 0 && state[at] == 1) return Fail(error, "parent links of node %llu form a cycle", (unsigned long long)n);
    for (int64_t q : path) state[q] = 2;
  }
  // Child and sibling links: every node reached once from the nodes that nothing links to;
  // a node never reached lies on a cycle.
  uint64_t reached = 0;
  // A stack of its own instead of recursion, so that a long chain of links in a file cannot
  // exhaust the call stack.
  std::vector<int64_t> stack;
  for (uint64_t n = 0; n < N; n++) {
    if (inDegree[n]) continue;
    stack.push_back(static_cast<int64_t>(n));
    while (!stack.empty()) {
      int64_t at = stack.back();
      stack.pop_back();
      reached++;
      const uint8_t* r = nodes + at * kModelNodeSize;
      for (int32_t l : {LeI32(r + 60), LeI32(r + 72)})
        if (l >= 0) stack.push_back(l);
    }
  }
  // No node has more than one link to it, so none is counted twice. The nodes of a cycle all have
  // one, are therefore never a starting point, and leave the total short.
  if (reached != N) return Fail(error, "sibling and child links form a cycle");
  return true;
}

// Every float of the vertices and nodes, and every position and offset once scaled, must be a
// finite number: a model with a value that is not would draw, collide and place its parts at
// positions that are not numbers, so it is refused whole.
bool FiniteValues(const uint8_t* p, float scale, std::string* error) {
  // Trusts the counts without testing them, so it may run only after Validate has accepted the
  // image.
  uint32_t V = LeU32(p), F = LeU32(p + 4), T = LeU32(p + 8), N = LeU32(p + 12);
  const uint8_t* verts = p + kModelHeaderSize;
  for (uint32_t i = 0; i < V; i++)
    for (int k = 0; k < 10; k++) {
      float f = LeF32(verts + static_cast<size_t>(i) * kModelVertexSize + k * 4);
      // The first three values are also tested after scaling, because a finite number can
      // overflow: 1e38 times 10 is beyond the range of a float.
      if (!std::isfinite(f) || (k < 3 && !std::isfinite(f * scale)))
        return Fail(error, "vertex %u: value %d is not a finite number", i, k);
    }
  const uint8_t* nodes = verts + static_cast<size_t>(V) * kModelVertexSize + static_cast<size_t>(F) * kModelFaceSize +
                         static_cast<size_t>(T) * kModelNameSize;
  for (uint32_t n = 0; n < N; n++)
    for (int k = 0; k < 7; k++) {
      // The seven floats after the name: three offsets, one further value and three rotations.
      // Only the offsets are scaled.
      float f = LeF32(nodes + static_cast<size_t>(n) * kModelNodeSize + 32 + k * 4);
      if (!std::isfinite(f) || (k < 3 && !std::isfinite(f * scale)))
        return Fail(error, "node %u: %s is not a finite number", n, k < 3 ? "offset" : k == 3 ? "the further value" : "rotation");
    }
  return true;
}

// The block is cleared first because pool memory is not assumed to be empty; next, the names and
// the node pointers must start as zero. The name is set at once since ModelBuildMeshGroups looks
// at it.
Model* NewModelBlock(const char* name) {
  auto* m = static_cast<Model*>(PoolAllocFixed(PoolSimShapeData));
  std::memset(m, 0, sizeof *m);
  CopyName(m->name, name);
  return m;
}

// The file buffer can be released whether or not parsing worked, as ModelParse copies all that it
// keeps.
bool LoadModelFile(const char* name, Model* model, float scale, std::string* error) {
  uint32_t size = 0;
  void* data = ResLoadFile(name, &size, nullptr, 0);
  if (!data) return Fail(error, "\"%s\" cannot be read", name);
  bool ok = ModelParse(data, size, model, scale, error);
  PoolFree(data);
  return ok;
}

// Case matters, and the text may stand anywhere in the name.
bool IsList(const char* name) { return std::strstr(name, ".LST") != nullptr; }

// Fills the caller's block as level one and makes new blocks for the rest. Each new block goes
// into made before its file is read, so that after a failure the caller can release them all.
bool LoadList(const char* name, Model* first, float scale, std::string* error, std::vector<Model*>* made) {
  uint32_t size = 0;
  void* data = ResLoadFile(name, &size, nullptr, 0);
  if (!data) return Fail(error, "\"%s\" cannot be read", name);
  ModelListText list;
  bool ok = ModelListParse(static_cast<const char*>(data), size, &list, error);
  PoolFree(data);
  if (!ok) return false;
  Model* level = nullptr;
  for (int i = 0; i < list.levelCount; i++) {
    Model* prev = level;
    level = i == 0 ? first : NewModelBlock(list.levels[i].c_str());
    if (i > 0) made->push_back(level);
    // For level one this replaces the list's name, with which the block was created, by the name
    // of the model file that is read next.
    CopyName(level->name, list.levels[i].c_str());
    level->switchSize = list.switchSizes[i];
    level->levelCount = static_cast<int16_t>(list.levelCount);
    std::string why;
    if (!LoadModelFile(level->name, level, scale, &why))
      return Fail(error, "level %d, model \"%s\": %s", i + 1, level->name, why.c_str());
    // Every level carries the list's name, which is what a later lookup of the list compares with.
    CopyName(level->listName, name);
    if (prev) prev->next = level;
  }
  if (!list.damaged.empty()) {
    Model* damaged = NewModelBlock(list.damaged.c_str());
    made->push_back(damaged);
    std::string why;
    if (!LoadModelFile(damaged->name, damaged, scale, &why))
      return Fail(error, "damaged model \"%s\": %s", damaged->name, why.c_str());
    // The damaged model hangs behind the last level but is not included in levelCount, so code
    // that walks the levels must stop by the count and not by a null next.
    level->next = damaged;
    damaged->damagedModel = 1;
  }
  return true;
}

}  // namespace

bool ModelParse(const void* data, size_t size, Model* model, float scale, std::string* error) {
  const auto* p = static_cast<const uint8_t*>(data);
  // Order matters: Validate proves the layout that FiniteValues and the rest of this function
  // read. Nothing has been allocated yet, so a refused file leaves the model untouched.
  if (!p || !Validate(p, size, error) || !FiniteValues(p, scale, error)) return false;
  uint32_t V = LeU32(p), F = LeU32(p + 4), T = LeU32(p + 8), N = LeU32(p + 12);
  const uint8_t* verts = p + kModelHeaderSize;
  const uint8_t* faces = verts + static_cast<size_t>(V) * kModelVertexSize;
  const uint8_t* names = faces + static_cast<size_t>(F) * kModelFaceSize;
  const uint8_t* nodes = names + static_cast<size_t>(T) * kModelNameSize;
  const uint8_t* faceTex = nodes + static_cast<size_t>(N) * kModelNodeSize;
  model->vertexCount = static_cast<int32_t>(V);
  model->faceCount = static_cast<int32_t>(F);
  model->textureCount = static_cast<int32_t>(T);
  model->nodeCount = static_cast<int32_t>(N);

  std::vector<GXVertex> work(V);
  for (uint32_t i = 0; i < V; i++) {
    float f[10];
    for (int k = 0; k < 10; k++) f[k] = LeF32(verts + i * kModelVertexSize + k * 4);
    // Only the position is scaled; the other seven values pass through as they are.
    work[i] = GXVertex{f[0] * scale, f[1] * scale, f[2] * scale, f[3], f[4], f[5], f[6], f[7], f[8], f[9]};
  }
  std::vector<uint16_t> faceWork(static_cast<size_t>(F) * 3);
  for (size_t i = 0; i < faceWork.size(); i++) faceWork[i] = LeU16(faces + i * 2);
  model->textureNames = nullptr;
  if (T) {
    model->textureNames = static_cast<char(*)[32]>(PoolAlloc(PoolSimShapeOther, kModelNameSize * T, 1));
    std::memcpy(model->textureNames, names, kModelNameSize * T);
  }
  // All nodes lie in one array, which lets a link be turned into an address even when the node it
  // names has not been filled yet.
  auto* out = static_cast<ModelNode*>(PoolAlloc(PoolSimShapeOther, sizeof(ModelNode) * N, 1));
  for (uint32_t n = 0; n < N; n++) {
    const uint8_t* r = nodes + static_cast<size_t>(n) * kModelNodeSize;
    ModelNode& node = out[n];
    node.partId = PartIdFromName(reinterpret_cast<const char*>(r));
    for (int k = 0; k < 3; k++) node.offset[k] = LeF32(r + 32 + k * 4) * scale;
    node.extra = LeF32(r + 44);
    node.rotY = LeF32(r + 48);
    node.rotX = LeF32(r + 52);
    node.rotZ = LeF32(r + 56);
    int32_t next = LeI32(r + 60), parent = LeI32(r + 68), child = LeI32(r + 72);
    node.next = next < 0 ? nullptr : &out[next];
    node.parent = parent < 0 ? nullptr : &out[parent];
    node.child = child < 0 ? nullptr : &out[child];
    node.model = model;
    node.faceCount = LeI16(r + 76);
    node.firstFace = LeI16(r + 78);
    node.extraWord = LeU16(r + 80);
    node.firstVertex = LeI16(r + 82);
    node.texturedCount = LeI16(r + 84);
    node.flags = LeU16(r + 92);
    node.groups = nullptr;
    // A node without a parent becomes the root part whatever its name says, except for the three
    // ids listed.
    if (!node.parent && node.partId != 416 && node.partId != 417 && node.partId != 418) node.partId = kPartRoot;
  }
  // Must be set before the groups are built, since ModelBuildMeshGroups reaches the nodes through
  // the model.
  model->nodes = model->nodes2 = out;
  if (V > 0 && F > 0) ModelBuildMeshGroups(model, faceTex, work.data(), faceWork.data());
  return true;
}

// Works node by node in four steps: cut the faces into runs of one texture, join runs of the same
// texture, halve groups that are too large, and store the result. Nodes without faces keep a null
// group list.
void ModelBuildMeshGroups(Model* model, const uint8_t* faceTextures, const GXVertex* vertices, const uint16_t* faces) {
  // Models with this text in their name keep one group per texture, however large.
  bool split = std::strstr(model->name, "GermPilot") == nullptr;
  for (int n = 0; n < model->nodeCount; n++) {
    ModelNode& node = model->nodes[n];
    if (node.faceCount <= 0) continue;
    std::vector<WorkGroup> groups;
    int first = node.firstFace, count = node.faceCount;
    for (int start = 0; start < count;) {
      uint8_t tb = faceTextures[first + start];
      int run = 1;
      while (start + run < count && faceTextures[first + start + run] == tb) run++;
      // Finds the span of vertices the run touches, so that only this window is copied. If the
      // indices run from 10 to 14, five vertices are taken and index 12 becomes 2; Compact then
      // removes the unused ones.
      int smallest = 1 << 30, largest = -1;
      for (int f = start; f < start + run; f++)
        for (int k = 0; k < 3; k++) {
          int i = faces[(first + f) * 3 + k];
          smallest = std::min(smallest, i);
          largest = std::max(largest, i);
        }
      WorkGroup g;
      g.texture = static_cast<int8_t>(tb);
      g.vertices.assign(vertices + node.firstVertex + smallest, vertices + node.firstVertex + largest + 1);
      for (int f = start; f < start + run; f++)
        for (int k = 0; k < 3; k++) g.indices.push_back(faces[(first + f) * 3 + k] - smallest);
      Compact(g);
      groups.push_back(std::move(g));
      start += run;
    }
    // One group per texture: later runs are appended to the first of their texture.
    for (size_t a = 0; a < groups.size(); a++)
      for (size_t b = a + 1; b < groups.size();) {
        // b moves on only when nothing was joined. After an erase the next group already stands at
        // b.
        if (groups[b].texture != groups[a].texture) {
          b++;
          continue;
        }
        // The appended vertices come after those already there, so their indices shift by the old
        // count: with 30 vertices in the first group, index 4 becomes 34.
        int base = static_cast<int>(groups[a].vertices.size());
        groups[a].vertices.insert(groups[a].vertices.end(), groups[b].vertices.begin(), groups[b].vertices.end());
        for (int i : groups[b].indices) groups[a].indices.push_back(i + base);
        groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(b));
      }
    if (split)
      for (size_t i = 0; i < groups.size();) {
        // i stays where it is after a split, so the first half is tested again and, once small
        // enough, the second half follows.
        size_t f = groups[i].indices.size() / 3;
        if (f <= static_cast<size_t>(kModelGroupMaxFaces)) {
          i++;
          continue;
        }
        // The first part takes the odd face: 7 faces become 4 and 3. Vertices used by both halves
        // are copied into each.
        size_t second = f / 2, firstPart = f - second;
        WorkGroup a = TakeFaces(groups[i], 0, firstPart), b = TakeFaces(groups[i], firstPart, second);
        groups[i] = std::move(a);
        groups.insert(groups.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(b));
      }
    MeshGroup** link = &node.groups;
    for (const WorkGroup& g : groups) {
      *link = StoreGroup(g);
      // link points at the place where the next group must be hung, which keeps the order and
      // needs no special case for the first group.
      link = &(*link)->next;
    }
  }
}

bool ModelListParse(const char* data, size_t size, ModelListText* out, std::string* error) {
  *out = ModelListText{};
  // This test also protects the size - 1 below from wrapping at zero.
  if (!data || size == 0) return Fail(error, "empty model list");
  // The last byte is the terminator's place and is not read.
  std::string text(data, size - 1);
  text = text.c_str();  // stops at an embedded zero, as the reader does
  const char* at = text.c_str();
  char* end = nullptr;
  long n = std::strtol(at, &end, 10);
  if (end == at) return Fail(error, "no level count on the first line");
  if (n < 1 || n > kModelMaxLevels) return Fail(error, "level count %ld (1 to %d)", n, kModelMaxLevels);
  out->levelCount = static_cast<int>(n);
  // Moves to the start of the next line, or returns false and leaves the position alone when there
  // is none.
  auto nextLine = [&]() -> bool {
    const char* lf = std::strchr(at, '\n');
    if (!lf) return false;
    at = lf + 1;
    return true;
  };
  // Skips blanks, takes one word and returns the place just after it. It never crosses a line end,
  // so a missing word comes back empty instead of being taken from the next line.
  auto word = [&](const char* from, std::string* w) -> const char* {
    while (*from == ' ' || *from == '\t' || *from == '\r') from++;
    const char* s = from;
    while (*from && *from != ' ' && *from != '\t' && *from != '\r' && *from != '\n') from++;
    w->assign(s, from);
    return from;
  };
  for (int i = 0; i < out->levelCount; i++) {
    if (!nextLine()) return Fail(error, "level %d: the list ends early", i + 1);
    std::string first;
    const char* rest = word(at, &first);
    // A damaged-model line stands before the line of a level and does not count as one. If several
    // levels have one, the last name wins; one placed after the final level is not read.
    if (first.find("DAMVERSION") != std::string::npos) {
      std::string damaged;
      word(rest, &damaged);
      if (damaged.empty()) return Fail(error, "damaged-model line without a name");
      if (damaged.size() > kModelNameSize - 1) return Fail(error, "damaged model name longer than 31 characters");
      out->damaged = damaged;
      if (!nextLine()) return Fail(error, "level %d: the list ends early", i + 1);
      rest = word(at, &first);
    }
    if (first.empty()) return Fail(error, "level %d: no model name", i + 1);
    // Matches the room in a model block, so that CopyName never has to cut a name from a list.
    if (first.size() > kModelNameSize - 1) return Fail(error, "level %d: model name longer than 31 characters", i + 1);
    char* sizeEnd = nullptr;
    float sw = std::strtof(rest, &sizeEnd);
    if (sizeEnd == rest) return Fail(error, "level %d: no switch size", i + 1);
    // Held to finite numbers: the level choice compares projected sizes with it.
    if (!std::isfinite(sw)) return Fail(error, "level %d: switch size is not a finite number", i + 1);
    // Both vectors grow together, so that levels[i] and switchSizes[i] belong to the same line.
    out->levels.push_back(first);
    out->switchSizes.push_back(sw);
  }
  return true;
}

Model* ModelTryLoad(const char* name, float scale, std::string* error) {
  if (!name) {
    Fail(error, "no name");
    return nullptr;
  }
  bool list = IsList(name);
  Model* tail = nullptr;
  for (Model* m = ModelCacheHead; m; m = m->next) {
    // Lists are matched by listName and single models by name, so a file already loaded as a level
    // of some list is found here as well. The scale takes no part: a cached model comes back with
    // the scale of its first load.
    if (std::strncmp(list ? m->listName : m->name, name, kModelNameSize) == 0) return m;
    tail = m;
  }
  if (std::strlen(name) > kModelNameSize - 1) {
    Fail(error, "name longer than 31 characters");
    return nullptr;
  }
  // Put into made straight away, so that the release on failure covers this block as well as those
  // added by LoadList.
  Model* model = NewModelBlock(name);
  std::vector<Model*> made{model};
  bool ok = list ? LoadList(name, model, scale, error, &made) : LoadModelFile(name, model, scale, error);
  if (!ok) {
    // The chain has not been changed at this point, so the blocks can go without leaving a cache
    // entry that points at them.
    for (Model* m : made) PoolFreeFixed(m);
    return nullptr;
  }
  // Hangs the new model at the end; the levels of a list come along through their own next links.
  if (tail)
    tail->next = model;
  else
    ModelCacheHead = model;
  return model;
}

// For callers that cannot go on without the model: a failure ends in ErrorExit with the reason.
// ModelTryLoad is the way to handle it instead.
Model* ModelLoad(const char* name, float scale) {
  std::string error;
  Model* m = ModelTryLoad(name, scale, &error);
  if (!m) ErrorExit("Model \"%s\": %s", name ? name : "", error.c_str());
  return m;
}

Model* ModelLoadUnscaled(const char* name) { return ModelLoad(name, 1.0f); }

// Drops only the head of the chain and frees nothing, so later loads read their files afresh.
void ModelCacheForget() { ModelCacheHead = nullptr; }

namespace {
constexpr int kFindLevels = 62;
// Depth and offsets of the path being searched are shared by the recursive calls, so two searches
// must not run at the same time.
int FindDepth = 0;
float FindOffsets[kFindLevels][3];
}  // namespace

// Outside callers pass a nonzero restart, since an earlier search may leave the depth at another
// value; the recursion passes 0. Node offsets are added from the top level down and rotations are
// ignored, so (1, 0, 0) above (0, 2, 0) gives (1, 2, 0). If the part is not found, out is left
// unchanged.
int ModelFindNodeOffset(ModelNode* node, uint32_t partId, int restart, float out[3]) {
  while (node) {
    FindDepth = restart ? 0 : FindDepth + 1;
    restart = 0;
    // Past the deepest level the search gives up: the part counts as not found.
    if (FindDepth > kFindLevels - 1) {
      FindDepth--;
      return 0;
    }
    for (int k = 0; k < 3; k++) FindOffsets[FindDepth][k] = node->offset[k];
    if (node->partId == partId) {
      out[0] = out[1] = out[2] = 0;
      for (int d = 0; d <= FindDepth; d++)
        for (int k = 0; k < 3; k++) out[k] += FindOffsets[d][k];
      return 1;
    }
    // The child call goes one level deeper, and the decrement after it returns to this node's
    // level before the sibling raises it again.
    int found = node->child ? ModelFindNodeOffset(node->child, partId, 0, out) : 0;
    FindDepth--;
    if (found) return 1;
    node = node->next;  // the sibling is searched at this same level
  }
  return 0;
}

// Moves the root offset into the vertices of its first group and returns that group. A repeated
// call adds zero, because the offset is cleared. Without a model, nodes or a group it returns null
// and the offset stays.
MeshGroup* ModelBakeRootOffset(Model* model) {
  if (!model || !model->nodes) return nullptr;
  ModelNode& root = model->nodes[0];
  MeshGroup* g = root.groups;
  if (!g) return nullptr;
  for (int i = 0; i < g->vertexCount; i++) {
    g->vertices[i].x += root.offset[0];
    g->vertices[i].y += root.offset[1];
    g->vertices[i].z += root.offset[2];
  }
  root.offset[0] = root.offset[1] = root.offset[2] = 0;
  return g;
}

double MathSquare(double x) { return x * x; }
