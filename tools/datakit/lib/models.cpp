// Data kit: model files and model lists, the sample world's models, and their checks.
#include "datakit/lib/models.h"

#include <cmath>
#include <cstring>
#include <sstream>

#include "app/mem.h"
#include "render/model.h"
#include "platform/bytes.h"

namespace datakit {

namespace {

// Describes simple 3D models in memory, turns them into little-endian bytes, and checks such files
// by parsing them. Shape builders collect corners and triangles, AddNode files them in the shared
// arrays of a ModelDesc, and EncodeModel writes those arrays out. SampleModels gathers the
// finished shapes for the writer and the seed functions. The checks read a file into a Model under
// temporary pools and report its counts.
void PutName(std::vector<uint8_t>& out, const std::string& name) {
  char field[32] = {};
  std::strncpy(field, name.c_str(), 31);
  out.insert(out.end(), field, field + 32);
}

}  // namespace

// Appends the node's geometry to the shared arrays and records where it starts, so triangle
// numbers need no shifting. `parent` must be -1 or the index of a node added earlier; a null
// offset means zero.
int ModelDesc::AddNode(const std::string& name, int parent, const float offset[3],
                       const std::vector<ModelVertexDesc>& verts, const std::vector<uint16_t>& triangles,
                       const std::vector<uint8_t>& tex) {
  ModelNodeDesc n;
  n.name = name;
  n.parent = parent;
  for (int i = 0; i < 3; i++) n.offset[i] = offset ? offset[i] : 0;
  // Both starts must be read before the inserts below. In House the root owns nothing and the
  // walls add 24 vertices and 12 faces, so the roof gets firstVertex 24 and firstFace 12.
  n.firstVertex = static_cast<int>(vertices.size());
  n.firstFace = static_cast<int>(faces.size() / 3);
  n.faceCount = static_cast<int>(triangles.size() / 3);
  vertices.insert(vertices.end(), verts.begin(), verts.end());
  faces.insert(faces.end(), triangles.begin(), triangles.end());
  // A texture list shorter than the face list repeats its last entry, so {0} covers a whole box;
  // an empty list marks each face 0xFF.
  for (int f = 0; f < n.faceCount; f++) faceTextures.push_back(tex.empty() ? 0xFF : tex[std::min<size_t>(f, tex.size() - 1)]);
  int index = static_cast<int>(nodes.size());
  nodes.push_back(n);
  if (parent >= 0) {
    // The pointer into `nodes` is taken after push_back, which may move the array. The walk
    // follows child, then next, to the first -1: in House the root's child becomes 1 for the
    // walls, then the walls' next becomes 2 for the roof.
    int* link = &nodes[parent].child;
    while (*link >= 0) link = &nodes[*link].next;
    *link = index;
  }
  return index;
}

// Layout: four 32-bit counts, vertices of 40 bytes, faces of 6, texture names of 32, node records
// of 96, then one texture byte per face. The order is fixed, since the output carries no section
// offsets.
std::vector<uint8_t> EncodeModel(const ModelDesc& m) {
  std::vector<uint8_t> out;
  AppendLeU32(out, static_cast<uint32_t>(m.vertices.size()));
  AppendLeU32(out, static_cast<uint32_t>(m.faces.size() / 3));
  AppendLeU32(out, static_cast<uint32_t>(m.textures.size()));
  AppendLeU32(out, static_cast<uint32_t>(m.nodes.size()));
  for (const ModelVertexDesc& v : m.vertices)
    for (float f : {v.x, v.y, v.z, 1.0f, v.nx, v.ny, v.nz, 0.0f, v.u, v.v}) AppendLeF32(out, f);
  for (uint16_t i : m.faces) AppendLeU16(out, i);
  for (const std::string& t : m.textures) PutName(out, t);
  for (const ModelNodeDesc& n : m.nodes) {
    PutName(out, n.name);
    for (float f : n.offset) AppendLeF32(out, f);
    AppendLeF32(out, 0);
    for (float f : n.rot) AppendLeF32(out, f);
    AppendLeU32(out, static_cast<uint32_t>(n.next));
    AppendLeU32(out, 0);
    AppendLeU32(out, static_cast<uint32_t>(n.parent));
    AppendLeU32(out, static_cast<uint32_t>(n.child));
    // The face count and both starts are ints in memory but take 16 bits here, so a model has to
    // keep them below 65536.
    AppendLeU16(out, static_cast<uint32_t>(n.faceCount));
    AppendLeU16(out, static_cast<uint32_t>(n.firstFace));
    AppendLeU16(out, 0);
    AppendLeU16(out, static_cast<uint32_t>(n.firstVertex));
    AppendLeU16(out, n.faceCount ? 1u : 0u);
    for (int i = 0; i < 6; i++) out.push_back(0);
    AppendLeU16(out, n.flags);
    AppendLeU16(out, 0);
  }
  out.insert(out.end(), m.faceTextures.begin(), m.faceTextures.end());
  return out;
}

// Appends 24 vertices and 36 indices. Faces share no corners, so each keeps its own flat normal
// and full texture square. Pass the smaller coordinate first on each axis, or the normals no
// longer point outward.
void AddBox(std::vector<ModelVertexDesc>& v, std::vector<uint16_t>& tri, float x0, float y0, float z0, float x1,
            float y1, float z1) {
  // Six faces, four vertices each, wound counter-clockwise seen from outside.
  struct Face {
    float n[3];
    float c[4][3];
  };
  const Face faces[6] = {
      {{0, 0, 1}, {{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}},
      {{0, 0, -1}, {{x1, y0, z0}, {x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}}},
      {{1, 0, 0}, {{x1, y0, z1}, {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}}},
      {{-1, 0, 0}, {{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}}},
      {{0, 1, 0}, {{x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {x0, y1, z0}}},
      {{0, -1, 0}, {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}},
  };
  const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  for (const Face& f : faces) {
    // Indices start from what `v` already holds, so several boxes fit in one node: in Bridge the
    // second box starts at index 24 and the third at 48.
    uint16_t base = static_cast<uint16_t>(v.size());
    for (int i = 0; i < 4; i++) v.push_back({f.c[i][0], f.c[i][1], f.c[i][2], f.n[0], f.n[1], f.n[2], uv[i][0], uv[i][1]});
    for (int i : {0, 1, 2, 0, 2, 3}) tri.push_back(static_cast<uint16_t>(base + i));
  }
}

namespace {

ModelDesc BoxModel(const char* texture, float w, float h, float d) {
  ModelDesc m;
  m.textures = {texture};
  std::vector<ModelVertexDesc> v;
  std::vector<uint16_t> t;
  AddBox(v, t, -w / 2, 0, -d / 2, w / 2, h, d / 2);
  m.AddNode("Base_Grp", -1, nullptr, v, t, {0});
  return m;
}

// A house: walls and a pitched roof of a second texture, under a group root.
ModelDesc House(float w, float h, float d) {
  // The ridge runs along z at x = 0, a third of the width above the walls: House(10, 6, 8) has
  // eaves at 6 and the ridge at about 9.33.
  ModelDesc m;
  m.textures = {"wall", "roof"};
  std::vector<ModelVertexDesc> v;
  std::vector<uint16_t> t;
  AddBox(v, t, -w / 2, 0, -d / 2, w / 2, h, d / 2);
  int root = m.AddNode("Base_Grp", -1, nullptr, {}, {}, {});
  m.AddNode("Walls", root, nullptr, v, t, {0});
  std::vector<ModelVertexDesc> r = {
      {-w / 2, h, -d / 2, -0.7f, 0.7f, 0, 0, 1}, {-w / 2, h, d / 2, -0.7f, 0.7f, 0, 1, 1},
      {0, h + w / 3, d / 2, -0.7f, 0.7f, 0, 1, 0}, {0, h + w / 3, -d / 2, -0.7f, 0.7f, 0, 0, 0},
      {w / 2, h, d / 2, 0.7f, 0.7f, 0, 0, 1},      {w / 2, h, -d / 2, 0.7f, 0.7f, 0, 1, 1},
  };
  m.AddNode("Roof", root, nullptr, r, {0, 1, 2, 0, 2, 3, 4, 5, 3, 4, 3, 2}, {1});
  return m;
}

// A bridge: deck and two piers.
ModelDesc Bridge(float length, const char* texture) {
  // The deck lies between y 8 and 10 along z. Each pier is centred a sixth of the length from the
  // middle, so 160 puts them at z -26.67 and 26.67.
  ModelDesc m;
  m.textures = {texture};
  std::vector<ModelVertexDesc> v;
  std::vector<uint16_t> t;
  AddBox(v, t, -5, 8, -length / 2, 5, 10, length / 2);
  AddBox(v, t, -4, 0, -length / 6 - 2, 4, 8, -length / 6 + 2);
  AddBox(v, t, -4, 0, length / 6 - 2, 4, 8, length / 6 + 2);
  m.AddNode("Base_Grp", -1, nullptr, v, t, {0});
  return m;
}

// A pine: a four-sided cone on a trunk.
ModelDesc Pine() {
  ModelDesc m;
  m.textures = {"forest"};
  std::vector<ModelVertexDesc> v = {{-4, 2, -4, -0.7f, 0.3f, -0.7f, 0, 1}, {4, 2, -4, 0.7f, 0.3f, -0.7f, 1, 1},
                                    {4, 2, 4, 0.7f, 0.3f, 0.7f, 0, 1},     {-4, 2, 4, -0.7f, 0.3f, 0.7f, 1, 1},
                                    {0, 16, 0, 0, 1, 0, 0.5f, 0}};
  // Four side faces join the ring at y = 2 to vertex 4, the tip at y = 16; there is no bottom
  // face.
  m.AddNode("Base_Grp", -1, nullptr, v, {0, 4, 1, 1, 4, 2, 2, 4, 3, 3, 4, 0}, {0});
  return m;
}

// An animal or a parachute: `frames` frame nodes under the root, each a small shape that
// changes from frame to frame.
ModelDesc Frames(int frames, const char* texture, float size) {
  ModelDesc m;
  m.textures = {texture};
  std::vector<ModelVertexDesc> v;
  std::vector<uint16_t> t;
  AddBox(v, t, -size / 4, 0, -size / 2, size / 4, size / 2, size / 2);
  m.AddNode("Base_Grp", -1, nullptr, v, t, {0});
  for (int f = 1; f < frames; f++) {
    std::vector<ModelVertexDesc> fv;
    std::vector<uint16_t> ft;
    // The lift cycles through four heights: with size 1.6 they are 0, 0.08, 0.16 and 0.24, and
    // frame 4 is back at 0.
    float lift = size * 0.05f * static_cast<float>(f % 4);
    AddBox(fv, ft, -size / 4, lift, -size / 2, size / 4, size / 2 + lift, size / 2);
    m.AddNode("Frame" + std::to_string(f), 0, nullptr, fv, ft, {0});
  }
  return m;
}

// The surround drawn on cells outside the grid: one flat tile of forest.
ModelDesc Edge() {
  ModelDesc m;
  m.textures = {"forest"};
  const int n = 4;
  const float step = 4004.0f / n, h = 2002.0f;
  std::vector<ModelVertexDesc> v;
  std::vector<uint16_t> t;
  for (int i = 0; i <= n; i++)
    for (int j = 0; j <= n; j++)
      v.push_back({-h + step * j, 0, -h + step * i, 0, 1, 0, static_cast<float>(j), static_cast<float>(i)});
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      // a and b are neighbours on one row, c and d their partners on the next: i = 1, j = 2 gives
      // 7, 8, 12 and 13. The order a, c, b makes the triangles face up.
      uint16_t a = static_cast<uint16_t>(i * (n + 1) + j), b = static_cast<uint16_t>(a + 1),
               c = static_cast<uint16_t>(a + n + 1), d = static_cast<uint16_t>(c + 1);
      for (uint16_t k : {a, c, b, b, c, d}) t.push_back(k);
    }
  m.AddNode("Base_Grp", -1, nullptr, v, t, {0});
  return m;
}

}  // namespace

// Built anew on each call. The file names must match those in SampleModelList, because CheckList
// opens the listed models from the list's own folder.
std::vector<std::pair<std::string, ModelDesc>> SampleModels() {
  return {
      {"edge.q5d", Edge()},
      {"house.q5d", House(10, 6, 8)},
      {"house_lo.q5d", BoxModel("wall", 10, 6, 8)},
      {"house_dam.q5d", BoxModel("wall", 10, 2, 8)},
      {"church.q5d", House(12, 14, 24)},
      {"hangar.q5d", BoxModel("roof", 40, 12, 30)},
      {"tower.q5d", BoxModel("wall", 6, 18, 6)},
      {"airbase.q5d", BoxModel("road", 70, 0.2f, 1200)},
      {"stonebridge.q5d", Bridge(160, "wall")},
      {"woodbridge.q5d", Bridge(119, "roof")},
      {"combobridge.q5d", Bridge(169, "wall")},
      {"pine.q5d", Pine()},
      {"deer.q5d", Frames(14, "grass", 1.6f)},
      {"parachute.q5d", Frames(20, "wall", 6)},
      {"ufo.q5d", BoxModel("wall", 4, 2, 4)},
  };
}

// The leading 2 counts the level lines only; the DAMVERSION line comes on top.
std::string SampleModelList() { return "2\nDAMVERSION house_dam.q5d\nhouse.q5d 40.0\nhouse_lo.q5d 10.0\n"; }

namespace {

// Puts temporary pools in place of the two global shape pools and restores the old ones on every
// way out of the scope. Since the globals are shared, two of these may nest but not overlap on
// different threads.
struct ShapePools {
  ShapePools() {
    data = PoolSimShapeData, other = PoolSimShapeOther;
    PoolSimShapeData = PoolCreateFixed(sizeof(Model), 100, 0);
    PoolSimShapeOther = PoolCreate(0);
  }
  ~ShapePools() {
    PoolDestroy(PoolSimShapeData);
    PoolDestroy(PoolSimShapeOther);
    PoolSimShapeData = data, PoolSimShapeOther = other;
  }
  PoolHandle data, other;
};

// `out` may already hold text from earlier files, and `report` is replaced by all of it, so
// CheckList ends up with one running report.
bool CheckModelFile(const fs::path& path, std::string& report, std::ostringstream& out) {
  std::vector<unsigned char> data = ReadFile(path);
  ShapePools pools;
  Model m{};
  std::strncpy(m.name, path.filename().string().c_str(), sizeof m.name - 1);
  std::string error;
  if (!ModelParse(data.data(), data.size(), &m, 1.0f, &error)) {
    out << path.filename().string() << ": rejected: " << error << "\n";
    report = out.str();
    return false;
  }
  int groups = 0;
  for (int n = 0; n < m.nodeCount; n++)
    for (MeshGroup* g = m.nodes[n].groups; g; g = g->next) groups++;
  out << path.filename().string() << ": " << m.vertexCount << " vertices, " << m.faceCount << " faces, "
      << m.textureCount << " textures, " << m.nodeCount << " nodes, " << groups << " mesh groups\n";
  report = out.str();
  return true;
}

bool CheckModel(const fs::path& path, std::string& report) {
  std::ostringstream out;
  return CheckModelFile(path, report, out);
}

// Parses the list first, then checks each level and the damaged model as files beside it; a list
// that fails to parse ends there.
bool CheckList(const fs::path& path, std::string& report) {
  std::vector<unsigned char> data = ReadFile(path);
  ModelListText list;
  std::string error;
  std::ostringstream out;
  if (!ModelListParse(reinterpret_cast<const char*>(data.data()), data.size(), &list, &error)) {
    report = "rejected: " + error + "\n";
    return false;
  }
  out << list.levelCount << " levels";
  if (!list.damaged.empty()) out << ", damaged model " << list.damaged;
  out << "\n";
  std::vector<std::string> files = list.levels;
  if (!list.damaged.empty()) files.push_back(list.damaged);
  bool ok = true;
  // The call stands left of && so that later files are still checked and reported after one fails.
  for (const std::string& f : files) ok = CheckModelFile(path.parent_path() / f, report, out) && ok;
  report = out.str();
  return ok;
}

// Also writes the list next to the models it names, which is why regList has a null in this
// writer's place.
void WriteAll(const Layout& l) {
  for (const auto& [name, desc] : SampleModels()) {
    std::vector<uint8_t> bytes = EncodeModel(desc);
    WriteFile(l.data / name, bytes.data(), bytes.size());
  }
  WriteText(l.data / "house.LST", SampleModelList());
}

void SeedModels(const fs::path& dir) {
  for (const auto& [name, desc] : SampleModels()) {
    std::vector<uint8_t> bytes = EncodeModel(desc);
    WriteFile(dir / name, bytes.data(), bytes.size());
  }
}

void SeedLists(const fs::path& dir) {
  WriteText(dir / "house.LST", SampleModelList());
  WriteText(dir / "three.LST", "3\na.q5d 80\nDAMVERSION d.q5d\nb.q5d 20.5\nc.q5d 2\n");
}

const Registrar regModel{Format{
    "model",
    "model files (.q5d): nodes, faces and texture names",
    WriteAll,
    60,
    [](const fs::path& p) { return HasExtension(p, ".q5d"); },
    CheckModel,
    {{"model_q5d", SeedModels}},
}};

// CheckList opens the .q5d files too, so this check passes only when the listed models lie beside
// the list.
const Registrar regList{Format{
    "modellist",
    "model lists (.LST): detail levels and damaged model",
    nullptr,
    60,
    [](const fs::path& p) { return HasExtension(p, ".lst"); },
    CheckList,
    {{"model_list", SeedLists}},
}};

}  // namespace

}  // namespace datakit
